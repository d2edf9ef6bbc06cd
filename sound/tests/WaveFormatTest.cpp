/*
 * Checks ReadWaveFormat and ReadMpegFormat on byte buffers built by MakeTestWav or by hand. For
 * RIFF/WAVE data the parser walks the chunks to find the data span and keeps the format's extra
 * bytes. For MPEG data it finds a frame header and describes it as a wave format. Malformed or
 * truncated input gives an empty result instead of a read past the end.
 */
#include "LuWaveFormat.h"
#include "WaveTestData.h"

#include <gtest/gtest.h>

namespace {

TEST(WaveFormat, DataChunkIsFoundPastOtherChunks) {
  // Header 44 bytes for a plain PCM file; each chunk before the data adds 8 + its body.
  struct Case {
    const char* name;
    TTestWav wav;
    std::int64_t start;
  };
  // A fact chunk of 4 bytes and a LIST chunk of 4 bytes each add 8 + 4 = 12. An 18-byte format
  // chunk moves the data to 46. A cbSize of 22 makes the format chunk 40 bytes, 24 past the plain
  // 44.
  const Case cases[] = {
      {.name = "plain", .wav = {.frames = 10}, .start = 44},
      {.name = "list chunk",
       .wav = {.frames = 10, .before = {{"LIST", std::vector<std::uint8_t>(26, 'x')}}},
       .start = 44 + 8 + 26},
      {.name = "fact and list",
       .wav = {.frames = 10, .before = {{"fact", {1, 0, 0, 0}}, {"LIST", std::vector<std::uint8_t>(4, 'y')}}},
       .start = 44 + 12 + 12},
      {.name = "empty chunk", .wav = {.frames = 10, .before = {{"junk", {}}}}, .start = 44 + 8},
      {.name = "float, 18-byte format",
       .wav = {.tag = 3, .bits = 32, .frames = 10, .formatExtra = {0, 0}},
       .start = 46},
      // cbSize 22: valid bits, channel mask, then the sub-format GUID beginning with 1 (PCM).
      {.name = "extensible",
       .wav = {.tag = 0xFFFE, .frames = 10, .formatExtra = {22,   0, 16, 0,    3, 0,    0,    0,
                                                            1,    0, 0,  0,    0, 0,    0x10, 0,
                                                            0x80, 0, 0,  0xAA, 0, 0x38, 0x9B, 0x71}},
       .start = 44 + 24},
  };
  for (const auto& c : cases) {
    const auto bytes = MakeTestWav(c.wav);
    const auto layout = ReadWaveFormat(bytes);
    ASSERT_TRUE(layout) << c.name;
    EXPECT_EQ(layout->DataStart, c.start) << c.name;
    // DataEnd is the start plus frames × block align. Extra holds the format's extra bytes without
    // the two-byte cbSize field, so an empty formatExtra gives none.
    EXPECT_EQ(layout->DataEnd, c.start + 10 * layout->Format.nBlockAlign) << c.name;
    EXPECT_EQ(bytes[layout->DataStart], 0) << c.name << ": data bytes count up from 0";
    EXPECT_EQ(layout->Extra.size(), c.wav.formatExtra.empty() ? 0u : c.wav.formatExtra.size() - 2) << c.name;
  }
}

TEST(WaveFormat, BrokenFilesHaveNoWaveFormat) {
  auto good = MakeTestWav({.frames = 4});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // Copies the good file and overwrites bytes at an offset. In this 44-byte layout, offset 8 holds
  // the WAVE tag, 16 the format length, and 36 the data chunk id.
  auto patched = [&](std::size_t at, std::vector<std::uint8_t> with) {
    auto b = good;
    std::copy(with.begin(), with.end(), b.begin() + at);
    return b;
  };
  auto noData = good;
  std::memcpy(noData.data() + 36, "dat!", 4);
  auto cut = good;
  // 39 bytes is one short of the 40-byte minimum.
  cut.resize(39);
  const Case cases[] = {
      {.name = "not WAVE", .bytes = patched(8, {'A', 'V', 'I', ' '})},
      {.name = "no data chunk", .bytes = noData},
      {.name = "format length past the end", .bytes = patched(16, {0xFF, 0xFF, 0, 0})},
      {.name = "negative format length", .bytes = patched(16, {0xF0, 0xFF, 0xFF, 0xFF})},
      {.name = "format length too short", .bytes = patched(16, {4, 0, 0, 0})},
      {.name = "fewer than 40 bytes", .bytes = cut},
      {.name = "empty", .bytes = {}},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(ReadWaveFormat(c.bytes)) << c.name;
  // A chunk length that jumps past the end ends the walk rather than reading beyond the bytes.
  auto huge = MakeTestWav({.frames = 4, .before = {{"LIST", {1, 2}}}});
  // With a LIST chunk before the data, offset 40 is the LIST length. Setting it to a huge value
  // must end the walk with no data chunk found.
  std::memcpy(huge.data() + 40, "\xF0\xFF\xFF\xFF", 4);
  EXPECT_FALSE(ReadWaveFormat(huge));
}

TEST(WaveFormat, DataClaimingMoreThanTheFileHoldsEndsAtTheEnd) {
  auto bytes = MakeTestWav({.frames = 4});
  // Offset 40 is the data length. A length larger than the file is cut to the file size rather
  // than rejected.
  std::memcpy(bytes.data() + 40, "\x00\x00\x00\x7F", 4);
  const auto layout = ReadWaveFormat(bytes);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->DataEnd, static_cast<std::int64_t>(bytes.size()));
}

TEST(WaveFormat, MpegFrameHeaderIsDescribedAsLayerThree) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> header;
    std::size_t junk;
    std::uint16_t channels;
    std::uint32_t rate, avg;
    std::uint16_t padFlag, blockSize;
  };
  const Case cases[] = {
      {.name = "128k stereo",
       .header = {0xFF, 0xFB, 0x90, 0x64},
       .junk = 0,
       .channels = 2,
       .rate = 44100,
       .avg = 16000,
       .padFlag = 2,
       .blockSize = 417},
      {.name = "mono, padded, 48k",
       .header = {0xFF, 0xFB, 0x96, 0xC4},
       .junk = 17,
       .channels = 1,
       .rate = 48000,
       .avg = 16000,
       .padFlag = 1,
       .blockSize = 384},
      {.name = "split over the 4096-byte window",
       .header = {0xFF, 0xFA, 0xB8, 0x00},
       .junk = 4094,
       .channels = 2,
       .rate = 32000,
       .avg = 24000,
       .padFlag = 2,
       .blockSize = 864},
      {.name = "reserved rate",
       .header = {0xFF, 0xFB, 0x9C, 0x00},
       .junk = 3,
       .channels = 2,
       .rate = 0,
       .avg = 16000,
       .padFlag = 2,
       .blockSize = 0},
  };
  for (const auto& c : cases) {
    // Each case puts the header after junk filler bytes and 20 zero bytes after it, so DataStart
    // must equal the junk count and DataEnd the buffer end. With 4094 filler bytes, the header
    // straddles offset 4096.
    std::vector<std::uint8_t> bytes(c.junk, 0x11);
    bytes.insert(bytes.end(), c.header.begin(), c.header.end());
    bytes.insert(bytes.end(), 20, 0);
    const auto layout = ReadMpegFormat(bytes);
    ASSERT_TRUE(layout) << c.name;
    const auto& f = layout->Format;
    EXPECT_EQ(f.wFormatTag, 0x55) << c.name;
    EXPECT_EQ(f.nChannels, c.channels) << c.name;
    EXPECT_EQ(f.nSamplesPerSec, c.rate) << c.name;
    EXPECT_EQ(f.nAvgBytesPerSec, c.avg) << c.name;
    EXPECT_EQ(f.nBlockAlign, 1) << c.name;
    EXPECT_EQ(f.cbSize, 10) << c.name;
    ASSERT_EQ(layout->Extra.size(), 10u) << c.name;
    // Reads the little-endian 16-bit field at index i of Extra.
    auto u16 = [&](int i) { return layout->Extra[2 * i] | layout->Extra[2 * i + 1] << 8; };
    EXPECT_EQ(u16(0), 1) << c.name;
    EXPECT_EQ(u16(1), c.padFlag) << c.name;
    EXPECT_EQ(u16(2), c.blockSize) << c.name;
    EXPECT_EQ(u16(3), 1) << c.name;
    EXPECT_EQ(u16(4), 1393) << c.name;
    EXPECT_EQ(layout->DataStart, static_cast<std::int64_t>(c.junk)) << c.name;
    EXPECT_EQ(layout->DataEnd, static_cast<std::int64_t>(bytes.size())) << c.name;
  }
}

TEST(WaveFormat, NoMpegHeaderWithoutLayerBitsOrRoom) {
  // In the third case the candidate header starts at offset 2, with only three bytes left in the
  // buffer.
  const std::vector<std::vector<std::uint8_t>> cases = {
      {0xFF, 0xF0, 0x90, 0x64, 0, 0}, // layer bits both zero
      {0xFF, 0xEB, 0x90, 0x64, 0, 0}, // high nibble not all set
      {0x00, 0x00, 0xFF, 0xFB, 0x90}, // header cut by the end
      {},
  };
  for (const auto& bytes : cases)
    EXPECT_FALSE(ReadMpegFormat(bytes)) << bytes.size();
}

} // namespace
