// The one XML reader: elements and their text in order, and what it refuses (a DTD and every entity
// declaration, documents over the cap, deep nesting, a passed deadline), each with a reason and position.

#include "XmlReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each start as < plus the name and any value attribute, and each end as > name: text.
// Returning false for skipped refuses that element's text, and the expected events show its end
// still reported, with empty text.
struct TRecorder final : TXmlHandler {
  std::vector<std::string> Events;
  bool OnStart(std::string_view name, const TXmlAttributes& attributes) override {
    const char* value = attributes.Find("value");
    Events.push_back("<" + std::string(name) + (value ? " value=" + std::string(value) : ""));
    return name != "skipped";
  }
  void OnEnd(std::string_view name, std::string_view text) override {
    Events.push_back(">" + std::string(name) + ":" + std::string(text));
  }
};

// Text arrives with the end event, with entities decoded and CDATA kept literal. Prefixed names
// stay whole, while Find("value") matches the t:value attribute.
TEST(XmlReader, ReportsElementsTextsAndAttributesInOrder) {
  TRecorder recorder;
  const TXmlRead read =
      ReadXml("<?xml version=\"1.0\"?><rss><item><title>A &amp; <![CDATA[<b>]]></title>"
              "<t:attr xmlns:t=\"urn:t\" t:value=\"v&quot;\"/><skipped>x</skipped></item></rss>",
              recorder);
  ASSERT_TRUE(read.Ok) << read.Text();
  EXPECT_EQ(read.Text(), "");
  EXPECT_EQ(recorder.Events,
            (std::vector<std::string>{"<rss", "<item", "<title", ">title:A & <b>", "<t:attr value=v\"",
                                      ">t:attr:", "<skipped", ">skipped:", ">item:", ">rss:"}));
  // LocalName drops everything up to the colon and leaves a name without one as is.
  EXPECT_EQ(LocalName("torznab:attr"), "attr");
  EXPECT_EQ(LocalName("title"), "title");
}

TEST(XmlReader, RefusesAndReportsWhereItStopped) {
  struct TCase {
    const char* Name;
    std::string Document;
    TXmlLimits Limits;
    const char* Reason;
    unsigned long Line;
  };
  // Each limits object changes one field from its defaults. The deadline is one second in the
  // past, so it has passed before reading starts.
  TXmlLimits small;
  small.MaxBytes = 10;
  TXmlLimits shallow;
  shallow.MaxDepth = 3;
  TXmlLimits late;
  late.Deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  const TCase cases[] = {
      {"a DTD",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE rss>\n<rss/>",
       {},
       "document type declarations are refused",
       2},
      {"an entity declaration (billion laughs)",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>\n<r>&b;</r>",
       {},
       "document type declarations are refused",
       2},
      {"an external entity",
       "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>",
       {},
       "document type declarations are refused",
       1},
      {"an undeclared entity", "<r>&nbsp;</r>", {}, "undefined entity", 1},
      {"a mismatched tag", "<rss>\n<item></channel>", {}, "mismatched tag", 2},
      {"no element", "", {}, "no element found", 1},
      {"over the cap", "<rss></rss>", small, "document over 0 MiB", 1},
      {"nested too deeply", "<a><b><c><d/></c></b></a>", shallow, "elements nested too deeply", 1},
      {"past the deadline", "<rss/>", late, "read past its deadline", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecorder recorder;
    const TXmlRead read = ReadXml(c.Document, recorder, c.Limits);
    EXPECT_FALSE(read.Ok);
    EXPECT_EQ(read.Reason, c.Reason);
    EXPECT_EQ(read.Line, c.Line);
    // rfind at position 0 checks only the prefix of Text, namely XML:, the reason and the line,
    // and leaves the column free.
    EXPECT_EQ(read.Text().rfind(
                  "XML: " + std::string(c.Reason) + " at line " + std::to_string(c.Line) + ", column ", 0),
              0u)
        << read.Text();
  }
}

TEST(XmlReader, ReadsADocumentLargerThanOnePiece) {
  std::string document = "<rss>";
  for (int i = 0; i < 20000; ++i)
    document += "<item><title>t" + std::to_string(i) + "</title></item>";
  document += "</rss>";
  struct TCounter final : TXmlHandler {
    int Titles = 0;
    std::string Last;
    bool OnStart(std::string_view, const TXmlAttributes&) override { return true; }
    void OnEnd(std::string_view name, std::string_view text) override {
      if (name == "title") {
        ++Titles;
        Last = text;
      }
    }
  } counter;
  // Checked first so that the loop must produce more than 256 KiB, and a shrunk loop cannot
  // quietly stop testing a large read.
  ASSERT_GT(document.size(), 256u << 10);
  EXPECT_TRUE(ReadXml(document, counter).Ok);
  EXPECT_EQ(counter.Titles, 20000);
  EXPECT_EQ(counter.Last, "t19999");
}

} // namespace
