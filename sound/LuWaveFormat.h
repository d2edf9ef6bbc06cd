#pragma once
// Reading the format of a sound held in memory: a RIFF WAVE file walked chunk by chunk, or, failing that,
// raw MPEG audio found by its first frame header. Pure functions over bytes, so they can be fuzzed.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#pragma pack(push, 1)
/// The standard wave format description (18 bytes).
struct TWaveFormatEx {
  std::uint16_t wFormatTag;
  std::uint16_t nChannels;
  std::uint32_t nSamplesPerSec;
  std::uint32_t nAvgBytesPerSec;
  std::uint16_t nBlockAlign;
  std::uint16_t wBitsPerSample;
  std::uint16_t cbSize;
};

/// The first 40 bytes of a sound:
///   0 "RIFF"  4 file size - 8  8 "WAVE"  12 "fmt "  16 format chunk length  20 TWaveFormatEx (18)
///   38 the two bytes that follow (a non-PCM format's extra bytes begin here)
struct TluWAVHeader {
  char RIFFHeader[4];
  std::int32_t FileSize;
  char WAVEHeader[4];
  char FormatHeader[4];
  std::int32_t FormatSize;
  TWaveFormatEx FormatEx;
  std::uint8_t Following[2];
};
#pragma pack(pop)
static_assert(sizeof(TWaveFormatEx) == 18);
static_assert(sizeof(TluWAVHeader) == 40);

inline constexpr std::uint16_t kWaveFormatPcm = 1;
inline constexpr std::uint16_t kWaveFormatFloat = 3;
inline constexpr std::uint16_t kWaveFormatMpegLayer3 = 0x55;
inline constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;

/// Where the sound's samples are and how they are coded.
struct TWaveLayout {
  TWaveFormatEx Format{};
  std::vector<std::uint8_t> Extra; ///< the format's cbSize extra bytes
  std::int64_t DataStart = 0;      ///< offset of the first audio byte
  std::int64_t DataEnd = 0;        ///< one past the last, never beyond the bytes there are
};

/// The 40-byte header at the start of `bytes`; none when there are fewer than 40 bytes.
[[nodiscard]] std::optional<TluWAVHeader> ReadWavHeader(std::span<const std::uint8_t> bytes);

/// True when the header names a WAVE file.
[[nodiscard]] bool IsWaveHeader(const TluWAVHeader& header);

/// The WAVE format and data chunk: the format chunk is read at offset 20 (PCM has no extra bytes; other
/// formats take cbSize extra bytes from offset 38, within the chunk), then chunks are skipped by their
/// length from the end of the format chunk until the one named "data". None when the header is not
/// WAVE, a chunk runs past the end, or no data chunk comes.
[[nodiscard]] std::optional<TWaveLayout> ReadWaveFormat(std::span<const std::uint8_t> bytes);

/// The first MPEG audio frame header: a 0xFF byte followed by one whose high four bits are set and whose
/// layer bits (0x06) are not both zero. Described as MPEG Layer III from the MPEG-1 tables; the data
/// runs from that header to the end. None when no header is found.
[[nodiscard]] std::optional<TWaveLayout> ReadMpegFormat(std::span<const std::uint8_t> bytes);
