/*
 * Registers the Ostrel plug-in: a search-effect tag, a new GUID per object, and one function that
 * runs TOstrelSearch on its parameter.
 */
#include "OstrelEnginePlugin.h"

#include "EngineModule.h"
#include "OstrelSearch.h"

TOstrelEnginePlugin::TOstrelEnginePlugin() {
  SetVersion(0.0);
  SetName(kPluginName);
  SetTag(static_cast<std::int32_t>(TPluginEffect::peSearch));
  SetGUID(NewGuid());
  AddFunction(kFunctionName, MethodOf<&TOstrelEnginePlugin::DoSearch>(this));
}

void* TOstrelEnginePlugin::DoSearch(void* parameter) {
  return RunEngineSearch<TOstrelSearch>(parameter);
}
