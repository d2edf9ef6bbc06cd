#pragma once
// The plug-in object of the DHT index engine module: one search function, "DHT 索引".

#include "DhtIndexSearch.h"
#include "EngineModule.h"

class TDhtIndexEnginePlugin final : public TEnginePlugin<TDhtIndexSearch> {};
