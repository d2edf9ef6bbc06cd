// A module whose InitPlugins adds no plug-in, and a plug-in without functions would add no entry either.
#include "TestModule.h"

LU_INIT_PLUGINS(pluginSystem) {
  (void)pluginSystem;
}
