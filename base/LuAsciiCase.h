#pragma once
// The one ASCII case-insensitive comparison, and the one reading of a hexadecimal digit (either case).
// Only A-Z and a-z pair up; every other byte or UTF-16 unit is compared exactly, with no locale, so results
// never depend on the user's settings. For the names of protocols, headers, extensions, tags and resources,
// and the digits of escapes and hashes, which are ASCII by definition.

#include <algorithm>
#include <string_view>

namespace lu {

/// `c` with A-Z turned to a-z; any other character as it is.
template <class TChar> [[nodiscard]] constexpr TChar AsciiLower(TChar c) {
  return c >= TChar('A') && c <= TChar('Z') ? static_cast<TChar>(c - TChar('A') + TChar('a')) : c;
}

/// `c` with a-z turned to A-Z; any other character as it is.
template <class TChar> [[nodiscard]] constexpr TChar AsciiUpper(TChar c) {
  return c >= TChar('a') && c <= TChar('z') ? static_cast<TChar>(c - TChar('a') + TChar('A')) : c;
}

/// The value of the hexadecimal digit `c` (0-9, a-f, A-F); -1 for any other character.
template <class TChar> [[nodiscard]] constexpr int AsciiHexValue(TChar c) {
  if (c >= TChar('0') && c <= TChar('9'))
    return c - TChar('0');
  c = AsciiLower(c);
  if (c >= TChar('a') && c <= TChar('f'))
    return c - TChar('a') + 10;
  return -1;
}

/// True when `a` and `b` are equal ignoring the case of A-Z.
template <class TChar>
[[nodiscard]] constexpr bool SameIgnoringAsciiCase(std::basic_string_view<TChar> a,
                                                   std::basic_string_view<TChar> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](TChar x, TChar y) { return AsciiLower(x) == AsciiLower(y); });
}
[[nodiscard]] constexpr bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return SameIgnoringAsciiCase<char>(a, b);
}
[[nodiscard]] constexpr bool SameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return SameIgnoringAsciiCase<char16_t>(a, b);
}

/// True when `text` starts with `prefix` ignoring the case of A-Z.
[[nodiscard]] constexpr bool StartsIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}
[[nodiscard]] constexpr bool StartsIgnoringAsciiCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && SameIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

} // namespace lu
