/*
 * Runs an engine entry's registered function through its plug-in system, passing either the
 * entry's own copy of the search record or null depending on its effect, and turns the status
 * pointer it returns into a 32-bit value.
 */
#include "PluginItem.h"

#include <cstring>

std::uint32_t TPluginItem::Execute(const TPluginParameter& pluginParameter) {
  std::memcpy(static_cast<void*>(&FPluginParameter), &pluginParameter, sizeof(TPluginParameter));
  switch (FEffect) {
  case TPluginEffect::peSearch:
    // The function gets the address of the entry's copy, not of the caller's record.
    return Call(&FPluginParameter);
  case TPluginEffect::peLoad:
    return Call(nullptr);
  default:
    return kStatusNoCall;
  }
}

std::uint32_t TPluginItem::Execute() {
  if (FEffect != TPluginEffect::peLoad)
    return kStatusNoCall;
  return Call(nullptr);
}

std::uint32_t TPluginItem::Call(void* parameter) {
  const ShortString name = ShortString::FromUtf16(FFunctionName);
  const void* status = FPluginSystem->CallFunction(FPluginID, name, parameter);
  // A module that reports no status would otherwise make the program read address 0.
  if (status == nullptr)
    return 0;
  std::uint32_t value;
  // memcpy reads the four status bytes without assuming they are aligned for uint32_t.
  std::memcpy(&value, status, sizeof(value));
  return value;
}
