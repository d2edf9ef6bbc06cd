// One plug-in object handed to the plug-in system twice: the system must destroy it once.
#include "TestModule.h"

class TTwicePlugin : public testmodule::TTestPlugin {
public:
  TTwicePlugin() : TTestPlugin("Twice", 1) { AddFunction("Search", MethodOf<&TTwicePlugin::Search>(this)); }
  void* Search(void* parameter) { return testmodule::Search("Twice", "Search", parameter); }
};

TEST_MODULE_COUNTERS

LU_INIT_PLUGINS(pluginSystem) {
  auto plugin = std::make_unique<TTwicePlugin>();
  pluginSystem->AddPlugin(plugin.get());
  pluginSystem->AddPlugin(plugin.release());
}
