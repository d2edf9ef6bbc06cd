// Two plug-ins in one module, added in the order First, Second, sharing the module's "EngineIcon".
#include "TestModule.h"

class TNamedPlugin : public testmodule::TTestPlugin {
public:
  explicit TNamedPlugin(const char* name) : TTestPlugin(name, 1), FEngine(name) {
    AddFunction("Search", MethodOf<&TNamedPlugin::Search>(this));
  }
  void* Search(void* parameter) { return testmodule::Search(FEngine.c_str(), "Search", parameter); }

private:
  std::string FEngine;
};

TEST_MODULE_COUNTERS

LU_INIT_PLUGINS(pluginSystem) {
  pluginSystem->AddPlugin(std::make_unique<TNamedPlugin>("First").release());
  pluginSystem->AddPlugin(std::make_unique<TNamedPlugin>("Second").release());
}
