/*
 * Tests the Nimbrel engine at three levels. First come the static helpers that turn a raw hit into
 * a record (MagnetFromLink, BuildRecord, LabelValue). Then the TNimbrelSearch worker runs against
 * a local fixture site that serves the catalogue's result pages. Last, the built module is loaded
 * through TluPluginSystem and called by its function name. Each worker test makes a fresh
 * TFixtureSite, installs all search sites on it and points the worker at the Nimbrel path under
 * its base address; the recorder then holds every hit and completion the callbacks produced.
 */
#include "EngineModule.h"
#include "EngineTestKit.h"
#include "FixtureSite.h"
#include "LuPluginSystem.h"
#include "LuUtf8.h"
#include "NimbrelSearch.h"
#include "SearchSiteCatalogue.h"
#include "niWebreadPlugin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

using enginetest::THitRecorder;

// Expected Magnet of a catalogue hit: the prefix plus the hash upper-cased, the form
// MagnetFromLink produces from a detail-page name.
std::string NimbrelMagnet(const TFixtureHit& hit) {
  return "magnet:?xt=urn:btih:" + enginetest::UpperHash(hit.Hash);
}

// The magnet comes from the name in the link's path, with query and fragment ignored and letters
// upper-cased: '/abc.html' and a bare 'abc' both give 'ABC', and '/a.Html.html' keeps only 'A'. A
// link with no name in its path, such as a bare host, '/' or an empty string, gives an empty
// string.
TEST(NimbrelRecords, MagnetLinkFromTheDetailPageName) {
  const std::u16string hash = u"0123456789abcdef0123456789abcdef01234567";
  const std::u16string magnet = u"magnet:?xt=urn:btih:0123456789ABCDEF0123456789ABCDEF01234567";
  struct {
    std::u16string Link;
    std::u16string Expected;
  } const cases[] = {
      {u"http://www.site.invalid/" + hash + u".html", magnet},
      {u"https://www.site.invalid/" + hash + u".html", magnet},
      {u"https://www.site.invalid/detail/" + hash + u".HTML?from=x#top", magnet},
      {u"/" + hash + u".html", magnet},
      {hash + u".html", magnet},
      {u"/abc.html", u"magnet:?xt=urn:btih:ABC"},
      {u"abc", u"magnet:?xt=urn:btih:ABC"},
      {u"/a.Html.html", u"magnet:?xt=urn:btih:A"},
      {u"https://www.site.invalid", u""},
      {u"/", u""},
      {u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TNimbrelSearch::MagnetFromLink(c.Link), c.Expected) << lu::ToUtf8(c.Link);
}

// The raw lines stay whole until BuildRecord: the indented date line takes 45 UTF-8 bytes, more
// than a 24-byte field, so cutting it before the label is found would lose the value; only the
// extracted value has to fit.
TEST(NimbrelRecords, RawTextsAreCutOnlyWhenDelivered) {
  TRawSearchResult raw;
  raw.Magnet = u"https://www.site.invalid/abcdef.html";
  raw.Video = u"影片名称";
  // Deeply indented lines: the labels alone take 15 UTF-8 bytes, the indentation 20 more.
  raw.Date = u"                    创建时间：2016-05-01";
  raw.Size = u"                    文件大小：1.2 GB?";
  raw.Number = u"                    下载热度：15?";
  const TSearchResultTag record = TNimbrelSearch::BuildRecord(raw);
  EXPECT_EQ(record.Magnet.View(), "magnet:?xt=urn:btih:ABCDEF");
  EXPECT_EQ(record.Video.View(), "影片名称");
  EXPECT_EQ(record.Date.View(), "2016-05-01");
  EXPECT_EQ(record.Size.View(), "1.2 GB"); // "?" dropped from date and size
  EXPECT_EQ(record.Number.View(), "15?");  // but not from the popularity

  // LabelValue keeps what lies between the first full-width colon and the next one or the end:
  // 'a：b：c' gives 'b', and a line without that colon gives nothing.
  struct {
    std::u16string_view Line;
    std::u16string_view Expected;
  } const values[] = {
      {u"创建时间：2016-05-01", u"2016-05-01"},
      {u"创建时间 2016-05-01", u""},
      {u"a：b：c", u"b"},
      {u"创建时间：", u""},
      {u"", u""},
  };
  for (const auto& v : values)
    EXPECT_EQ(TNimbrelSearch::LabelValue(v.Line, true), v.Expected) << lu::ToUtf8(v.Line);
}

// Each test gets its own fixture site; Root is its base address plus the Nimbrel path, which
// becomes the worker's site root.
class NimbrelSearchTest : public ::testing::Test {
protected:
  NimbrelSearchTest() { InstallSearchSites(FSite); }

  [[nodiscard]] std::u16string Root() const {
    return lu::FromUtf8(FSite.BaseUrl() + std::string(kNimbrelFixturePath));
  }

  bool Search(std::u16string_view phrase, std::u16string_view page, THitRecorder& recorder,
              TNodeHandle node = 5) {
    TNimbrelSearch search(recorder.ResultCallback(), recorder.CompleteCallback(), Root());
    return search.Execute(node, std::u16string(phrase), std::u16string(page));
  }

  TFixtureSite FSite;
};

// The address is the root, '/search/', the phrase as percent-encoded UTF-8, '_ctime_', the page
// and '.html': '中' with page 2 gives '%E4%B8%AD_ctime_2.html'. The second half checks the target
// the fixture site actually received.
TEST_F(NimbrelSearchTest, BuildsThePageAddress) {
  TNimbrelSearch search({}, {}, u"http://example.invalid");
  EXPECT_EQ(search.PageUrl(u"中", u"2"), u"http://example.invalid/search/%E4%B8%AD_ctime_2.html");
  THitRecorder recorder;
  EXPECT_TRUE(Search(u"电影", u"1", recorder));
  EXPECT_EQ(FSite.LastRequest().Target, "/nimbrel/search/%E7%94%B5%E5%BD%B1_ctime_1.html");
}

// For every catalogue search the hits arrive in page order with their engine name and home.
// Exactly one successful completion follows, carrying the node passed to Execute (11 here).
TEST_F(NimbrelSearchTest, DeliversEveryCompleteHitInPageOrder) {
  for (const auto& [phrase, page] : {std::pair{"ubuntu", 1}, {"ubuntu", 2}, {"电影", 1}, {"onespan", 1}}) {
    const TFixtureSearch* search = FindFixtureSearch(phrase, page);
    ASSERT_NE(search, nullptr);
    THitRecorder recorder;
    EXPECT_TRUE(Search(lu::FromUtf8(phrase), lu::FromUtf8(std::to_string(page)), recorder, 11));
    enginetest::ExpectCatalogueHits(recorder, *search, NimbrelMagnet);
    EXPECT_EQ(recorder.Completions, 1);
    EXPECT_TRUE(recorder.Success) << phrase;
    EXPECT_EQ(recorder.CompletedNode, 11u);
    for (std::size_t i = 0; i < recorder.Hits.size(); ++i) {
      EXPECT_EQ(recorder.Engines[i], "Nimbrel");
      EXPECT_EQ(recorder.Homes[i], lu::ToUtf8(Root()));
    }
  }
}

// A hit lacking a field stops delivery: the hit before it still arrives, the single completion
// reports failure, and Execute itself still returns true.
TEST_F(NimbrelSearchTest, IncompleteHitEndsTheDelivery) {
  THitRecorder recorder;
  EXPECT_TRUE(Search(u"incomplete", u"1", recorder));
  ASSERT_EQ(recorder.Hits.size(), 1u);
  EXPECT_EQ(recorder.Hits[0].Video.View(), "First incomplete test");
  EXPECT_EQ(recorder.Completions, 1);
  EXPECT_FALSE(recorder.Success);
}

// The title field takes at most 72 UTF-8 bytes, as cut by lu::Utf8Cut.
TEST_F(NimbrelSearchTest, LongTitleIsCutToItsField) {
  THitRecorder recorder;
  EXPECT_TRUE(Search(u"long", u"1", recorder));
  ASSERT_EQ(recorder.Hits.size(), 1u);
  const TFixtureHit& hit = FindFixtureSearch("long", 1)->Hits[0];
  EXPECT_EQ(recorder.Hits[0].Video.View(), lu::Utf8Cut(hit.Name, 72));
  EXPECT_EQ(recorder.Hits[0].Magnet.View(), NimbrelMagnet(hit));
}

// An empty page, a page without a result region and a phrase the site does not know each make
// Execute return false, with no result and no completion. The last root belongs to a site already
// destroyed at the end of its block.
TEST_F(NimbrelSearchTest, NoPageNoRegionOrNoHitMakesNoCallback) {
  for (const char16_t* phrase : {u"empty", u"noregion", u"unknown-phrase"}) {
    THitRecorder recorder;
    EXPECT_FALSE(Search(phrase, u"1", recorder)) << lu::ToUtf8(phrase);
    EXPECT_TRUE(recorder.Silent()) << lu::ToUtf8(phrase);
  }
  std::u16string closedRoot;
  {
    TFixtureSite gone;
    closedRoot = lu::FromUtf8(gone.BaseUrl());
  }
  THitRecorder recorder;
  TNimbrelSearch search(recorder.ResultCallback(), recorder.CompleteCallback(), closedRoot);
  EXPECT_FALSE(search.Execute(1, u"ubuntu", u"1"));
  EXPECT_TRUE(recorder.Silent());
}

// An empty result callback suppresses the hits but not the one completion.
TEST_F(NimbrelSearchTest, WithoutResultCallbackOnlyTheCompletionComes) {
  THitRecorder recorder;
  TNimbrelSearch search({}, recorder.CompleteCallback(), Root());
  EXPECT_TRUE(search.Execute(3, u"ubuntu", u"2"));
  EXPECT_TRUE(recorder.Hits.empty());
  EXPECT_EQ(recorder.Completions, 1);
}

// Two plugin systems load the same installed module and get separate plug-in objects with distinct
// GUIDs. A null parameter yields 100 without any callback, a search with hits yields 1 and
// delivers them, and an empty page yields 0 and stays silent.
TEST(NimbrelModule, LoadsRegistersAndSearches) {
  TFixtureSite site;
  InstallSearchSites(site);
  enginetest::TTempFolder folder;
  const std::filesystem::path module = enginetest::InstallModule(
      folder.Path(), "NimbrelEngine", site.BaseUrl() + std::string(kNimbrelFixturePath));
  TluPluginSystem first;
  TluPluginSystem second;
  ASSERT_EQ(first.LoadPluginDll(lu::FromUtf8(module.string()).c_str()), 1);
  ASSERT_EQ(second.LoadPluginDll(lu::FromUtf8(module.string()).c_str()), 1);
  TluPlugin& plugin = *first.GetPluginByID(0);
  EXPECT_EQ(plugin.Name(), std::string_view("NimbrelEngine"));
  EXPECT_EQ(plugin.Tag(), 1);
  ASSERT_EQ(plugin.FunctionCount(), 1);
  EXPECT_EQ(plugin.FunctionNames()[0], std::string_view("Nimbrel磁力引擎"));
  EXPECT_NE(plugin.GUID(), second.GetPluginByID(0)->GUID());

  THitRecorder recorder;
  EXPECT_EQ(*static_cast<std::uint32_t*>(plugin.CallFunction("Nimbrel磁力引擎", nullptr)), 100u);
  EXPECT_TRUE(recorder.Silent());
  TPluginParameter parameter = enginetest::MakeParameter("电影", "1", 4, recorder);
  EXPECT_EQ(*static_cast<std::uint32_t*>(plugin.CallFunction("Nimbrel磁力引擎", &parameter)), 1u);
  enginetest::ExpectCatalogueHits(recorder, *FindFixtureSearch("电影", 1), NimbrelMagnet);
  recorder.Clear();
  parameter = enginetest::MakeParameter("empty", "1", 4, recorder);
  EXPECT_EQ(*static_cast<std::uint32_t*>(plugin.CallFunction("Nimbrel磁力引擎", &parameter)), 0u);
  EXPECT_TRUE(recorder.Silent());

  EXPECT_EQ(first.GetData(u"EngineIcon", u"RCDATA").size(), 1150u);
  const auto* version = static_cast<const TluModuleVersion*>(dlsym(first.Handle(), kModuleVersionSymbol));
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version->FileDescription, "Nimbrel磁力搜索引擎");
}

} // namespace
