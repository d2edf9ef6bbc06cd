/*
 * Checks THtmlTokenizer, which walks a UTF-16 page and returns start tags, end tags and text
 * pieces in page order. Pieces renders each piece as one line, so a case can compare a whole page
 * at once. Attributes are parsed from a start tag only when ReadAttributes is asked, and both
 * attribute values and text stay raw until DecodeHtmlText is applied. A report mask picks which
 * kinds Next returns, and Position tells how far the walk has gone.
 */
#include "HtmlTokenizer.h"

#include "LuUtf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Renders every piece as one line: "S:name{attr=value,...}/" for start tags (the slash when
// self-closing), "E:name" for end tags, "T:decoded text" for text.
std::vector<std::string> Pieces(std::u16string_view page, unsigned report = kReportAll) {
  // kReportAll is used unless a test narrows the mask.
  THtmlTokenizer tokenizer(page, report);
  THtmlPiece piece;
  std::vector<THtmlAttribute> attributes;
  std::vector<std::string> out;
  while (tokenizer.Next(piece)) {
    switch (piece.Kind) {
    case THtmlPieceKind::StartTag: {
      std::string line = "S:" + lu::ToUtf8(piece.Name);
      // Values come back raw, hence the decode before printing.
      THtmlTokenizer::ReadAttributes(piece, attributes);
      if (!attributes.empty()) {
        line += "{";
        for (std::size_t i = 0; i < attributes.size(); ++i) {
          line += (i ? "," : "") + lu::ToUtf8(attributes[i].Name) + "=" +
                  lu::ToUtf8(DecodeHtmlText(attributes[i].RawValue));
        }
        line += "}";
      }
      if (piece.SelfClosing)
        line += "/";
      out.push_back(line);
      break;
    }
    case THtmlPieceKind::EndTag:
      out.push_back("E:" + lu::ToUtf8(piece.Name));
      break;
    case THtmlPieceKind::Text:
      out.push_back("T:" + lu::ToUtf8(DecodeHtmlText(piece.Raw)));
      break;
    }
  }
  return out;
}

using TLines = std::vector<std::string>;

struct TTokenCase {
  const char* Name;
  std::u16string_view Page;
  TLines Expected;
};

// Comments, doctypes and processing instructions vanish. Script and style bodies are skipped up to
// their own end tag in any case, so </a> and </scripty> inside a script do not end it. A title
// body becomes one text piece, and a tag cut off by the end of the page is dropped.
TEST(HtmlTokenizer, PiecesInPageOrder) {
  const TTokenCase cases[] = {
      {.Name = "plain element", .Page = u"<a href=\"x\">t</a>", .Expected = {"S:a{href=x}", "T:t", "E:a"}},
      {.Name = "names kept as written",
       .Page = u"<A HREF=x>T</A >",
       .Expected = {"S:A{HREF=x}", "T:T", "E:A"}},
      {.Name = "comment skipped, text either side",
       .Page = u"a<!-- <b>not a tag</b> -->c",
       .Expected = {"T:a", "T:c"}},
      {.Name = "shortest comments", .Page = u"<!-->x<!--->y", .Expected = {"T:x", "T:y"}},
      {.Name = "comment cut off by the end", .Page = u"a<!-- b <i>", .Expected = {"T:a"}},
      {.Name = "doctype and processing instruction skipped",
       .Page = u"<!DOCTYPE html><?xml version=\"1.0\"?>t",
       .Expected = {"T:t"}},
      {.Name = "script contents skipped up to its own end tag",
       .Page = u"<script>if (a<b) x=\"</a>\"; y='</scripty>'</script>t",
       .Expected = {"S:script", "E:script", "T:t"}},
      {.Name = "style end tag in other case",
       .Page = u"<style>p{}</STYLE >x",
       .Expected = {"S:style", "E:STYLE", "T:x"}},
      {.Name = "raw text cut off by the end", .Page = u"<script>abc</scr", .Expected = {"S:script"}},
      {.Name = "title contents are text, tags inside included",
       .Page = u"<title>a<b>&amp;c</title>",
       .Expected = {"S:title", "T:a<b>&c", "E:title"}},
      {.Name = "lone less-than signs are text", .Page = u"a < b <3 c<", .Expected = {"T:a < b <3 c<"}},
      {.Name = "greater-than inside quoted values",
       .Page = u"<a title=\"x>y\" href='z'>",
       .Expected = {"S:a{title=x>y,href=z}"}},
      {.Name = "unquoted, bare and duplicate attributes",
       .Page = u"<input disabled value=x/y href=1 href = 2>",
       .Expected = {"S:input{disabled=,value=x/y,href=1,href=2}"}},
      {.Name = "quote inside an unquoted value",
       .Page = u"<a title=x\"y>t",
       .Expected = {"S:a{title=x\"y}", "T:t"}},
      {.Name = "tag cut off by the end is dropped", .Page = u"a<b class=\"x>", .Expected = {"T:a"}},
      {.Name = "end tag attributes ignored", .Page = u"</a foo=\"b>c\">t", .Expected = {"E:a", "T:t"}},
      {.Name = "empty and bogus end tags skipped", .Page = u"a</>b</ 3>c", .Expected = {"T:a", "T:b", "T:c"}},
      {.Name = "self-closing flag", .Page = u"<br/><img src=a />", .Expected = {"S:br/", "S:img{src=a}/"}},
      {.Name = "attribute value references decoded",
       .Page = u"<a href=\"?a=1&amp;b=&#50;\">",
       .Expected = {"S:a{href=?a=1&b=2}"}},
      {.Name = "Chinese text and names",
       .Page = u"<li>创建时间：2016</li>",
       .Expected = {"S:li", "T:创建时间：2016", "E:li"}},
      {.Name = "empty page", .Page = u"", .Expected = {}},
  };
  for (const TTokenCase& c : cases)
    EXPECT_EQ(Pieces(c.Page), c.Expected) << c.Name;
}

// The script body is skipped under every mask, so kReportText never sees x, while the text inside
// b still counts.
TEST(HtmlTokenizer, ReportsOnlyTheAskedKinds) {
  const std::u16string_view page = u"<p>a<script>x</script><b>b</b></p>";
  EXPECT_EQ(Pieces(page, kReportStartTags), (TLines{"S:p", "S:script", "S:b"}));
  EXPECT_EQ(Pieces(page, kReportEndTags), (TLines{"E:script", "E:b", "E:p"}));
  EXPECT_EQ(Pieces(page, kReportText), (TLines{"T:a", "T:b"}));
  // Raw text is recognised even when start tags are not reported.
  EXPECT_EQ(Pieces(u"<script><b>x</b></script>y", kReportText), (TLines{"T:y"}));
}

// Only A–Z and a–z fold, and the two lengths must be equal, so neither spa nor spans matches span.
TEST(HtmlTokenizer, NameComparisonIgnoresAsciiCaseOnly) {
  EXPECT_TRUE(HtmlNameEquals(u"SpAn", u"span"));
  EXPECT_TRUE(HtmlNameEquals(u"a", u"a"));
  EXPECT_FALSE(HtmlNameEquals(u"spa", u"span"));
  EXPECT_FALSE(HtmlNameEquals(u"spans", u"span"));
  EXPECT_FALSE(HtmlNameEquals(u"\u017Fpan", u"span")); // long s is no letter s here
}

struct TDecodeCase {
  std::u16string_view Raw;
  std::u16string_view Expected;
};

// Numeric references work with or without the semicolon. 0, surrogates, values above U+10FFFF and
// overflowing numbers all become U+FFFD. Named references need the semicolon and exact case, and
// unknown ones stay as written. Decoding runs once, so &amp;amp; leaves &amp;.
TEST(HtmlTokenizer, DecodesCommonCharacterReferences) {
  const TDecodeCase cases[] = {
      {.Raw = u"", .Expected = u""},
      {.Raw = u"plain", .Expected = u"plain"},
      {.Raw = u"a&amp;b", .Expected = u"a&b"},
      {.Raw = u"&lt;&gt;&quot;&apos;", .Expected = u"<>\"'"},
      {.Raw = u"x&nbsp;y", .Expected = u"x\u00A0y"},
      {.Raw = u"&#65;&#x42;&#X43;", .Expected = u"ABC"},
      {.Raw = u"&#65 and &#x42", .Expected = u"A and B"},
      {.Raw = u"&#x1F600;", .Expected = u"\U0001F600"},
      {.Raw = u"&#20013;", .Expected = u"中"},
      {.Raw = u"&#0;&#xD800;&#1114112;", .Expected = u"\uFFFD\uFFFD\uFFFD"},
      {.Raw = u"&#99999999999999999999;", .Expected = u"\uFFFD"},
      {.Raw = u"&bogus; &amp &AMP; & x", .Expected = u"&bogus; &amp &AMP; & x"},
      {.Raw = u"&#; &#x; &#xg;", .Expected = u"&#; &#x; &#xg;"},
      {.Raw = u"&&amp;&", .Expected = u"&&&"},
      {.Raw = u"&amp;amp;", .Expected = u"&amp;"},
      {.Raw = u"&hellip;&copy;", .Expected = u"\u2026\u00A9"},
  };
  for (const TDecodeCase& c : cases)
    EXPECT_EQ(DecodeHtmlText(c.Raw), c.Expected) << lu::ToUtf8(c.Raw);
}

// Position is the index just past the last piece returned: 2 after ab, 5 after <i>, and 6, the
// page size, after c and at the end.
TEST(HtmlTokenizer, PositionFollowsTheLastPiece) {
  const std::u16string_view page = u"ab<i>c";
  THtmlTokenizer tokenizer(page);
  THtmlPiece piece;
  ASSERT_TRUE(tokenizer.Next(piece));
  EXPECT_EQ(tokenizer.Position(), 2u);
  ASSERT_TRUE(tokenizer.Next(piece));
  EXPECT_EQ(tokenizer.Position(), 5u);
  ASSERT_TRUE(tokenizer.Next(piece));
  EXPECT_FALSE(tokenizer.Next(piece));
  EXPECT_EQ(tokenizer.Position(), page.size());
}

} // namespace
