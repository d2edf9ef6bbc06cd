// The feed engine against the fixture site's RSS and Atom feeds: the address template, the hits of each
// form, pages by {page} and {offset}, and the module's entries named after its feeds.

#include "EngineCheck.h"
#include "EngineScanner.h"
#include "EngineTestKit.h"
#include "FeedEngineSearch.h"
#include "FeedSiteCatalogue.h"
#include "FixtureSite.h"
#include "LuPluginTools.h"
#include "LuUtf8.h"
#include "LuWebPage.h"
#include "SearchCall.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using enginetest::THitRecorder;

// Every test starts with the fixture site's feeds installed and the proxy environment variables
// unset.
class FeedEngine : public ::testing::Test {
protected:
  FeedEngine() {
    UnsetProxyVariables();
    InstallFeedSites(FSite);
  }

  // Searches a source built here rather than read from a settings file, and Limit 20 makes page 2
  // ask for offset 20. The error and the recorder are cleared first, so each call's results stand
  // alone.
  bool Search(const std::string& name, std::string_view urlTemplate, const char* phrase, const char* page) {
    TFeedSource source;
    source.Name = name;
    source.Url = FSite.Url(urlTemplate);
    source.Limit = 20;
    SetLastFetchError({});
    FRecorder.Clear();
    TFeedEngineSearch search(FRecorder.ResultCallback(), FRecorder.CompleteCallback(), source);
    return search.Execute(4, lu::FromUtf8(phrase), lu::FromUtf8(page));
  }

  TFixtureSite FSite;
  THitRecorder FRecorder;
};

TEST_F(FeedEngine, FillsTheTemplate) {
  TFeedSource source;
  source.Name = "S";
  source.Url = "https://s.invalid/rss/{query}?p={page}&o={offset}&again={query}";
  source.Limit = 25;
  // Every byte of the phrase is percent-encoded, the letter a included, and both {query}
  // placeholders are filled; the offset is (3 - 1) * 25.
  EXPECT_EQ(FeedPageUrl(source, "中 a", "3"),
            "https://s.invalid/rss/%E4%B8%AD%20%61?p=3&o=50&again=%E4%B8%AD%20%61");
  EXPECT_EQ(FeedSourceProblem(source), "");
  source.Url = "https://s.invalid/rss";
  EXPECT_EQ(FeedSourceProblem(source), "Url= of \"S\" has no {query}");
  source.Url = "javascript:{query}";
  EXPECT_EQ(FeedSourceProblem(source), "Url= of \"S\" is not an http(s) address");
  source.Url = "";
  EXPECT_EQ(FeedSourceProblem(source), "no Url= for \"S\" in FeedEngine.ini");
}

TEST_F(FeedEngine, ReadsRssAndAtom) {
  ASSERT_TRUE(Search("RSS", kFeedRssTemplate, "ubuntu", "1"));
  EXPECT_TRUE(FRecorder.Success);
  // The search succeeds while LastFetchError still holds a note about one item.
  EXPECT_EQ(LastFetchError(), "1 条没有磁力链接");
  ASSERT_EQ(FRecorder.Hits.size(), 3u);
  EXPECT_EQ(FRecorder.Hits[0].Video.View(), "Feed magnetURI item");
  EXPECT_EQ(FRecorder.Hits[0].Date.View(), "2026-12-11");
  EXPECT_EQ(FRecorder.Hits[0].Size.View(), "3.0 GB");
  EXPECT_EQ(FRecorder.Hits[0].Number.View(), "44");
  EXPECT_EQ(FRecorder.Hits[1].Video.View(), "Feed infoHash item");
  // An item with only an info hash gets a magnet built from it, carrying the title as dn.
  EXPECT_NE(FRecorder.Hits[1].Magnet.View().find("&dn=Feed%20i"), std::string::npos);
  EXPECT_EQ(FRecorder.Hits[2].Size.View(), "1.2 GB");
  // The engine name comes from the source name and the home from the feed's site.
  EXPECT_EQ(FRecorder.Engines[0], "RSS");
  EXPECT_EQ(FRecorder.Homes[0], FSite.BaseUrl());

  ASSERT_TRUE(Search("RSS", kFeedRssTemplate, "ubuntu", "2"));
  ASSERT_EQ(FRecorder.Hits.size(), 1u);
  EXPECT_EQ(FRecorder.Hits[0].Video.View(), "Feed second page");

  ASSERT_TRUE(Search("Atom", kFeedAtomTemplate, "ubuntu", "1"));
  // Page 1 asks for offset 0.
  EXPECT_EQ(FSite.LastRequest().Param("offset"), "0");
  ASSERT_EQ(FRecorder.Hits.size(), 2u);
  EXPECT_EQ(FRecorder.Hits[0].Video.View(), "Atom magnet entry");
  EXPECT_EQ(FRecorder.Hits[0].Date.View(), "2026-12-02");
  EXPECT_EQ(FRecorder.Hits[0].Size.View(), "118 MB");
  EXPECT_EQ(FRecorder.Hits[0].Number.View(), "7");
  EXPECT_EQ(FRecorder.Hits[1].Date.View(), "2026-12-03");

  // Page 2 asks for the items after the first Limit; the feed has none there.
  EXPECT_FALSE(Search("Atom", kFeedAtomTemplate, "ubuntu", "2"));
  EXPECT_EQ(FSite.LastRequest().Param("offset"), "20");
  EXPECT_TRUE(FRecorder.Silent());
  EXPECT_EQ(LastFetchError(), "");

  // A missing feed fails with the HTTP status as its error.
  EXPECT_FALSE(Search("Gone", "/no/such/feed?q={query}", "ubuntu", "1"));
  EXPECT_EQ(LastFetchError(), "HTTP 404");
}

TEST_F(FeedEngine, ModuleRegistersOneEntryPerFeed) {
  enginetest::TTempFolder folder;
  enginetest::InstallModule(folder.Path(), "FeedEngine", "");
  // Two sections in the module's settings file are expected to give two entries, named after the
  // sections in file order.
  std::ofstream(folder.Path() / "Engines" / "FeedEngine.ini")
      << "[Fixture RSS]\nUrl=" << FSite.Url(kFeedRssTemplate)
      << "\n[Fixture Atom]\nUrl=" << FSite.Url(kFeedAtomTemplate) << "\n";
  TluPluginTools tools;
  TPluginItems items;
  TEngineScanner scanner(tools, items, {});
  scanner.LoadEngines(lu::FromUtf8(folder.Path().string() + "/Engines/"));
  ASSERT_EQ(items.Count(), 2);
  EXPECT_EQ(items[0].FunctionName(), u"Fixture RSS");
  EXPECT_EQ(items[1].FunctionName(), u"Fixture Atom");
  THitRecorder recorder;
  // The Atom entry is searched through the same call path as any engine entry.
  const TSearchOutcome outcome =
      CallSearchEntry(items[1], enginetest::MakeParameter("ubuntu", "1", 2, recorder));
  EXPECT_EQ(outcome.End, TSearchEnd::Hits);
  EXPECT_EQ(outcome.Hits, 2);
  // A feed has no check of its own: one search for the check phrase.
  const TEngineCheck check = CheckEngineEntry(items[0]);
  EXPECT_TRUE(check.Ok);
  // The check text is expected to start with the hit count of the RSS feed's first page.
  EXPECT_EQ(check.Text.rfind("3 条, ", 0), 0u) << check.Text;
  EXPECT_NE(check.Text.find("(1 条没有磁力链接)"), std::string::npos) << check.Text;
}

} // namespace
