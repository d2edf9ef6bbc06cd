// quillon-cli download --service 5 run from a portable folder of its own, with a one-peer swarm on
// 127.0.0.1 and the DHT switched off in Config.ini. libtorrent comes with the swarm module, loaded only by
// the commands that reach the swarm.

#include "LuTorrentFile.h"
#include "LuUtf8.h"
#include "ProgramRunner.h"
#include "SwarmSeeder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::TRun;
using namespace std::chrono_literals;

constexpr const char* kUnknownHash = "0123456789abcdef0123456789abcdef01234567";
constexpr const char* kModule = "libquillon_swarm.so";

// Runs with the dynamic loader naming every library it maps (on standard error).
class TLoaderTrace {
public:
  TLoaderTrace() { setenv("LD_DEBUG", "files", 1); }
  ~TLoaderTrace() { unsetenv("LD_DEBUG"); }
  TLoaderTrace(const TLoaderTrace&) = delete;
  TLoaderTrace& operator=(const TLoaderTrace&) = delete;
};

bool Maps(const TRun& run, const std::string& library) {
  return run.Err.find("file=" + library) != std::string::npos;
}

class SwarmCli : public ::testing::Test {
protected:
  SwarmCli() {
    fs::copy_file(fs::path(QUILLON_BIN_DIR) / "quillon-cli", FFolder / "quillon-cli");
    fs::copy_file(fs::path(QUILLON_BIN_DIR) / kModule, FFolder / kModule);
    FFolder.Write("portable", "");
    FFolder.MakeFolder("Torrent");
    FFolder.Write("Config.ini", "[Options]\nSwarmDht=0\nSwarmTimeout=2\n");
  }

  TRun Run(const std::vector<std::string>& args) {
    return e2e::RunProgram(FFolder / "quillon-cli", args, "/", FScratch.Path());
  }

  std::set<std::string> Names() const { return FFolder.Names("Torrent"); }

  testkit::TTempFolder FFolder{"swarm-cli"};
  testkit::TTempFolder FScratch{"swarm-cli-out"};
  testkit::TTempFolder FSeedFolder{"swarm-cli-seed"};
  testkit::TSwarmSeeder FSeeder{FSeedFolder.Path()};
};

TEST_F(SwarmCli, SavesTheTorrentOfTheLinksPeer) {
  // A fetch ends as soon as the torrent is in; the limit only has to outlast a connection that breaks
  // and is asked again over TCP on a loaded machine.
  FFolder.Write("Config.ini", "[Options]\nSwarmDht=0\nSwarmTimeout=60\n");
  const TRun run = Run({"download", "--service", "5", FSeeder.Magnet()});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const fs::path saved = FFolder / "Torrent" / (FSeeder.InfoHashHex() + ".torrent");
  EXPECT_EQ(run.Out, saved.string() + "\n");
  TluTorrentFile torrent;
  ASSERT_TRUE(torrent.LoadFromBytes(FFolder.Read(saved)));
  EXPECT_EQ(lu::ToUtf8(torrent.InfoHask()), FSeeder.InfoHashUpper());
  // Not a terminal: the statistics line, last of all at the end.
  EXPECT_NE(run.Err.find("找到节点: 1 "), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("用时: 00:0"), std::string::npos) << run.Err;
  EXPECT_EQ(Names().size(), 1u);

  // The same link as some pages write it, every letter in upper case: the same torrent, named by the
  // link's hash text.
  std::string shouted = FSeeder.Magnet();
  for (char& c : shouted)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const TRun upper = Run({"download", "--service", "5", shouted});
  ASSERT_EQ(upper.ExitCode, 0) << upper.Err;
  const fs::path upperSaved = FFolder / "Torrent" / (FSeeder.InfoHashUpper() + ".torrent");
  EXPECT_EQ(upper.Out, upperSaved.string() + "\n");
  EXPECT_EQ(FFolder.Read(upperSaved), FFolder.Read(saved));
}

TEST_F(SwarmCli, EndsAtTheTimeLimitOfConfigIni) {
  const TRun run = Run({"download", "--service", "5",
                        std::string("magnet:?xt=urn:btih:") + kUnknownHash + "&" + FSeeder.PeerParameter()});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_NE(
      run.Err.find("quillon-cli: download: 从种子库 - DHT 网络 下载种子失败, 2 秒内没有节点发送这个种子. "
                   "(no peer sent the torrent within 2 s ("),
      std::string::npos)
      << run.Err;
  EXPECT_TRUE(Names().empty());
}

TEST_F(SwarmCli, RefusesABadLinkAndAMissingFolder) {
  const TRun bad = Run({"download", "--service", "5", "magnet:?xt=urn:btih:xyz"});
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_NE(bad.Err.find("quillon-cli: download: 磁力链接不正确."), std::string::npos) << bad.Err;
  const TRun missing =
      Run({"download", "--service", "5", "--dir", (FFolder / "nope").string(), FSeeder.Magnet()});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_NE(missing.Err.find("保持路径不正确."), std::string::npos) << missing.Err;
  const TRun usage = Run({"download", "--service", "6", FSeeder.Magnet()});
  EXPECT_EQ(usage.ExitCode, 2);
  EXPECT_NE(usage.Err.find("the service must be a number from 0 to 5"), std::string::npos) << usage.Err;
  EXPECT_TRUE(Names().empty());
}

TEST_F(SwarmCli, InterruptCancelsAndRemovesTheTemporaryFile) {
  FFolder.Write("Config.ini", "[Options]\nSwarmDht=0\nSwarmTimeout=60\n");
  const pid_t pid =
      e2e::StartProgram(FFolder / "quillon-cli",
                        {"download", "--service", "5", std::string("magnet:?xt=urn:btih:") + kUnknownHash},
                        "/", FScratch.Path());
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (Names().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(Names().size(), 1u) << "the temporary file";
  kill(pid, SIGTERM);
  const TRun run = e2e::FinishProgram(pid, FScratch.Path());
  EXPECT_EQ(run.ExitCode, 1) << "-1: it did not exit by itself";
  EXPECT_NE(run.Err.find("quillon-cli: download: cancelled"), std::string::npos) << run.Err;
  EXPECT_TRUE(Names().empty());
}

TEST_F(SwarmCli, MapsLibtorrentOnlyWhenACommandReachesTheSwarm) {
  // libcurl, likewise, only for a command that fetches: here a cache service that refuses the connection.
  FFolder.Write("Config.ini", "[Hosts]\nCache0=127.0.0.1:1\n[Options]\nSwarmDht=0\nSwarmTimeout=60\n");
  const std::string torrent = std::string(QUILLON_TEST_DATA_DIR) + "/tr-multi.torrent";
  struct TCase {
    std::vector<std::string> Args;
    bool Swarm;
    bool Curl;
  };
  const std::vector<TCase> cases = {
      {{"--help"}, false, false},
      {{"magnet", torrent}, false, false},
      {{"info", torrent}, false, false},
      {{"search", "ubuntu"},
       false,
       false}, // no engine in this folder: the search fails, having started as always
      {{"download", "--service", "0", FSeeder.Magnet()}, false, true},
      {{"download", "--service", "5", FSeeder.Magnet()}, true, false},
  };
  const TLoaderTrace trace;
  for (const TCase& c : cases) {
    const TRun run = Run(c.Args);
    ASSERT_TRUE(Maps(run, "libc.so")) << c.Args[0] << ": the loader's trace is missing\n" << run.Err;
    EXPECT_EQ(Maps(run, "libtorrent-rasterbar"), c.Swarm) << c.Args[0];
    EXPECT_EQ(Maps(run, (FFolder / kModule).string()), c.Swarm) << c.Args[0];
    EXPECT_EQ(Maps(run, "libcurl"), c.Curl) << c.Args[0] << " " << c.Args[1];
  }
  EXPECT_EQ(Names().size(), 1u) << "the download went through";
}

TEST_F(SwarmCli, SaysWhenTheSwarmModuleIsMissingOrBroken) {
  const std::string message = "DHT 网络功能不可用: 无法加载模块 " + (FFolder / kModule).string() + ".";
  struct TCase {
    const char* What;
    std::string Module; // the module file's bytes; empty: no module
  };
  for (const TCase& c : {TCase{"missing", ""}, TCase{"not a library", "not a shared library\n"}}) {
    fs::remove(FFolder / kModule);
    if (!c.Module.empty())
      FFolder.Write(kModule, c.Module);
    const TRun download = Run({"download", "--service", "5", FSeeder.Magnet()});
    EXPECT_EQ(download.ExitCode, 1) << c.What;
    EXPECT_NE(download.Err.find("quillon-cli: download: " + message + " ("), std::string::npos)
        << c.What << "\n"
        << download.Err;
    const TRun index = Run({"index", "--listen", "127.0.0.1:0", "--bootstrap", "127.0.0.1:1", "--for", "5"});
    EXPECT_EQ(index.ExitCode, 1) << c.What;
    EXPECT_NE(index.Err.find("quillon-cli index: " + message + " ("), std::string::npos) << c.What << "\n"
                                                                                         << index.Err;
    // The rest of the program goes on as before.
    EXPECT_EQ(Run({"magnet", std::string(QUILLON_TEST_DATA_DIR) + "/tr-multi.torrent"}).ExitCode, 0)
        << c.What;
  }
  EXPECT_TRUE(Names().empty());
}

} // namespace
