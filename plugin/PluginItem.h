#pragma once
// One engine entry: one registered function of one plug-in of one loaded module. It is what the search
// dialog offers and what a search calls.

#include "LuPluginSystem.h"
#include "Persistent.h"
#include "PublicConstTypeUnits.h"

#include <cstdint>
#include <string>

/// Status returned without calling when an entry's effect allows no call (and by a function called
/// with a null parameter).
inline constexpr std::uint32_t kStatusNoCall = 100;

class TPluginItem : public TPersistent {
public:
  /// Stores `pluginSystem` (not owned); every other field starts at zero.
  explicit TPluginItem(TluPluginSystem* pluginSystem) : FPluginSystem(pluginSystem) {}

  /// Copies `pluginParameter` into the entry's own record, then calls by effect: peSearch calls the
  /// function with a pointer to that copy, peLoad with a null parameter; either returns the status the
  /// function reports (0 when it reports none). Any other effect returns kStatusNoCall without calling.
  /// Errors of the call (unknown name, unset function, the engine's own) pass on.
  std::uint32_t Execute(const TPluginParameter& pluginParameter);
  /// peLoad: calls the function with a null parameter and returns its status; otherwise returns
  /// kStatusNoCall without calling.
  std::uint32_t Execute();

  [[nodiscard]] TPluginEffect Effect() const { return FEffect; }
  void SetEffect(TPluginEffect effect) { FEffect = effect; }
  [[nodiscard]] int PluginID() const { return FPluginID; }
  void SetPluginID(int id) { FPluginID = id; }
  [[nodiscard]] const std::u16string& FunctionName() const { return FFunctionName; }
  void SetFunctionName(const std::u16string& name) { FFunctionName = name; }
  /// Index of the engine's icon in the program's image list; -1 when the module has none.
  [[nodiscard]] int IconIndex() const { return FIconIndex; }
  void SetIconIndex(int index) { FIconIndex = index; }
  [[nodiscard]] int DLLIndex() const { return FDLLIndex; }
  [[nodiscard]] TluPluginSystem* PluginSystem() const { return FPluginSystem; }
  /// The entry's copy of the last search parameter record.
  [[nodiscard]] const TPluginParameter& PluginParameter() const { return FPluginParameter; }

private:
  std::uint32_t Call(void* parameter);

  int FDLLIndex = 0; // reserved: the registry leaves it 0
  int FIconIndex = 0;
  int FPluginID = 0;
  TPluginEffect FEffect = TPluginEffect::peNone;
  std::u16string FFunctionName;
  TluPluginSystem* FPluginSystem;
  TPluginParameter FPluginParameter{};
};
