// A loadable library that is no engine module: it exports something, but not InitPlugins.
#include "LuPluginModule.h"

LU_MODULE_EXPORT int NotAnEngine() {
  return 42;
}
