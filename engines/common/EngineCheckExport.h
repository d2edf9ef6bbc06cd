#pragma once
// The optional check export of an engine module (kCheckEngineSymbol, see LuPluginModule.h).
//
//   LU_CHECK_ENGINE(name, facts) { facts->State = lcsSearchAvailable; SetCheckText(facts->Title, "..."); }

#include "LuPluginModule.h"
#include "LuUtf8.h"

#include <cstddef>
#include <cstring>
#include <string_view>

/// Writes `text` into `field`, cut at a character boundary to fit with its NUL.
template <std::size_t N> void SetCheckText(char (&field)[N], std::string_view text) {
  static_assert(N > 0);
  const std::string_view cut = lu::Utf8Cut(text, N - 1);
  std::memcpy(field, cut.data(), cut.size());
  field[cut.size()] = '\0';
}

/// Defines the module's luCheckEngine; the body follows in braces and fills `facts`.
#define LU_CHECK_ENGINE(name, facts)                                                                         \
  LU_MODULE_EXPORT void luCheckEngine(const char* name, TluEngineCheckFacts* facts)
