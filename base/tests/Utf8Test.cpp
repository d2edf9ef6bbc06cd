/*
 * Checks the UTF-8/UTF-16 conversions: round trips, replacing malformed bytes with U+FFFD, and the
 * PathFromBytes/PathToBytes pair. That pair keeps undecodable file-name bytes as 0xDC80 to 0xDCFF,
 * so they come back unchanged. Utf8Cut shortens text to a byte limit without splitting a
 * character.
 */
#include "LuUtf8.h"

#include <gtest/gtest.h>

namespace {

TEST(BaseUtf8, RoundTripsEveryPlane) {
  const std::u16string text = u"abc 磁力 \U0001F600 é";
  EXPECT_EQ(lu::FromUtf8(lu::ToUtf8(text)), text);
  EXPECT_EQ(lu::ToUtf8(u"磁"), "\xE7\xA3\x81");
}

// Each bad byte gives its own U+FFFD. The two-byte overlong form gives two, the encoded surrogate
// and the value above U+10FFFF give one per byte, and a truncated sequence gives one per byte
// present.
TEST(BaseUtf8, MalformedBytesBecomeReplacementCharacters) {
  struct Case {
    const char* name;
    std::string input;
    std::u16string expected;
  };
  const Case cases[] = {
      {.name = "lone continuation", .input = "a\x80z", .expected = u"a\uFFFDz"},
      {.name = "overlong slash", .input = "\xC0\xAF", .expected = u"\uFFFD\uFFFD"},
      {.name = "encoded surrogate", .input = "\xED\xA0\x80", .expected = u"\uFFFD\uFFFD\uFFFD"},
      {.name = "truncated at end", .input = "x\xE7\xA3", .expected = u"x\uFFFD\uFFFD"},
      {.name = "above U+10FFFF", .input = "\xF4\x90\x80\x80", .expected = u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lu::FromUtf8(c.input), c.expected) << c.name;
}

// A lone high surrogate has no character to pair with, so it is written as U+FFFD between 'a' and
// 'b'.
TEST(BaseUtf8, LoneSurrogateBecomesReplacementCharacter) {
  const std::u16string text{u'a', char16_t(0xD800), u'b'};
  EXPECT_EQ(lu::ToUtf8(text), "a\xEF\xBF\xBD"
                              "b");
}

// For each name, the bytes map to the given UTF-16 path, map back to exactly the same bytes, and
// show through ToUtf8 with one U+FFFD per escaped byte. Only bytes outside a whole UTF-8 character
// are escaped, as the cut sequence before a whole character shows.
TEST(BaseUtf8, FileNameBytesSurviveUtf16) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string path;
    std::string shown;
  };
  const Case cases[] = {
      {.name = "UTF-8 name", .bytes = "磁力/a.so", .path = u"磁力/a.so", .shown = "磁力/a.so"},
      {.name = "Latin-1 byte", .bytes = "Z\xE9.so", .path = u"Z\xDCE9.so", .shown = "Z\uFFFD.so"},
      {.name = "every high byte alone",
       .bytes = "\x80\xFF",
       .path = {char16_t(0xDC80), char16_t(0xDCFF)},
       .shown = "\uFFFD\uFFFD"},
      {.name = "cut-off sequence before a good one",
       .bytes = "/x\xE7\xA3/磁",
       .path = {u'/', u'x', char16_t(0xDCE7), char16_t(0xDCA3), u'/', u'磁'},
       .shown = "/x\uFFFD\uFFFD/磁"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lu::PathFromBytes(c.bytes), c.path) << c.name;
    EXPECT_EQ(lu::PathToBytes(lu::PathFromBytes(c.bytes)), c.bytes) << c.name;
    EXPECT_EQ(lu::ToUtf8(lu::PathFromBytes(c.bytes)), c.shown) << c.name;
  }
  // Texts that are no escaped bytes keep the rules of ToUtf8.
  EXPECT_EQ(lu::PathToBytes(std::u16string{u'a', char16_t(0xD800), char16_t(0xDC10)}), "a\xF0\x90\x80\x90");
  EXPECT_EQ(lu::PathToBytes(std::u16string{u'a', char16_t(0xDC10)}), "a\xEF\xBF\xBD");
}

// Each case keeps the longest run of whole characters within max bytes. A limit of 4 would fit
// "ab" plus one byte of a three-byte character, so only "ab" stays; 5 takes "ab" and the first
// character.
TEST(BaseUtf8, CutNeverSplitsACharacter) {
  const std::string text = "ab磁力"; // 2 + 3 + 3 bytes
  struct Case {
    std::size_t max;
    std::string_view expected;
  };
  const Case cases[] = {{0, ""},     {2, "ab"},   {3, "ab"},     {4, "ab"},
                        {5, "ab磁"}, {7, "ab磁"}, {8, "ab磁力"}, {99, "ab磁力"}};
  for (const auto& c : cases)
    EXPECT_EQ(lu::Utf8Cut(text, c.max), c.expected) << c.max;
  // A broken byte counts as one character of its own and may be cut after.
  EXPECT_EQ(lu::Utf8Cut("a\xFF"
                        "bc",
                        2),
            "a\xFF");
}

} // namespace
