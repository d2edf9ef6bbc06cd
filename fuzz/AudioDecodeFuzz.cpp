// Feeds arbitrary bytes down the path from memory to a playable stream: decoding through the memory file,
// then mixing, raw data and the spectrum of what was decoded. Any crash or sanitizer report is a finding.
// libsndfile 1.2 leaks libvorbis's codec setup on some broken Vorbis headers, which is not ours to fix, so
// the leak checker is told to overlook it.

#include "BassChannel.h"
#include "BassDecoder.h"
#include "BassFft.h"
#include "bass.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bass::TDecodedPcm pcm;
  // A small limit keeps each run fast; the limit's own path is exercised by inputs that reach it.
  const int code = bass::DecodeAudio(data, size, pcm, std::size_t(4) << 20);
  if (code != BASS_OK) {
    if (!pcm.Samples.empty())
      std::abort();
    return 0;
  }
  if (pcm.Channels < 1 || pcm.Channels > 8 || pcm.Rate < 1 || pcm.Samples.size() % pcm.Channels != 0)
    std::abort();

  bass::TBassChannel channel(std::move(pcm), BASS_SAMPLE_LOOP);
  channel.Play(false);
  std::vector<float> out(2 * 512, 0.0f);
  channel.MixInto(out.data(), 512, 44100);
  std::vector<std::int16_t> raw(1024);
  (void)channel.CopySamples(raw.data(), raw.size());
  const auto magnitudes = bass::FftMagnitudes(channel.MonoFrames(1024));
  if (magnitudes.size() != 512)
    std::abort();
  if (channel.PositionBytes() > channel.LengthBytes())
    std::abort();
  return 0;
}
