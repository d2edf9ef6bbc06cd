// `quillon-cli magnet` of a 10 000-file torrent as a whole process, start to exit, beside
// `transmission-show -m` of the same file. The two are run in turns, so a change in the machine's load
// falls on both; each side's wall and processor time (user + system of the child, the fair figure on a
// busy machine) is the median of its runs, and the ratios are printed after the run.

#include "TenThousandFiles.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kPeer = "/usr/bin/transmission-show";

// The torrent and quillon-cli in a portable folder of their own, so the run reads no user settings.
struct TSetup {
  TSetup() {
    Folder = fs::temp_directory_path() / ("quillon-magnet-bench-" + std::to_string(getpid()));
    fs::create_directories(Folder);
    // QUILLON_CLI names another build to time instead, for a before-and-after in one session.
    const char* other = std::getenv("QUILLON_CLI");
    fs::copy_file(other != nullptr ? fs::path(other) : fs::path(QUILLON_BIN_DIR) / "quillon-cli",
                  Folder / "quillon-cli", fs::copy_options::overwrite_existing);
    std::ofstream(Folder / "portable").flush();
    Torrent = Folder / "ten-thousand.torrent";
    std::ofstream(Torrent, std::ios::binary) << benchkit::TenThousandFiles();
  }
  ~TSetup() {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  fs::path Folder;
  fs::path Torrent;
};

TSetup& Setup() {
  static TSetup setup;
  return setup;
}

struct TRun {
  bool Ok = false;
  double WallMs = 0;
  double CpuMs = 0;
};

// Runs `args` with its output into `output` (or /dev/null) and waits for it.
TRun RunProcess(std::vector<std::string> args, const char* output = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  TRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0)
    return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid)
    return run;
  run.WallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
  run.CpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

std::vector<std::string> Ours() {
  return {(Setup().Folder / "quillon-cli").string(), "magnet", Setup().Torrent.string()};
}

std::vector<std::string> Peer() {
  return {kPeer, "-m", Setup().Torrent.string()};
}

// The link's hash as one side prints it, in lower case: the two must agree before they are timed.
std::string PrintedHash(const std::vector<std::string>& args) {
  const fs::path output = Setup().Folder / "link.txt";
  if (!RunProcess(args, output.c_str()).Ok)
    return {};
  std::ifstream file(output);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find("urn:btih:");
  if (at == std::string::npos || text.size() < at + 49)
    return {};
  std::string hash = text.substr(at + 9, 40);
  for (char& c : hash)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return hash;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct TFigures {
  double OursWall = 0, PeerWall = 0, OursCpu = 0, PeerCpu = 0;
};
TFigures Figures;

void BM_MagnetInTurns(benchmark::State& state) {
  if (access(kPeer, X_OK) != 0) {
    state.SkipWithError("transmission-show is not installed (scripts/setup installs transmission-cli)");
    return;
  }
  const std::string ours = PrintedHash(Ours());
  if (ours.empty() || ours != PrintedHash(Peer())) {
    state.SkipWithError("the two sides print different links");
    return;
  }
  std::vector<double> oursWall, peerWall, oursCpu, peerCpu;
  for (auto _ : state) {
    const TRun a = RunProcess(Ours());
    const TRun b = RunProcess(Peer());
    if (!a.Ok || !b.Ok) {
      state.SkipWithError("a program did not exit with 0");
      return;
    }
    oursWall.push_back(a.WallMs);
    oursCpu.push_back(a.CpuMs);
    peerWall.push_back(b.WallMs);
    peerCpu.push_back(b.CpuMs);
  }
  Figures = {Median(oursWall), Median(peerWall), Median(oursCpu), Median(peerCpu)};
  state.counters["ours_wall_ms"] = Figures.OursWall;
  state.counters["peer_wall_ms"] = Figures.PeerWall;
  state.counters["ours_cpu_ms"] = Figures.OursCpu;
  state.counters["peer_cpu_ms"] = Figures.PeerCpu;
}

// A pair of runs per iteration; 31 pairs give a steady median on a shared machine.
BENCHMARK(BM_MagnetInTurns)->Iterations(31)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (Figures.PeerWall > 0 && Figures.PeerCpu > 0)
    std::printf("quillon-cli magnet / transmission-show -m, 10 000 files: wall %.1f / %.1f ms = %.2fx, "
                "processor %.1f / %.1f ms = %.2fx\n",
                Figures.OursWall, Figures.PeerWall, Figures.OursWall / Figures.PeerWall, Figures.OursCpu,
                Figures.PeerCpu, Figures.OursCpu / Figures.PeerCpu);
  benchmark::Shutdown();
  return 0;
}
