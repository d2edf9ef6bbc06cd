// A module whose InitPlugins fails with an exception after adding one plug-in.
#include "TestModule.h"

#include <stdexcept>

LU_INIT_PLUGINS(pluginSystem) {
  pluginSystem->AddPlugin(std::make_unique<testmodule::TTestPlugin>("BeforeThrow", 1).release());
  throw std::runtime_error("InitPlugins failed on purpose");
}
