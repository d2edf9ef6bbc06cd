// Loading a torrent of 10 000 files (file list and info hash) beside libtorrent: its bdecode plus a SHA-1
// of the info section (the least a reader must do), and its full torrent_info.

#include "LuTorrentFile.h"

#include <benchmark/benchmark.h>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/hasher.hpp>
#include <libtorrent/torrent_info.hpp>

#include <cstdint>
#include <random>
#include <string>

namespace {

std::string Str(const std::string& text) {
  return std::to_string(text.size()) + ":" + text;
}
std::string Int(std::int64_t value) {
  return "i" + std::to_string(value) + "e";
}

// A multi-file torrent as a client would write it: 10 000 files in 100 folders, 4 MiB pieces.
const std::string& TenThousandFiles() {
  static const std::string bytes = [] {
    std::mt19937_64 random(42);
    std::string files = "l";
    std::int64_t total = 0;
    for (int i = 0; i < 10000; ++i) {
      const std::int64_t length = static_cast<std::int64_t>(random() % (2 << 20)) + 1;
      total += length;
      files += "d6:length" + Int(length) + "4:pathl" + Str("folder " + std::to_string(i / 100)) +
               Str("episode " + std::to_string(i) + " - a reasonably long file name.mkv") + "ee";
    }
    files += "e";
    const std::int64_t pieceLength = 4 << 20;
    std::string pieces((total + pieceLength - 1) / pieceLength * 20, '\0');
    for (std::size_t i = 0; i < pieces.size(); ++i)
      pieces[i] = static_cast<char>(random());
    const std::string info = "d5:files" + files + "4:name" + Str("ten thousand") + "12:piece length" +
                             Int(pieceLength) + "6:pieces" + Str(pieces) + "e";
    return "d8:announce" + Str("http://tracker.example/announce") + "10:created by" + Str("bench") +
           "13:creation date" + Int(1700000000) + "4:info" + info + "e";
  }();
  return bytes;
}

void BM_QuillonLoad(benchmark::State& state) {
  const std::string& data = TenThousandFiles();
  for (auto _ : state) {
    TluTorrentFile torrent;
    if (!torrent.LoadFromBytes(data) || torrent.FileCount() != 10000) {
      state.SkipWithError("load failed");
      return;
    }
    benchmark::DoNotOptimize(torrent.InfoHask().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_LtBdecodeAndHash(benchmark::State& state) {
  const std::string& data = TenThousandFiles();
  for (auto _ : state) {
    lt::error_code error;
    const lt::bdecode_node root = lt::bdecode(data, error);
    const lt::bdecode_node info = root.dict_find_dict("info");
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

BENCHMARK(BM_QuillonLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LtBdecodeAndHash)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LtTorrentInfo)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
