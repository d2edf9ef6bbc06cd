#pragma once
// The plug-in object of the Nimbrel engine module: one search function, "Nimbrel磁力引擎".

#include "EngineModule.h"
#include "NimbrelSearch.h"

class TniWebreadPlugin final : public TEnginePlugin<TNimbrelSearch> {};
