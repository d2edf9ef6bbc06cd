// Loading a torrent of 10 000 files (file list and info hash) beside libtorrent: its bdecode plus a SHA-1
// of the info section (the least a reader must do), and its full torrent_info.

#include "LuTorrentFile.h"
#include "TenThousandFiles.h"

#include <benchmark/benchmark.h>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/hasher.hpp>
#include <libtorrent/torrent_info.hpp>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using benchkit::TenThousandFiles;

// Times the project's own loader over the same bytes as the two libtorrent peers, building a fresh
// TluTorrentFile each iteration so no parsed state carries over between iterations.
void BM_QuillonLoad(benchmark::State& state) {
  const std::string& data = TenThousandFiles();
  for (auto _ : state) {
    TluTorrentFile torrent;
    // A load that fails or stops short of all 10000 files would time less work than the peers do,
    // so the run is marked as an error and left; the reporter then keeps no time for it, and no
    // ratio is printed.
    if (!torrent.LoadFromBytes(data) || torrent.FileCount() != 10000) {
      state.SkipWithError("load failed");
      return;
    }
    // Reading the hash keeps the loaded result alive as far as the optimizer can tell.
    benchmark::DoNotOptimize(torrent.InfoHask().data());
  }
  // The input size times the iteration count gives the throughput column.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_LtBdecodeAndHash(benchmark::State& state) {
  const std::string& data = TenThousandFiles();
  for (auto _ : state) {
    lt::error_code error;
    const lt::bdecode_node root = lt::bdecode(data, error);
    const lt::bdecode_node info = root.dict_find_dict("info");
    // The raw bencoded bytes of the info dictionary, which is the span the BitTorrent info hash is
    // taken over.
    const auto span = info.data_section();
    const lt::sha1_hash hash = lt::hasher(span).final();
    benchmark::DoNotOptimize(hash);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_LtTorrentInfo(benchmark::State& state) {
  const std::string& data = TenThousandFiles();
  for (auto _ : state) {
    const lt::torrent_info info(data, lt::from_span);
    if (info.num_files() != 10000) {
      state.SkipWithError("load failed");
      return;
    }
    benchmark::DoNotOptimize(info.info_hashes());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// Each time is shown in microseconds, the unit that the ratio line in main prints.
BENCHMARK(BM_QuillonLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LtBdecodeAndHash)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LtTorrentInfo)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's processor time per iteration for the ratios, and prints as the console does.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  // Processor time per iteration, in the benchmark's unit, by function name; the last run seen
  // replaces the entry until a median has been stored for that name.
  std::map<std::string, double> CpuTimes;
  // Names whose median has already been stored, so later single runs of the same name cannot
  // overwrite it.
  std::set<std::string> Medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions, their median stands for the benchmark.
    for (const Run& run : runs)
      if (!run.error_occurred &&
          (run.run_type == Run::RT_Iteration ? !Medians.contains(run.run_name.function_name)
                                             : run.aggregate_name == "median")) {
        CpuTimes[run.run_name.function_name] = run.GetAdjustedCPUTime();
        if (run.run_type != Run::RT_Iteration)
          Medians.insert(run.run_name.function_name);
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A peer's ratio is printed only when both times exist and the peer's time is positive; adding 3
  // drops the "BM_" prefix, so 400 against 200 prints "processor time, ours / LtTorrentInfo: 400 /
  // 200 us = 2.00x".
  const auto ours = reporter.CpuTimes.find("BM_QuillonLoad");
  for (const char* peer : {"BM_LtBdecodeAndHash", "BM_LtTorrentInfo"}) {
    const auto found = reporter.CpuTimes.find(peer);
    if (ours != reporter.CpuTimes.end() && found != reporter.CpuTimes.end() && found->second > 0)
      std::printf("processor time, ours / %s: %.0f / %.0f us = %.2fx\n", peer + 3, ours->second,
                  found->second, ours->second / found->second);
  }
  benchmark::Shutdown();
  return 0;
}
