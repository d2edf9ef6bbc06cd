/*
 * Checks ShownLine against a table of cases, one parameterised test per row. Each row gives a
 * label, the input, the cap (-1 for none) and the expected line, all as UTF-16 literals converted
 * with QString::fromUtf16.
 */
#include "ShownText.h"

#include <gtest/gtest.h>

#include <ostream>

// Gives gtest a readable UTF-8 form of QString values in failure output.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace {

struct TShownCase {
  const char16_t* Name;
  const char16_t* In;
  qsizetype MaxChars;
  const char16_t* Out;
};

class ShownLineTest : public testing::TestWithParam<TShownCase> {};

TEST_P(ShownLineTest, ShowsOneSafeLine) {
  const TShownCase& c = GetParam();
  // The row's label is streamed after a failure to tell which case broke.
  EXPECT_EQ(ShownLine(QString::fromUtf16(c.In), c.MaxChars), QString::fromUtf16(c.Out))
      << QString::fromUtf16(c.Name).toStdString();
}

// The cut rows count UTF-16 units after replacement. In the last row the mark for U+202E is one of
// the three kept units, and "abcd😀x" with cap 5 drops the whole emoji. The joiner row keeps U+200D
// because it is a format character, not a control.
const TShownCase kShownCases[] = {
    {u"plain text stays", u"Ubuntu 24.04 磁力", -1, u"Ubuntu 24.04 磁力"},
    {u"empty", u"", -1, u""},
    {u"right-to-left override", u"harmless\u202Egpj.exe", -1, u"harmless\uFFFDgpj.exe"},
    {u"every embedding and override", u"a\u202Ab\u202Bc\u202Cd\u202De\u202Ef", -1,
     u"a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf"},
    {u"every isolate", u"a\u2066b\u2067c\u2068d\u2069e", -1, u"a\uFFFDb\uFFFDc\uFFFDd\uFFFDe"},
    {u"direction marks", u"\u200Ex\u200Fy\u061Cz", -1, u"\uFFFDx\uFFFDy\uFFFDz"},
    {u"line breaks become blanks", u"one\r\ntwo\nthree\rfour\tfive\u2028six\u2029seven", -1,
     u"one  two three four five six seven"},
    {u"other controls", u"a\u0001b\u0007c\u001Bd\u007Fe\u0090f", -1, u"a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf"},
    {u"joiners of scripts stay", u"\u0915\u094D\u200D\u0937 👩\u200D💻", -1,
     u"\u0915\u094D\u200D\u0937 👩\u200D💻"},
    {u"cut with an ellipsis", u"abcdefgh", 5, u"abcde\u2026"},
    {u"a text of the cap stays whole", u"abcde", 5, u"abcde"},
    {u"never cut inside a surrogate pair", u"abcd😀x", 5, u"abcd\u2026"},
    {u"cut after the marks are set", u"\u202Eabcdef", 3, u"\uFFFDab\u2026"},
};

INSTANTIATE_TEST_SUITE_P(Table, ShownLineTest, testing::ValuesIn(kShownCases));

} // namespace
