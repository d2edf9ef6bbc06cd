// One search page end to end: `quillon-cli search` of one fixture-site page, process start to exit, beside
// `curl` fetching the same URL into /dev/null, for a site engine (Ostrel, an HTML result page) and a
// Torznab indexer (an RSS answer of five items). Each side reports its wall time and its processor time
// (user + system of the child, the fair figure on a busy machine); the ratios of the two sides are
// printed after the run.

#include "FeedSiteCatalogue.h"
#include "FixtureSite.h"
#include "SearchSiteCatalogue.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kCurl = "/usr/bin/curl";

// The fixture site and a portable folder whose two engines point at it.
struct TSetup {
  TSetup() {
    UnsetProxyVariables();
    InstallSearchSites(Site);
    InstallFeedSites(Site);
    Folder = fs::temp_directory_path() / ("quillon-search-bench-" + std::to_string(getpid()));
    fs::create_directories(Folder / "Engines");
    fs::copy_file(fs::path(QUILLON_BIN_DIR) / "quillon-cli", Folder / "quillon-cli",
                  fs::copy_options::overwrite_existing);
    std::ofstream(Folder / "portable").flush();
    for (const char* module : {"OstrelEngine.so", "TorznabEngine.so"})
      fs::copy_file(fs::path(QUILLON_BIN_DIR) / "Engines" / module, Folder / "Engines" / module,
                    fs::copy_options::overwrite_existing);
    const std::string ostrelRoot = Site.BaseUrl() + std::string(kOstrelFixturePath);
    std::ofstream(Folder / "Engines" / "OstrelEngine.ini") << "[Site]\nRoot=" << ostrelRoot << "\n";
    std::ofstream(Folder / "Engines" / "TorznabEngine.ini")
        << "[Bench]\nUrl=" << Site.Url(kTorznabFixturePath) << "\nApiKey=" << kTorznabFixtureKey
        << "\nLimit=100\n";
    OstrelUrl = ostrelRoot + "/search/ubuntu/1-1.html";
    TorznabUrl = Site.Url(kTorznabFixturePath) +
                 "?t=search&q=ubuntu&apikey=" + std::string(kTorznabFixtureKey) + "&limit=100&offset=0";
  }
  ~TSetup() {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  TFixtureSite Site;
  fs::path Folder;
  std::string OstrelUrl;
  std::string TorznabUrl;
};

TSetup& Setup() {
  static TSetup setup;
  return setup;
}

double ChildrenSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs `args` with its output going to /dev/null; false when it did not exit with 0.
bool RunQuietly(std::vector<std::string> args) {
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
  return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunProcess(benchmark::State& state, const std::vector<std::string>& args) {
  const double before = ChildrenSeconds();
  for (auto _ : state) {
    if (!RunQuietly(args)) {
      state.SkipWithError("a program did not exit with 0");
      break;
    }
  }
  state.counters["cpu_ms"] =
      benchmark::Counter((ChildrenSeconds() - before) * 1e3 / static_cast<double>(state.iterations()));
}

void CliSearch(benchmark::State& state, const char* engine) {
  RunProcess(state, {(Setup().Folder / "quillon-cli").string(), "search", "--engine", engine, "ubuntu"});
}

void Curl(benchmark::State& state, bool torznab) {
  RunProcess(state, {kCurl, "-s", "-o", "/dev/null", torznab ? Setup().TorznabUrl : Setup().OstrelUrl});
}

BENCHMARK_CAPTURE(CliSearch, Ostrel, "Ostrel磁力引擎")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Curl, Ostrel, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(CliSearch, Torznab, "Bench")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Curl, Torznab, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's wall and processor milliseconds for the ratios, and prints as the console does.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  struct TFigures {
    double WallMs = 0;
    double CpuMs = 0;
  };
  std::map<std::string, TFigures> Figures;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration)
        continue;
      const auto cpu = run.counters.find("cpu_ms");
      Figures[run.benchmark_name()] = {run.GetAdjustedRealTime(),
                                       cpu == run.counters.end() ? 0 : cpu->second.value};
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* source : {"Ostrel", "Torznab"}) {
    const std::string suffix = std::string("/") + source + "/real_time";
    const auto ours = reporter.Figures.find("CliSearch" + suffix);
    const auto peer = reporter.Figures.find("Curl" + suffix);
    if (ours == reporter.Figures.end() || peer == reporter.Figures.end() || peer->second.WallMs <= 0 ||
        peer->second.CpuMs <= 0)
      continue;
    std::printf(
        "%-8s quillon-cli search / curl: wall %.2f / %.2f ms = %.2fx, processor %.2f / %.2f ms = %.2fx\n",
        source, ours->second.WallMs, peer->second.WallMs, ours->second.WallMs / peer->second.WallMs,
        ours->second.CpuMs, peer->second.CpuMs, ours->second.CpuMs / peer->second.CpuMs);
  }
  benchmark::Shutdown();
  return 0;
}
