/*
 * Drives TSwarmFetcher end to end against a local TSwarmSeeder, with DHT off and listening on
 * loopback. A test fills a TSwarmFetchRequest and calls Start, which either hands back a refusal
 * at once or starts a fetch that Run, or repeated Step calls, carries to its end; Abort and
 * destruction end it early. The result arrives once through OnDone, and OnShowStats ticks while
 * the fetch runs. The tests check the saved file, the result fields, the files left in the output
 * folder, and the INI and statistics helpers.
 */
#include "LuSwarmFetcher.h"

#include "Base32Text.h"
#include "LuIniFile.h"
#include "LuTorrentCache.h"
#include "LuTorrentFile.h"
#include "LuUtf8.h"
#include "SwarmSeeder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TEnd = TTorrentDownloadResult::TEnd;

// A hash no peer of the tests has.
constexpr const char* kUnknownHash = "0123456789abcdef0123456789abcdef01234567";

// The request's link and folder and the result's path and message are UTF-16, so every UTF-8 test
// string passes through here.
std::u16string U16(std::string_view text) {
  return lu::FromUtf8(text);
}

// The base32 spelling of a hexadecimal info hash.
std::string Base32(const std::string& hex) {
  // The result of InfoHashBytes is dereferenced directly, so only valid 40-digit hexadecimal
  // hashes are passed in.
  return testkit::Base32(*InfoHashBytes(U16(hex)));
}

class SwarmFetcherTest : public ::testing::Test {
protected:
  // DHT off and a loopback listener on port 0 let the fetcher reach only peers named in the link.
  // The callbacks record each result and count the statistics ticks, for the tests to inspect.
  SwarmFetcherTest() {
    FFolder.MakeFolder("out");
    FRequest.Folder = U16((FFolder / "out").string());
    FRequest.Dht = false;
    FRequest.ListenInterfaces = "127.0.0.1:0";
    FRequest.TimeLimit = 60s;
    FFetcher.OnDone = [this](const TTorrentDownloadResult& result) { FResults.push_back(result); };
    FFetcher.OnShowStats = [this] { ++FStats; };
  }

  // Starts the fetch of `magnet` and runs it to its end: the result of a start that failed, or the one
  // OnDone handed over.
  TTorrentDownloadResult Fetch(const std::string& magnet) {
    FRequest.Magnet = U16(magnet);
    // Cleared first so the size check below counts only this fetch's OnDone calls.
    FResults.clear();
    // Start returns an empty optional when the fetch is under way, and a filled one when it
    // refused, in which case OnDone is never called.
    if (auto refused = FFetcher.Start(FRequest))
      return *refused;
    FFetcher.Run();
    EXPECT_EQ(FResults.size(), 1u);
    // An empty result stands in when OnDone never came, so the assertions that follow fail instead
    // of reading past the vector.
    return FResults.empty() ? TTorrentDownloadResult{} : FResults.back();
  }

  std::set<std::string> Names() const { return FFolder.Names("out"); }

  // Declared first, so it is destroyed last, after the fetcher has ended and removed whatever it
  // left in the folder.
  testkit::TTempFolder FFolder{"swarm-fetch"};
  TSwarmFetchRequest FRequest;
  TSwarmFetcher FFetcher;
  std::vector<TTorrentDownloadResult> FResults;
  int FStats = 0;
};

TEST_F(SwarmFetcherTest, SavesTheLinksTorrentFromAPeer) {
  struct {
    const char* Name;
    bool V1Only;
    // The cases use captureless lambdas, which convert to this plain function pointer.
    std::string (*Hash)(const testkit::TSwarmSeeder&); // the hash text of the link
    std::string Tail;                                  // parameters after the hash and the peer
    bool Shouted = false; // scheme and parameter names in upper case, as some pages write them
  } const cases[] = {
      {.Name = "v1, lower-case hex",
       .V1Only = true,
       .Hash = [](const testkit::TSwarmSeeder& s) { return s.InfoHashHex(); },
       .Tail = ""},
      {.Name = "v1, upper-case hex, a name and a tracker",
       .V1Only = true,
       .Hash = [](const testkit::TSwarmSeeder& s) { return s.InfoHashUpper(); },
       .Tail = "&dn=payload.bin&tr=http%3A%2F%2F127.0.0.1%3A1%2Fannounce"},
      {.Name = "hybrid v1 + v2, base32",
       .V1Only = false,
       .Hash = [](const testkit::TSwarmSeeder& s) { return Base32(s.InfoHashHex()); },
       .Tail = ""},
      {.Name = "upper-case scheme and names, a tracker",
       .V1Only = true,
       .Hash = [](const testkit::TSwarmSeeder& s) { return s.InfoHashHex(); },
       .Tail = "&DN=payload.bin&TR=http%3A%2F%2F127.0.0.1%3A1%2Fannounce",
       .Shouted = true},
      {.Name = "upper-case scheme and names, base32",
       .V1Only = true,
       .Hash = [](const testkit::TSwarmSeeder& s) { return Base32(s.InfoHashHex()); },
       .Tail = "",
       .Shouted = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own seed folder and seeder, so no case depends on an earlier one's peer.
    testkit::TTempFolder seedFolder{"swarm-seed"};
    const testkit::TSwarmSeeder seeder(seedFolder.Path(), c.V1Only);
    const std::string hash = c.Hash(seeder);
    // Reset per case so the statistics check below proves a tick during this fetch.
    FStats = 0;
    std::string peer = seeder.PeerParameter();
    if (c.Shouted)
      peer.replace(0, peer.find('='), "X.PE");
    const TTorrentDownloadResult result =
        Fetch((c.Shouted ? "MAGNET:?XT=URN:BTIH:" : "magnet:?xt=urn:btih:") + hash + "&" + peer + c.Tail);
    ASSERT_EQ(result.End, TEnd::Saved) << result.Reason;
    EXPECT_EQ(result.Outcome, TDownloadOutcome::Done);
    EXPECT_EQ(result.Code, 200);
    EXPECT_EQ(result.Message, u"");
    // A base32 link saves under the hexadecimal hash, the one name of the torrent.
    const fs::path saved =
        FFolder / "out" / ((hash.size() == 32 ? seeder.InfoHashUpper() : hash) + ".torrent");
    EXPECT_EQ(result.Path, U16(saved.string()));
    EXPECT_EQ(FFetcher.TargetPath(), result.Path);

    TluTorrentFile torrent;
    ASSERT_TRUE(torrent.LoadFromBytes(FFolder.Read(saved)));
    // The loaded torrent's own info hash must be the seeder's, whatever form the link used.
    EXPECT_EQ(torrent.InfoHask(), U16(seeder.InfoHashUpper()));
    EXPECT_EQ(torrent.TorrentName(), u"payload.bin");
    // The link's trackers make the file as useful as a cache service's.
    EXPECT_EQ(torrent.Announce(), c.Tail.empty() ? u"" : u"http://127.0.0.1:1/announce");

    EXPECT_GE(FFetcher.PeersFound(), 1);
    EXPECT_GE(FStats, 1);
    EXPECT_FALSE(FFetcher.Running());
  }
  // The shouted links name the files the first two saved.
  EXPECT_EQ(Names().size(), 3u) << "one file per torrent, and no temporary file";
}

// A peer whose uTP connection stalls still gives the metadata over TCP well within the time limit.
TEST_F(SwarmFetcherTest, AsksOverTcpWhenUtpStalls) {
  testkit::TTempFolder seedFolder{"swarm-seed"};
  // StallUtp makes the seeder's uTP connection stall, so the metadata can only come over TCP.
  const testkit::TSwarmSeeder seeder(seedFolder.Path(), true, 100'000, {.StallUtp = true});
  FRequest.TimeLimit = 40s;
  const TTorrentDownloadResult result = Fetch(seeder.Magnet());
  ASSERT_EQ(result.End, TEnd::Saved) << result.Reason;
  // Well under the 40 s limit, which shows the fetcher turned to TCP and did not wait out the
  // limit.
  EXPECT_LT(FFetcher.ElapsedTime(), 25s);
}

// Peers of a private torrent keep its metadata to themselves; the failure says so.
TEST_F(SwarmFetcherTest, SaysWhenThePeersRefuseTheMetadata) {
  testkit::TTempFolder seedFolder{"swarm-seed"};
  const testkit::TSwarmSeeder seeder(seedFolder.Path(), true, 100'000, {.Private = true});
  // A short limit, since the refusal is expected and the fetch ends only when time runs out.
  FRequest.TimeLimit = 3s;
  const TTorrentDownloadResult result = Fetch(seeder.Magnet());
  EXPECT_EQ(result.End, TEnd::Failed);
  // A refusal still ends with the timeout code. Only the message and the reason say the peers
  // refused.
  EXPECT_EQ(result.Code, kSwarmTimedOut);
  EXPECT_EQ(result.Message, u"从种子库 - DHT 网络 下载种子失败, 节点不提供这个种子 (私有种子?).");
  EXPECT_NE(result.Reason.find("the peers refuse to send the metadata"), std::string::npos) << result.Reason;
  EXPECT_TRUE(Names().empty());
}

TEST_F(SwarmFetcherTest, EndsAtTheTimeLimitAsAFailureAndKeepsTheGoodFile) {
  testkit::TTempFolder seedFolder{"swarm-seed"};
  const testkit::TSwarmSeeder seeder(seedFolder.Path());
  // A file of the final name from before stays as it was.
  FFolder.Write(fs::path("out") / (std::string(kUnknownHash) + ".torrent"), "good");
  // 1500 ms is reported as 1 s in both the message and the reason, so the limit is shown in whole
  // seconds, truncated.
  FRequest.TimeLimit = 1500ms;
  const TTorrentDownloadResult result =
      Fetch(std::string("magnet:?xt=urn:btih:") + kUnknownHash + "&" + seeder.PeerParameter());
  EXPECT_EQ(result.End, TEnd::Failed);
  EXPECT_EQ(result.Outcome, TDownloadOutcome::Failed);
  EXPECT_EQ(result.Code, kSwarmTimedOut);
  EXPECT_EQ(result.Message, u"从种子库 - DHT 网络 下载种子失败, 1 秒内没有节点发送这个种子.");
  // rfind from position 0 is a prefix test. The text after the opening parenthesis is not checked.
  EXPECT_EQ(result.Reason.rfind("no peer sent the torrent within 1 s (", 0), 0u) << result.Reason;
  EXPECT_GE(FFetcher.ElapsedTime(), 1500ms);
  EXPECT_FALSE(FFetcher.Running());
  // The old file of the final name is neither replaced nor removed, and no temporary file is left
  // beside it.
  EXPECT_EQ(Names(), std::set<std::string>{std::string(kUnknownHash) + ".torrent"});
  EXPECT_EQ(FFolder.Read(fs::path("out") / (std::string(kUnknownHash) + ".torrent")), "good");
}

TEST_F(SwarmFetcherTest, CancelEndsAtOnceAndLeavesNothing) {
  testkit::TTempFolder seedFolder{"swarm-seed"};
  const testkit::TSwarmSeeder seeder(seedFolder.Path());
  // Set directly instead of through Fetch, so the test can step the fetch and abort it partway.
  FRequest.Magnet = U16(std::string("magnet:?xt=urn:btih:") + kUnknownHash + "&" + seeder.PeerParameter());
  ASSERT_FALSE(FFetcher.Start(FRequest));
  EXPECT_TRUE(FFetcher.Running());
  // Start creates a temporary file in the output folder before any data arrives.
  EXPECT_EQ(Names().size(), 1u) << "the temporary file";
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(FFetcher.Step(50ms));
  FFetcher.Abort();
  // Raised inside Abort, not at some later step.
  ASSERT_EQ(FResults.size(), 1u);
  EXPECT_EQ(FResults[0].End, TEnd::Cancelled);
  EXPECT_EQ(FResults[0].Outcome, TDownloadOutcome::Cancelled);
  EXPECT_EQ(FResults[0].Message, u"");
  EXPECT_FALSE(FFetcher.Running());
  // Once ended, Step returns false at once.
  EXPECT_FALSE(FFetcher.Step(0ms));
  EXPECT_TRUE(Names().empty());
  // A second Abort after the end raises no second result.
  FFetcher.Abort();
  EXPECT_EQ(FResults.size(), 1u) << "nothing more once it has ended";

  // The fetcher is ready for the next one.
  FRequest.Magnet = U16(seeder.Magnet());
  // The same fetcher starts again after a cancel. The real link now names the seeder's own hash,
  // so this fetch saves.
  ASSERT_FALSE(FFetcher.Start(FRequest));
  FFetcher.Run();
  ASSERT_EQ(FResults.size(), 2u);
  EXPECT_EQ(FResults[1].End, TEnd::Saved) << FResults[1].Reason;
}

TEST_F(SwarmFetcherTest, DestroyingARunningFetchRaisesNothingAndLeavesNothing) {
  std::vector<TTorrentDownloadResult> results;
  {
    // Its own fetcher, so that it can be destroyed in mid-fetch at the end of this scope. The link
    // names no peer and DHT is off, so the fetch is still running then.
    TSwarmFetcher fetcher;
    fetcher.OnDone = [&results](const TTorrentDownloadResult& result) { results.push_back(result); };
    FRequest.Magnet = U16(std::string("magnet:?xt=urn:btih:") + kUnknownHash);
    ASSERT_FALSE(fetcher.Start(FRequest));
    fetcher.Step(20ms);
  }
  // Destroying a running fetcher calls no OnDone and removes its temporary file.
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(Names().empty());
}

TEST_F(SwarmFetcherTest, RefusesBeforeAnythingIsCreated) {
  // A folder with the final file name lets the link through the checks but makes creating the file
  // fail, which gives StartFailed and not Refused.
  FFolder.MakeFolder(fs::path("out") / (std::string(kUnknownHash) + ".torrent"));
  struct {
    const char* Name;
    std::string Magnet;
    std::string Folder;
    TEnd End;
    std::u16string Message;
  } const cases[] = {
      {.Name = "empty link",
       .Magnet = "",
       .Folder = "",
       .End = TEnd::Refused,
       .Message = u"连接地址不能为空."},
      {.Name = "missing folder",
       .Magnet = std::string("magnet:?xt=urn:btih:") + kUnknownHash,
       .Folder = (FFolder / "missing").string(),
       .End = TEnd::Refused,
       .Message = u"保持路径不正确."},
      {.Name = "a hash that is none",
       .Magnet = "magnet:?xt=urn:btih:../../etc/passwd",
       .Folder = "",
       .End = TEnd::Refused,
       .Message = u"磁力链接不正确."},
      {.Name = "not a magnet link",
       .Magnet = "http://example.org/a.torrent",
       .Folder = "",
       .End = TEnd::Refused,
       .Message = u"磁力链接不正确."},
      {.Name = "a folder has the final name",
       .Magnet = std::string("magnet:?xt=urn:btih:") + kUnknownHash,
       .Folder = "",
       .End = TEnd::StartFailed,
       .Message = u"创建种子文件失败."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A copy, so the fixture's request keeps its valid folder for the start after the loop.
    TSwarmFetchRequest request = FRequest;
    request.Magnet = U16(c.Magnet);
    // An empty Folder keeps the fixture's output folder.
    if (!c.Folder.empty())
      request.Folder = U16(c.Folder);
    const std::optional<TTorrentDownloadResult> refused = FFetcher.Start(request);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->End, c.End);
    EXPECT_EQ(refused->Outcome, TDownloadOutcome::Failed);
    EXPECT_EQ(refused->Message, c.Message);
    EXPECT_FALSE(refused->Reason.empty());
    EXPECT_FALSE(FFetcher.Running());
  }
  // Only the blocking folder is there: no refused start left a temporary or final file, and none
  // called OnDone.
  EXPECT_EQ(Names(), std::set<std::string>{std::string(kUnknownHash) + ".torrent"});
  EXPECT_TRUE(FResults.empty());

  // One fetch at a time; the running one goes on.
  FRequest.Magnet = U16("magnet:?xt=urn:btih:" + std::string(40, 'a'));
  ASSERT_FALSE(FFetcher.Start(FRequest));
  // A Start while a fetch runs is refused as StartFailed and leaves the running fetch as it was.
  const std::optional<TTorrentDownloadResult> second = FFetcher.Start(FRequest);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->End, TEnd::StartFailed);
  EXPECT_TRUE(FFetcher.Running());
  // Ends the running fetch before the fixture is destroyed.
  FFetcher.Abort();
}

TEST(SwarmSettings, ReadsTheTimeLimitAndTheDhtSwitchFromConfigIni) {
  testkit::TTempFolder folder{"swarm-ini"};
  struct {
    const char* Ini;
    std::chrono::seconds Timeout;
    bool Dht;
  } const cases[] = {
      {.Ini = "", .Timeout = 120s, .Dht = true},
      {.Ini = "[Options]\nSwarmTimeout=30\nSwarmDht=0\n", .Timeout = 30s, .Dht = false},
      {.Ini = "[Options]\nSwarmTimeout=3600\nSwarmDht=1\n", .Timeout = 3600s, .Dht = true},
      {.Ini = "[Options]\nSwarmTimeout=0\n", .Timeout = 120s, .Dht = true},
      {.Ini = "[Options]\nSwarmTimeout=-5\n", .Timeout = 120s, .Dht = true},
      {.Ini = "[Options]\nSwarmTimeout=3601\n", .Timeout = 120s, .Dht = true},
      {.Ini = "[Options]\nSwarmTimeout=soon\n", .Timeout = 120s, .Dht = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ini);
    // Each case rewrites Config.ini and opens it afresh.
    const TluIniFile ini(folder.Write("Config.ini", c.Ini));
    EXPECT_EQ(ReadSwarmTimeout(ini), c.Timeout);
    EXPECT_EQ(ReadSwarmDht(ini), c.Dht);
  }
}

TEST(SwarmSettings, StatisticsLine) {
  // Elapsed time shows as minutes and seconds, truncated: 75 s gives 01:15 and 999 ms gives 00:00.
  EXPECT_EQ(SwarmStatsText(3, 1, 75s), u"找到节点: 3 已连接: 1 用时: 01:15");
  EXPECT_EQ(SwarmStatsText(0, 0, 999ms), u"找到节点: 0 已连接: 0 用时: 00:00");
  // 3725 s is 1 h 2 min 5 s and shows as 02:05, with the hours left out.
  EXPECT_EQ(SwarmStatsText(12, 4, 3725s), u"找到节点: 12 已连接: 4 用时: 02:05");
}

} // namespace
