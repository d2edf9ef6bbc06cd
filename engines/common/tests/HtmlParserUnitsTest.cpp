/*
 * Checks the HTML helpers that fill search records from a page. ParseHtmlLinks collects the href
 * values of <a> tags, and ParseHtmlTagTexts gathers the text of each element with a given name
 * into records already present. GetLinesBetween cuts a block of lines out by two markers, and
 * TrimControl strips control codes from the ends. Both parse helpers accept TRawSearchResults,
 * whose fields keep the whole text, and TSearchResultTags, whose byte-limited fields cut it. When
 * a callback is passed, it takes over from the built-in storing.
 */
#include "HtmlParserUnits.h"

#include "LuUtf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects each link through the callback. Passing results lets the check confirm that the
// callback path appends nothing by itself.
std::vector<std::u16string> Links(std::u16string_view page) {
  std::vector<std::u16string> values;
  TRawSearchResults results;
  ParseHtmlLinks(
      page, [&](TRawSearchResults&, const std::u16string& value) { values.push_back(value); }, results);
  EXPECT_TRUE(results.empty()) << "a callback replaces the appending";
  return values;
}

// Tag names match whole and in any case: A HREF counts while abbr, link and area do not, and a tab
// separates the name from its attributes just as a space does.
TEST(HtmlHelpers, LinksAreHrefsOfATagsInPageOrder) {
  struct {
    const char* Name;
    std::u16string_view Page;
    std::vector<std::u16string> Expected;
  } const cases[] = {
      {.Name = "tag without href, link and area skipped",
       .Page = u"<a href=\"1\">x</a><a name=n>y</a><link href=l><area href=ar><A HREF='2'>z</A>",
       .Expected = {u"1", u"2"}},
      {.Name = "every href of one tag, in attribute order",
       .Page = u"<a href=a1 title=t href=a2>",
       .Expected = {u"a1", u"a2"}},
      {.Name = "references decoded",
       .Page = u"<a href=\"magnet:?xt=urn:btih:AB&amp;dn=x\">",
       .Expected = {u"magnet:?xt=urn:btih:AB&dn=x"}},
      {.Name = "hrefs inside comments and scripts are not links",
       .Page = u"<!-- <a href=c> --><script>'<a href=s>'</script><a href=real>",
       .Expected = {u"real"}},
      {.Name = "abbr is not a", .Page = u"<abbr href=x><a\thref=y>", .Expected = {u"y"}},
      {.Name = "empty href kept", .Page = u"<a href=\"\">", .Expected = {u""}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Links(c.Page), c.Expected) << c.Name;
}

// Builds 200 short links plus one too long for the record field, all appended after a record that
// must stay in front.
TEST(HtmlHelpers, LinksWithoutCallbackAppendRecords) {
  std::u16string page;
  for (int i = 0; i < 200; ++i)
    page += u"<a href=\"l" + lu::FromUtf8(std::to_string(i)) + u"\">t</a>";
  const std::u16string longLink =
      u"magnet:?xt=urn:btih:" + std::u16string(40, u'A') + u"&dn=" + std::u16string(30, u'中');
  page += u"<a href=\"" + longLink + u"\">";

  TSearchResultTags tags(1); // records already there stay in front
  tags[0].Video = "kept";
  ParseHtmlLinks(page, nullptr, tags);
  // 1 existing record + 200 links + the long link = 202; the raw pass below starts empty, so it
  // gives 201.
  ASSERT_EQ(tags.size(), 202u);
  EXPECT_EQ(tags[0].Video, std::string_view("kept"));
  EXPECT_EQ(tags[1].Magnet, std::string_view("l0"));
  EXPECT_EQ(tags[200].Magnet, std::string_view("l199"));
  // Appended records carry only the link; every other field starts empty.
  EXPECT_TRUE(tags[1].Video.Empty() && tags[1].Date.Empty() && tags[1].Number.Empty());
  // Too long for the field's 72 bytes: the name goes whole, the hash stays.
  EXPECT_EQ(tags[201].Magnet.ToUtf16(), longLink.substr(0, 60));

  TRawSearchResults raw;
  ParseHtmlLinks(page, nullptr, raw);
  ASSERT_EQ(raw.size(), 201u);
  EXPECT_EQ(raw[200].Magnet, longLink); // raw records keep the whole text
}

// Video of every record after a pass with the video flag over `page`.
std::vector<std::u16string> Videos(std::u16string_view page, std::u16string_view tag, std::size_t records) {
  // Records are made up front and written by position. The list never grows, so elements beyond
  // the last record are dropped.
  TRawSearchResults results(records);
  ParseHtmlTagTexts(results, page, tag, true, nullptr);
  EXPECT_EQ(results.size(), records) << "records are never appended";
  std::vector<std::u16string> videos;
  for (const TRawSearchResult& r : results)
    videos.push_back(r.Video);
  return videos;
}

// Pieces are the texts between tags, each trimmed. Two pieces are joined by one blank only where
// white space separated them on the page, as in Ubuntu 22.04 desktop.
TEST(HtmlHelpers, TagTextsFillVideoElementByElement) {
  struct {
    const char* Name;
    std::u16string_view Page;
    std::u16string_view Tag;
    std::size_t Records;
    std::vector<std::u16string> Expected;
  } const cases[] = {
      {.Name = "pieces trimmed, one blank where the page had white space",
       .Page = u"<li> a <b>b</b> c </li><li>d</li>",
       .Tag = u"LI",
       .Records = 2,
       .Expected = {u"a b c", u"d"}},
      {.Name = "no blank where the pieces touch",
       .Page = u"<li>a<b>b</b>c</li><li>Ubuntu <b>22.04</b>\n desktop</li>",
       .Tag = u"li",
       .Records = 2,
       .Expected = {u"abc", u"Ubuntu 22.04 desktop"}},
      {.Name = "white space only pieces count as white space",
       .Page = u"<li>a<i> </i>b<i>\t</i><i>c</i></li>",
       .Tag = u"li",
       .Records = 1,
       .Expected = {u"a b c"}},
      {.Name = "tag name matched ignoring case",
       .Page = u"<SPAN>x</span><Span>y</SPAN>",
       .Tag = u"span",
       .Records = 2,
       .Expected = {u"x", u"y"}},
      {.Name = "the first end tag closes, nested or not",
       .Page = u"<div>a<div>b</div>c</div><div>d</div>",
       .Tag = u"div",
       .Records = 3,
       .Expected = {u"ab", u"d", u""}},
      {.Name = "element cut off by the end stores nothing",
       .Page = u"<li>a</li><li>b",
       .Tag = u"li",
       .Records = 2,
       .Expected = {u"a", u""}},
      {.Name = "more elements than records",
       .Page = u"<li>a</li><li>b</li><li>c</li>",
       .Tag = u"li",
       .Records = 2,
       .Expected = {u"a", u"b"}},
      {.Name = "comments and scripts inside are not text; references decoded",
       .Page = u"<li>a<!-- x --><script>y</script>b &amp; c</li>",
       .Tag = u"li",
       .Records = 1,
       .Expected = {u"ab & c"}},
      {.Name = "a longer name sharing the prefix is another tag",
       .Page = u"<link>x</link><li>y</li>",
       .Tag = u"li",
       .Records = 1,
       .Expected = {u"y"}},
      {.Name = "empty element takes its record",
       .Page = u"<li></li><li>b</li>",
       .Tag = u"li",
       .Records = 2,
       .Expected = {u"", u"b"}},
  };
  // In the nested div case the inner start tag is absorbed and the first </div> ends the element.
  // So c and the stray </div> fall outside, d takes record 1, and record 2 stays empty.
  for (const auto& c : cases)
    EXPECT_EQ(Videos(c.Page, c.Tag, c.Records), c.Expected) << c.Name;
}

TEST(HtmlHelpers, TagTextsWithoutCallbackFillDateSizeNumberByLine) {
  // Each record starts with marker values, so the checks can tell a field written as empty from
  // one left alone.
  TRawSearchResults results(4);
  for (auto& r : results) {
    r.Date = u"d0";
    r.Size = u"s0";
    r.Number = u"n0";
  }
  const std::u16string_view page = u"<dt>\r\n  one line  \r\n</dt>"
                                   u"<dt>a\r\nb\r\nc\r\nd</dt>"
                                   u"<dt>a\r\n\r\nc</dt>"
                                   u"<dt>x\ny\r\nz</dt>";
  // With the flag false and no callback, the element's text is trimmed and its first three CR LF
  // lines fill Date, Size and Number. A single line changes only Date, as record 0 shows.
  ParseHtmlTagTexts(results, page, u"DT", false, nullptr);
  EXPECT_EQ(results[0].Date, u"one line");
  EXPECT_EQ(results[0].Size, u"s0");
  EXPECT_EQ(results[0].Number, u"n0");
  EXPECT_EQ(results[1].Date, u"a");
  EXPECT_EQ(results[1].Size, u"b");
  EXPECT_EQ(results[1].Number, u"c"); // the fourth line is ignored
  // The blank middle line still takes its turn and writes an empty Size.
  EXPECT_EQ(results[2].Size, u"");
  EXPECT_EQ(results[2].Number, u"c");
  EXPECT_EQ(results[3].Date, u"x\ny"); // lines end at CR LF pairs only
  EXPECT_EQ(results[3].Size, u"z");
}

TEST(HtmlHelpers, TagTextsHandElementsToTheCallback) {
  // The callback owns the index, which starts at -1, and the callback advances it before writing.
  // Since b does not advance it, c arrives at 0 and lands in record 1. The texts arrive trimmed,
  // so " b " comes in as b.
  TRawSearchResults results(2);
  std::vector<std::pair<std::u16string, int>> seen;
  ParseHtmlTagTexts(results, u"<span>a</span><span> b </span><span>c</span>", u"span", false,
                    [&](TRawSearchResults& r, const std::u16string& text, int& index) {
                      seen.emplace_back(text, index);
                      if (text != u"b") {
                        ++index;
                        r[static_cast<std::size_t>(index)].Number = text;
                      }
                    });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(std::u16string(u"a"), -1));
  EXPECT_EQ(seen[1], std::make_pair(std::u16string(u"b"), 0));
  EXPECT_EQ(seen[2], std::make_pair(std::u16string(u"c"), 0));
  EXPECT_EQ(results[0].Number, u"a");
  EXPECT_EQ(results[1].Number, u"c");
}

TEST(HtmlHelpers, TagTextsIntoRecordsAreCutToTheirFields) {
  // Record fields keep whole characters within their byte limit: 影 is 3 UTF-8 bytes, so the
  // 72-byte Video keeps 24 of the 30.
  TSearchResultTags tags(1);
  const std::u16string title(30, u'影'); // 90 UTF-8 bytes
  ParseHtmlTagTexts(tags, u"<li>" + title + u"</li>", u"li", true, nullptr);
  EXPECT_EQ(tags[0].Video.ToUtf16(), title.substr(0, 24));
  ParseHtmlTagTexts(tags, u"<dt>创建时间：2016-05-01 12:00:00\r\n1 GB</dt>", u"dt", false, nullptr);
  EXPECT_EQ(tags[0].Date.ToUtf16(), u"创建时间：2016-05-0"); // 24 bytes: 15 for the label and colon
  EXPECT_EQ(tags[0].Size, std::string_view("1 GB"));
}

struct TLinesCase {
  const char* Name;
  std::u16string_view Page;
  std::optional<TStringArray> Expected;
};

// The result is the lines after the first line holding the start marker, up to but not including
// the next line holding the end marker. An empty page gives no list at all, while a page without
// the start marker gives an empty one.
TEST(HtmlHelpers, LinesBetweenMarkers) {
  const std::u16string_view start = u"class=\"mlist\"";
  const TLinesCase cases[] = {
      {.Name = "empty page gives no list", .Page = u"", .Expected = std::nullopt},
      {.Name = "no start marker", .Page = u"a\nb\n", .Expected = TStringArray{}},
      {.Name = "start marker on the last line",
       .Page = u"a\n<ul class=\"mlist\">",
       .Expected = TStringArray{}},
      {.Name = "lines between, marker lines left out",
       .Page = u"x\r\n<ul class=\"mlist\"><li>\r\n  one\r\n\r\ntwo</ul>\r\nafter\r\n",
       .Expected = TStringArray{u"  one", u""}},
      {.Name = "no end marker: every following line",
       .Page = u"<ul class=\"mlist\">\na\rb\r\nc\n",
       .Expected = TStringArray{u"a", u"b", u"c"}},
      {.Name = "only the first start line counts",
       .Page = u"class=\"mlist\"\nclass=\"mlist\"\n</ul>\nz",
       .Expected = TStringArray{u"class=\"mlist\""}},
      {.Name = "markers are case-sensitive",
       .Page = u"CLASS=\"MLIST\"\na\nclass=\"mlist\"\nb\n</UL>\nc\n</ul>",
       .Expected = TStringArray{u"b", u"</UL>", u"c"}},
  };
  // Lines break at LF, CR LF and a lone CR, and the line holding the end marker is dropped whole,
  // so two goes with </ul>.
  for (const TLinesCase& c : cases)
    EXPECT_EQ(GetLinesBetween(c.Page, start, u"</ul>"), c.Expected) << c.Name;
}

// Only code units up to 32 are trimmed, and only at the ends; U+00A0 is 160 and stays.
TEST(HtmlHelpers, TrimControlRemovesCodesUpTo32) {
  EXPECT_EQ(TrimControl(u"\x01\t a b \r\n\x1F"), u"a b");
  EXPECT_EQ(TrimControl(u" \u00A0x\u00A0 "), u"\u00A0x\u00A0");
  EXPECT_EQ(TrimControl(u"  "), u"");
}

} // namespace
