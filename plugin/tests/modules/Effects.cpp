// A peNone plug-in and a peLoad plug-in. The load plug-in's Tag carries bits above its low byte, which
// must not change its effect.
#include "TestModule.h"

class TEffectPlugin : public testmodule::TTestPlugin {
public:
  TEffectPlugin(const char* name, std::int32_t tag, const char* function) : TTestPlugin(name, tag) {
    AddFunction(function, MethodOf<&TEffectPlugin::Run>(this));
  }
  void* Run(void* parameter) { return testmodule::Search("Effects", "Run", parameter); }
};

TEST_MODULE_COUNTERS

LU_INIT_PLUGINS(pluginSystem) {
  pluginSystem->AddPlugin(std::make_unique<TEffectPlugin>("NoneEffect", 0, "Listed").release());
  pluginSystem->AddPlugin(std::make_unique<TEffectPlugin>("LoadEffect", 0x7F02, "OnLoad").release());
}
