#pragma once
// The plug-in object of the Nimbrel engine module: one search function, "Nimbrel磁力引擎".

#include "LuPlugin.h"

class TniWebreadPlugin : public TluPlugin {
public:
  static constexpr const char* kPluginName = "NimbrelEngine";
  static constexpr const char* kFunctionName = "Nimbrel磁力引擎";

  /// Version 0.0, name "NimbrelEngine", effect peSearch, a new GUID, and the search function.
  TniWebreadPlugin();

  /// The registered search function: a TPluginParameter* (or null) to a pointer to the status.
  void* DoSearch(void* parameter);
};
