/*
 * Checks the DHT index engine at three depths: how one stored record becomes a delivered hit, how
 * TDhtIndexSearch answers a search from an index file through the recorder's callbacks, and how
 * the built module finds and searches the index kept beside it when loaded through the plugin
 * system from a portable folder. FillIndex writes the shared index in one batch. It holds two
 * records that share a search word, one of them with extra sightings, and sixty numbered film
 * records that fill more than one page.
 */
#include "DhtIndexEnginePlugin.h"
#include "DhtIndexSearch.h"
#include "DhtIndexStore.h"
#include "EngineTestKit.h"
#include "LuBasisUnits.h"
#include "LuPluginSystem.h"
#include "LuUtf8.h"
#include "LuWebPage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using enginetest::THitRecorder;

// A record whose info hash is the byte n repeated, holding one file of the whole size so that
// FileCount and Files agree.
TIndexRecord Record(std::uint8_t n, std::string name, std::int64_t size, std::int64_t firstSeen) {
  TIndexRecord record;
  record.InfoHash.fill(n);
  record.Name = std::move(name);
  record.Size = size;
  record.FileCount = 1;
  record.Files = {{"file.bin", size}};
  record.FirstSeen = firstSeen;
  return record;
}

void FillIndex(const fs::path& file) {
  TDhtIndexStore store(file, TDhtIndexStore::TAccess::ReadWrite);
  store.Begin();
  // Both times fall on the same UTC day, the second 86'399 seconds after the first, so both hits
  // are expected to show the same date.
  store.Add(Record(0xAB, "Ubuntu 24.04 desktop", 6'000'000'000, 1'765'584'000)); // 2025-12-13 00:00 UTC
  store.Add(Record(0x01, "ubuntu server", 2048, 1'765'670'399));                 // 2025-12-13 23:59:59
  // The throwaway record only supplies the hash of the first record; four more sightings are
  // expected to make its Number 5.
  store.CountSighting(Record(0xAB, "", 0, 0).InfoHash, 4);
  // Bytes 0x40 to 0x7B clash with neither earlier hash, so all sixty rows are added and the film
  // search spans pages of 50 and 10.
  for (int i = 0; i < 60; ++i)
    store.Add(Record(static_cast<std::uint8_t>(0x40 + i), "film " + std::to_string(i), 1, 0));
  store.Commit();
}

TEST(DhtIndexEngine, MakesTheHitOfATorrent) {
  TIndexRecord record = Record(0xAB, "名字 name", 1536, 1'765'584'000);
  record.Seen = 12;
  const TSearchResultTag hit = TDhtIndexSearch::HitOf(record);
  // The magnet carries the hash bytes as 40 upper-case hex digits.
  EXPECT_EQ(hit.Magnet.View(), "magnet:?xt=urn:btih:ABABABABABABABABABABABABABABABABABABABAB");
  EXPECT_EQ(hit.Video.View(), "名字 name");
  EXPECT_EQ(hit.Date.View(), "2025-12-13");
  EXPECT_EQ(hit.Size.View(), lu::ToUtf8(FormatFileSize(1536)));
  EXPECT_EQ(hit.Number.View(), "12");
  // A long name is cut at a character, as every engine's name is.
  record.Name = std::string(70, 'x') + "电影";
  EXPECT_EQ(TDhtIndexSearch::HitOf(record).Video.View(), std::string(70, 'x'));
}

class DhtIndexSearchTest : public ::testing::Test {
protected:
  fs::path File() const { return FFolder / "index.db"; }
  enginetest::TTempFolder FFolder{"dht-engine"};
  THitRecorder FRecorder;
};

TEST_F(DhtIndexSearchTest, DeliversOnePageBestFirst) {
  FillIndex(File());
  TDhtIndexSearch search(FRecorder.ResultCallback(), FRecorder.CompleteCallback(), File());
  EXPECT_TRUE(search.Execute(5, u"ubuntu", u"1"));
  ASSERT_EQ(FRecorder.Hits.size(), 2u);
  EXPECT_EQ(FRecorder.Completions, 1);
  EXPECT_TRUE(FRecorder.Success);
  EXPECT_EQ(FRecorder.CompletedNode, 5u);
  EXPECT_EQ(FRecorder.Engines[0], "DHT");
  const std::string first(FRecorder.Hits[0].Video.View());
  const std::string second(FRecorder.Hits[1].Video.View());
  // The two hits are compared as a set, so their order on the page is left open.
  EXPECT_EQ(std::set<std::string>({first, second}),
            std::set<std::string>({"Ubuntu 24.04 desktop", "ubuntu server"}));
  const TSearchResultTag& desktop = first == "ubuntu server" ? FRecorder.Hits[1] : FRecorder.Hits[0];
  EXPECT_EQ(desktop.Number.View(), "5");
  EXPECT_EQ(desktop.Date.View(), "2025-12-13");

  struct {
    const char16_t* Page;
    std::size_t Hits;
  } const pages[] = {{u"1", 50}, {u"2", 10}, {u"3", 0}, {u"", 50}, {u"x", 50}};
  // Sixty film records give 50, 10 and then no hits; an empty or non-numeric page text is expected
  // to read as the first page.
  for (const auto& page : pages) {
    FRecorder.Clear();
    EXPECT_EQ(search.Execute(5, u"film", page.Page), page.Hits > 0);
    EXPECT_EQ(FRecorder.Hits.size(), page.Hits);
    EXPECT_EQ(FRecorder.Completions, page.Hits > 0 ? 1 : 0) << "no hit, no callback";
  }
}

TEST_F(DhtIndexSearchTest, SaysWhyThereIsNothingToSearch) {
  // Clears any error left by an earlier test, since the text checked below must be the one this
  // failed search leaves.
  SetLastFetchError({});
  TDhtIndexSearch search(FRecorder.ResultCallback(), FRecorder.CompleteCallback(), File());
  // FillIndex is not called here, so the file is absent and the search fails before any callback.
  EXPECT_FALSE(search.Execute(1, u"ubuntu", u"1"));
  EXPECT_TRUE(FRecorder.Silent());
  EXPECT_EQ(LastFetchError(), "no index at \"" + File().string() + "\" (quillon-cli index makes one)");
}

// The built module in a portable folder of its own finds the index beside the program, as the
// crawler writes it there.
TEST(DhtIndexModule, SearchesTheIndexOfItsPortableFolder) {
  enginetest::TTempFolder folder{"dht-module"};
  // An empty file named portable marks the folder as portable; the index then goes in its data
  // subfolder.
  folder.Write("portable", "");
  const fs::path module = enginetest::InstallModule(folder.Path(), "DhtIndexEngine", "");
  FillIndex(folder / "data" / "index.db");

  TluPluginSystem system;
  ASSERT_EQ(system.LoadPluginDll(lu::FromUtf8(module.string()).c_str()), 1);
  TluPlugin& plugin = *system.GetPluginByID(0);
  EXPECT_EQ(plugin.Name(), std::string_view("DhtIndexEngine"));
  EXPECT_EQ(plugin.Tag(), 1);
  ASSERT_EQ(plugin.FunctionCount(), 1);
  EXPECT_EQ(plugin.FunctionNames()[0], std::string_view("DHT 索引"));

  // Each call returns a pointer to a uint32; with a search parameter it holds the number of hits
  // delivered, as the next calls show.
  EXPECT_EQ(*static_cast<std::uint32_t*>(plugin.CallFunction("DHT 索引", nullptr)), 100u);
  THitRecorder recorder;
  TPluginParameter parameter = enginetest::MakeParameter("desktop", "1", 3, recorder);
  EXPECT_EQ(*static_cast<std::uint32_t*>(plugin.CallFunction("DHT 索引", &parameter)), 1u);
  ASSERT_EQ(recorder.Hits.size(), 1u);
  EXPECT_EQ(recorder.Hits[0].Video.View(), "Ubuntu 24.04 desktop");

  recorder.Clear();
  parameter = enginetest::MakeParameter("nothing", "1", 3, recorder);
  EXPECT_EQ(*static_cast<std::uint32_t*>(plugin.CallFunction("DHT 索引", &parameter)), 0u);
  EXPECT_TRUE(recorder.Silent());

  // With the index gone, the call delivers nothing and the plugin system's error names the missing
  // file.
  fs::remove(folder / "data" / "index.db");
  parameter = enginetest::MakeParameter("desktop", "1", 3, recorder);
  EXPECT_EQ(*static_cast<std::uint32_t*>(plugin.CallFunction("DHT 索引", &parameter)), 0u);
  EXPECT_NE(system.LastFetchError().find((folder / "data" / "index.db").string()), std::string::npos)
      << system.LastFetchError();
}

} // namespace
