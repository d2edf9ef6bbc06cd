// A module whose "EngineIcon" holds bytes that are no icon, and a second plug-in sharing it.
#include "TestModule.h"

class TBadIconPlugin : public testmodule::TTestPlugin {
public:
  TBadIconPlugin() : TTestPlugin("BadIcon", 1) { AddFunction("Find", MethodOf<&TBadIconPlugin::Find>(this)); }
  void* Find(void* parameter) { return testmodule::Search("BadIcon", "Find", parameter); }
};

LU_INIT_PLUGINS(pluginSystem) {
  pluginSystem->AddPlugin(std::make_unique<TBadIconPlugin>().release());
}
