#pragma once
// Shared pieces of the fuzz targets: a broken promise of the code under test is a finding just like a
// crash, and several targets cut their input into text fields.

#include "LuUtf8.h"

#include <string>
#include <string_view>

namespace fuzz {

/// Stops the run with a finding when `holds` is false.
inline void Check(bool holds) {
  if (!holds)
    __builtin_trap();
}

/// The input up to its first 0x01 byte as UTF-16 text; the input moves past that byte (or to its end).
inline std::u16string NextField(std::string_view& input) {
  const auto cut = input.find('\x01');
  std::u16string field = lu::FromUtf8(input.substr(0, cut));
  input.remove_prefix(cut == std::string_view::npos ? input.size() : cut + 1);
  return field;
}

} // namespace fuzz
