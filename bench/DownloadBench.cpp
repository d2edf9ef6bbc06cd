// The multi-part downloader (up to 10 parts) beside a single-stream libcurl easy transfer of the same
// 20 MiB file from the fixture site, both writing to a file: once with every connection capped at 1 MiB/s,
// as many cache services and mirrors cap them (where parts should make it at least 2.5 times faster), and
// once uncapped on loopback (where they should cost at most 5 %). The ratios are printed after the table.

#include "CacheSiteCatalogue.h"
#include "FixtureSite.h"
#include "LuCurl.h"
#include "LuMultipartHttpDownloader.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kFileBytes = 20u << 20;
constexpr std::size_t kRate = 1u << 20;

TFixtureSite& Site() {
  static TFixtureSite site;
  static const bool installed = (InstallCacheSites(site), true);
  (void)installed;
  return site;
}

std::string CappedPath() {
  return "/blob/" + std::to_string(kFileBytes) + "/rate/" + std::to_string(kRate);
}

std::string LoopbackPath() {
  return "/blob/" + std::to_string(kFileBytes);
}

// The file both sides write to, at offsets as the downloader writes.
class TTargetFile {
public:
  TTargetFile() {
    char name[] = "/tmp/quillon-download-bench-XXXXXX";
    FFd = mkstemp(name);
    if (FFd < 0)
      std::abort();
    FName = name;
  }
  ~TTargetFile() {
    close(FFd);
    unlink(FName.c_str());
  }
  TTargetFile(const TTargetFile&) = delete;
  TTargetFile& operator=(const TTargetFile&) = delete;

  bool WriteAt(std::uint64_t offset, std::string_view bytes) const {
    return pwrite(FFd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(bytes.size());
  }
  [[nodiscard]] std::uint64_t Size() const { return static_cast<std::uint64_t>(lseek(FFd, 0, SEEK_END)); }
  void Clear() const {
    if (ftruncate(FFd, 0) != 0)
      std::abort();
  }

private:
  int FFd = -1;
  std::string FName;
};

// Seconds per transfer (and the loopback ratio), for the summary printed at the end.
std::map<std::string, double>& Results() {
  static std::map<std::string, double> results;
  return results;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Transfers with the multi-part downloader.
class TMultipartRun {
public:
  TMultipartRun() {
    FDownloader.PartCount = 10;
    FDownloader.Target = [this](std::uint64_t offset, std::string_view bytes) {
      return FFile.WriteAt(offset, bytes);
    };
    FDownloader.OnRequestDone = [this](const TDownloadResult& done) { FResult = done; };
  }
  /// False when the whole file did not arrive.
  bool Fetch(const std::string& path) {
    FFile.Clear();
    FResult.reset();
    FDownloader.Url = Site().Url(path);
    FDownloader.Start();
    FDownloader.Run();
    return FResult && FResult->Code == 200 && FFile.Size() == kFileBytes;
  }
  [[nodiscard]] std::string Error() const { return FResult ? FResult->Reason : "no completion"; }
  [[nodiscard]] int Parts() const { return FDownloader.PartsUsed(); }

private:
  TTargetFile FFile;
  TMultipartHttpDownloader FDownloader;
  std::optional<TDownloadResult> FResult;
};

// What a plain fetch does: one GET on one connection (kept for the next transfer, as the multi handle
// keeps its own), the body written in order.
class TSingleStreamRun {
public:
  TSingleStreamRun() {
    lu::InitCurl();
    FEasy = curl_easy_init();
    curl_easy_setopt(FEasy, CURLOPT_WRITEFUNCTION, &TSingleStreamRun::OnBody);
    curl_easy_setopt(FEasy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(FEasy, CURLOPT_BUFFERSIZE, 256L << 10);
  }
  ~TSingleStreamRun() { curl_easy_cleanup(FEasy); }
  TSingleStreamRun(const TSingleStreamRun&) = delete;
  TSingleStreamRun& operator=(const TSingleStreamRun&) = delete;

  bool Fetch(const std::string& path) {
    FFile.Clear();
    FOffset = 0;
    const std::string url = Site().Url(path);
    curl_easy_setopt(FEasy, CURLOPT_URL, url.c_str());
    FCode = curl_easy_perform(FEasy);
    long status = 0;
    curl_easy_getinfo(FEasy, CURLINFO_RESPONSE_CODE, &status);
    return FCode == CURLE_OK && status == 200 && FFile.Size() == kFileBytes;
  }
  [[nodiscard]] std::string Error() const { return curl_easy_strerror(FCode); }

private:
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& self = *static_cast<TSingleStreamRun*>(user);
    const std::size_t n = size * count;
    if (!self.FFile.WriteAt(self.FOffset, std::string_view(data, n)))
      return 0;
    self.FOffset += n;
    return n;
  }

  TTargetFile FFile;
  CURL* FEasy = nullptr;
  std::uint64_t FOffset = 0;
  CURLcode FCode = CURLE_OK;
};

// One capped transfer per iteration with `run`; the mean seconds go to the summary as `result`. False
// when a transfer failed (the benchmark is then skipped with its reason).
template <class TRun> bool TimeCappedFetches(benchmark::State& state, TRun& run, const std::string& result) {
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!run.Fetch(CappedPath())) {
      state.SkipWithError(run.Error().c_str());
      return false;
    }
    seconds += Seconds(start);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
  Results()[result] = seconds / static_cast<double>(state.iterations());
  return true;
}

void BM_CappedMultipart(benchmark::State& state) {
  TMultipartRun run;
  if (TimeCappedFetches(state, run, "capped multipart"))
    state.counters["parts"] = run.Parts();
}

void BM_CappedSingleStream(benchmark::State& state) {
  TSingleStreamRun run;
  TimeCappedFetches(state, run, "capped single");
}

// Uncapped, each transfer takes a few hundred milliseconds on a busy machine, where the load drifts by more
// than the difference to be seen: every iteration runs both, one right after the other, and the ratio is
// the median of the iterations' ratios.
void BM_LoopbackAlternating(benchmark::State& state) {
  TMultipartRun multipart;
  TSingleStreamRun single;
  std::vector<double> ratios;
  double multipartSeconds = 0;
  double singleSeconds = 0;
  double multipartFastest = 1e9;
  double singleFastest = 1e9;
  int parts = 0;
  bool multipartFirst = true;
  for (auto _ : state) {
    double m = 0;
    double s = 0;
    // Each goes first in every other iteration, so that neither always inherits the other's leftovers
    // (dirty pages of its file, a warm or a cold server thread).
    for (int turn = 0; turn < 2; ++turn) {
      const bool isMultipart = (turn == 0) == multipartFirst;
      const auto start = std::chrono::steady_clock::now();
      const bool ok = isMultipart ? multipart.Fetch(LoopbackPath()) : single.Fetch(LoopbackPath());
      if (!ok) {
        state.SkipWithError(isMultipart ? multipart.Error().c_str() : single.Error().c_str());
        return;
      }
      (isMultipart ? m : s) = Seconds(start);
    }
    multipartFirst = !multipartFirst;
    parts = std::max(parts, multipart.Parts());
    multipartSeconds += m;
    singleSeconds += s;
    multipartFastest = std::min(multipartFastest, m);
    singleFastest = std::min(singleFastest, s);
    ratios.push_back(m / s);
  }
  std::sort(ratios.begin(), ratios.end());
  const double n = static_cast<double>(state.iterations());
  const double median = ratios[ratios.size() / 2];
  state.counters["multipart_ms"] = multipartSeconds / n * 1e3;
  state.counters["single_ms"] = singleSeconds / n * 1e3;
  state.counters["median_ratio"] = median;
  state.counters["fastest_ratio"] = multipartFastest / singleFastest;
  state.counters["parts"] = parts;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kFileBytes));
  Results()["loopback multipart"] = multipartSeconds / n;
  Results()["loopback single"] = singleSeconds / n;
  Results()["loopback ratio"] = median;
  Results()["loopback fastest ratio"] = multipartFastest / singleFastest;
}

// Few iterations: a capped single stream alone takes 20 s.
BENCHMARK(BM_CappedMultipart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CappedSingleStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LoopbackAlternating)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(61);

} // namespace

int main(int argc, char** argv) {
  // Loopback only: a proxy of the environment would measure the proxy.
  UnsetProxyVariables();
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  auto& results = Results();
  if (results.contains("capped multipart") && results.contains("capped single"))
    std::printf("capped at 1 MiB/s per connection: single stream %.2f s, multi-part %.2f s: %.2fx faster "
                "(goal: at least 2.5x)\n",
                results["capped single"], results["capped multipart"],
                results["capped single"] / results["capped multipart"]);
  if (results.contains("loopback ratio"))
    std::printf(
        "uncapped loopback: single stream %.1f ms, multi-part %.1f ms (means, ratio %.3fx); the paired runs' "
        "median ratio %.3fx, fastest runs' ratio %.3fx (goal: at most 1.05x)\n",
        results["loopback single"] * 1e3, results["loopback multipart"] * 1e3,
        results["loopback multipart"] / results["loopback single"], results["loopback ratio"],
        results["loopback fastest ratio"]);
  return 0;
}
