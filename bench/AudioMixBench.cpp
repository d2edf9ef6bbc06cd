// The audio library's real-time path (one device buffer of 1024 frames must be mixed well within its
// 23 ms at 44.1 kHz) beside SDL's own converter doing the same rate and channel conversion, plus the
// spectrum and the effect container load.

#include "BassChannel.h"
#include "BassFft.h"
#include "LuBinary.h"
#include "bass.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace {

constexpr std::size_t kDeviceFrames = 1024;

bass::TDecodedPcm Tone(int rate, int channels, std::size_t frames) {
  bass::TDecodedPcm pcm;
  pcm.Rate = rate;
  pcm.Channels = channels;
  pcm.Samples.resize(frames * channels);
  for (std::size_t i = 0; i < pcm.Samples.size(); ++i)
    pcm.Samples[i] = static_cast<std::int16_t>(12000 * std::sin(static_cast<double>(i) * 0.05));
  return pcm;
}

// N looping 22.05 kHz mono effects mixed into one 44.1 kHz stereo device buffer.
void BM_ChannelMix(benchmark::State& state) {
  std::vector<bass::TBassChannel> channels;
  for (int i = 0; i < state.range(0); ++i) {
    channels.emplace_back(Tone(22050, 1, 22050), BASS_SAMPLE_LOOP);
    channels.back().Play(false);
  }
  std::vector<float> out(2 * kDeviceFrames);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (auto& channel : channels)
      channel.MixInto(out.data(), kDeviceFrames, 44100);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDeviceFrames) * state.range(0));
}
BENCHMARK(BM_ChannelMix)->Arg(1)->Arg(4);

// The peer: SDL's audio stream converting the same 22.05 kHz mono 16-bit input to 44.1 kHz stereo float.
void BM_SdlAudioStreamConvert(benchmark::State& state) {
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, 1, 22050, AUDIO_F32SYS, 2, 44100);
  if (stream == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const bass::TDecodedPcm input = Tone(22050, 1, kDeviceFrames / 2);
  std::vector<float> out(2 * kDeviceFrames);
  for (auto _ : state) {
    SDL_AudioStreamPut(stream, input.Samples.data(), static_cast<int>(input.Samples.size() * 2));
    benchmark::DoNotOptimize(
        SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * sizeof(float))));
  }
  SDL_FreeAudioStream(stream);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDeviceFrames));
}
BENCHMARK(BM_SdlAudioStreamConvert);

void BM_Fft(benchmark::State& state) {
  const auto points = static_cast<std::size_t>(state.range(0));
  std::vector<float> samples(points);
  for (std::size_t i = 0; i < points; ++i)
    samples[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.3));
  for (auto _ : state)
    benchmark::DoNotOptimize(bass::FftMagnitudes(samples));
}
BENCHMARK(BM_Fft)->Arg(1024)->Arg(2048);

// Four effects of 200 KB each, the shape of the program's effect file.
void BM_ContainerLoad(benchmark::State& state) {
  TluBinarys source;
  for (int i = 0; i < 4; ++i)
    source.Add().Add(TBytes(200 * 1024, static_cast<std::uint8_t>(i)));
  std::ostringstream out(std::ios::binary);
  source.SaveToStream(out);
  const std::string data = std::move(out).str();
  for (auto _ : state) {
    std::istringstream in(data, std::ios::binary);
    TluBinarys list;
    list.LoadFromStream(in);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ContainerLoad);

} // namespace

BENCHMARK_MAIN();
