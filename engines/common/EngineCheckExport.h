#pragma once
// The optional check export of an engine module (kCheckEngineSymbol, see LuPluginModule.h).
//
//   LU_CHECK_ENGINE(name, text, textSize) { return CopyCheckText("...", text, textSize, 1); }

#include "LuPluginModule.h"
#include "LuUtf8.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

/// Writes `message` into `text` (cut at a character boundary to fit `textSize` with its NUL) and returns
/// `result`.
inline int CopyCheckText(std::string_view message, char* text, std::size_t textSize, int result) {
  if (text != nullptr && textSize > 0) {
    const std::string_view cut = lu::Utf8Cut(message, textSize - 1);
    std::memcpy(text, cut.data(), cut.size());
    text[cut.size()] = '\0';
  }
  return result;
}

/// Defines the module's luCheckEngine; the body follows in braces and returns 1, 0 or -1.
#define LU_CHECK_ENGINE(name, text, textSize)                                                                \
  LU_MODULE_EXPORT int luCheckEngine(const char* name, char* text, std::size_t textSize)
