// More plug-ins and functions than an 8-bit counter can hold: 130 load plug-ins, the last with 200
// functions, every call counted.
#include "TestModule.h"

class TManyPlugin : public testmodule::TTestPlugin {
public:
  TManyPlugin(int index, int functions) : TTestPlugin(("Many" + std::to_string(index)).c_str(), 2) {
    for (int i = 0; i < functions; ++i)
      AddFunction(("F" + std::to_string(i)).c_str(), MethodOf<&TManyPlugin::Run>(this));
  }
  void* Run(void* parameter) { return testmodule::Search("Many", "Run", parameter); }
};

TEST_MODULE_COUNTERS

LU_INIT_PLUGINS(pluginSystem) {
  for (int i = 0; i < 130; ++i)
    pluginSystem->AddPlugin(std::make_unique<TManyPlugin>(i, i == 129 ? 200 : 1).release());
}
