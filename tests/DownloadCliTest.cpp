// quillon-cli download run from a portable folder of its own: the program, a Config.ini whose five cache
// hosts point at the fixture site on 127.0.0.1, and the Torrent folder.

#include "Base32Text.h"
#include "CacheSiteCatalogue.h"
#include "FixtureSite.h"
#include "NoProxyEnvironment.h"
#include "ProgramRunner.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstring>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::TRun;
using namespace std::chrono_literals;

const std::string kSingle = kCacheTorrents[0].InfoHash;
const std::string kMulti = kCacheTorrents[1].InfoHash;

std::string Magnet(std::string_view hash) {
  return "magnet:?xt=urn:btih:" + std::string(hash);
}

class DownloadCli : public ::testing::Test {
protected:
  DownloadCli() {
    InstallCacheSites(FSite);
    fs::copy_file(fs::path(QUILLON_BIN_DIR) / "quillon-cli", FFolder / "quillon-cli");
    FFolder.Write("portable", "");
    FFolder.MakeFolder("Torrent");
    WriteHosts(FSite.Port());
  }

  void WriteHosts(int port) {
    std::string ini = "[Hosts]\n";
    for (int i = 0; i < 5; ++i)
      ini += "Cache" + std::to_string(i) + "=127.0.0.1:" + std::to_string(port) + "\n";
    FFolder.Write("Config.ini", ini);
  }

  // Runs the copied program with `args` from another working folder and collects its output.
  TRun Run(const std::vector<std::string>& args) {
    return e2e::RunProgram(FFolder / "quillon-cli", args, "/", FScratch.Path());
  }

  std::set<std::string> Names(const std::string& folder = "Torrent") const { return FFolder.Names(folder); }

  TFixtureSite FSite;
  testkit::TTempFolder FFolder{"download-cli"};
  testkit::TTempFolder FScratch{"download-cli-out"};
};

// Services 0 to 4 take catalogue entries 0, 1, 2, 3 and then 0 again, because of service % 4.
// Service 4 therefore saves the same file that service 0 wrote. The extra dn and tr parameters in
// the link must not change which file is saved.
TEST_F(DownloadCli, SavesIntoTheTorrentFolderFromEachService) {
  for (int service = 0; service < 5; ++service) {
    const std::string hash = kCacheTorrents[static_cast<std::size_t>(service % 4)].InfoHash;
    const TRun run = Run({"download", "--service", std::to_string(service), Magnet(hash) + "&dn=name&tr=x"});
    EXPECT_EQ(run.ExitCode, 0) << service << ": " << run.Err;
    const fs::path saved = FFolder / "Torrent" / (hash + ".torrent");
    // Standard output holds nothing but the absolute saved path and a newline. The program runs
    // from "/", so this path is the only proof of where the file landed.
    EXPECT_EQ(run.Out, saved.string() + "\n");
    EXPECT_EQ(FFolder.Read(saved),
              FixtureTorrentBytes(kCacheTorrents[static_cast<std::size_t>(service % 4)].FileName));
    // Not a terminal: the statistics line, last of all at the end.
    EXPECT_NE(run.Err.find("大小: "), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("用时: 00:0"), std::string::npos) << run.Err;
  }
  // These are the request paths the site saw for the hashes sent to services 0, 1 and 2. They show
  // that the services ask for differently laid out URLs. GE rather than EQ lets a path be fetched
  // more than once, as kSingle is by services 0 and 4.
  const std::vector<std::string> paths = {"/B4/E0/" + kSingle + ".torrent", "/" + kMulti + ".torrent",
                                          "/torrent/" + std::string(kCacheTorrents[2].InfoHash) + ".torrent"};
  for (const std::string& path : paths)
    EXPECT_GE(FSite.RequestCount(path), 1u) << path;
  // There are four distinct hashes, so there are four files. The fifth run replaced a file instead
  // of adding one.
  EXPECT_EQ(Names().size(), 4u);
}

// Both forms of one torrent's link name one file: the hexadecimal hash, so the torrent is there once.
TEST_F(DownloadCli, ABase32LinkSavesUnderTheHexadecimalHash) {
  // Turns the 40 hexadecimal digits into 20 bytes, two digits at a time, so "ff" becomes 255.
  // Base32 of 20 bytes is 160 bits / 5 = 32 characters with no padding, which the ASSERT checks.
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < kMulti.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(kMulti.substr(i, 2), nullptr, 16)));
  const std::string base32 = testkit::Base32(bytes);
  ASSERT_EQ(base32.size(), 32u);
  const fs::path saved = FFolder / "Torrent" / (kMulti + ".torrent");
  // The base32 link runs first and the hexadecimal one second. Both must print the same path, so
  // the second run overwrites the file rather than creating a new one.
  for (const std::string& hash : {base32, kMulti}) {
    const TRun run = Run({"download", "--service", "1", Magnet(hash)});
    EXPECT_EQ(run.ExitCode, 0) << hash << ": " << run.Err;
    EXPECT_EQ(run.Out, saved.string() + "\n") << hash;
  }
  EXPECT_EQ(FFolder.Read(saved), FixtureTorrentBytes(kCacheTorrents[1].FileName));
  EXPECT_EQ(Names(), std::set<std::string>{kMulti + ".torrent"});
}

TEST_F(DownloadCli, SavesIntoAChosenFolder) {
  FFolder.MakeFolder("elsewhere");
  // The folder is given with and without a trailing slash, and the printed path must be the same
  // for both. The "--" before the link ends the options.
  for (const std::string& dir : {(FFolder / "elsewhere").string(), (FFolder / "elsewhere").string() + "/"}) {
    const TRun run = Run({"download", "--dir", dir, "--", Magnet(kMulti)});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, (FFolder / "elsewhere" / (kMulti + ".torrent")).string() + "\n");
  }
  EXPECT_EQ(Names("elsewhere"), std::set<std::string>{kMulti + ".torrent"});
  // The default Torrent folder stays untouched when --dir is given.
  EXPECT_TRUE(Names().empty());
}

TEST_F(DownloadCli, EveryFailureExitsWithOneAndLeavesNoFile) {
  const std::string host = "127.0.0.1:" + std::to_string(FSite.Port());
  // A folder takes the place of kCacheTorrents[3]'s file for the last case. It also shows that a
  // failing run leaves an existing entry alone, as the final check expects.
  FFolder.MakeFolder(std::string("Torrent/") + kCacheTorrents[3].InfoHash + ".torrent");
  // Each Err must equal one whole line of standard error, because it is compared against
  // e2e::Lines and not searched as a substring.
  struct {
    const char* Name;
    std::vector<std::string> Args;
    std::string Err; // a line Err must hold
  } const cases[] = {
      {.Name = "404",
       .Args = {"download", Magnet("5555555555555555555555555555555555555555")},
       .Err = "quillon-cli: download: 从种子库 - " + host +
              " 下载种子失败 Error = 404 (the server answered \"HTTP/1.1 404 "
              "Not Found\")"},
      {.Name = "HTML page",
       .Args = {"download", "--service", "1", Magnet(kCacheHtmlHash)},
       .Err = "quillon-cli: download: 从种子库 - " + host +
              " 下载种子失败, 种子库没有发送这个种子. (the service did not send the torrent: the answer (157 "
              "bytes, "
              "an HTML page) is not a torrent)"},
      {.Name = "another torrent",
       .Args = {"download", "--service", "4", Magnet(kCacheWrongHash)},
       .Err = "quillon-cli: download: 从种子库 - " + host +
              " 下载种子失败, 种子库没有发送这个种子. (the service did not send the torrent: the torrent's "
              "info hash is " +
              kSingle + ", not the link's " + std::string(kCacheWrongHash) + ")"},
      {.Name = "bad hash",
       .Args = {"download", Magnet("../../../tmp/x")},
       .Err = "quillon-cli: download: 磁力链接不正确. (the hash \"../../../tmp/x\" is neither 40 hexadecimal "
              "nor 32 "
              "base32 characters)"},
      {.Name = "not a magnet link",
       .Args = {"download", kSingle},
       .Err = "quillon-cli: download: 磁力链接不正确. (\"" + kSingle + "\" is not a magnet link)"},
      {.Name = "empty link",
       .Args = {"download", ""},
       .Err = "quillon-cli: download: 连接地址不能为空. (the magnet link is empty)"},
      {.Name = "missing folder",
       .Args = {"download", "--dir", (FFolder / "nope").string(), Magnet(kSingle)},
       .Err = "quillon-cli: download: 保持路径不正确. (\"" + (FFolder / "nope").string() +
              "\" is not a folder)"},
      {.Name = "folder under the file's name",
       .Args = {"download", Magnet(kCacheTorrents[3].InfoHash)},
       .Err = "quillon-cli: download: 创建种子文件失败. (\"" +
              (FFolder / "Torrent" / (kCacheTorrents[3].InfoHash + std::string(".torrent"))).string() +
              "\" is a folder)"},
  };
  // Every case must exit with 1 and print nothing on standard output. The same Torrent folder is
  // shared by all cases, so any file left by one case would show in the final check.
  for (const auto& c : cases) {
    const TRun run = Run(c.Args);
    EXPECT_EQ(run.ExitCode, 1) << c.Name << ": " << run.Err;
    EXPECT_EQ(run.Out, "") << c.Name;
    const std::vector<std::string> lines = e2e::Lines(run.Err);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.Err), lines.end()) << c.Name << ": " << run.Err;
  }
  // Only the folder made above is left: no saved or temporary file from any case.
  EXPECT_EQ(Names(), std::set<std::string>{kCacheTorrents[3].InfoHash + std::string(".torrent")});
}

TEST_F(DownloadCli, MissingTorrentFolderIsNotCreated) {
  // The link is valid, but the default save folder is gone. The program must report it, must not
  // create it, and must send no request, so the folder is checked before any fetch.
  fs::remove(FFolder / "Torrent");
  const TRun run = Run({"download", Magnet(kSingle)});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("保持路径不正确."), std::string::npos) << run.Err;
  EXPECT_FALSE(fs::exists(FFolder / "Torrent"));
  EXPECT_TRUE(FSite.Requests().empty());
}

TEST_F(DownloadCli, ServiceThatIsNotThereCarriesCurlsReason) {
  int port = 0;
  {
    TFixtureSite gone;
    port = gone.Port();
  }
  WriteHosts(port);
  const TRun run = Run({"download", Magnet(kSingle)});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("下载种子失败 Error = -7 ("), std::string::npos) << run.Err;
  // "onnect" matches whether curl's reason text starts the word with an upper-case or a lower-case
  // letter.
  EXPECT_NE(run.Err.find("onnect"), std::string::npos) << run.Err;
  EXPECT_TRUE(Names().empty());
}

// Every signal that would end the program mid-transfer cancels it instead: asked to stop (SIGINT,
// SIGTERM), the terminal closed (SIGHUP), the reader of the output gone (SIGPIPE), the file-size limit
// (SIGXFSZ). The temporary file goes with the transfer.
TEST_F(DownloadCli, StopSignalsCancelAndRemoveTheTemporaryFile) {
  // The same program is started once for each signal. SCOPED_TRACE labels any failure with the
  // signal's name.
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signalNumber));
    // StartProgram returns at once with the child's pid. The slow hash keeps the transfer running
    // long enough to send a signal during it.
    const pid_t pid = e2e::StartProgram(FFolder / "quillon-cli", {"download", Magnet(kCacheSlowHash)}, "/",
                                        FScratch.Path());
    ASSERT_GT(pid, 0);
    // Wait until the transfer has begun: its temporary file is there.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Polls every 20 ms, for at most 10 seconds, until the temporary file shows up in the Torrent
    // folder. If it never appears, the size check below fails instead of the test hanging.
    while (Names().empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    EXPECT_EQ(Names().size(), 1u);
    kill(pid, signalNumber);
    // FinishProgram waits for the child and collects its output. An exit code of -1 means the
    // signal ended the process instead of the program stopping itself.
    const TRun run = e2e::FinishProgram(pid, FScratch.Path());
    EXPECT_EQ(run.ExitCode, 1) << "-1: it did not exit by itself";
    EXPECT_NE(run.Err.find("quillon-cli: download: cancelled"), std::string::npos) << run.Err;
    EXPECT_TRUE(Names().empty());
  }
}

// Under a file-size limit the torrent cannot be written: the download fails like any failed write, with
// no file left, instead of the process being killed in the middle of it.
TEST_F(DownloadCli, FileSizeLimitIsAFailedWrite) {
  rlimit saved{};
  // The soft limit is lowered in the test process itself, so that the child inherits it when it
  // starts.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 100; // below the torrent's size; the child's output files share it
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  const pid_t pid =
      e2e::StartProgram(FFolder / "quillon-cli", {"download", Magnet(kMulti)}, "/", FScratch.Path());
  // The limit is restored straight after the start and before any ASSERT can return early, so the
  // test process is never left under the 100-byte limit.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  ASSERT_GT(pid, 0);
  // Checks that the fixture torrent really is bigger than the limit, otherwise the write would not
  // hit the limit at all.
  ASSERT_GT(fs::file_size(fs::path(QUILLON_TEST_DATA_DIR) / "tr-multi.torrent"), 100u);
  const TRun run = e2e::FinishProgram(pid, FScratch.Path());
  EXPECT_EQ(run.ExitCode, 1) << "-1: killed by the limit";
  EXPECT_TRUE(Names().empty());
}

TEST_F(DownloadCli, UsageErrors) {
  // The cases cover: no link, service 6 out of range, a negative service, a non-numeric service, a
  // leading zero, --service without a value, an empty --dir, --dir without a value, an unknown
  // option, and two links.
  const std::vector<std::vector<std::string>> cases = {
      {"download"},
      {"download", "--service", "6", Magnet(kSingle)},
      {"download", "--service", "-1", Magnet(kSingle)},
      {"download", "--service", "x", Magnet(kSingle)},
      {"download", "--service", "01", Magnet(kSingle)},
      {"download", Magnet(kSingle), "--service"},
      {"download", "--dir", "", Magnet(kSingle)},
      {"download", "--dir"},
      {"download", "--colour", Magnet(kSingle)},
      {"download", Magnet(kSingle), Magnet(kMulti)},
  };
  for (const auto& args : cases) {
    const TRun run = Run(args);
    // Every usage error exits with 2, and args.back() names the failing case.
    EXPECT_EQ(run.ExitCode, 2) << args.back();
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("usage: download [--service N] [--dir DIR] MAGNET"), std::string::npos) << run.Err;
  }
  EXPECT_TRUE(FSite.Requests().empty()) << "a usage error fetches nothing";
  EXPECT_TRUE(Names().empty());
}

} // namespace
