// quillon-cli index and search --engine "DHT 索引" from a portable folder of their own, against a small
// DHT of libtorrent sessions on 127.0.0.1.

#include "DhtIndexStore.h"
#include "DhtSwarm.h"
#include "ProgramRunner.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>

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

class IndexCli : public ::testing::Test {
protected:
  IndexCli() {
    // Builds a portable folder: the program, its swarm library and the "portable" marker, with the
    // DHT engine module in Engines.
    fs::copy_file(fs::path(QUILLON_BIN_DIR) / "quillon-cli", FFolder / "quillon-cli");
    fs::copy_file(fs::path(QUILLON_BIN_DIR) / "libquillon_swarm.so", FFolder / "libquillon_swarm.so");
    FFolder.Write("portable", "");
    FFolder.MakeFolder("Engines");
    fs::copy_file(fs::path(QUILLON_BIN_DIR) / "Engines" / "DhtIndexEngine.so",
                  FFolder / "Engines" / "DhtIndexEngine.so");
  }

  TRun Run(const std::vector<std::string>& args) {
    // Started from "/" so nothing depends on the working folder; stdout and stderr land in
    // FScratch, away from the portable folder.
    return e2e::RunProgram(FFolder / "quillon-cli", args, "/", FScratch.Path());
  }

  std::vector<std::string> IndexArgs() {
    // Port 0 lets the system choose the listening port, and the index bootstraps from the first
    // node of the local swarm.
    return {"index", "--listen", "127.0.0.1:0", "--bootstrap", FSwarm.NodeAddress(0)};
  }

  // Where the portable program keeps its index: data/index.db next to the program.
  fs::path Database() const { return FFolder / "data" / "index.db"; }

  testkit::TTempFolder FFolder{"index-cli"};
  testkit::TTempFolder FScratch{"index-cli-out"};
  // Declared before FSwarm so it exists when FSwarm is built from its path, and outlives it, since
  // members are destroyed in reverse order.
  testkit::TTempFolder FSwarmFolder{"index-cli-swarm"};
  testkit::TDhtSwarm FSwarm{FSwarmFolder.Path(), 3, 3};
};

TEST_F(IndexCli, IndexesTheDhtThenSearchesTheIndex) {
  // Indexing only makes sense once the swarm's torrents are announced in the DHT.
  ASSERT_TRUE(FSwarm.WaitForAnnounces(60s));
  std::vector<std::string> args = IndexArgs();
  // Stops after 60 seconds or 9 torrents, whichever comes first.
  args.insert(args.end(), {"--for", "60s", "--max", "9"});
  const TRun index = Run(args);
  ASSERT_EQ(index.ExitCode, 0) << index.Err;
  // Standard output is nothing but the database's path and a newline.
  EXPECT_EQ(index.Out, Database().string() + "\n");
  // Not a terminal: progress lines, the last one with the whole count.
  EXPECT_NE(index.Err.find("9 torrents indexed"), std::string::npos) << index.Err;
  EXPECT_NE(index.Err.find("index 9 torrents"), std::string::npos) << index.Err;

  const TRun search = Run({"search", "--engine", "DHT 索引", "ubuntu"});
  ASSERT_EQ(search.ExitCode, 0) << search.Err;
  std::set<std::string> names;
  for (const std::string& line : e2e::Lines(search.Out))
    names.insert(line.substr(0, line.find('\t')));
  std::set<std::string> want;
  for (const auto& torrent : FSwarm.Torrents()) {
    if (torrent.Name.find("ubuntu") != std::string::npos)
      want.insert(torrent.Name);
    const bool listed = search.Out.find("magnet:?xt=urn:btih:" + torrent.HashUpper()) != std::string::npos;
    // Each torrent is listed exactly when its name contains "ubuntu", checked by its upper-case
    // hash in the magnet.
    EXPECT_EQ(listed, torrent.Name.find("ubuntu") != std::string::npos) << torrent.Name;
  }
  EXPECT_EQ(names, want);
  // The status line on standard error counts six hits for the engine.
  EXPECT_NE(search.Err.find("DHT 索引: 6 条"), std::string::npos) << search.Err;

  // "全部引擎" takes it along like any engine.
  const TRun all = Run({"search", "--all", "电影"});
  EXPECT_EQ(all.ExitCode, 0) << all.Err;
  // With --all the DHT index answers alongside the other engines; three lines come back for this
  // phrase.
  EXPECT_EQ(e2e::Lines(all.Out).size(), 3u) << all.Out;
}

TEST_F(IndexCli, InterruptCommitsWhatWasFound) {
  ASSERT_TRUE(FSwarm.WaitForAnnounces(60s));
  const pid_t pid = e2e::StartProgram(FFolder / "quillon-cli", IndexArgs(), "/", FScratch.Path());
  ASSERT_GT(pid, 0);
  // Wait until the index holds every torrent, then interrupt as Ctrl+C does.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  std::int64_t count = 0;
  // Polls every 200 ms, for at most 60 seconds, until the index holds nine torrents.
  while (count < 9 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(200ms);
    try {
      // Opening read-only while the indexer writes can fail before the database exists; EDhtIndex
      // is swallowed and the loop tries again.
      count = TDhtIndexStore(Database(), TDhtIndexStore::TAccess::ReadOnly).Count();
    } catch (const EDhtIndex&) {
    }
  }
  kill(pid, SIGINT);
  const auto stopped = std::chrono::steady_clock::now();
  const TRun run = e2e::FinishProgram(pid, FScratch.Path());
  // SIGINT must end the indexer within 10 seconds, with exit code 0.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 10s);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(count, 9);
  const TDhtIndexStore store(Database(), TDhtIndexStore::TAccess::ReadOnly);
  // What was counted before the interrupt is still there after the process ends, so the interrupt
  // committed it.
  EXPECT_EQ(store.Count(), 9);
  EXPECT_EQ(store.Search("蜂群", 1).size(), 3u);
}

TEST_F(IndexCli, RefusesBadOptionsAndAnUnusableIndex) {
  struct {
    std::vector<std::string> Args;
    const char* Says;
  } const cases[] = {
      {{"index", "--listen", "127.0.0.1"}, "--listen needs ADDR:PORT"},
      {{"index", "--bootstrap", "a:1,b"}, "--bootstrap needs HOST:PORT"},
      {{"index", "--for", "soon"}, "--for needs a time"},
      {{"index", "--for", "0"}, "--for needs a time"},
      {{"index", "--max", "0"}, "--max needs a number"},
      {{"index", "--db"}, "--db needs a value"},
      {{"index", "--fast"}, "unknown option \"--fast\""},
      {{"index", "extra"}, "unexpected argument \"extra\""},
  };
  for (const auto& c : cases) {
    const TRun run = Run(c.Args);
    // Every bad option is a usage error with exit code 2 and names the problem on standard error.
    EXPECT_EQ(run.ExitCode, 2) << c.Says;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
  }
  // A folder in place of the database file makes opening the index fail, which is exit code 1, not
  // a usage error.
  FFolder.MakeFolder("data/index.db");
  const TRun folder = Run({"index", "--listen", "127.0.0.1:0", "--for", "5"});
  EXPECT_EQ(folder.ExitCode, 1);
  EXPECT_NE(folder.Err.find("quillon-cli index: cannot open the index"), std::string::npos) << folder.Err;

  // Searching before any index exists says where it was looked for.
  fs::remove_all(FFolder / "data");
  const TRun search = Run({"search", "--engine", "DHT 索引", "ubuntu"});
  EXPECT_EQ(search.ExitCode, 1);
  // The message quotes the full database path.
  EXPECT_NE(search.Err.find("no index at \"" + Database().string() + "\""), std::string::npos) << search.Err;
}

} // namespace
