/*
 * Drives the crawler end to end against a DHT swarm on loopback and reads back the index it
 * writes. Helpers turn libtorrent hashes into TInfoHash and build options that bootstrap from the
 * swarm's node 0. ExpectIndexed then compares each stored record with the torrent the swarm made.
 * The tests cover reading an info dictionary against its hash and recognising a loopback listen
 * string. They also index a whole swarm and count sightings on a second run, respect each node's
 * sampling interval and a prompt Stop, and keep a lying peer and a flood of dead hashes out of the
 * index while queues stay within their bounds.
 */
#include "LuDhtCrawler.h"

#include "DhtCrawlRun.h"

#include "DhtIndexStore.h"
#include "DhtSwarm.h"
#include "ImpostorPeer.h"
#include "TempFolder.h"

#include <libtorrent/hasher.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Copies the digest's bytes in order into the index's key type, so a hash the swarm announced can
// be looked up in the store.
TInfoHash ToInfoHash(const lt::sha1_hash& hash) {
  TInfoHash out{};
  std::copy(hash.begin(), hash.end(), out.begin());
  return out;
}

TInfoHash Sha1(std::string_view bytes) {
  // Hashes the whole view with libtorrent's SHA-1, giving the info hash that a torrent with
  // exactly these info bytes would have; the tests use it to build a matching or a mismatching
  // hash for IndexRecordFromInfo.
  return ToInfoHash(lt::hasher(bytes.data(), static_cast<int>(bytes.size())).final());
}

// A crawler of the swarm through node 0, on loopback, quick to ask nodes again.
TDhtCrawlerOptions LoopbackOptions(const fs::path& database, testkit::TDhtSwarm& swarm) {
  TDhtCrawlerOptions options;
  options.Database = database;
  // Port 0 lets the system pick a free port; IsLoopbackListen accepts this exact string, as the
  // test below checks.
  options.Listen = "127.0.0.1:0";
  options.Bootstrap = {swarm.NodeAddress(0)};
  // The crawler's own floor between two samples of one node; the interval test expects node 1 to
  // be asked roughly once per second because of it.
  options.MinInterval = 1s;
  options.FetchTimeout = 20s;
  options.Duration = 90s;
  return options;
}

// Expects the index to hold every torrent of the swarm, exactly as it was made.
void ExpectIndexed(const TDhtIndexStore& store, const std::vector<testkit::TTestTorrent>& torrents) {
  for (const testkit::TTestTorrent& torrent : torrents) {
    SCOPED_TRACE(torrent.Name);
    // The record is looked up by the hash the swarm made; a failed ASSERT returns from this
    // helper, so the remaining torrents go unchecked and an empty result is never dereferenced.
    const auto record = store.Find(ToInfoHash(torrent.InfoHash));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Name, torrent.Name);
    EXPECT_EQ(record->Size, torrent.Size());
    EXPECT_EQ(record->FileCount, static_cast<std::int64_t>(torrent.Files.size()));
    // The lengths must agree before the loop indexes both lists by the same position; files are
    // compared in order, path then size.
    ASSERT_EQ(record->Files.size(), torrent.Files.size());
    for (std::size_t i = 0; i < torrent.Files.size(); ++i) {
      EXPECT_EQ(record->Files[i].Path, torrent.Files[i].first);
      EXPECT_EQ(record->Files[i].Size, torrent.Files[i].second);
    }
    // Every indexed torrent has been sighted at least once.
    EXPECT_GE(record->Seen, 1);
  }
}

TEST(DhtCrawler, ReadsAnInfoDictionaryOnlyWhenItIsTheHashes) {
  const std::string info =
      "d5:filesld6:lengthi3e4:pathl1:a5:b.txteed4:attr1:p6:lengthi13e4:pathl4:.pad"
      "2:13eed6:lengthi7e4:pathl6:c\x01.bineee4:name6:folder12:piece lengthi16384e6:pieces20:"
      "aaaaaaaaaaaaaaaaaaaae";
  // The dictionary lists files of 3 and 7 bytes and a 13-byte entry marked as padding; the record
  // drops the pad, so FileCount is 2 and Size is 3 + 7 = 10, and paths start with the torrent's
  // name, as "folder/a/b.txt" shows.
  const auto record = IndexRecordFromInfo(Sha1(info), info);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Name, "folder");
  EXPECT_EQ(record->FileCount, 2) << "the pad file is no file";
  EXPECT_EQ(record->Size, 10);
  ASSERT_EQ(record->Files.size(), 2u);
  EXPECT_EQ(record->Files[0].Path, "folder/a/b.txt");
  EXPECT_GT(record->FirstSeen, 1'700'000'000);

  // One extra space changes the hash, so the same dictionary is refused against it; a truncated
  // dictionary and empty bytes are refused even with their own hash.
  EXPECT_FALSE(IndexRecordFromInfo(Sha1(info + " "), info)) << "another torrent's dictionary";
  const std::string broken = "d4:name1:x6:lengthi";
  EXPECT_FALSE(IndexRecordFromInfo(Sha1(broken), broken));
  EXPECT_FALSE(IndexRecordFromInfo(Sha1(""), ""));
}

TEST(DhtCrawler, LoopbackListenIsRecognised) {
  EXPECT_TRUE(IsLoopbackListen("127.0.0.1:0"));
  // A list of addresses counts as loopback only when every one of them is, as the mixed case two
  // lines down shows.
  EXPECT_TRUE(IsLoopbackListen("127.0.0.1:6881,[::1]:6881"));
  EXPECT_FALSE(IsLoopbackListen("0.0.0.0:0"));
  EXPECT_FALSE(IsLoopbackListen("127.0.0.1:0,0.0.0.0:0"));
  EXPECT_FALSE(IsLoopbackListen(""));
}

TEST(DhtCrawler, IndexesEveryTorrentOfALoopbackDht) {
  testkit::TTempFolder folder{"dht-crawl"};
  testkit::TDhtSwarm swarm(folder / "swarm", 4, 3);
  ASSERT_TRUE(swarm.WaitForAnnounces(60s));
  TDhtCrawlerOptions options = LoopbackOptions(folder / "index.db", swarm);
  // The expectations tie every counter to the swarm's torrent count: each torrent is fetched
  // exactly once and each lands in the index.
  options.MaxTorrents = static_cast<std::int64_t>(swarm.Torrents().size());
  TDhtCrawler crawler(options);
  int reports = 0;
  crawler.OnProgress = [&](const TDhtCrawlerProgress&) { ++reports; };
  const TDhtCrawlerProgress done = crawler.Run();
  EXPECT_EQ(done.Error, "");
  EXPECT_FALSE(done.Running);
  EXPECT_EQ(done.MetadataFetched, swarm.Torrents().size());
  EXPECT_GE(done.HashesSampled, swarm.Torrents().size());
  EXPECT_GT(done.Queries, 0u);
  EXPECT_GT(done.Replies, 0u);
  EXPECT_EQ(done.TorrentsInIndex, static_cast<std::int64_t>(swarm.Torrents().size()));
  EXPECT_GT(done.DatabaseBytes, 0u);
  EXPECT_GE(reports, 1);

  const TDhtIndexStore store(folder / "index.db", TDhtIndexStore::TAccess::ReadOnly);
  EXPECT_EQ(store.Count(), static_cast<std::int64_t>(swarm.Torrents().size()));
  ExpectIndexed(store, swarm.Torrents());
  EXPECT_EQ(store.Search("swarm item", 1).size(), 8u);
  EXPECT_EQ(store.Search("电影", 1).size(), 4u);
  EXPECT_EQ(store.Search("video-2", 1).size(), 4u) << "a file name";
  EXPECT_EQ(store.Search("notes", 1).size(), 8u);

  // A second run finds nothing new but counts the sightings.
  options.MaxTorrents = 0;
  options.Duration = 4s;
  TDhtCrawler again(options);
  // The same database is reused; with every hash already indexed, this run fetches no metadata and
  // finds no new hashes, yet sampling still goes on.
  const TDhtCrawlerProgress second = again.Run();
  EXPECT_EQ(second.MetadataFetched, 0u);
  EXPECT_GT(second.HashesSampled, 0u);
  EXPECT_EQ(second.NewHashes, 0u);
  std::int64_t seen = 0;
  const TDhtIndexStore after(folder / "index.db", TDhtIndexStore::TAccess::ReadOnly);
  for (const auto& torrent : swarm.Torrents())
    seen += after.Find(ToInfoHash(torrent.InfoHash))->Seen;
  // The sum of Seen can exceed the torrent count only if at least one torrent was counted again by
  // the second run.
  EXPECT_GT(seen, static_cast<std::int64_t>(swarm.Torrents().size()));
}

TEST(DhtCrawler, ObeysEachNodesIntervalAndStopsOnRequest) {
  testkit::TTempFolder folder{"dht-polite"};
  // Node 0 asks to be sampled once an hour, node 1 allows any time.
  testkit::TDhtSwarm swarm(folder / "swarm", 2, 1, [](int node, lt::settings_pack& settings) {
    settings.set_int(lt::settings_pack::dht_sample_infohashes_interval, node == 0 ? 3600 : 0);
  });
  ASSERT_TRUE(swarm.WaitForAnnounces(60s));
  swarm.Poll();
  // These baselines are subtracted at the end, so only the requests made during the crawl are
  // counted.
  const int before0 = swarm.SampleRequests(0);
  const int before1 = swarm.SampleRequests(1);
  TDhtCrawlerOptions options = LoopbackOptions(folder / "index.db", swarm);
  options.Bootstrap = {swarm.NodeAddress(0), swarm.NodeAddress(1)};
  options.MinInterval = 1s;
  // The expectations below need the crawl to keep running through the seven-second sleep and end
  // only on Stop.
  options.Duration = 0s;
  TDhtCrawler crawler(options);
  ASSERT_TRUE(crawler.Start());
  std::this_thread::sleep_for(7s);
  const auto stopAsked = std::chrono::steady_clock::now();
  crawler.Stop();
  crawler.Wait();
  // Stop plus Wait must finish the background run within 5 seconds of the request.
  EXPECT_LT(std::chrono::steady_clock::now() - stopAsked, 5s);
  EXPECT_FALSE(crawler.Running());
  const TDhtCrawlerProgress done = crawler.Progress();
  EXPECT_FALSE(done.Running);
  EXPECT_EQ(done.MetadataFetched, 2u) << "committed at the stop";
  EXPECT_EQ(TDhtIndexStore(folder / "index.db", TDhtIndexStore::TAccess::ReadOnly).Count(), 2);
  swarm.Poll();
  EXPECT_EQ(swarm.SampleRequests(0) - before0, 1) << "interval 3600 s: asked once";
  EXPECT_GE(done.NodesResting, 1u) << "node 0 waits out its hour outside the table";
  const int asked1 = swarm.SampleRequests(1) - before1;
  // Over about 7 seconds with a 1 s floor, at least 3 requests show that node 1 is sampled
  // repeatedly; at most 8 leaves room for the first request and timing slack.
  EXPECT_GE(asked1, 3) << "interval 0: asked again after the crawler's own minimum";
  EXPECT_LE(asked1, 8) << "but never more than once a second";
}

TEST(DhtCrawler, KeepsOutAWrongInfoDictionaryAndBoundsAFlood) {
  testkit::TTempFolder folder{"dht-hostile"};
  testkit::TDhtSwarm swarm(folder / "swarm", 3, 1, [](int, lt::settings_pack& settings) {
    // Each node may return up to 100 hashes per sample and store up to 5000 torrents, so all 41
    // extra announced hashes can reach the crawler.
    settings.set_int(lt::settings_pack::dht_max_infohashes_sample_count, 100);
    settings.set_int(lt::settings_pack::dht_max_torrents, 5000);
  });
  // A peer that answers for a torrent it does not have with another torrent's info dictionary.
  const std::string impostorInfo =
      "d6:lengthi10e4:name8:impostor12:piece lengthi16384e6:pieces20:bbbbbbbbbbbbbbbbbbbbe";
  testkit::TImpostorPeer impostor(impostorInfo);
  // The text is exactly 20 bytes, so all of it is hashed; the impostor answers for this hash with
  // a dictionary whose own hash differs.
  const lt::sha1_hash lied = lt::hasher("a torrent nobody has", 20).final();
  // And a node that floods the DHT with hashes no peer serves.
  std::vector<lt::sha1_hash> flood;
  // A fixed seed gives the same 40 hashes on every run.
  std::mt19937 random(7);
  for (int i = 0; i < 40; ++i) {
    lt::sha1_hash hash;
    for (auto& byte : hash)
      byte = static_cast<char>(random());
    flood.push_back(hash);
  }
  swarm.Node(1).dht_announce(lied, impostor.Port());
  for (const auto& hash : flood)
    swarm.Node(2).dht_announce(hash, impostor.Port() + 1);
  std::vector<lt::sha1_hash> wanted = {lied};
  wanted.insert(wanted.end(), flood.begin(), flood.end());
  ASSERT_TRUE(swarm.WaitForAnnounces(90s, wanted));

  TDhtCrawlerOptions options = LoopbackOptions(folder / "index.db", swarm);
  // A limit of 10 pending hashes against 41 extra ones forces drops, which the HashesDropped check
  // relies on.
  options.MaxPending = 10;
  // Smaller than the flood: failed hashes come back, so a slow first try of any hash gets another.
  options.MaxRemembered = 10;
  options.MaxFetches = 8;
  options.FetchTimeout = 8s;
  // The run ends as soon as the three torrents and the impostor are through; on a loaded machine, where a
  // real hash can be dropped by the flood and must come round again, that takes longer than a minute.
  options.Duration = 150s;
  // The impostor speaks no encryption; offering it first would only delay its turn past the time-out.
  options.EncryptedPeers = false;
  TDhtCrawler crawler(options);
  std::size_t mostPending = 0;
  std::size_t mostRemembered = 0;
  int mostFetches = 0;
  crawler.OnProgress = [&](const TDhtCrawlerProgress& p) {
    mostPending = std::max(mostPending, p.Pending);
    mostRemembered = std::max(mostRemembered, p.Remembered);
    mostFetches = std::max(mostFetches, p.FetchesRunning);
    // Stops as soon as the three real torrents are fetched and the impostor's answer has been
    // rejected, so the run seldom uses its full Duration.
    if (p.MetadataFetched == 3 && p.MetadataRejected >= 1)
      crawler.Stop();
  };
  const TDhtCrawlerProgress done = crawler.Run();
  EXPECT_EQ(done.Error, "");
  // The highest values seen in any progress report must stay within the configured limits.
  EXPECT_LE(mostPending, 10u);
  EXPECT_LE(mostRemembered, 10u);
  EXPECT_LE(mostFetches, 8);
  EXPECT_GT(done.HashesDropped, 0u) << "the flood was larger than the queue";
  EXPECT_GE(done.MetadataFailed, 4u);
  EXPECT_GE(impostor.Sent(), 1) << "the impostor was asked";
  EXPECT_GE(done.MetadataRejected, 1u);

  const TDhtIndexStore store(folder / "index.db", TDhtIndexStore::TAccess::ReadOnly);
  // The lying hash and the impostor's name must both be absent, because the dictionary it sent
  // does not hash to the hash that was asked for.
  EXPECT_FALSE(store.Contains(ToInfoHash(lied)));
  EXPECT_TRUE(store.Search("impostor", 1).empty());
  ExpectIndexed(store, swarm.Torrents());
  EXPECT_EQ(store.Count(), static_cast<std::int64_t>(swarm.Torrents().size()));
}

} // namespace
