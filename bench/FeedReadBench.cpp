// The Torznab engine's read of a 1000-item answer page into hit records (the XML reader, the item reader
// and the records), beside expat's bare parse of the same bytes with no handler at all; and a whole
// `quillon-cli search` of one such page from the fixture site, process start to exit, beside `curl`
// fetching the same URL into /dev/null.

#include "FeedItems.h"
#include "FeedSiteCatalogue.h"
#include "FixtureSite.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string& Page() {
  static const std::string page = TorznabFixtureItems(1000);
  return page;
}

void TorznabRead(benchmark::State& state) {
  const std::string& page = Page();
  std::size_t hits = 0;
  for (auto _ : state) {
    const TFeedAnswer answer = ReadFeedAnswer(page);
    std::vector<TSearchResultTag> records;
    records.reserve(answer.Items.size());
    for (const TFeedItem& item : answer.Items)
      if (const auto hit = TorznabHit(item))
        records.push_back(FeedHitRecord(*hit));
    hits = records.size();
    benchmark::DoNotOptimize(records.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Page().size()));
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["pageBytes"] = static_cast<double>(Page().size());
}

void ExpatBareParse(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    const XML_Status status = XML_Parse(parser, page.data(), static_cast<int>(page.size()), XML_TRUE);
    benchmark::DoNotOptimize(status);
    XML_ParserFree(parser);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The fixture site with its indexer, and a portable folder whose Torznab module points at it.
struct TProcessSetup {
  TProcessSetup() {
    UnsetProxyVariables();
    InstallFeedSites(Site);
    Folder = fs::temp_directory_path() / ("quillon-feed-bench-" + std::to_string(getpid()));
    fs::create_directories(Folder / "Engines");
    fs::copy_file(fs::path(QUILLON_BIN_DIR) / "quillon-cli", Folder / "quillon-cli",
                  fs::copy_options::overwrite_existing);
    std::ofstream(Folder / "portable").flush();
    fs::copy_file(fs::path(QUILLON_BIN_DIR) / "Engines" / "TorznabEngine.so",
                  Folder / "Engines" / "TorznabEngine.so", fs::copy_options::overwrite_existing);
    std::ofstream(Folder / "Engines" / "TorznabEngine.ini")
        << "[Bench]\nUrl=" << Site.Url(kTorznabFixturePath) << "\nApiKey=" << kTorznabFixtureKey
        << "\nLimit=1000\n";
    Url = Site.Url(kTorznabFixturePath) + "?t=search&q=thousand&apikey=" + std::string(kTorznabFixtureKey) +
          "&limit=1000&offset=0";
  }
  ~TProcessSetup() {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  TFixtureSite Site;
  fs::path Folder;
  std::string Url;
};

TProcessSetup& Setup() {
  static TProcessSetup setup;
  return setup;
}

// Runs `args` with its output going to /dev/null; false when it did not exit with `wanted`.
bool RunQuietly(std::vector<std::string> args, int wanted) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == wanted;
}

void CliSearchProcess(benchmark::State& state) {
  TProcessSetup& setup = Setup();
  const std::string program = (setup.Folder / "quillon-cli").string();
  for (auto _ : state) {
    if (!RunQuietly({program, "search", "--engine", "Bench", "thousand"}, 0)) {
      state.SkipWithError("quillon-cli search failed");
      break;
    }
  }
}

void CurlProcess(benchmark::State& state) {
  TProcessSetup& setup = Setup();
  for (auto _ : state) {
    if (!RunQuietly({"/usr/bin/curl", "-s", "-o", "/dev/null", setup.Url}, 0)) {
      state.SkipWithError("curl failed");
      break;
    }
  }
}

BENCHMARK(TorznabRead)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpatBareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(CliSearchProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CurlProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
