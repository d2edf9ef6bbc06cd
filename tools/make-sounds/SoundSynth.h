#pragma once
// The program's four sound effects, synthesised from scratch, and the 16-bit PCM WAV form they are
// stored in. Everything is deterministic: the same build writes the same bytes.

#include <cstdint>
#include <vector>

namespace synth {

inline constexpr int kSampleRate = 44100;

/// Mono samples in -1..1.
using TSamples = std::vector<float>;

/// 0: a short tune for the about box (a few seconds).
[[nodiscard]] TSamples AboutTune();
/// 1: a soft two-note chime for something finished.
[[nodiscard]] TSamples DoneChime();
/// 2: a short click for a command.
[[nodiscard]] TSamples Click();
/// 3: a low falling tone for a failure.
[[nodiscard]] TSamples FailedTone();

/// A RIFF WAVE file: "fmt " chunk of 16 bytes (PCM, 1 channel, `rate` Hz, 16 bits), then "data".
/// Samples are clipped to -1..1 and rounded to the nearest 16-bit value.
[[nodiscard]] std::vector<std::uint8_t> MakeWav(const TSamples& samples, int rate = kSampleRate);

} // namespace synth
