/*
 * Synthesises the sound effects as float sample buffers at kSampleRate and packs a buffer into
 * 16-bit mono PCM WAV. AddBell and AddGlide mix notes into a shared buffer, growing it to fit, so
 * overlapping notes add together. Each effect finishes with Normalise, which scales it to its
 * chosen peak. MakeWav runs last, after the samples are complete.
 */
#include "SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double NoteHz(int midi) {
  // Equal temperament with MIDI note 69 at 440 Hz; for example, note 81 gives 440 × 2 = 880 Hz.
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

/// A struck, bell-like note: a few decaying partials with a soft attack so that nothing clicks.
void AddBell(TSamples& out, double start, double length, double hz, double gain) {
  // Start and length are truncated to whole samples.
  const int first = static_cast<int>(start * kSampleRate);
  const int count = static_cast<int>(length * kSampleRate);
  if (out.size() < static_cast<std::size_t>(first + count))
    out.resize(first + count, 0.0f);
  struct Partial {
    double ratio, level, decay;
  };
  // Each partial is a frequency ratio, a starting level and a decay rate per second.
  constexpr Partial partials[] = {{1.0, 1.0, 3.0}, {2.0, 0.35, 5.0}, {3.01, 0.12, 8.0}, {4.2, 0.05, 12.0}};
  const double attack = 0.006;
  for (int i = 0; i < count; ++i) {
    const double t = double(i) / kSampleRate;
    // A 6 ms linear rise.
    const double rise = std::min(1.0, t / attack);
    // The last 30 ms fade out so that a cut note never ends in a step.
    const double tail = std::min(1.0, (length - t) / 0.03);
    double v = 0;
    for (const auto& p : partials)
      v += p.level * std::exp(-p.decay * t) * std::sin(kTwoPi * hz * p.ratio * t);
    out[first + i] += static_cast<float>(gain * rise * tail * v);
  }
}

/// A soft, round tone (sine with a little second harmonic) with a linear pitch glide.
void AddGlide(TSamples& out, double start, double length, double fromHz, double toHz, double gain) {
  const int first = static_cast<int>(start * kSampleRate);
  const int count = static_cast<int>(length * kSampleRate);
  if (out.size() < static_cast<std::size_t>(first + count))
    out.resize(first + count, 0.0f);
  double phase = 0;
  for (int i = 0; i < count; ++i) {
    const double t = double(i) / kSampleRate;
    // Frequency moves linearly over the note, and the phase is summed step by step so the wave
    // stays continuous while the pitch changes.
    const double hz = fromHz + (toHz - fromHz) * (t / length);
    phase += kTwoPi * hz / kSampleRate;
    // A 20 ms rise and a 120 ms fall.
    const double env = std::min(1.0, t / 0.02) * std::min(1.0, (length - t) / 0.12);
    const double v = std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase);
    out[first + i] += static_cast<float>(gain * env * v);
  }
}

// Scales so that the largest magnitude equals peak; a silent buffer is left as it is.
void Normalise(TSamples& s, float peak) {
  float m = 0;
  for (float v : s)
    m = std::max(m, std::abs(v));
  if (m > 0)
    for (float& v : s)
      v *= peak / m;
}

} // namespace

TSamples AboutTune() {
  // A gentle phrase in C major over two bars of soft bass notes, about four seconds long.
  struct Note {
    double beat;
    int midi;
    double beats;
  };
  constexpr Note melody[] = {
      {0, 76, 1},   {1, 79, 1},   {2, 81, 0.5},   {2.5, 84, 1.5}, {4, 81, 1}, {5, 79, 1},
      {6, 76, 0.5}, {6.5, 74, 1}, {7.5, 72, 0.5}, {8, 74, 1},     {9, 76, 1}, {10, 72, 2},
  };
  constexpr Note bass[] = {{0, 48, 4}, {4, 53, 2}, {6, 55, 2}, {8, 55, 2}, {10, 48, 2}};
  // With 0.33 s per beat, the last melody note starts at 3.3 s and lasts 0.66 + 0.6 s, so the
  // buffer ends at 4.56 s.
  constexpr double beat = 0.33;
  TSamples out;
  for (const auto& n : melody)
    AddBell(out, n.beat * beat, n.beats * beat + 0.6, NoteHz(n.midi), 0.5);
  for (const auto& n : bass)
    AddBell(out, n.beat * beat, n.beats * beat + 0.4, NoteHz(n.midi), 0.3);
  Normalise(out, 0.7f);
  return out;
}

TSamples DoneChime() {
  TSamples out;
  AddBell(out, 0.0, 0.6, NoteHz(81), 0.5);  // A5
  AddBell(out, 0.12, 0.7, NoteHz(88), 0.5); // E6
  Normalise(out, 0.5f);
  return out;
}

TSamples Click() {
  // 12 ms: a fast-decaying high tone over a little noise from a fixed-seed generator.
  const int count = kSampleRate * 12 / 1000;
  TSamples out(count);
  std::uint32_t seed = 0x2545F491u;
  for (int i = 0; i < count; ++i) {
    // A linear congruential step from a fixed seed makes the click identical on every build.
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits are mapped into the range −1 to 1.
    const double noise = double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
    const double t = double(i) / kSampleRate;
    // By the 12 ms end, e^(−450 × 0.012) ≈ 0.0045, so the click has died away.
    const double env = std::exp(-t * 450.0);
    out[i] = static_cast<float>(env * (0.7 * std::sin(kTwoPi * 2200.0 * t) + 0.3 * noise));
  }
  Normalise(out, 0.45f);
  return out;
}

TSamples FailedTone() {
  TSamples out;
  AddGlide(out, 0.0, 0.28, NoteHz(50), NoteHz(49), 0.5); // D3
  AddGlide(out, 0.3, 0.45, NoteHz(46), NoteHz(44), 0.5); // A#2 sinking
  Normalise(out, 0.55f);
  return out;
}

std::vector<std::uint8_t> MakeWav(const TSamples& samples, int rate) {
  // Two bytes per mono 16-bit sample.
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF");
  // The RIFF size is the file size less the 8 bytes of "RIFF" and this field: a 44-byte header
  // minus 8 gives 36, plus the data.
  put(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2); // PCM
  put(1, 2); // mono
  put(static_cast<std::uint32_t>(rate), 4);
  // Byte rate is rate × 2 and block alignment is 2, both for one 16-bit channel.
  put(static_cast<std::uint32_t>(rate) * 2, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(dataBytes, 4);
  for (float v : samples) {
    // Samples are clamped first, so −1 maps to −32767; the int16 cast keeps the two's-complement
    // bit pattern, written low byte first.
    const long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
    put(static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(s))), 2);
  }
  return out;
}

} // namespace synth
