// The DHT index on 1 000 000 generated torrents: filling it as the crawler does (a transaction per 2 000
// torrents; torrents a second and database bytes per torrent as counters), then one result page of a
// search beside a bare SQLite FTS5 query of the same words on the same file (the rowids of the best
// 50, nothing else), through the store and through the engine's whole call (open, search, hits).
// Read the processor times beside the wall times on a busy machine.
//
// QUILLON_BENCH_TORRENTS changes the count (for a quick look); the index lives in the temporary folder
// for the run only.

#include "DhtIndexSearch.h"
#include "DhtIndexStore.h"
#include "LuUtf8.h"
#include "MethodPointer.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::int64_t TorrentCount() {
  const char* text = std::getenv("QUILLON_BENCH_TORRENTS");
  return text != nullptr && std::atoll(text) > 0 ? std::atoll(text) : 1'000'000;
}

// Names as torrents have them: words of a large vocabulary, the common ones far more often (Zipf),
// numbers, resolutions, and one in ten names in Chinese.
class TNames {
public:
  TNames() {
    static const char* kSyllables[] = {"ka", "lo", "mi", "ne", "su", "ta", "ri", "po", "ve", "zu",
                                       "an", "el", "or", "ix", "um", "ba", "de", "go", "hu", "ja"};
    for (int i = 0; i < 20000; ++i) {
      std::string word;
      int n = i;
      do {
        word += kSyllables[n % 20];
        n /= 20;
      } while (n > 0);
      FWords.push_back(word);
    }
    FWords[0] = "ubuntu";
    FWords[1] = "linux";
    FWords[5] = "1080p";
    static const char* kHan[] = {"电", "影", "音", "乐", "游", "戏", "动", "画", "纪", "录",
                                 "片", "集", "高", "清", "中", "字", "版", "完", "整", "季"};
    for (const char* han : kHan)
      FHan.emplace_back(han);
  }

  std::string Word() { return FWords[FZipf(FRandom)]; }
  std::string Phrase(int words) {
    std::string text;
    if (FRandom() % 10 == 0) {
      for (int i = 0; i < words + 2; ++i)
        text += FHan[FRandom() % FHan.size()];
      return text + " " + std::to_string(FRandom() % 3000);
    }
    for (int i = 0; i < words; ++i)
      text += (i > 0 ? "." : "") + Word();
    return text + "." + std::to_string(2000 + FRandom() % 26);
  }
  std::mt19937_64& Random() { return FRandom; }

private:
  std::mt19937_64 FRandom{42};
  std::vector<std::string> FWords;
  std::vector<std::string> FHan;
  // Ranks 0..19999 with probability about 1 / (rank + 10).
  std::discrete_distribution<std::size_t> FZipf = [] {
    std::vector<double> weights;
    for (int rank = 0; rank < 20000; ++rank)
      weights.push_back(1.0 / (rank + 10));
    return std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }();
};

struct TBuilt {
  fs::path File;
  std::int64_t Torrents = 0;
  double Seconds = 0;
  double CpuSeconds = 0; ///< the adds' processor time: on a busy machine the wall time says little
  std::uint64_t Bytes = 0;
};

TIndexRecord Generate(TNames& names, std::int64_t n) {
  TIndexRecord record;
  // Unique and spread like real hashes: the number, then its scrambled bytes.
  std::uint64_t mix = static_cast<std::uint64_t>(n) * 0x9E3779B97F4A7C15ULL;
  std::memcpy(record.InfoHash.data(), &mix, sizeof mix);
  std::memcpy(record.InfoHash.data() + 8, &n, sizeof n);
  record.Name = names.Phrase(3 + static_cast<int>(names.Random()() % 5));
  const int files = 1 + static_cast<int>(names.Random()() % 4);
  for (int f = 0; f < files; ++f) {
    const std::int64_t size = static_cast<std::int64_t>(names.Random()() % (4LL << 30));
    record.Files.push_back({record.Name + "/" + names.Phrase(2) + ".mkv", size});
    record.Size += size;
  }
  record.FileCount = files;
  record.FirstSeen = 1'700'000'000 + n;
  return record;
}

// Builds the index once per process, timing the adds and commits.
const TBuilt& Built() {
  static const struct TFolder {
    fs::path Path = fs::temp_directory_path() / ("quillon-dhtindex-bench-" + std::to_string(getpid()));
    TFolder() { fs::create_directories(Path); }
    ~TFolder() {
      std::error_code ignored;
      fs::remove_all(Path, ignored);
    }
  } folder;
  static const TBuilt built = [] {
    TBuilt result;
    result.File = folder.Path / "index.db";
    result.Torrents = TorrentCount();
    TNames names;
    std::vector<TIndexRecord> batch;
    double seconds = 0;
    double cpuSeconds = 0;
    TDhtIndexStore store(result.File, TDhtIndexStore::TAccess::ReadWrite);
    for (std::int64_t n = 0; n < result.Torrents;) {
      batch.clear();
      for (int i = 0; i < 2000 && n < result.Torrents; ++i, ++n)
        batch.push_back(Generate(names, n));
      const auto start = std::chrono::steady_clock::now();
      const std::clock_t cpuStart = std::clock();
      store.Begin();
      for (const TIndexRecord& record : batch)
        store.Add(record);
      store.Commit();
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      cpuSeconds += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    }
    result.Seconds = seconds;
    result.CpuSeconds = cpuSeconds;
    result.Bytes = TDhtIndexStore::FileBytes(result.File);
    return result;
  }();
  return built;
}

void BM_BuildIndex(benchmark::State& state) {
  for (auto _ : state) {
    const TBuilt& built = Built();
    state.SetIterationTime(built.Seconds);
    state.counters["torrents"] = static_cast<double>(built.Torrents);
    state.counters["torrents_per_s"] = static_cast<double>(built.Torrents) / built.Seconds;
    state.counters["torrents_per_cpu_s"] = static_cast<double>(built.Torrents) / built.CpuSeconds;
    state.counters["bytes_per_torrent"] =
        static_cast<double>(built.Bytes) / static_cast<double>(built.Torrents);
  }
}
BENCHMARK(BM_BuildIndex)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

const char* kPhrases[] = {"ubuntu", "linux 1080p", "kalo", "电影", "mimi ubuntu 2010"};

void BM_SearchStore(benchmark::State& state) {
  const std::string phrase = kPhrases[state.range(0)];
  const TDhtIndexStore store(Built().File, TDhtIndexStore::TAccess::ReadOnly);
  std::size_t hits = 0;
  for (auto _ : state)
    hits = store.Search(phrase, 1).size();
  state.SetLabel(phrase + ": " + std::to_string(hits) + " hits");
}

// The peer: the same MATCH expression, ranked and cut the same way, rowids only, prepared once.
void BM_SearchBareFts5(benchmark::State& state) {
  const std::string phrase = kPhrases[state.range(0)];
  const std::string expression = MatchExpression(phrase);
  sqlite3* db = nullptr;
  sqlite3_open_v2(Built().File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT rowid FROM torrent_words WHERE torrent_words MATCH ?1 ORDER BY rank LIMIT 50",
                     -1, &statement, nullptr);
  std::size_t hits = 0;
  for (auto _ : state) {
    sqlite3_bind_text(statement, 1, expression.data(), static_cast<int>(expression.size()), SQLITE_STATIC);
    hits = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
      ++hits;
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  state.SetLabel(phrase + ": " + std::to_string(hits) + " hits");
}

struct TCounter {
  int Hits = 0;
  void OnResult(TNodeHandle, const TSearchResultTag&, const char*, const char*) { ++Hits; }
  void OnComplete(TNodeHandle, bool) {}
};

// The engine's whole call as the program makes it: the index opened, one page searched, every hit
// built and handed to the callback.
void BM_SearchEngineCall(benchmark::State& state) {
  const std::string phrase = kPhrases[state.range(0)];
  const std::u16string phrase16 = lu::FromUtf8(phrase);
  TCounter counter;
  TDhtIndexSearch search(MethodOf<&TCounter::OnResult>(&counter), MethodOf<&TCounter::OnComplete>(&counter),
                         Built().File);
  for (auto _ : state) {
    counter.Hits = 0;
    benchmark::DoNotOptimize(search.Execute(1, phrase16, u"1"));
  }
  state.SetLabel(phrase + ": " + std::to_string(counter.Hits) + " hits");
}

BENCHMARK(BM_SearchBareFts5)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchStore)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchEngineCall)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
