#pragma once
// Sound bytes built in the tests: WAVE files with chosen formats and chunks, and silent MPEG frames.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct TTestChunk {
  std::string id;
  std::vector<std::uint8_t> body;
};

struct TTestWav {
  std::uint16_t tag = 1;
  std::uint16_t channels = 2;
  std::uint32_t rate = 44100;
  std::uint16_t bits = 16;
  std::uint32_t frames = 0;
  std::vector<std::uint8_t> formatExtra = {}; ///< cbSize and what follows, for formats other than PCM
  std::vector<TTestChunk> before = {};        ///< chunks between the format and the data chunk
};

inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void PutId(std::vector<std::uint8_t>& out, const std::string& id) {
  out.insert(out.end(), id.begin(), id.end());
}

/// Data bytes count up (i & 0xFF) so that where the data starts is visible.
inline std::vector<std::uint8_t> MakeTestWav(const TTestWav& w) {
  const std::uint16_t align = static_cast<std::uint16_t>(w.channels * w.bits / 8);
  std::vector<std::uint8_t> out;
  PutId(out, "RIFF");
  PutLe(out, 0, 4); // patched below
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  PutLe(out, static_cast<std::uint32_t>(16 + w.formatExtra.size()), 4);
  PutLe(out, w.tag, 2);
  PutLe(out, w.channels, 2);
  PutLe(out, w.rate, 4);
  PutLe(out, w.rate * align, 4);
  PutLe(out, align, 2);
  PutLe(out, w.bits, 2);
  out.insert(out.end(), w.formatExtra.begin(), w.formatExtra.end());
  for (const auto& c : w.before) {
    PutId(out, c.id);
    PutLe(out, static_cast<std::uint32_t>(c.body.size()), 4);
    out.insert(out.end(), c.body.begin(), c.body.end());
  }
  PutId(out, "data");
  const std::uint32_t dataBytes = w.frames * align;
  PutLe(out, dataBytes, 4);
  for (std::uint32_t i = 0; i < dataBytes; ++i)
    out.push_back(static_cast<std::uint8_t>(i));
  const auto riff = static_cast<std::uint32_t>(out.size() - 8);
  std::memcpy(out.data() + 4, &riff, 4);
  return out;
}

/// `count` silent MPEG-1 Layer III frames, 128 kbit/s, 44.1 kHz, joint stereo, after `junk` zero bytes.
/// All-zero side information is a valid frame that decodes to silence.
inline std::vector<std::uint8_t> MakeSilentMp3(int count, std::size_t junk = 0) {
  std::vector<std::uint8_t> out(junk, 0);
  constexpr std::size_t kFrameBytes = 144 * 128000 / 44100; // 417, no padding
  for (int i = 0; i < count; ++i) {
    const std::uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
    out.insert(out.end(), header, header + 4);
    out.insert(out.end(), kFrameBytes - 4, 0);
  }
  return out;
}
