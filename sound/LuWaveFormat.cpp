#include "LuWaveFormat.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the byte layouts are read in place");

namespace {

std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

} // namespace

std::optional<TluWAVHeader> ReadWavHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < sizeof(TluWAVHeader))
    return std::nullopt;
  TluWAVHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  return header;
}

bool IsWaveHeader(const TluWAVHeader& header) {
  return std::memcmp(header.WAVEHeader, "WAVE", 4) == 0;
}

std::optional<TWaveLayout> ReadWaveFormat(std::span<const std::uint8_t> bytes) {
  const auto header = ReadWavHeader(bytes);
  if (!header || !IsWaveHeader(*header))
    return std::nullopt;
  // The format chunk may not claim more than the 18-byte description plus its extra bytes fit, and its
  // length comes from the file: bound it by what is really there before using it.
  if (header->FormatSize < 16 || std::uint64_t(header->FormatSize) > bytes.size() - 20)
    return std::nullopt;
  TWaveLayout layout;
  layout.Format = header->FormatEx;
  if (layout.Format.wFormatTag == kWaveFormatPcm || header->FormatSize < 18) {
    // A 16-byte format chunk has no cbSize field: the two bytes there already belong to the next chunk.
    layout.Format.cbSize = 0;
  } else {
    if (layout.Format.cbSize > header->FormatSize - 18)
      return std::nullopt;
    layout.Extra.assign(bytes.begin() + 38, bytes.begin() + 38 + layout.Format.cbSize);
  }
  // Each pass moves at least 8 bytes on, so the walk ends within size / 8 steps.
  std::uint64_t pos = 20 + std::uint64_t(header->FormatSize);
  while (pos + 8 <= bytes.size()) {
    const bool isData = std::memcmp(bytes.data() + pos, "data", 4) == 0;
    const std::uint64_t length = ReadU32(bytes, pos + 4);
    pos += 8;
    if (isData) {
      layout.DataStart = static_cast<std::int64_t>(pos);
      // A data chunk that claims more than the file holds plays what is there.
      layout.DataEnd = static_cast<std::int64_t>(std::min<std::uint64_t>(pos + length, bytes.size()));
      return layout;
    }
    pos += length;
  }
  return std::nullopt;
}

std::optional<TWaveLayout> ReadMpegFormat(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (bytes[i] != 0xFF || (bytes[i + 1] & 0xF0) != 0xF0 || (bytes[i + 1] & 0x06) == 0)
      continue;
    const std::uint8_t b2 = bytes[i + 2];
    const std::uint8_t b3 = bytes[i + 3];
    static constexpr std::uint32_t kRates[4] = {44100, 48000, 32000, 0};
    static constexpr std::uint32_t kKbits[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                                 112, 128, 160, 192, 224, 256, 320, 0};
    TWaveLayout layout;
    auto& f = layout.Format;
    f.wFormatTag = kWaveFormatMpegLayer3;
    f.nChannels = (b3 >> 6) == 3 ? 1 : 2;
    f.nSamplesPerSec = kRates[(b2 >> 2) & 3];
    f.nAvgBytesPerSec = kKbits[b2 >> 4] * 1000 / 8;
    f.nBlockAlign = 1;
    f.wBitsPerSample = 0;
    f.cbSize = 10;
    const std::uint32_t frame = f.nSamplesPerSec < 32000 ? 576 : 1152;
    // A reserved sampling index gives rate 0: no block size rather than a division by zero.
    const std::uint32_t blockSize = f.nSamplesPerSec ? frame * f.nAvgBytesPerSec / f.nSamplesPerSec : 0;
    PutU16(layout.Extra, 1);                   // identifier: MPEG Layer III
    PutU16(layout.Extra, (b2 & 0x02) ? 1 : 2); // padding on, else off
    PutU16(layout.Extra, static_cast<std::uint16_t>(blockSize));
    PutU16(layout.Extra, 1);    // frames per block
    PutU16(layout.Extra, 1393); // codec delay
    layout.DataStart = static_cast<std::int64_t>(i);
    layout.DataEnd = static_cast<std::int64_t>(bytes.size());
    return layout;
  }
  return std::nullopt;
}
