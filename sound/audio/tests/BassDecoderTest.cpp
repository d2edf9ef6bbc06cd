/*
 * Tests DecodeAudio, which decodes a whole encoded sound held in memory into interleaved 16-bit
 * PCM with its rate and channel count, and returns a BASS error code. Waves made by MakeWave are
 * compared sample by sample with WaveSample. An MP3 tone is checked through the spectrum of its
 * decoded samples. Malformed input is checked for its error code and for leaving the sample vector
 * empty. An optional fourth argument limits how large the decoded result may grow.
 */
#include "BassDecoder.h"
#include "BassFft.h"
#include "TestWave.h"
#include "bass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

// libsndfile 1.2 leaks libvorbis's codec setup when it refuses a malformed Vorbis header (the case below);
// not ours to fix, so sanitizer builds are told to overlook it.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer reads this string at startup. Each line is a suppression; this one covers any
  // leak whose stack passes through libvorbis.so.
  return "leak:libvorbis.so\n";
}

namespace {

using bass_test::MakeWave;

TEST(AudioDecoder, WaveDecodesToItsExactSamples) {
  struct Case {
    int rate;
    int channels;
    std::size_t frames;
  };
  const Case cases[] = {{.rate = 44100, .channels = 2, .frames = 1000},
                        {.rate = 22050, .channels = 1, .frames = 777},
                        {.rate = 8000, .channels = 6, .frames = 10}};
  for (const auto& c : cases) {
    const auto wave = MakeWave(c.rate, c.channels, c.frames, 440);
    bass::TDecodedPcm pcm;
    ASSERT_EQ(bass::DecodeAudio(wave.data(), wave.size(), pcm), BASS_OK) << c.rate;
    EXPECT_EQ(pcm.Rate, c.rate);
    EXPECT_EQ(pcm.Channels, c.channels);
    ASSERT_EQ(pcm.Frames(), c.frames);
    // Checks every 97th frame on its last channel only, so a wrong channel count or stride in the
    // decoded layout lands the index on a different value.
    for (std::size_t f = 0; f < c.frames; f += 97)
      EXPECT_EQ(pcm.Samples[f * c.channels + c.channels - 1], bass_test::WaveSample(c.rate, f, 440)) << f;
  }
}

TEST(AudioDecoder, Mp3DecodesToItsTone) {
  const auto mp3 = bass_test::ReadTestData("tone-1khz-mono.mp3");
  bass::TDecodedPcm pcm;
  ASSERT_EQ(bass::DecodeAudio(mp3.data(), mp3.size(), pcm), BASS_OK);
  EXPECT_EQ(pcm.Rate, 44100);
  EXPECT_EQ(pcm.Channels, 1);
  EXPECT_NEAR(static_cast<double>(pcm.Frames()), 44100.0, 1200.0);

  // 4096 frames from the middle: 1 kHz lies at bin 1000 * 4096 / 44100 = 92.9.
  std::vector<float> window(4096);
  for (std::size_t i = 0; i < window.size(); ++i)
    window[i] = pcm.Samples[10000 + i] / 32768.0f;
  const auto magnitudes = bass::FftMagnitudes(window);
  const auto peak = std::max_element(magnitudes.begin(), magnitudes.end()) - magnitudes.begin();
  EXPECT_NEAR(static_cast<double>(peak), 92.9, 1.0);
  EXPECT_NEAR(magnitudes[peak], 0.45, 0.1) << "the tone was written at half full scale";
}

TEST(AudioDecoder, RefusesWhatIsNotSound) {
  auto wave = MakeWave(44100, 1, 100, 440);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    int expected;
  };
  std::vector<std::uint8_t> zeroChannels = wave;
  // In a canonical WAV header, byte 22 is the low byte of the channel count, so this header
  // declares no channels.
  zeroChannels[22] = 0;
  const Case cases[] = {
      {.name = "empty", .data = {}, .expected = BASS_ERROR_FILEFORM},
      {.name = "text",
       .data = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
       .expected = BASS_ERROR_FILEFORM},
      {.name = "riff header only",
       .data = {wave.begin(), wave.begin() + 12},
       .expected = BASS_ERROR_FILEFORM},
      {.name = "zero channels", .data = zeroChannels, .expected = BASS_ERROR_FILEFORM},
      {.name = "zero bytes", .data = std::vector<std::uint8_t>(4096, 0), .expected = BASS_ERROR_FILEFORM},
      {.name = "malformed vorbis setup",
       .data = bass_test::ReadTestData("malformed-vorbis-setup.ogg"),
       .expected = BASS_ERROR_FILEFORM},
  };
  for (const auto& c : cases) {
    bass::TDecodedPcm pcm;
    EXPECT_EQ(bass::DecodeAudio(c.data.data(), c.data.size(), pcm), c.expected) << c.name;
    // A refused input must leave no partial samples behind.
    EXPECT_TRUE(pcm.Samples.empty()) << c.name;
  }
}

TEST(AudioDecoder, DataChunkClaimingMoreThanFollowsDecodesWhatIsThere) {
  auto wave = MakeWave(8000, 1, 500, 440);
  const std::uint32_t forged = 0x7FFFFFF0;
  std::memcpy(wave.data() + 40, &forged, 4); // data chunk size (little-endian host)
  bass::TDecodedPcm pcm;
  ASSERT_EQ(bass::DecodeAudio(wave.data(), wave.size(), pcm), BASS_OK);
  // The declared data size far exceeds the file, yet only the 1000 bytes actually present are
  // decoded, as 500 mono frames.
  EXPECT_EQ(pcm.Frames(), 500u);
}

TEST(AudioDecoder, SoundsAboveTheLimitFailWithMemoryError) {
  const auto wave = MakeWave(8000, 1, 10000, 440);
  bass::TDecodedPcm pcm;
  // 10000 mono frames are 20000 bytes of PCM. A limit of 19999 is one byte short, so it fails with
  // BASS_ERROR_MEM and leaves no samples; 20000 is just enough.
  EXPECT_EQ(bass::DecodeAudio(wave.data(), wave.size(), pcm, 19999), BASS_ERROR_MEM);
  EXPECT_TRUE(pcm.Samples.empty());
  EXPECT_EQ(bass::DecodeAudio(wave.data(), wave.size(), pcm, 20000), BASS_OK);
}

} // namespace
