/*
 * Checks MakeWav byte by byte, both its header and its sample conversion, and checks that each of
 * the four effects has a plausible length, a peak clear of both silence and clipping, a
 * near-silent last sample, and the same output on a second call.
 */
#include "SoundSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Reads a little-endian 32-bit value. The top byte is widened to uint32_t before the shift by 24,
// because a promoted int byte above 127 shifted that far would overflow int.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
// The cast wraps the unsigned 16-bit pattern into the signed range, so the bytes 0x01 0x80 give
// -32767.
std::int16_t I16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

TEST(SoundSynth, WavHeaderDescribesMono16BitPcm) {
  const auto wav = synth::MakeWav({0.0f, 0.5f, -0.5f}, 22050);
  // The header is 44 bytes and each mono 16-bit sample adds 2 more, so three samples give 50.
  ASSERT_EQ(wav.size(), 44u + 6);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(U32(wav, 4), wav.size() - 8);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(U32(wav, 16), 16u);
  EXPECT_EQ(wav[20] | wav[21] << 8, 1);  // PCM
  EXPECT_EQ(wav[22] | wav[23] << 8, 1);  // channels
  EXPECT_EQ(U32(wav, 24), 22050u);       // rate
  // Bytes per second is the rate times the block alignment: 22050 × 2 = 44100.
  EXPECT_EQ(U32(wav, 28), 44100u);       // bytes per second
  EXPECT_EQ(wav[32] | wav[33] << 8, 2);  // block alignment
  EXPECT_EQ(wav[34] | wav[35] << 8, 16); // bits
  EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
  EXPECT_EQ(U32(wav, 40), 6u);
}

TEST(SoundSynth, SamplesAreRoundedAndClipped) {
  struct Case {
    float in;
    std::int16_t out;
  };
  // The scale is 32767 in both directions, so -1 gives -32767 and not -32768. An input of 0.5
  // gives 16383.5, which rounds to 16384.
  const Case cases[] = {{.in = 0.0f, .out = 0},       {.in = 1.0f, .out = 32767},
                        {.in = -1.0f, .out = -32767}, {.in = 3.0f, .out = 32767},
                        {.in = -7.5f, .out = -32767}, {.in = 0.5f, .out = 16384}};
  for (const auto& c : cases)
    EXPECT_EQ(I16(synth::MakeWav({c.in}), 44), c.out) << c.in;
}

TEST(SoundSynth, EffectsHaveTheirLengthsAndFadeToSilence) {
  struct Case {
    const char* name;
    synth::TSamples (*make)();
    double minSeconds, maxSeconds;
  };
  const Case cases[] = {
      {.name = "about", .make = synth::AboutTune, .minSeconds = 2.5, .maxSeconds = 6.0},
      {.name = "done", .make = synth::DoneChime, .minSeconds = 0.3, .maxSeconds = 1.5},
      {.name = "click", .make = synth::Click, .minSeconds = 0.005, .maxSeconds = 0.05},
      {.name = "failed", .make = synth::FailedTone, .minSeconds = 0.3, .maxSeconds = 1.5},
  };
  for (const auto& c : cases) {
    const auto s = c.make();
    // The bounds are in seconds at 44100 Hz. The click's 0.005 to 0.05 s allows 221 to 2205
    // samples.
    const double seconds = double(s.size()) / synth::kSampleRate;
    EXPECT_GE(seconds, c.minSeconds) << c.name;
    EXPECT_LE(seconds, c.maxSeconds) << c.name;
    float peak = 0;
    for (float v : s)
      peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.2f) << c.name << " is nearly silent";
    EXPECT_LT(peak, 0.95f) << c.name << " is too close to clipping";
    EXPECT_LT(std::abs(s.back()), 0.02f) << c.name << " ends in a step";
    // Generating the sound a second time must give the same samples.
    EXPECT_EQ(c.make(), s) << c.name << " differs between runs";
  }
}

} // namespace
