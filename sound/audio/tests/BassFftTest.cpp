/*
 * Tests FftMagnitudes, which takes a power-of-two block of float samples and returns n/2
 * magnitudes, one per frequency bin. The results are scaled so that a sine of amplitude A peaks
 * near A at its own bin. Sine builds tones with a whole number of cycles per window, so each lands
 * exactly on one bin. The checks cover peak position and height, leakage beyond the two
 * neighbouring bins, silence, a constant signal, and refused sizes.
 */
#include "BassFft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

std::vector<float> Sine(std::size_t n, double cyclesPerWindow, double amplitude) {
  std::vector<float> samples(n);
  for (std::size_t i = 0; i < n; ++i)
    samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * cyclesPerWindow * i / n));
  return samples;
}

TEST(AudioFft, PureTonePeaksAtItsBinWithItsAmplitude) {
  struct Case {
    std::size_t points;
    double bin;
    double amplitude;
  };
  const Case cases[] = {
      {.points = 1024, .bin = 40, .amplitude = 1.0},    {.points = 1024, .bin = 3, .amplitude = 0.25},
      {.points = 1024, .bin = 500, .amplitude = 0.5},   {.points = 256, .bin = 17, .amplitude = 1.0},
      {.points = 2048, .bin = 1000, .amplitude = 0.75},
  };
  for (const auto& c : cases) {
    const auto magnitudes = bass::FftMagnitudes(Sine(c.points, c.bin, c.amplitude));
    ASSERT_EQ(magnitudes.size(), c.points / 2);
    const auto peak = std::max_element(magnitudes.begin(), magnitudes.end()) - magnitudes.begin();
    EXPECT_EQ(peak, static_cast<std::ptrdiff_t>(c.bin)) << c.points << " points";
    EXPECT_NEAR(magnitudes[peak], c.amplitude, 0.01 * c.amplitude) << c.points << " points";
    // The Hann window keeps the leak to the neighbours; further bins stay near silence.
    for (std::size_t k = 0; k < magnitudes.size(); ++k) {
      // Skips the peak and two bins on either side. The test is written as k + 2 < peak because
      // peak - 2 would wrap in unsigned arithmetic when the peak is below 2.
      if (k + 2 < static_cast<std::size_t>(peak) || k > static_cast<std::size_t>(peak) + 2) {
        EXPECT_LT(magnitudes[k], 0.001 * c.amplitude) << "bin " << k;
      }
    }
  }
}

TEST(AudioFft, SilenceAndConstantSignals) {
  const auto silent = bass::FftMagnitudes(std::vector<float>(512, 0.0f));
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float m) { return m == 0.0f; }));
  const auto dc = bass::FftMagnitudes(std::vector<float>(512, 0.5f));
  EXPECT_NEAR(dc[0], 1.0, 0.01) << "DC doubles like every other bin";
  EXPECT_LT(dc[5], 1e-6);
}

TEST(AudioFft, RejectsSizesThatAreNotPowersOfTwo) {
  // Sizes 0 and 1 are refused as well, and each of these sizes returns an empty vector.
  for (std::size_t n : {0u, 1u, 3u, 1000u})
    EXPECT_TRUE(bass::FftMagnitudes(std::vector<float>(n, 1.0f)).empty()) << n;
}

} // namespace
