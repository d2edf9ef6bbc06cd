/*
 * Tests the Ostrel engine at four levels. ReadHits runs on hand-built result regions to show that
 * each labelled value lands in its own hit. The TOstrelSearch worker runs against a local fixture
 * site to check addresses, delivery order, completion, the page-size cap and the placeholder root.
 * The built module, loaded through TluPluginSystem, is checked for registration, return codes,
 * fetch-error reasons, icon and version data. SiteRootFor is checked reading the ini beside a
 * module.
 */
#include "EngineModule.h"
#include "EngineTestKit.h"
#include "FixtureSite.h"
#include "LuPluginSystem.h"
#include "LuUtf8.h"
#include "LuWebPage.h"
#include "OstrelEnginePlugin.h"
#include "OstrelSearch.h"
#include "SearchSiteCatalogue.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using enginetest::THitRecorder;

// One hit's block as the site lays it out: title, labelled spans, then the magnet link that ends it.
std::u16string HitBlock(std::u16string_view title, std::initializer_list<std::u16string_view> spans,
                        std::u16string_view hash) {
  // The magnet link comes last because ReadHits gives each span to the first magnet link at or
  // after it; a block ending with spans would hand them to the next hit.
  std::u16string html =
      u"<div class=\"search-item\"><ul><li>" + std::u16string(title) + u"</li></ul><div class=\"item-bar\">";
  for (std::u16string_view span : spans)
    html += u"<span>" + std::u16string(span) + u"</span>\n";
  return html + u"<a href=\"magnet:?xt=urn:btih:" + std::u16string(hash) + u"\">磁力链接</a></div></div>\n";
}

// Several Regions call ReadHits in turn into one variable, showing that a call keeps nothing from
// the one before; only the last call's records are compared.
struct THitCase {
  const char* Name;
  std::vector<std::u16string> Regions;            // read one after another; the last one is checked
  std::vector<std::vector<std::string>> Expected; // Video, Date, Size, Number per record
};

// In the designed order, the leading '找到约 2 条结果' span falls to the first hit but holds no label,
// so it adds nothing. In the all-in-one span, the labels are sorted by position, so size takes
// '：s1 ' up to the date label and trims it to 's1'. '创建时间 d1' has no colon, so the date stays
// empty; a second '文件大小' is ignored because size already holds 's1'. Footer spans have no magnet
// link at or after them and are dropped.
TEST(OstrelLabels, EachValueLandsInItsOwnHitByItsLabel) {
  const std::u16string designed1 =
      HitBlock(u"one", {u"创建时间：d1", u"文件大小：s1", u"下载热度：n1"}, u"a1");
  const std::u16string designed2 =
      HitBlock(u"two", {u"创建时间：d2", u"文件大小：s2", u"下载热度：n2"}, u"a2");
  const THitCase cases[] = {
      {.Name = "designed order",
       .Regions = {u"<span>找到约 2 条结果</span>" + designed1 + designed2},
       .Expected = {{"one", "d1", "s1", "n1"}, {"two", "d2", "s2", "n2"}}},
      {.Name = "a hit that gives its size first",
       .Regions = {designed1 + HitBlock(u"two", {u"文件大小：s2", u"创建时间：d2", u"下载热度：n2"}, u"a2") +
                   HitBlock(u"three", {u"下载热度：n3", u"文件大小：s3", u"创建时间：d3"}, u"a3")},
       .Expected = {{"one", "d1", "s1", "n1"}, {"two", "d2", "s2", "n2"}, {"three", "d3", "s3", "n3"}}},
      {.Name = "first hit without its date",
       .Regions = {HitBlock(u"one", {u"文件大小：s1", u"下载热度：n1"}, u"a1") + designed2},
       .Expected = {{"one", "", "s1", "n1"}, {"two", "d2", "s2", "n2"}}},
      {.Name = "last hit without a label",
       .Regions = {designed1 + HitBlock(u"two", {u"创建时间：d2", u"文件大小：s2"}, u"a2")},
       .Expected = {{"one", "d1", "s1", "n1"}, {"two", "d2", "s2", ""}}},
      {.Name = "a hit without any label between two whole ones",
       .Regions = {designed1 + HitBlock(u"bare", {}, u"b") + designed2},
       .Expected = {{"one", "d1", "s1", "n1"}, {"bare", "", "", ""}, {"two", "d2", "s2", "n2"}}},
      {.Name = "one span holding two labels",
       .Regions = {HitBlock(u"one", {u"创建时间：d1 文件大小：s1", u"下载热度：n1"}, u"a1") + designed2},
       .Expected = {{"one", "d1", "s1", "n1"}, {"two", "d2", "s2", "n2"}}},
      {.Name = "one span holding all three labels, size first",
       .Regions = {HitBlock(u"one", {u"文件大小：<b>s1</b> 创建时间：<b>d1</b> 下载热度：<b>n1</b>"}, u"a1")},
       .Expected = {{"one", "d1", "s1", "n1"}}},
      {.Name = "a label without its colon, and a label given twice",
       .Regions = {HitBlock(
           u"one", {u"创建时间 d1", u"文件大小：  s1\t", u"文件大小：again", u"下载热度：n1"}, u"a1")},
       .Expected = {{"one", "", "s1", "n1"}}},
      {.Name = "labelled spans after the last hit belong to none",
       .Regions = {designed1 + u"<span>创建时间：footer</span><span>下载热度：x</span>"},
       .Expected = {{"one", "d1", "s1", "n1"}}},
      {.Name = "a second search after an incomplete page",
       .Regions = {designed1 + HitBlock(u"two", {u"创建时间：d2", u"文件大小：s2"}, u"a2"),
                   designed1 + designed2},
       .Expected = {{"one", "d1", "s1", "n1"}, {"two", "d2", "s2", "n2"}}},
  };
  for (const THitCase& c : cases) {
    TSearchResultTags records;
    for (const std::u16string& region : c.Regions)
      records = TOstrelSearch::ReadHits(region);
    ASSERT_EQ(records.size(), c.Expected.size()) << c.Name;
    for (std::size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(std::string(c.Name) + ", record " + std::to_string(i));
      EXPECT_EQ(records[i].Video.View(), c.Expected[i][0]);
      EXPECT_EQ(records[i].Date.View(), c.Expected[i][1]);
      EXPECT_EQ(records[i].Size.View(), c.Expected[i][2]);
      EXPECT_EQ(records[i].Number.View(), c.Expected[i][3]);
    }
  }
}

// Same arrangement as the Nimbrel fixture: a fresh site per test and Root at the Ostrel path, with
// node 7 unless a test passes its own.
class OstrelSearchTest : public ::testing::Test {
protected:
  OstrelSearchTest() { InstallSearchSites(FSite); }

  [[nodiscard]] std::u16string Root() const {
    return lu::FromUtf8(FSite.BaseUrl() + std::string(kOstrelFixturePath));
  }

  bool Search(std::u16string_view phrase, std::u16string_view page, THitRecorder& recorder,
              TNodeHandle node = 7) {
    TOstrelSearch search(recorder.ResultCallback(), recorder.CompleteCallback(), Root());
    return search.Execute(node, std::u16string(phrase), std::u16string(page));
  }

  TFixtureSite FSite;
};

// Expected Magnet of a catalogue hit: the fixture's magnet link cut by lu::Utf8Cut to 72 bytes.
std::string OstrelMagnet(const TFixtureHit& hit) {
  return std::string(lu::Utf8Cut(OstrelFixtureMagnet(hit), 72));
}

// Every byte of the phrase is percent-encoded, ASCII letters too ('ab' becomes '%61%62'), and the
// page goes in as '<page>-1.html'. The request target shows the same for 'ubuntu' page 2.
TEST_F(OstrelSearchTest, BuildsThePageAddress) {
  TOstrelSearch search({}, {}, u"http://example.invalid");
  EXPECT_EQ(search.PageUrl(u"ab", u"3"), u"http://example.invalid/search/%61%62/3-1.html");
  EXPECT_EQ(search.PageUrl(u"中", u"1"), u"http://example.invalid/search/%E4%B8%AD/1-1.html");

  THitRecorder recorder;
  EXPECT_TRUE(Search(u"ubuntu", u"2", recorder));
  EXPECT_EQ(FSite.LastRequest().Target, "/ostrel/search/%75%62%75%6E%74%75/2-1.html");
}

// Beyond the Nimbrel checks, every hit here must also carry the node given to Execute (42).
TEST_F(OstrelSearchTest, DeliversEveryCompleteHitInPageOrder) {
  for (const auto& [phrase, page] :
       {std::pair{"ubuntu", 1}, {"ubuntu", 2}, {"电影", 1}, {"onespan", 1}, {"sizefirst", 1}}) {
    const TFixtureSearch* search = FindFixtureSearch(phrase, page);
    ASSERT_NE(search, nullptr);
    THitRecorder recorder;
    EXPECT_TRUE(Search(lu::FromUtf8(phrase), lu::FromUtf8(std::to_string(page)), recorder, 42));
    enginetest::ExpectCatalogueHits(recorder, *search, OstrelMagnet);
    EXPECT_EQ(recorder.Completions, 1);
    EXPECT_TRUE(recorder.Success) << phrase;
    EXPECT_EQ(recorder.CompletedNode, 42u);
    for (std::size_t i = 0; i < recorder.Hits.size(); ++i) {
      EXPECT_EQ(recorder.Engines[i], "Ostrel");
      EXPECT_EQ(recorder.Homes[i], lu::ToUtf8(Root()));
      EXPECT_EQ(recorder.Nodes[i], 42u);
    }
  }
}

TEST_F(OstrelSearchTest, IncompleteHitEndsTheDelivery) {
  THitRecorder recorder;
  EXPECT_TRUE(Search(u"incomplete", u"1", recorder));
  ASSERT_EQ(recorder.Hits.size(), 1u);
  EXPECT_EQ(recorder.Hits[0].Video.View(), "First incomplete test");
  EXPECT_EQ(recorder.Completions, 1);
  EXPECT_FALSE(recorder.Success);
}

// The first hit has no date. Values go by block and label, so it does not take the second hit's
// date; it stays incomplete and nothing is delivered. The streamed message reads Hits[0] only on
// failure, that is, only when a hit did arrive.
TEST_F(OstrelSearchTest, AHitWithoutItsDateKeepsNoOtherHitsDate) {
  THitRecorder recorder;
  EXPECT_TRUE(Search(u"nodate", u"1", recorder));
  EXPECT_TRUE(recorder.Hits.empty()) << "the first hit has no date of its own: "
                                     << recorder.Hits[0].Date.View();
  EXPECT_EQ(recorder.Completions, 1);
  EXPECT_FALSE(recorder.Success);
}

// After a page that ended delivery early, two further searches with new workers each fill every
// record from their own page.
TEST_F(OstrelSearchTest, ValuesLeftByOnePageDoNotShiftTheNext) {
  THitRecorder partial;
  EXPECT_TRUE(Search(u"partial", u"1", partial));
  EXPECT_EQ(partial.Hits.size(), 1u);
  EXPECT_FALSE(partial.Success);
  // The same worker class, a new call: every record of this page is filled from this page alone.
  for (int round = 0; round < 2; ++round) {
    THitRecorder recorder;
    EXPECT_TRUE(Search(u"ubuntu", u"1", recorder));
    enginetest::ExpectCatalogueHits(recorder, *FindFixtureSearch("ubuntu", 1), OstrelMagnet);
    EXPECT_TRUE(recorder.Success);
  }
}

// The fixture's link is longer than 72 bytes, so the Magnet keeps only the prefix and the hash
// because the trailing parameters do not fit. The title is cut to 72 bytes, and the size keeps its
// whole value '123.4 GB'.
TEST_F(OstrelSearchTest, LongTextsAreCutToTheirFields) {
  THitRecorder recorder;
  EXPECT_TRUE(Search(u"long", u"1", recorder));
  ASSERT_EQ(recorder.Hits.size(), 1u);
  const TFixtureHit& hit = FindFixtureSearch("long", 1)->Hits[0];
  EXPECT_GT(OstrelFixtureMagnet(hit).size(), 72u);
  // The link keeps its whole leading parameters: the name does not fit, so only the hash is left.
  EXPECT_EQ(recorder.Hits[0].Magnet.View(), "magnet:?xt=urn:btih:" + hit.Hash);
  EXPECT_EQ(recorder.Hits[0].Video.View(), lu::Utf8Cut(hit.Name, 72));
  EXPECT_EQ(recorder.Hits[0].Size.View(), "123.4 GB");
}

// No page, no 'wall' region and an unknown phrase each make Execute return false with no callback.
// So does a root whose fixture site has already been destroyed.
TEST_F(OstrelSearchTest, NoPageNoRegionOrNoHitMakesNoCallback) {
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
  TOstrelSearch search(recorder.ResultCallback(), recorder.CompleteCallback(), closedRoot);
  EXPECT_FALSE(search.Execute(1, u"ubuntu", u"1"));
  EXPECT_TRUE(recorder.Silent());
}

// Inserting kMaxPageBytes spaces pushes the page past the 8 MiB cap, so the fetch ends with 'page
// over 8 MiB' and the search counts as having no page.
TEST_F(OstrelSearchTest, PageOverTheCapIsNoPage) {
  std::string page = OstrelFixturePage(*FindFixtureSearch("ubuntu", 1));
  page.insert(page.find("</body>"), std::string(TOstrelSearch::kMaxPageBytes, ' '));
  FSite.AddPage(std::string(kOstrelFixturePath) + "/search/big/1-1.html", page);
  THitRecorder recorder;
  EXPECT_FALSE(Search(u"big", u"1", recorder));
  EXPECT_TRUE(recorder.Silent());
  EXPECT_EQ(LastFetchError(), "page over 8 MiB");
}

// With kDefaultRoot as the root nothing is fetched, and LastFetchError tells where to set a real
// one.
TEST_F(OstrelSearchTest, PlaceholderRootFetchesNothingAndSaysHowToSetOne) {
  THitRecorder recorder;
  TOstrelSearch search(recorder.ResultCallback(), recorder.CompleteCallback(),
                       std::u16string(TOstrelSearch::kDefaultRoot));
  EXPECT_FALSE(search.Execute(1, u"ubuntu", u"1"));
  EXPECT_TRUE(recorder.Silent());
  EXPECT_EQ(LastFetchError(), "no site root set: put Root= in Engines/OstrelEngine.ini, see README");
}

// An empty result callback leaves only the completion, which here reports failure.
TEST_F(OstrelSearchTest, WithoutResultCallbackOnlyTheCompletionComes) {
  THitRecorder recorder;
  TOstrelSearch search({}, recorder.CompleteCallback(), Root());
  EXPECT_TRUE(search.Execute(3, u"ubuntu", u"1"));
  EXPECT_TRUE(recorder.Hits.empty());
  EXPECT_EQ(recorder.Completions, 1);
  EXPECT_FALSE(recorder.Success);
}

// The built module, loaded the way the program loads it.
class OstrelModuleTest : public ::testing::Test {
protected:
  // The root given to the module ends in '/'; SearchesThroughTheRegisteredFunction shows the home
  // reported without it.
  OstrelModuleTest() {
    InstallSearchSites(FSite);
    FModule = enginetest::InstallModule(FFolder.Path(), "OstrelEngine",
                                        FSite.BaseUrl() + std::string(kOstrelFixturePath) + "/");
  }

  // Each load must add one plug-in, and the newest one, last in the system's list, is returned.
  TluPlugin& Load(TluPluginSystem& system) {
    EXPECT_EQ(system.LoadPluginDll(lu::FromUtf8(FModule.string()).c_str()), 1);
    return *system.GetPluginByID(system.GetPluginCount() - 1);
  }

  TFixtureSite FSite;
  enginetest::TTempFolder FFolder;
  std::filesystem::path FModule;
};

// Each loaded copy creates its own plug-in object, so the two GUIDs differ and neither equals a
// value-initialized TGUID.
TEST_F(OstrelModuleTest, InitPluginsRegistersTheSearchFunction) {
  TluPluginSystem first;
  TluPluginSystem second;
  TluPlugin& a = Load(first);
  TluPlugin& b = Load(second);
  EXPECT_EQ(a.Name(), std::string_view("OstrelEngine"));
  EXPECT_EQ(a.Version(), 0.0);
  EXPECT_EQ(a.Tag(), 1);
  ASSERT_EQ(a.FunctionCount(), 1);
  EXPECT_EQ(a.FunctionNames()[0], std::string_view("Ostrel磁力引擎"));
  EXPECT_NE(a.GUID(), b.GUID());
  EXPECT_NE(a.GUID(), TGUID{});
}

// The return codes are 100 for a null parameter and 1 when a page delivered hits, even when an
// incomplete hit ends delivery early. A page without a result region gives 0 and makes no
// callback.
TEST_F(OstrelModuleTest, SearchesThroughTheRegisteredFunction) {
  TluPluginSystem system;
  TluPlugin& plugin = Load(system);
  THitRecorder recorder;

  EXPECT_EQ(*static_cast<std::uint32_t*>(plugin.CallFunction("Ostrel磁力引擎", nullptr)), 100u);

  TPluginParameter parameter = enginetest::MakeParameter("ubuntu", "1", 9, recorder);
  EXPECT_EQ(*static_cast<std::uint32_t*>(plugin.CallFunction("Ostrel磁力引擎", &parameter)), 1u);
  enginetest::ExpectCatalogueHits(recorder, *FindFixtureSearch("ubuntu", 1), OstrelMagnet);
  ASSERT_FALSE(recorder.Homes.empty());
  EXPECT_EQ(recorder.Homes[0], FSite.BaseUrl() + std::string(kOstrelFixturePath)); // final '/' dropped
  EXPECT_TRUE(recorder.Success);

  recorder.Clear();
  parameter = enginetest::MakeParameter("noregion", "1", 9, recorder);
  EXPECT_EQ(*static_cast<std::uint32_t*>(plugin.CallFunction("Ostrel磁力引擎", &parameter)), 0u);
  EXPECT_TRUE(recorder.Silent());

  recorder.Clear();
  parameter = enginetest::MakeParameter("incomplete", "1", 9, recorder);
  EXPECT_EQ(*static_cast<std::uint32_t*>(plugin.CallFunction("Ostrel磁力引擎", &parameter)), 1u);
  EXPECT_EQ(recorder.Hits.size(), 1u);
  EXPECT_FALSE(recorder.Success);
}

// LastFetchError holds the reason no page came, 'HTTP 404' for a missing one. It is empty both
// when a page came without a region and when the search succeeded.
TEST_F(OstrelModuleTest, TellsBesideTheStatusWhyNoPageCame) {
  TluPluginSystem system;
  TluPlugin& plugin = Load(system);
  struct {
    const char* Phrase;
    std::uint32_t Status;
    const char* Reason;
  } const cases[] = {
      {"nothing-here", 0, "HTTP 404"},
      {"noregion", 0, ""}, // a page came; it had no result region
      {"ubuntu", 1, ""},
  };
  for (const auto& c : cases) {
    THitRecorder recorder;
    TPluginParameter parameter = enginetest::MakeParameter(c.Phrase, "1", 9, recorder);
    EXPECT_EQ(*static_cast<std::uint32_t*>(plugin.CallFunction("Ostrel磁力引擎", &parameter)), c.Status);
    EXPECT_EQ(system.LastFetchError(), c.Reason) << c.Phrase;
  }
  // With the ini removed, the next call fails with the no-root message, so the root is read from
  // the ini at each call rather than kept from loading.
  std::filesystem::remove(FModule.parent_path() / "OstrelEngine.ini");
  THitRecorder recorder;
  TPluginParameter parameter = enginetest::MakeParameter("ubuntu", "1", 9, recorder);
  EXPECT_EQ(*static_cast<std::uint32_t*>(plugin.CallFunction("Ostrel磁力引擎", &parameter)), 0u);
  EXPECT_EQ(system.LastFetchError(), "no site root set: put Root= in Engines/OstrelEngine.ini, see README");
  EXPECT_TRUE(recorder.Silent());
}

TEST_F(OstrelModuleTest, ExportsItsIconAndVersion) {
  TluPluginSystem system;
  (void)Load(system);
  const std::vector<std::uint8_t> icon = system.GetData(u"EngineIcon", u"RCDATA");
  EXPECT_EQ(icon.size(), 1150u);
  const auto* version = static_cast<const TluModuleVersion*>(dlsym(system.Handle(), kModuleVersionSymbol));
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version->FileDescription, "Ostrel磁力搜索引擎");
  EXPECT_STREQ(version->FileVersion, "1.0.0.1");
  EXPECT_STREQ(version->ProductVersion, "1.0.0.0");
  EXPECT_EQ(version->Language, 0x0409);
}

TEST(EngineSiteRoot, ReadFromTheIniBesideTheModule) {
  enginetest::TTempFolder folder;
  const std::filesystem::path module = folder.Path() / "X.so";
  EXPECT_EQ(SiteRootFor(module, u"http://default.invalid"), u"http://default.invalid");
  EXPECT_EQ(SiteRootFor({}, u"http://default.invalid"), u"http://default.invalid");
  struct {
    const char* Ini;
    std::u16string_view Expected;
  } const cases[] = {
      {"[Site]\nRoot=http://127.0.0.1:8080/x\n", u"http://127.0.0.1:8080/x"},
      {"[site]\nroot = http://127.0.0.1:8080// \n", u"http://127.0.0.1:8080"},
      {"[Site]\nRoot=\n", u"http://default.invalid"},
      {"[Other]\nRoot=http://127.0.0.1\n", u"http://default.invalid"},
  };
  for (const auto& c : cases) {
    // The ini shares the module's stem, X.ini beside X.so, and each case overwrites it.
    std::ofstream(folder.Path() / "X.ini") << c.Ini;
    EXPECT_EQ(SiteRootFor(module, u"http://default.invalid"), c.Expected) << c.Ini;
  }
}

} // namespace
