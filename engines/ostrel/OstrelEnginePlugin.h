#pragma once
// The plug-in object of the Ostrel engine module: one search function, "Ostrel磁力引擎".

#include "EngineModule.h"
#include "OstrelSearch.h"

class TOstrelEnginePlugin final : public TEnginePlugin<TOstrelSearch> {};
