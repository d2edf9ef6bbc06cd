#include "EngineModule.h"
#include "EngineTestKit.h"
#include "FixtureSite.h"
#include "LabelValues.h"
#include "LuPluginSystem.h"
#include "LuUtf8.h"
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

struct TLabelCase {
  const char* Name;
  std::vector<std::u16string> Spans;
  std::vector<std::vector<std::string>> Expected; // Date, Size, Number per record
};

TEST(OstrelLabels, ValuesArePlacedByTheirLabels) {
  const TLabelCase cases[] = {
      {.Name = "three spans in page order",
       .Spans = {u"创建时间：2016-05-01", u"文件大小：1.2 GB", u"下载热度：15"},
       .Expected = {{"2016-05-01", "1.2 GB", "15"}, {"", "", ""}}},
      {.Name = "one span with all three labels gives each its own value",
       .Spans = {u"创建时间：2016-05-01 文件大小：1.2 GB 下载热度：15"},
       .Expected = {{"2016-05-01", "1.2 GB", "15"}, {"", "", ""}}},
      {.Name = "size shown before the date still lands in Size",
       .Spans = {u"文件大小：1 GB", u"创建时间：2001", u"下载热度：1", u"文件大小：2 GB", u"创建时间：2002",
                 u"下载热度：2"},
       .Expected = {{"2001", "1 GB", "1"}, {"2002", "2 GB", "2"}}},
      {.Name = "spans without a label are passed over",
       .Spans = {u"找到约 3 条结果", u"创建时间：a", u"热门：x", u"文件大小：b", u"下载热度：c"},
       .Expected = {{"a", "b", "c"}, {"", "", ""}}},
      {.Name = "a hit without its date leaves that record's Date empty",
       .Spans = {u"创建时间：d1", u"文件大小：s1", u"下载热度：n1", u"文件大小：s2", u"下载热度：n2",
                 u"创建时间：d3", u"文件大小：s3", u"下载热度：n3"},
       .Expected = {{"d1", "s1", "n1"}, {"", "s2", "n2"}, {"d3", "s3", "n3"}}},
      {.Name = "the last hit's two values are placed when the page ends",
       .Spans = {u"创建时间：d1", u"文件大小：s1", u"下载热度：n1", u"创建时间：d2", u"下载热度：n2"},
       .Expected = {{"d1", "s1", "n1"}, {"d2", "", "n2"}}},
      {.Name = "a label without its colon has an empty value",
       .Spans = {u"创建时间 2016", u"文件大小：  1 GB\t", u"下载热度：7"},
       .Expected = {{"", "1 GB", "7"}, {"", "", ""}}},
      {.Name = "more values than records are dropped",
       .Spans = {u"创建时间：1 文件大小：1 下载热度：1", u"创建时间：2 文件大小：2 下载热度：2",
                 u"创建时间：3 文件大小：3 下载热度：3"},
       .Expected = {{"1", "1", "1"}, {"2", "2", "2"}}},
  };
  for (const TLabelCase& c : cases) {
    TSearchResultTags records(c.Expected.size());
    TLabelValues labels;
    int index = -1;
    for (const std::u16string& span : c.Spans)
      labels.Add(records, span, index);
    labels.Flush(records, index);
    ASSERT_EQ(records.size(), c.Expected.size()) << c.Name;
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].Date.View(), c.Expected[i][0]) << c.Name << " record " << i;
      EXPECT_EQ(records[i].Size.View(), c.Expected[i][1]) << c.Name << " record " << i;
      EXPECT_EQ(records[i].Number.View(), c.Expected[i][2]) << c.Name << " record " << i;
    }
  }
}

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

std::string OstrelMagnet(const TFixtureHit& hit) {
  return std::string(lu::Utf8Cut(OstrelFixtureMagnet(hit), 72));
}

TEST_F(OstrelSearchTest, BuildsThePageAddress) {
  TOstrelSearch search({}, {}, u"http://example.invalid");
  EXPECT_EQ(search.PageUrl(u"ab", u"3"), u"http://example.invalid/search/%61%62/3-1.html");
  EXPECT_EQ(search.PageUrl(u"中", u"1"), u"http://example.invalid/search/%E4%B8%AD/1-1.html");

  THitRecorder recorder;
  EXPECT_TRUE(Search(u"ubuntu", u"2", recorder));
  EXPECT_EQ(FSite.LastRequest().Target, "/ostrel/search/%75%62%75%6E%74%75/2-1.html");
}

TEST_F(OstrelSearchTest, DeliversEveryCompleteHitInPageOrder) {
  for (const auto& [phrase, page] : {std::pair{"ubuntu", 1}, {"ubuntu", 2}, {"电影", 1}, {"onespan", 1}}) {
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

TEST_F(OstrelSearchTest, LongTextsAreCutToTheirFields) {
  THitRecorder recorder;
  EXPECT_TRUE(Search(u"long", u"1", recorder));
  ASSERT_EQ(recorder.Hits.size(), 1u);
  const TFixtureHit& hit = FindFixtureSearch("long", 1)->Hits[0];
  EXPECT_GT(OstrelFixtureMagnet(hit).size(), 72u);
  EXPECT_EQ(recorder.Hits[0].Magnet.View(), OstrelFixtureMagnet(hit).substr(0, 72));
  EXPECT_EQ(recorder.Hits[0].Video.View(), lu::Utf8Cut(hit.Name, 72));
  EXPECT_EQ(recorder.Hits[0].Size.View(), "123.4 GB");
}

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
  OstrelModuleTest() {
    InstallSearchSites(FSite);
    FModule = enginetest::InstallModule(FFolder.Path(), "OstrelEngine",
                                        FSite.BaseUrl() + std::string(kOstrelFixturePath) + "/");
  }

  TluPlugin& Load(TluPluginSystem& system) {
    EXPECT_EQ(system.LoadPluginDll(lu::FromUtf8(FModule.string()).c_str()), 1);
    return *system.GetPluginByID(system.GetPluginCount() - 1);
  }

  TFixtureSite FSite;
  enginetest::TTempFolder FFolder;
  std::filesystem::path FModule;
};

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
    std::ofstream(folder.Path() / "X.ini") << c.Ini;
    EXPECT_EQ(SiteRootFor(module, u"http://default.invalid"), c.Expected) << c.Ini;
  }
}

} // namespace
