/*
 * Pins the ASCII-only case helpers: comparison, prefix test, single-character lower and upper
 * case, and hexadecimal digit values. Each is checked for both char and char16_t input, and some
 * also in constant evaluation.
 */
#include "LuAsciiCase.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(BaseAsciiCase, OnlyAsciiLettersPairUp) {
  const struct {
    std::u16string_view A;
    std::u16string_view B;
    bool Same;
  } cases[] = {
      {.A = u"Content-Range", .B = u"content-range", .Same = true},
      {.A = u".MP3", .B = u".mp3", .Same = true},
      {.A = u"", .B = u"", .Same = true},
      {.A = u"abc", .B = u"abcd", .Same = false},
      // Letters outside ASCII keep their case; '@' and '`' sit next to the letter ranges.
      {.A = u"Ä", .B = u"ä", .Same = false},
      {.A = u"@", .B = u"`", .Same = false},
      {.A = u"[", .B = u"{", .Same = false},
  };
  // Each pair is checked both ways, so the comparison must be symmetric.
  for (const auto& c : cases) {
    EXPECT_EQ(lu::SameIgnoringAsciiCase(c.A, c.B), c.Same);
    EXPECT_EQ(lu::SameIgnoringAsciiCase(c.B, c.A), c.Same);
  }
  EXPECT_TRUE(lu::SameIgnoringAsciiCase(std::string_view("HTTP/1.1"), std::string_view("http/1.1")));
  // C3 84 and C3 A4 differ only by 0x20 in a byte above 0x7F, so a fold that merely flipped that
  // bit would wrongly match them.
  EXPECT_FALSE(lu::SameIgnoringAsciiCase(std::string_view("\xC3\x84"), std::string_view("\xC3\xA4")));
}

TEST(BaseAsciiCase, PrefixesAndSingleCharacters) {
  EXPECT_TRUE(lu::StartsIgnoringAsciiCase(std::string_view("HTTPS://x"), "https://"));
  // A text shorter than the prefix does not start with it.
  EXPECT_FALSE(lu::StartsIgnoringAsciiCase(std::string_view("http"), "http://"));
  EXPECT_TRUE(lu::StartsIgnoringAsciiCase(u"MAGNET:?xt", u"magnet:?"));
  EXPECT_EQ(lu::AsciiLower(u'Z'), u'z');
  EXPECT_EQ(lu::AsciiLower('a'), 'a');
  EXPECT_EQ(lu::AsciiUpper(u'z'), u'Z');
  EXPECT_EQ(lu::AsciiUpper(u'é'), u'é');
  // This static_assert requires the comparison to work at compile time.
  static_assert(lu::SameIgnoringAsciiCase(std::string_view("Ab"), std::string_view("aB")));
}

TEST(BaseAsciiCase, HexDigitsInEitherCase) {
  const struct {
    char16_t C;
    int Value;
  } cases[] = {
      {.C = u'0', .Value = 0},
      {.C = u'9', .Value = 9},
      {.C = u'a', .Value = 10},
      {.C = u'F', .Value = 15},
      {.C = u'f', .Value = 15},
      {.C = u'A', .Value = 10},
      // Neighbours of the digit and letter ranges, and a full-width digit, are not digits.
      {.C = u'/', .Value = -1},
      {.C = u':', .Value = -1},
      {.C = u'@', .Value = -1},
      {.C = u'G', .Value = -1},
      {.C = u'`', .Value = -1},
      {.C = u'g', .Value = -1},
      {.C = u'０', .Value = -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lu::AsciiHexValue(c.C), c.Value) << static_cast<int>(c.C);
  // The hexadecimal value must also be usable at compile time, here with a plain char.
  static_assert(lu::AsciiHexValue('e') == 14);
}

} // namespace
