/*
 * Registers the Nimbrel engine as a search plugin with one function, each call of which runs a
 * TNimbrelSearch on the caller's parameter through RunEngineSearch.
 */
#include "niWebreadPlugin.h"

#include "EngineModule.h"
#include "NimbrelSearch.h"

TniWebreadPlugin::TniWebreadPlugin() {
  SetVersion(0.0);
  SetName(kPluginName);
  SetTag(static_cast<std::int32_t>(TPluginEffect::peSearch));
  SetGUID(NewGuid());
  AddFunction(kFunctionName, MethodOf<&TniWebreadPlugin::DoSearch>(this));
}

void* TniWebreadPlugin::DoSearch(void* parameter) {
  return RunEngineSearch<TNimbrelSearch>(parameter);
}
