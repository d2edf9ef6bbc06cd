/*
 * Tests for the string helper made by MakeStringHelper, which holds a UTF-16 text and returns
 * edited results. Most operations take an update flag: false leaves the held text as it was, and
 * true also stores the result in the object. The tests fix one-based positions, clamping of
 * out-of-range lengths and indexes, byte-counted cuts that keep whole characters, and ASCII-only
 * case changes. They also cover the text forms Add appends for each number and array type, URL
 * coding, chaining, and lifetime under shared ownership.
 */
#include "LuStringHelper.h"
#include "LuURLCoding.h"
#include "LuUtf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Converts UTF-16 text to UTF-8 for failure messages.
std::string Show(const std::u16string& text) {
  return lu::ToUtf8(text);
}

TEST(BaseStringHelper, UpdtateDecidesWhetherTheHeldTextChanges) {
  using TOperation = std::function<std::u16string(IluStringHelper&, bool)>;
  struct Case {
    const char* name;
    std::u16string start;
    TOperation operation;
    std::u16string expected;
  };
  // Each operation runs twice on fresh objects. With false the held text must stay the start text,
  // and with true it must become the returned value. Split with index 2 returns the second field,
  // and ProvisionStr matches its markers regardless of case.
  const Case cases[] = {
      {"RightStr", u"abcdef", [](IluStringHelper& h, bool u) { return h.RightStr(2, u); }, u"ef"},
      {"LeftStr", u"abcdef", [](IluStringHelper& h, bool u) { return h.LeftStr(2, u); }, u"ab"},
      {"RightBStr", u"中文", [](IluStringHelper& h, bool u) { return h.RightBStr(3, u); }, u"文"},
      {"LeftBStr", u"中文", [](IluStringHelper& h, bool u) { return h.LeftBStr(3, u); }, u"中"},
      {"LowerCaseStr", u"AbC", [](IluStringHelper& h, bool u) { return h.LowerCaseStr(u); }, u"abc"},
      {"UpperCaseStr", u"AbC", [](IluStringHelper& h, bool u) { return h.UpperCaseStr(u); }, u"ABC"},
      {"Replace", u"a-b-c", [](IluStringHelper& h, bool u) { return h.Replace(u"-", u"+", u); }, u"a+b+c"},
      {"Delete", u"abcdef", [](IluStringHelper& h, bool u) { return h.Delete(2, 3, u); }, u"aef"},
      {"Split", u"a,b,c", [](IluStringHelper& h, bool u) { return h.Split(u",", 2, u); }, u"b"},
      {"ProvisionStr", u"<x>mid</X>",
       [](IluStringHelper& h, bool u) { return h.ProvisionStr(u"<X>", u"</x>", u); }, u"mid"},
  };
  for (const auto& c : cases) {
    const auto kept = MakeStringHelper(c.start);
    EXPECT_EQ(c.operation(*kept, false), c.expected) << c.name;
    EXPECT_EQ(kept->ToString(), c.start) << c.name;
    const auto changed = MakeStringHelper(c.start);
    EXPECT_EQ(c.operation(*changed, true), c.expected) << c.name;
    EXPECT_EQ(changed->ToString(), c.expected) << c.name;
  }
}

TEST(BaseStringHelper, LeftAndRightStrStayWithinTheText) {
  struct Case {
    int32_t length;
    std::u16string left;
    std::u16string right;
  };
  // Negative and zero lengths give empty results. Any length past the end, up to the int32
  // maximum, gives the whole text.
  const Case cases[] = {
      {.length = -1, .left = u"", .right = u""},
      {.length = 0, .left = u"", .right = u""},
      {.length = 1, .left = u"a", .right = u"d"},
      {.length = 4, .left = u"abcd", .right = u"abcd"},
      {.length = 99, .left = u"abcd", .right = u"abcd"},
      {.length = std::numeric_limits<int32_t>::max(), .left = u"abcd", .right = u"abcd"},
  };
  const auto helper = MakeStringHelper(u"abcd");
  for (const auto& c : cases) {
    EXPECT_EQ(helper->LeftStr(c.length), c.left) << c.length;
    EXPECT_EQ(helper->RightStr(c.length), c.right) << c.length;
  }
}

TEST(BaseStringHelper, ByteCutsNeverBreakACharacter) {
  struct Case {
    std::u16string text;
    int32_t length;
    std::u16string left;
    std::u16string right;
  };
  // Lengths count UTF-8 bytes, and a cut keeps only the whole characters that fit. "中" takes three
  // bytes, so a length of 4 keeps one and 2 keeps none. The emoji takes four bytes, so 3 keeps
  // nothing from the left but fits the one-byte "x" from the right.
  const Case cases[] = {
      {.text = u"éü", .length = 2, .left = u"é", .right = u"ü"}, // two two-byte characters
      {.text = u"éü", .length = 3, .left = u"é", .right = u"ü"},
      {.text = u"中文", .length = 2, .left = u"", .right = u""},
      {.text = u"中文", .length = 4, .left = u"中", .right = u"文"},
      {.text = u"中文", .length = 6, .left = u"中文", .right = u"中文"},
      {.text = u"a中b", .length = 2, .left = u"a", .right = u"b"},
      {.text = u"a中b", .length = 4, .left = u"a中", .right = u"中b"},
      {.text = u"\U0001F600x", .length = 3, .left = u"", .right = u"x"},
      {.text = u"\U0001F600x", .length = 4, .left = u"\U0001F600", .right = u"x"},
      {.text = u"abc", .length = 0, .left = u"", .right = u""},
      {.text = u"abc", .length = -3, .left = u"", .right = u""},
      {.text = u"abc", .length = 100, .left = u"abc", .right = u"abc"},
  };
  for (const auto& c : cases) {
    const auto helper = MakeStringHelper(c.text);
    EXPECT_EQ(helper->LeftBStr(c.length), c.left) << Show(c.text) << " " << c.length;
    EXPECT_EQ(helper->RightBStr(c.length), c.right) << Show(c.text) << " " << c.length;
  }
}

TEST(BaseStringHelper, CaseChangesTouchOnlyAsciiLetters) {
  // Only A–Z and a–z change, so "Ç" and "é" stay as they are in both directions.
  const auto helper = MakeStringHelper(u"Ab-Ç é Z");
  EXPECT_EQ(helper->LowerCaseStr(), u"ab-Ç é z");
  EXPECT_EQ(helper->UpperCaseStr(), u"AB-Ç é Z");
}

TEST(BaseStringHelper, PosAndPosExCountFromOne) {
  struct Case {
    std::u16string sub;
    int32_t offset;
    int32_t pos;
    int32_t posEx;
  };
  const auto helper = MakeStringHelper(u"abcabc");
  // Pos always searches from the start, while PosEx starts at the one-based offset, so "b" from
  // offset 3 finds the second "b" at 5. An offset below 1 or past the end, an empty pattern, or a
  // pattern longer than the text gives 0. Matching is case-sensitive.
  const Case cases[] = {
      {.sub = u"b", .offset = 1, .pos = 2, .posEx = 2},
      {.sub = u"b", .offset = 3, .pos = 2, .posEx = 5},
      {.sub = u"b", .offset = 6, .pos = 2, .posEx = 0},
      {.sub = u"c", .offset = 6, .pos = 3, .posEx = 6},
      {.sub = u"b", .offset = 0, .pos = 2, .posEx = 0},
      {.sub = u"b", .offset = 7, .pos = 2, .posEx = 0},
      {.sub = u"B", .offset = 1, .pos = 0, .posEx = 0},
      {.sub = u"", .offset = 1, .pos = 0, .posEx = 0},
      {.sub = u"abcabcd", .offset = 1, .pos = 0, .posEx = 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(helper->Pos(c.sub), c.pos) << Show(c.sub);
    EXPECT_EQ(helper->PosEx(c.sub, c.offset), c.posEx) << Show(c.sub) << " from " << c.offset;
  }
  EXPECT_EQ(MakeStringHelper(u"")->Pos(u"a"), 0);
}

TEST(BaseStringHelper, ReplaceChangesEveryOccurrence) {
  struct Case {
    std::u16string text;
    std::u16string oldPattern;
    std::u16string newPattern;
    std::u16string expected;
  };
  // Matches do not overlap, and the scan resumes after the inserted text. So "aaa" with "aa"→"b"
  // gives "ba", and "a"→"aa" does not loop. An empty old pattern leaves the text unchanged.
  const Case cases[] = {
      {.text = u"aXbXc", .oldPattern = u"X", .newPattern = u"yy", .expected = u"ayybyyc"},
      {.text = u"aXbXc", .oldPattern = u"x", .newPattern = u"y", .expected = u"aXbXc"},
      {.text = u"abc", .oldPattern = u"", .newPattern = u"y", .expected = u"abc"},
      {.text = u"aaa", .oldPattern = u"aa", .newPattern = u"b", .expected = u"ba"},
      {.text = u"aa", .oldPattern = u"a", .newPattern = u"aa", .expected = u"aaaa"},
      {.text = u"magnet:?xt=urn:btih:ABC",
       .oldPattern = u"magnet:?xt=urn:btih:",
       .newPattern = u"",
       .expected = u"ABC"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MakeStringHelper(c.text)->Replace(c.oldPattern, c.newPattern), c.expected) << Show(c.text);
}

TEST(BaseStringHelper, DeleteStopsAtTheEnds) {
  struct Case {
    int32_t index;
    int32_t count;
    std::u16string expected;
  };
  // The index is one-based and the count is clamped to the end, so index 5 with count 10 removes
  // "ef". An index outside 1..length or a count below 1 leaves the text as is.
  const Case cases[] = {
      {.index = 2, .count = 2, .expected = u"adef"},
      {.index = 5, .count = 10, .expected = u"abcd"},
      {.index = 6, .count = 1, .expected = u"abcde"},
      {.index = 1, .count = std::numeric_limits<int32_t>::max(), .expected = u""},
      {.index = 0, .count = 2, .expected = u"abcdef"},
      {.index = -1, .count = 2, .expected = u"abcdef"},
      {.index = 7, .count = 1, .expected = u"abcdef"},
      {.index = 2, .count = 0, .expected = u"abcdef"},
      {.index = 2, .count = -1, .expected = u"abcdef"},
  };
  const auto helper = MakeStringHelper(u"abcdef");
  for (const auto& c : cases)
    EXPECT_EQ(helper->Delete(c.index, c.count), c.expected) << c.index << "," << c.count;
}

TEST(BaseStringHelper, ReadsCountUtf16UnitsAndUtf8Bytes) {
  // Count is in UTF-16 units, and the emoji is a surrogate pair, so the total is 4. ToAnsiString
  // yields the UTF-8 bytes, and splitting on "a" gives the parts on either side.
  const auto helper = MakeStringHelper(u"中a\U0001F600");
  EXPECT_EQ(helper->Count(), 4);
  EXPECT_EQ(helper->ToAnsiString(), "\xE4\xB8\xAD"
                                    "a\xF0\x9F\x98\x80");
  EXPECT_EQ(helper->SplitToStringArray(u"a"), (TStringArray{u"中", u"\U0001F600"}));
}

TEST(BaseStringHelper, UrlCodingGoesThroughTheSharedFunctions) {
  // Encoding percent-escapes every UTF-8 byte with uppercase hex, including letters and the space.
  // Decoding accepts lowercase hex, and an escape with a non-hex digit throws EluConvertError.
  EXPECT_EQ(MakeStringHelper(u"中 A")->ToUTF8Encode(), u"%E4%B8%AD%20%41");
  EXPECT_EQ(MakeStringHelper(u"%e4%b8%ad%41")->ToUTF8Decode(), u"中A");
  EXPECT_THROW((void)MakeStringHelper(u"%4G")->ToUTF8Decode(), EluConvertError);
}

TEST(BaseStringHelper, AddAppendsTheTextFormOfEachType) {
  using TAdd = std::function<void(IluStringHelper&)>;
  struct Case {
    const char* name;
    TAdd add;
    std::u16string expected;
  };
  const std::vector<std::u16string> texts{u"a", u"", u"中"};
  const std::vector<int32_t> ints{1, -2, 3};
  const std::vector<int64_t> longs{std::numeric_limits<int64_t>::min(), 7};
  const std::vector<uint16_t> words{65535, 0};
  const std::vector<uint32_t> dwords{4294967295u, 1};
  const std::vector<float> floats{0.5f, -2.0f};
  const std::vector<double> doubles{1.5, 2.0, 0.25};
  // Each case starts from ">", so the appended form follows a fixed prefix. Arrays append their
  // elements' forms with no separator. A float is formatted through its double value, which is why
  // 0.1f shows as 0.100000001490116.
  const Case cases[] = {
      {"text", [](IluStringHelper& h) { h.Add(u"xy"); }, u">xy"},
      {"int32 min", [](IluStringHelper& h) { h.Add(std::numeric_limits<int32_t>::min()); }, u">-2147483648"},
      {"int32 zero", [](IluStringHelper& h) { h.Add(int32_t{0}); }, u">0"},
      {"int64 max", [](IluStringHelper& h) { h.Add(std::numeric_limits<int64_t>::max()); },
       u">9223372036854775807"},
      {"uint16 max", [](IluStringHelper& h) { h.Add(uint16_t{65535}); }, u">65535"},
      {"uint32 max", [](IluStringHelper& h) { h.Add(uint32_t{4294967295u}); }, u">4294967295"},
      {"float half", [](IluStringHelper& h) { h.Add(0.5f); }, u">0.5"},
      {"float tenth", [](IluStringHelper& h) { h.Add(0.1f); }, u">0.100000001490116"},
      {"array of texts", [&](IluStringHelper& h) { h.Add(std::span<const std::u16string>(texts)); }, u">a中"},
      {"array of int32", [&](IluStringHelper& h) { h.Add(std::span<const int32_t>(ints)); }, u">1-23"},
      {"array of int64", [&](IluStringHelper& h) { h.Add(std::span<const int64_t>(longs)); },
       u">-92233720368547758087"},
      {"array of uint16", [&](IluStringHelper& h) { h.Add(std::span<const uint16_t>(words)); }, u">655350"},
      {"array of uint32", [&](IluStringHelper& h) { h.Add(std::span<const uint32_t>(dwords)); },
       u">42949672951"},
      {"array of float", [&](IluStringHelper& h) { h.Add(std::span<const float>(floats)); }, u">0.5-2"},
      {"array of double", [&](IluStringHelper& h) { h.Add(std::span<const double>(doubles)); }, u">1.520.25"},
      {"empty array", [](IluStringHelper& h) { h.Add(std::span<const double>()); }, u">"},
  };
  for (const auto& c : cases) {
    const auto helper = MakeStringHelper(u">");
    c.add(*helper);
    EXPECT_EQ(helper->ToString(), c.expected) << c.name;
  }
}

TEST(BaseStringHelper, AddShowsDoublesWithFifteenSignificantDigits) {
  struct Case {
    double value;
    std::u16string expected;
  };
  // Values round to 15 significant digits with trailing zeros dropped. Exponent form with an
  // uppercase E is used from 1E15 up and below 1E-5, so 0.00001 stays plain while 0.000001 becomes
  // 1E-6. Rounding can carry into a new digit: 999999999999999.9 gives 1E15. NaN and the
  // infinities print as NAN, INF and -INF.
  const Case cases[] = {
      {.value = 0.0, .expected = u"0"},
      {.value = 1.5, .expected = u"1.5"},
      {.value = -2.25, .expected = u"-2.25"},
      {.value = 100.0, .expected = u"100"},
      {.value = 0.1, .expected = u"0.1"},
      {.value = 1.0 / 3, .expected = u"0.333333333333333"},
      {.value = 2.0 / 3, .expected = u"0.666666666666667"},
      {.value = 123456789012345.0, .expected = u"123456789012345"},
      {.value = 1e15, .expected = u"1E15"},
      {.value = 1.5e20, .expected = u"1.5E20"},
      {.value = -1.5e20, .expected = u"-1.5E20"},
      {.value = 0.00001, .expected = u"0.00001"},
      {.value = 0.0000123, .expected = u"0.0000123"},
      {.value = 0.000001, .expected = u"1E-6"},
      {.value = 1.5e-10, .expected = u"1.5E-10"},
      {.value = 0.99999999999999994, .expected = u"1"},
      {.value = 999999999999999.9, .expected = u"1E15"},
      {.value = std::nan(""), .expected = u"NAN"},
      {.value = std::numeric_limits<double>::infinity(), .expected = u"INF"},
      {.value = -std::numeric_limits<double>::infinity(), .expected = u"-INF"},
  };
  for (const auto& c : cases) {
    const auto helper = MakeStringHelper(u"");
    helper->Add(c.value);
    EXPECT_EQ(helper->ToString(), c.expected) << c.value;
  }
}

TEST(BaseStringHelper, EditsChainOnOneObject) {
  const auto helper = MakeStringHelper(u"old");
  // Clear and Add return the object itself so calls chain, and "n=-5;" is 5 UTF-16 units.
  helper->Clear().Add(u"n=").Add(int32_t{-5}).Add(u";");
  EXPECT_EQ(helper->ToString(), u"n=-5;");
  EXPECT_EQ(helper->Count(), 5);
}

TEST(BaseStringHelper, LinkTargetBecomesAnInfoHash) {
  // The second engine's steps from a hit's link target to the hash text, each one updating.
  const auto helper = MakeStringHelper(u"http://site.example/abcdef0123.html");
  // Each step passes true so the next one works on the updated text. Without the scheme,
  // "site.example/abcdef0123.html" is 28 units with the first '/' at 13, so RightStr(15) keeps
  // "abcdef0123.html". Upper-casing then lets ".HTML" be removed.
  helper->Replace(u"http://", u"", true);
  helper->RightStr(helper->Count() - helper->Pos(u"/"), true);
  helper->UpperCaseStr(true);
  helper->Replace(u".HTML", u"", true);
  EXPECT_EQ(helper->ToString(), u"ABCDEF0123");
}

TEST(BaseStringHelper, ObjectLivesAsLongAsItsLastReference) {
  // MakeStringHelper returns a shared_ptr, and copies share one object. That object is destroyed
  // when the last copy leaves scope, as the expired weak_ptr shows.
  std::weak_ptr<IluStringHelper> watch;
  {
    const auto first = MakeStringHelper(u"x");
    watch = first;
    auto second = first;
    EXPECT_EQ(first.use_count(), 2);
  }
  EXPECT_TRUE(watch.expired());
}

} // namespace
