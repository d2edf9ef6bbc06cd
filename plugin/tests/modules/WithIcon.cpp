// One search plug-in in a module with an "EngineIcon" and other resources (embedded by the build).
#include "TestModule.h"

class TIconPlugin : public testmodule::TTestPlugin {
public:
  TIconPlugin() : TTestPlugin("WithIcon", 1) { AddFunction("Find", MethodOf<&TIconPlugin::Find>(this)); }
  void* Find(void* parameter) { return testmodule::Search("WithIcon", "Find", parameter); }
};

LU_INIT_PLUGINS(pluginSystem) {
  pluginSystem->AddPlugin(std::make_unique<TIconPlugin>().release());
}
