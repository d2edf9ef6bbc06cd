/*
 * Builds 16-bit PCM WAV files in memory, whose samples WaveSample recomputes so decoded output can
 * be compared, and reads files from the test data folder.
 */
#include "TestWave.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

namespace bass_test {
namespace {

// Little-endian, low byte first: 0x1234 over 2 bytes gives 0x34 then 0x12.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

} // namespace

std::int16_t WaveSample(int rate, std::size_t frame, double frequency, double amplitude) {
  const double t = static_cast<double>(frame) / rate;
  // At amplitude 0.5 the peak is lround(16383.5) = 16384.
  return static_cast<std::int16_t>(
      std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * frequency * t)));
}

std::vector<std::uint8_t> MakeWave(int rate, int channels, std::size_t frames, double frequency,
                                   double amplitude) {
  const auto dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
  std::vector<std::uint8_t> out;
  PutTag(out, "RIFF");
  // The 36 header bytes after this field plus the data, so the whole file is dataBytes + 44 bytes.
  Put(out, 36 + dataBytes, 4);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put(out, 16, 4);
  Put(out, 1, 2); // PCM
  Put(out, static_cast<std::uint32_t>(channels), 2);
  Put(out, static_cast<std::uint32_t>(rate), 4);
  // Bytes per second: 44100 Hz stereo gives 176400.
  Put(out, static_cast<std::uint32_t>(rate * channels * 2), 4);
  Put(out, static_cast<std::uint32_t>(channels * 2), 2);
  Put(out, 16, 2);
  PutTag(out, "data");
  Put(out, dataBytes, 4);
  for (std::size_t f = 0; f < frames; ++f) {
    // The cast keeps the two's-complement bits; every channel gets the same sample.
    const auto sample = static_cast<std::uint16_t>(WaveSample(rate, f, frequency, amplitude));
    for (int c = 0; c < channels; ++c)
      Put(out, sample, 2);
  }
  return out;
}

std::vector<std::uint8_t> ReadTestData(const std::string& name) {
  std::ifstream file(std::string(QUILLON_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  if (!file)
    throw std::runtime_error("missing test data " + name);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace bass_test
