#pragma once
// Sound files made by the tests themselves.

#include <cstdint>
#include <string>
#include <vector>

namespace bass_test {

/// A PCM WAV file of 16-bit samples: a sine of `frequency` Hz and `amplitude` (0..1 of full scale) on every
/// channel, `frames` frames long.
[[nodiscard]] std::vector<std::uint8_t> MakeWave(int rate, int channels, std::size_t frames, double frequency,
                                                 double amplitude = 0.5);

/// The 16-bit sample values MakeWave writes for frame `frame`.
[[nodiscard]] std::int16_t WaveSample(int rate, std::size_t frame, double frequency, double amplitude = 0.5);

/// The bytes of a file in the shared test data folder.
[[nodiscard]] std::vector<std::uint8_t> ReadTestData(const std::string& name);

} // namespace bass_test
