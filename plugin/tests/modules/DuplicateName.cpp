// A plug-in that registers one name twice (the later registration must win) and two names without a
// usable function pointer, and one that reports no status.
#include "TestModule.h"

namespace {

std::uint32_t gFirstStatus = 11;
std::uint32_t gSecondStatus = 22;

void* First(void*, void*) {
  return &gFirstStatus;
}
void* Second(void*, void*) {
  return &gSecondStatus;
}
void* NoStatus(void*, void*) {
  return nullptr;
}

} // namespace

TEST_MODULE_COUNTERS

class TDuplicatePlugin : public testmodule::TTestPlugin {
public:
  TDuplicatePlugin() : TTestPlugin("Duplicate", 1) {
    AddFunction("Same", TPluginFunction{&First, this});
    AddFunction("Other", TPluginFunction{&First, this});
    AddFunction("Same", TPluginFunction{&Second, this});
    AddFunction("Unset", TPluginFunction{});
    AddFunction("NoStatus", TPluginFunction{&NoStatus, this});
    // Below 64 KiB counts as unset, whatever the bits say.
    AddFunction("LowAddress",
                TPluginFunction{reinterpret_cast<TPluginFunction::TCode>(std::uintptr_t{0x1234}), this});
  }
};

LU_INIT_PLUGINS(pluginSystem) {
  pluginSystem->AddPlugin(std::make_unique<TDuplicatePlugin>().release());
}
