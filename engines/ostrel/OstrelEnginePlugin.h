#pragma once
// The plug-in object of the Ostrel engine module: one search function, "Ostrel磁力引擎".

#include "LuPlugin.h"

class TOstrelEnginePlugin : public TluPlugin {
public:
  static constexpr const char* kPluginName = "OstrelEngine";
  static constexpr const char* kFunctionName = "Ostrel磁力引擎";

  /// Version 0.0, name "OstrelEngine", effect peSearch, a new GUID, and the search function.
  TOstrelEnginePlugin();

  /// The registered search function: a TPluginParameter* (or null) to a pointer to the status.
  void* DoSearch(void* parameter);
};
