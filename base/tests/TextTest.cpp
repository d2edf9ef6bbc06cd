/*
 * Checks lu::FormatText's %N substitution and the LU_TR hook. LU_TR asks the installed translator
 * and keeps the source text when the translator returns nothing or none is installed.
 */
#include "LuText.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LuUtf8.h"

namespace {

struct TFormatCase {
  std::u16string_view Pattern;
  std::initializer_list<std::u16string_view> Args;
  std::u16string_view Expected;
};

// Place holders are replaced in one pass: text brought in by an argument is not scanned again. %N
// past the argument count, a lone '%' and %0 stay as written, and in "%%1" only "%1" is replaced.
TEST(Text, FormatTextReplacesPlaceHoldersOnce) {
  const TFormatCase cases[] = {
      {.Pattern = u"找到节点: %1 已连接: %2", .Args = {u"3", u"1"}, .Expected = u"找到节点: 3 已连接: 1"},
      {.Pattern = u"%2 before %1", .Args = {u"a", u"b"}, .Expected = u"b before a"},
      // A name from outside that looks like a place holder stays as it is.
      {.Pattern = u"%1 then %2", .Args = {u"%2", u"x"}, .Expected = u"%2 then x"},
      {.Pattern = u"missing %3", .Args = {u"a"}, .Expected = u"missing %3"},
      {.Pattern = u"100% done %", .Args = {u"a"}, .Expected = u"100% done %"},
      {.Pattern = u"%0 and %%1", .Args = {u"a"}, .Expected = u"%0 and %a"},
      {.Pattern = u"", .Args = {}, .Expected = u""},
  };
  for (const TFormatCase& c : cases) {
    EXPECT_EQ(lu::FormatText(c.Pattern, c.Args), c.Expected) << lu::ToUtf8(c.Pattern);
  }
}

// Translator stub that answers only for context "Test" with that one source; any other pair gets
// an empty string, marking a missing entry.
std::u16string Shout(const char* context, const char* source) {
  if (std::strcmp(context, "Test") != 0)
    return {};
  if (std::strcmp(source, "你好") == 0)
    return u"HELLO";
  return {};
}

TEST(Text, TranslatorIsAskedAndSourceStaysWithoutOne) {
  EXPECT_EQ(LU_TR("Test", "你好"), u"你好");
  lu::SetTextTranslator(&Shout);
  EXPECT_EQ(LU_TR("Test", "你好"), u"HELLO");
  // No translation in the catalogue: the source text, never an empty one.
  EXPECT_EQ(LU_TR("Test", "再见"), u"再见");
  // A different context with the same source finds no entry, so the source comes back.
  EXPECT_EQ(LU_TR("Other", "你好"), u"你好");
  // nullptr removes the translator, so later tests see source texts again.
  lu::SetTextTranslator(nullptr);
  EXPECT_EQ(LU_TR("Test", "你好"), u"你好");
}

} // namespace
