#pragma once
// The large torrent both torrent benchmarks read: 10 000 files in 100 folders, 4 MiB pieces, laid out as
// a client writes it. Generated from a fixed seed, so every run reads the same bytes.

#include <cstdint>
#include <random>
#include <string>

namespace benchkit {

inline std::string BencodedString(const std::string& text) {
  return std::to_string(text.size()) + ":" + text;
}

inline std::string BencodedInteger(std::int64_t value) {
  return "i" + std::to_string(value) + "e";
}

inline const std::string& TenThousandFiles() {
  static const std::string bytes = [] {
    std::mt19937_64 random(42);
    std::string files = "l";
    std::int64_t total = 0;
    for (int i = 0; i < 10000; ++i) {
      const std::int64_t length = static_cast<std::int64_t>(random() % (2 << 20)) + 1;
      total += length;
      files += "d6:length" + BencodedInteger(length) + "4:pathl" +
               BencodedString("folder " + std::to_string(i / 100)) +
               BencodedString("episode " + std::to_string(i) + " - a reasonably long file name.mkv") + "ee";
    }
    files += "e";
    const std::int64_t pieceLength = 4 << 20;
    std::string pieces((total + pieceLength - 1) / pieceLength * 20, '\0');
    for (std::size_t i = 0; i < pieces.size(); ++i)
      pieces[i] = static_cast<char>(random());
    const std::string info = "d5:files" + files + "4:name" + BencodedString("ten thousand") +
                             "12:piece length" + BencodedInteger(pieceLength) + "6:pieces" +
                             BencodedString(pieces) + "e";
    return "d8:announce" + BencodedString("http://tracker.example/announce") + "10:created by" +
           BencodedString("bench") + "13:creation date" + BencodedInteger(1700000000) + "4:info" + info + "e";
  }();
  return bytes;
}

} // namespace benchkit
