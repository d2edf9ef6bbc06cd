/*
 * Checks TluReadHTMLElement, which builds a tree from a whole page through SetHTML or
 * MakeReadHTMLElement. GetElementHtml then returns the original inner markup of the first element,
 * in document order, whose id or name matches. The expected results follow HTML tree building
 * rather than the written tags: an open element runs to the end of the page, a block closes a p, a
 * new li closes the last one, and a p splits a b. A missing element, a reader with no page and a
 * page nested past kMaxNesting each throw EluReadHTMLElement.
 */
#include "LuReadHTMLElement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TElementCase {
  const char* Name;
  std::u16string_view Page;
  std::u16string_view Expected;
};

TEST(ReadHTMLElement, InnerHtmlIsTheOriginalMarkup) {
  const TElementCase cases[] = {
      {.Name = "markup kept as written: case, quotes, references",
       .Page = u"<html><body><div id=\"wall\"><UL><LI class=x>a &amp; b</LI></UL></div><p>after</p>",
       .Expected = u"<UL><LI class=x>a &amp; b</LI></UL>"},
      {.Name = "found by name",
       .Page = u"<p>x</p><a name=\"wall\">in <b>it</b></a>",
       .Expected = u"in <b>it</b>"},
      {.Name = "the first of two elements with the id",
       .Page = u"<div id=wall>first</div><div id=wall>second</div>",
       .Expected = u"first"},
      {.Name = "outer before inner in document order",
       .Page = u"<div id=wall>a<span id=wall>b</span>c</div>",
       .Expected = u"a<span id=wall>b</span>c"},
      {.Name = "element left open runs to the end",
       .Page = u"<div id=wall><ul><li>a<li>b",
       .Expected = u"<ul><li>a<li>b"},
      {.Name = "element closed by a following block", .Page = u"<p id=wall>a<div>b</div>", .Expected = u"a"},
      {.Name = "list item closed by the next one",
       .Page = u"<ul><li id=wall>one<li>two</ul>",
       .Expected = u"one"},
      {.Name = "Chinese text",
       .Page = u"<div id=\"wall\"><span>创建时间：2016-05-01</span></div>",
       .Expected = u"<span>创建时间：2016-05-01</span>"},
      {.Name = "empty element", .Page = u"<div id=wall></div>", .Expected = u""},
      {.Name = "formatting element split by a paragraph",
       .Page = u"<b id=wall>x<p>y</b>z</p>",
       .Expected = u"x"},
  };
  for (const TElementCase& c : cases) {
    try {
      // Exceptions are caught per case, so a page that throws fails only its own case and the rest
      // still run.
      EXPECT_EQ(MakeReadHTMLElement(c.Page)->GetElementHtml(u"wall"), c.Expected) << c.Name;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.Name << ": " << e.what();
    }
  }
}

TEST(ReadHTMLElement, MissingElementFails) {
  const auto reader =
      MakeReadHTMLElement(u"<div id=\"walls\">x</div><div class=wall>y</div><!-- id=wall -->");
  // Matching is exact: walls, a class attribute, text inside a comment and a differently cased
  // WALL all miss.
  EXPECT_THROW((void)reader->GetElementHtml(u"wall"), EluReadHTMLElement);
  EXPECT_THROW((void)reader->GetElementHtml(u"WALL"), EluReadHTMLElement);
  // A reader that was never given a page has nothing to find and throws in the same way.
  TluReadHTMLElement empty;
  EXPECT_THROW((void)empty.GetElementHtml(u"wall"), EluReadHTMLElement);
}

TEST(ReadHTMLElement, SetHTMLReplacesTheDocument) {
  TluReadHTMLElement reader;
  reader.SetHTML(u"<i id=a>1</i>");
  EXPECT_EQ(reader.GetElementHtml(u"a"), u"1");
  reader.SetHTML(u"<i id=b>2</i>");
  EXPECT_EQ(reader.GetElementHtml(u"b"), u"2");
  EXPECT_THROW((void)reader.GetElementHtml(u"a"), EluReadHTMLElement);
}

TEST(ReadHTMLElement, RefusesPagesNestedTooDeep) {
  std::u16string deep;
  // kMaxNesting + 1 nested divs put the p past the limit, and SetHTML itself throws before any
  // lookup.
  for (std::size_t i = 0; i <= TluReadHTMLElement::kMaxNesting; ++i)
    deep += u"<div>";
  TluReadHTMLElement reader;
  EXPECT_THROW(reader.SetHTML(deep + u"<p id=wall>x</p>"), EluReadHTMLElement);

  // Long pages of siblings and of elements that close each other are not deep.
  std::u16string wide = u"<div id=wall><ul>";
  // Each repeat closes its own li, p, dl and table, so the depth stays small however long the page
  // grows.
  for (std::size_t i = 0; i < TluReadHTMLElement::kMaxNesting + 500; ++i)
    wide += u"<li><p>item<span>s</span><br><dl><dt>t<dd>d</dl><table><tr><td>1<td>2<tr><td>3</table>";
  wide += u"</ul></div>";
  reader.SetHTML(wide);
  // The inner markup is the whole page minus <div id=wall> (13 characters) and </div> (6), hence
  // 19.
  EXPECT_EQ(reader.GetElementHtml(u"wall").size(), wide.size() - 19);
}

} // namespace
