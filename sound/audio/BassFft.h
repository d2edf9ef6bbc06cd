#pragma once
// The spectrum behind BASS_ChannelGetData's FFT modes.

#include <cstddef>
#include <vector>

namespace bass {

/// Magnitudes of the first n/2 bins of an n-point FFT of `samples` (n = samples.size(), a power of two of at
/// least 2) after a Hann window. Scaled so that a full-scale sine centred on a bin gives about 1 there.
[[nodiscard]] std::vector<float> FftMagnitudes(std::vector<float> samples);

} // namespace bass
