/*
 * Tests the job that fetches a torrent for a magnet link from a numbered cache service and saves
 * it in a folder. The fixture serves the cache sites from one local fixture site and points every
 * service host at it. It also collects each OnDone result, so a test can tell a refusal returned
 * by Start from an end reported later through the event. Download is the usual path: Start, then
 * Run the downloader on this thread to its end. Other tests drive Step or Abort by hand, or
 * destroy the job mid-transfer, to check what is left in the folder and which events were raised.
 */
#include "TorrentDownload.h"

#include "CacheSiteCatalogue.h"
#include "FixtureSite.h"
#include "LuUtf8.h"
#include "NoProxyEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TEnd = TTorrentDownloadResult::TEnd;

// Converts UTF-8 test text to the UTF-16 strings that the request and result fields hold.
std::u16string U16(std::string_view text) {
  return lu::FromUtf8(text);
}

// Builds only the xt part of a link; callers append any further parameters such as dn or tr to the
// hash they pass.
std::u16string Magnet(std::string_view hash) {
  return U16("magnet:?xt=urn:btih:" + std::string(hash));
}

// Each test gets a fresh site, temporary folder, request and job, so files and requests from one
// test never reach another.
class TorrentDownloadTest : public ::testing::Test {
protected:
  // Members are built in declaration order before this body runs, so FSite already has its port
  // and FFolder its path here. The five identical hosts give services 0 to 4 one entry each, all
  // on the local fixture site.
  TorrentDownloadTest() {
    InstallCacheSites(FSite);
    const std::u16string host = U16("127.0.0.1:" + std::to_string(FSite.Port()));
    FRequest.Hosts = {host, host, host, host, host};
    FRequest.Folder = U16(FFolder.Path().string());
    // Collects every end reported through the event; tests compare the count with 1 or 0 to tell
    // an event from a refusal returned directly by Start.
    FJob.OnDone = [this](const TTorrentDownloadResult& result) { FResults.push_back(result); };
  }

  // Starts the download of `magnet` from `service` and runs it to its end; the result of a start that
  // failed, or the one OnDone handed over.
  TTorrentDownloadResult Download(std::u16string magnet, int service = 0) {
    FRequest.Magnet = std::move(magnet);
    FRequest.Service = service;
    // Cleared first so that the single expected result belongs to this download and not to an
    // earlier case in the same loop.
    FResults.clear();
    // A value from Start means the job never began; no event follows, and that value is the whole
    // result.
    if (auto refused = FJob.Start(FRequest))
      return *refused;
    // Runs the transfer to its end on this thread; OnDone is expected exactly once before Run
    // returns.
    FJob.Downloader().Run();
    EXPECT_EQ(FResults.size(), 1u);
    // The default result keeps the return valid when the expectation above already failed with no
    // event.
    return FResults.empty() ? TTorrentDownloadResult{} : FResults.back();
  }

  // The names in the download folder.
  std::set<std::string> Names() const { return FFolder.Names(); }

  // Destroyed in reverse order: the job goes before the request, folder and site it used.
  TFixtureSite FSite;
  testkit::TTempFolder FFolder{"torrent-download"};
  TTorrentDownloadRequest FRequest;
  TTorrentDownload FJob;
  std::vector<TTorrentDownloadResult> FResults;
};

TEST_F(TorrentDownloadTest, SavesTheTorrentFromEveryService) {
  // The same torrent is fetched in the spelling each service uses: uppercase hexadecimal for most,
  // lowercase for service 2, and a base32 form for service 4.
  const std::string hex = kCacheTorrents[0].InfoHash;
  std::string lower = hex;
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct {
    int Service;
    std::string Hash;
    std::string Path;
  } const cases[] = {
      {.Service = 0, .Hash = hex, .Path = "/B4/E0/" + hex + ".torrent"},
      {.Service = 1, .Hash = hex, .Path = "/" + hex + ".torrent"},
      {.Service = 2, .Hash = lower, .Path = "/torrent/" + lower + ".torrent"},
      {.Service = 3, .Hash = hex, .Path = "/torrent/" + hex + ".torrent"},
      {.Service = 4,
       .Hash = "WR7HP4OBRY6UXT5MD3AF22QWEA542D7A",
       .Path = "/torrent/WR7HP4OBRY6UXT5MD3AF22QWEA542D7A.torrent"},
  };
  // All cases write into the same folder. Services 0, 1, 3 and 4 save to the same uppercase name,
  // and service 2 saves to the lowercase one.
  for (const auto& c : cases) {
    const TTorrentDownloadResult result =
        Download(Magnet(c.Hash + "&dn=hello.txt&tr=http%3A%2F%2Ft.example"), c.Service);
    EXPECT_EQ(result.End, TEnd::Saved) << c.Service << ": " << result.Reason;
    EXPECT_EQ(result.Outcome, TDownloadOutcome::Done);
    EXPECT_EQ(result.Code, 200);
    EXPECT_EQ(result.Message, u"");
    // A base32 link saves under the hexadecimal hash: the torrent is there once, whichever form it came in.
    const fs::path saved = FFolder / ((c.Hash.size() == 32 ? hex : c.Hash) + ".torrent");
    // Path is the full name of the saved file, and its bytes must be the fixture torrent, not an
    // HTML page or another torrent.
    EXPECT_EQ(result.Path, U16(saved.string()));
    EXPECT_EQ(FFolder.Read(saved), FixtureTorrentBytes(kCacheTorrents[0].FileName)) << c.Service;
    // The site records the target of the last request, which shows the URL layout each service
    // number chose.
    EXPECT_EQ(FSite.LastRequest().Target, c.Path);
    EXPECT_EQ(FJob.Url(), U16(FSite.Url(c.Path)));
  }
  // Exactly two names are left: the uppercase file written four times over and the lowercase one
  // from service 2.
  EXPECT_EQ(Names(), (std::set<std::string>{hex + ".torrent", lower + ".torrent"}))
      << "the hexadecimal hash as the link spells it, and no temporary file";
}

// Each case plants a good file under the final name first, then makes the fetch fail in its own
// way. The old bytes must survive and no temporary file may remain.
TEST_F(TorrentDownloadTest, FailuresKeepTheGoodFileAndLeaveNoPartialOne) {
  const std::string host = "127.0.0.1:" + std::to_string(FSite.Port());
  struct {
    const char* Name;
    std::string Hash;
    TEnd End;
    int Code;
    std::string Message;
    std::string Reason; // the start of it
  } const cases[] = {
      {.Name = "404",
       .Hash = "5555555555555555555555555555555555555555",
       .End = TEnd::Failed,
       .Code = 404,
       .Message = "从种子库 - " + host + " 下载种子失败 Error = 404",
       .Reason = "the server answered \"HTTP/1.1 404"},
      {.Name = "HTML page with 200",
       .Hash = std::string(kCacheHtmlHash),
       .End = TEnd::NotATorrent,
       .Code = 200,
       .Message = "从种子库 - " + host + " 下载种子失败, 种子库没有发送这个种子.",
       .Reason =
           "the service did not send the torrent: the answer (157 bytes, an HTML page) is not a torrent"},
      {.Name = "another torrent",
       .Hash = std::string(kCacheWrongHash),
       .End = TEnd::NotATorrent,
       .Code = 200,
       .Message = "从种子库 - " + host + " 下载种子失败, 种子库没有发送这个种子.",
       .Reason = "the service did not send the torrent: the torrent's info hash is "
                 "B47E77F1C18E3D4BCFAC1EC05D6A16203BCD0FE0, "
                 "not the link's 2222222222222222222222222222222222222222"},
      {.Name = "stalled",
       .Hash = std::string(kCacheHangHash),
       .End = TEnd::Failed,
       .Code = -28,
       .Message = "从种子库 - " + host + " 下载种子失败 Error = -28",
       .Reason = "timed out: no data for 500 ms"},
  };
  // A short stall limit lets the hanging case end quickly; its expected reason names the same 500
  // ms.
  FJob.Downloader().Limits.StallTimeout = 500ms;
  for (const auto& c : cases) {
    const std::string good = "the good file of " + c.Hash;
    FFolder.Write(c.Hash + ".torrent", good);
    // Every case goes through service 2, whose path spells the hash as the link gives it.
    const TTorrentDownloadResult result = Download(Magnet(c.Hash), 2);
    EXPECT_EQ(result.End, c.End) << c.Name << ": " << result.Reason;
    EXPECT_EQ(result.Outcome, TDownloadOutcome::Failed) << c.Name;
    EXPECT_EQ(result.Code, c.Code) << c.Name;
    EXPECT_EQ(lu::ToUtf8(result.Message), c.Message) << c.Name;
    // Only the start of the reason is fixed, so it may carry further detail after it.
    EXPECT_TRUE(result.Reason.starts_with(c.Reason)) << c.Name << ": " << result.Reason;
    EXPECT_EQ(result.Path, u"");
    EXPECT_EQ(FFolder.Read(c.Hash + ".torrent"), good) << c.Name;
    // The pointer difference is the case index, so after case k (counting from one) exactly k good
    // files exist. After the third case, for example, three names are expected, and a fourth name
    // would be a temporary file left behind.
    EXPECT_EQ(Names().size(), static_cast<std::size_t>(&c - cases + 1))
        << c.Name << ": a temporary file was left";
  }
}

// Every bad request must be refused by Start itself: no folder entry, no request to the site and
// no OnDone event.
TEST_F(TorrentDownloadTest, RefusedRequestsCreateAndFetchNothing) {
  const std::u16string good = Magnet(kCacheTorrents[1].InfoHash);
  struct {
    const char* Name;
    std::u16string Magnet;
    std::u16string Folder;
    int Service;
    TEnd End;
    std::u16string Message;
    std::string Reason;
  } const cases[] = {
      {.Name = "empty magnet",
       .Magnet = u"",
       .Folder = FRequest.Folder,
       .Service = 0,
       .End = TEnd::Refused,
       .Message = u"连接地址不能为空.",
       .Reason = "the magnet link is empty"},
      {.Name = "missing folder",
       .Magnet = good,
       .Folder = FRequest.Folder + u"/nope",
       .Service = 0,
       .End = TEnd::Refused,
       .Message = u"保持路径不正确.",
       .Reason = "\"" + FFolder.Path().string() + "/nope\" is not a folder"},
      {.Name = "empty folder",
       .Magnet = good,
       .Folder = u"",
       .Service = 0,
       .End = TEnd::Refused,
       .Message = u"保持路径不正确.",
       .Reason = "\"\" is not a folder"},
      {.Name = "path in the hash",
       .Magnet = Magnet("../../../../tmp/x"),
       .Folder = FRequest.Folder,
       .Service = 0,
       .End = TEnd::Refused,
       .Message = u"磁力链接不正确.",
       .Reason = "the hash \"../../../../tmp/x\" is neither 40 hexadecimal nor 32 base32 characters"},
      {.Name = "encoded slash",
       .Magnet = Magnet("..%2F..%2Fx"),
       .Folder = FRequest.Folder,
       .Service = 0,
       .End = TEnd::Refused,
       .Message = u"磁力链接不正确.",
       .Reason = "the hash \"..%2F..%2Fx\" is neither 40 hexadecimal nor 32 base32 characters"},
      {.Name = "no such service",
       .Magnet = good,
       .Folder = FRequest.Folder,
       .Service = 5,
       .End = TEnd::Refused,
       .Message = u"种子库不正确.",
       .Reason = "there is no cache service 5"},
  };
  // Start is called directly, not through Download, because the refusal must come back from Start
  // with nothing left to run.
  for (const auto& c : cases) {
    FRequest.Folder = c.Folder;
    FRequest.Magnet = c.Magnet;
    FRequest.Service = c.Service;
    const std::optional<TTorrentDownloadResult> refused = FJob.Start(FRequest);
    // ASSERT stops the test here, so refused is never dereferenced when empty.
    ASSERT_TRUE(refused.has_value()) << c.Name;
    EXPECT_EQ(refused->End, c.End) << c.Name;
    EXPECT_EQ(refused->Outcome, TDownloadOutcome::Failed) << c.Name;
    EXPECT_EQ(refused->Message, c.Message) << c.Name;
    EXPECT_EQ(refused->Reason, c.Reason) << c.Name;
    // A refusal leaves the job idle, so a later Start is free to run.
    EXPECT_FALSE(FJob.Running()) << c.Name;
  }
  EXPECT_TRUE(Names().empty());
  EXPECT_TRUE(FSite.Requests().empty());
  EXPECT_TRUE(FResults.empty()) << "a refused start raises no event";
}

// A folder already standing under the final name makes Start fail before any request. The folder
// stays untouched and no event is raised.
TEST_F(TorrentDownloadTest, AFolderUnderTheFinalNameFailsTheStart) {
  const std::string hash = kCacheTorrents[2].InfoHash;
  FFolder.MakeFolder(hash + ".torrent");
  const TTorrentDownloadResult result = Download(Magnet(hash));
  EXPECT_EQ(result.End, TEnd::StartFailed);
  EXPECT_EQ(result.Outcome, TDownloadOutcome::Failed);
  EXPECT_EQ(result.Message, u"创建种子文件失败.");
  EXPECT_EQ(result.Reason, "\"" + (FFolder / (hash + ".torrent")).string() + "\" is a folder");
  EXPECT_EQ(Names(), std::set<std::string>{hash + ".torrent"});
  EXPECT_TRUE(FSite.Requests().empty());
  EXPECT_TRUE(FResults.empty());
}

// The folder is made after Start, so the transfer itself succeeds (code 200) and only the final
// save fails. The non-empty folder stays, with no temporary file beside it.
TEST_F(TorrentDownloadTest, AFolderThatAppearsDuringTheTransferFailsTheSave) {
  const std::string hash = kCacheTorrents[3].InfoHash;
  FRequest.Magnet = Magnet(hash);
  ASSERT_FALSE(FJob.Start(FRequest).has_value());
  FFolder.MakeFolder(hash + ".torrent/inside");
  FJob.Downloader().Run();
  ASSERT_EQ(FResults.size(), 1u);
  EXPECT_EQ(FResults[0].End, TEnd::Failed);
  EXPECT_EQ(FResults[0].Code, 200);
  EXPECT_EQ(FResults[0].Message, u"保存种子文件失败.");
  EXPECT_NE(FResults[0].Reason.find("cannot save"), std::string::npos) << FResults[0].Reason;
  EXPECT_EQ(Names(), std::set<std::string>{hash + ".torrent"});
}

// The slow fixture keeps the transfer open, so stepping until the first byte is counted leaves it
// mid-way with a temporary file beside the old one.
TEST_F(TorrentDownloadTest, AbortEndsAsCancelledWithNoFileLeft) {
  const std::string hash(kCacheSlowHash);
  FFolder.Write(hash + ".torrent", "old");
  FRequest.Magnet = Magnet(hash);
  ASSERT_FALSE(FJob.Start(FRequest).has_value());
  // Step returning false ends the loop too, so a transfer that finishes or fails cannot spin here
  // forever; the ASSERT below then catches that case.
  while (FJob.Downloader().TotalCount() == 0 && FJob.Downloader().Step())
    ;
  ASSERT_TRUE(FJob.Running());
  EXPECT_EQ(Names().size(), 2u) << "the temporary file beside the old one";
  // A second download never disturbs the running one.
  const auto second = FJob.Start(FRequest);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->End, TEnd::StartFailed);
  EXPECT_TRUE(FJob.Running());
  // Abort reports the cancelled end at once through OnDone, removes the temporary file and keeps
  // the old file's bytes.
  FJob.Abort();
  ASSERT_EQ(FResults.size(), 1u);
  EXPECT_EQ(FResults[0].End, TEnd::Cancelled);
  EXPECT_EQ(FResults[0].Outcome, TDownloadOutcome::Cancelled);
  EXPECT_EQ(FResults[0].Message, u"");
  EXPECT_FALSE(FJob.Running());
  EXPECT_EQ(Names(), std::set<std::string>{hash + ".torrent"});
  EXPECT_EQ(FFolder.Read(hash + ".torrent"), "old");
}

// A job destroyed mid-transfer must raise no event and remove its temporary file; this job is
// local, so FJob plays no part.
TEST_F(TorrentDownloadTest, DestroyingARunningJobRaisesNothingAndLeavesNothing) {
  bool raised = false;
  {
    TTorrentDownload job;
    job.OnDone = [&raised](const TTorrentDownloadResult&) { raised = true; };
    FRequest.Magnet = Magnet(kCacheSlowHash);
    ASSERT_FALSE(job.Start(FRequest).has_value());
    while (job.Downloader().TotalCount() == 0 && job.Downloader().Step())
      ;
  }
  EXPECT_FALSE(raised);
  EXPECT_TRUE(Names().empty());
}

// The stats callback must fire at least once during a real download, and TotalCount must end equal
// to the fixture torrent's byte size.
TEST_F(TorrentDownloadTest, StatisticsAreRaisedWhileItRuns) {
  int stats = 0;
  FJob.OnShowStats = [&stats] { ++stats; };
  const TTorrentDownloadResult result = Download(Magnet(kCacheTorrents[1].InfoHash), 3);
  EXPECT_EQ(result.End, TEnd::Saved) << result.Reason;
  EXPECT_GE(stats, 1);
  EXPECT_EQ(FJob.Downloader().TotalCount(),
            static_cast<std::int64_t>(FixtureTorrentBytes(kCacheTorrents[1].FileName).size()));
}

// 2048 bytes show as 2.00KB, 512 as a bare count, and 75 s as 01:15. An unknown total of -1 shows
// as ?. For 3725.9 s (1 h 2 min 5.9 s) the expected text keeps the minutes within the hour and
// whole seconds, giving 02:05.
TEST(TorrentDownload, StatisticsLine) {
  EXPECT_EQ(DownloadStatsText(2048, 512, 75s), u"大小: 2.00KB已完成: 512用时: 01:15");
  EXPECT_EQ(DownloadStatsText(-1, 0, 3725s + 900ms), u"大小: ?已完成: 0用时: 02:05");
}

} // namespace
