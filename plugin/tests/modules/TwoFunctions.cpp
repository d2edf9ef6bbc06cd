// One search plug-in with two functions, bound to the plug-in object.
#include "TestModule.h"

// Registers one plug-in, TwoFunctions, with tag 1 and version 1.5, holding two functions that both
// forward to the shared test search; the second is registered under a name mixing ASCII and CJK
// but passes plain "Beta" as its function text.
class TTwoFunctionsPlugin : public testmodule::TTestPlugin {
public:
  TTwoFunctionsPlugin() : TTestPlugin("TwoFunctions", 1, 1.5) {
    AddFunction("Alpha", MethodOf<&TTwoFunctionsPlugin::Alpha>(this));
    AddFunction("Beta磁力", MethodOf<&TTwoFunctionsPlugin::Beta>(this));
  }
  void* Alpha(void* parameter) { return testmodule::Search("TwoFunctions", "Alpha", parameter); }
  void* Beta(void* parameter) { return testmodule::Search("TwoFunctions", "Beta", parameter); }
};

TEST_MODULE_COUNTERS

LU_INIT_PLUGINS(pluginSystem) {
  pluginSystem->AddPlugin(std::make_unique<TTwoFunctionsPlugin>().release());
}
