#pragma once
// One playing stream of decoded samples: its position, state, volume and loop flag, and how it is mixed into
// the output. Not thread-safe: the library's lock guards every call.

#include "BassDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bass {

enum class TChannelState { Stopped, Playing, Paused };

class TBassChannel {
public:
  /// `flags`: BASS_SAMPLE_LOOP is honoured; other bits are kept and reported by Flags().
  TBassChannel(TDecodedPcm pcm, std::uint32_t flags);

  [[nodiscard]] int Rate() const { return FPcm.Rate; }
  [[nodiscard]] int Channels() const { return FPcm.Channels; }
  [[nodiscard]] std::size_t FrameBytes() const { return static_cast<std::size_t>(FPcm.Channels) * 2; }
  [[nodiscard]] std::uint64_t LengthBytes() const { return FPcm.Frames() * FrameBytes(); }
  /// Bytes of whole frames before the current position.
  [[nodiscard]] std::uint64_t PositionBytes() const;
  /// Moves to `bytes` rounded down to a whole frame; false when beyond the end.
  [[nodiscard]] bool SetPositionBytes(std::uint64_t bytes);

  [[nodiscard]] TChannelState State() const { return FState; }
  /// Starts or resumes; from the beginning with `restart` or when a non-looping channel had reached its end.
  void Play(bool restart);
  /// Stops where it is.
  void Stop() { FState = TChannelState::Stopped; }
  /// Pauses a playing channel; false when it was not playing.
  [[nodiscard]] bool Pause();

  [[nodiscard]] float Volume() const { return FVolume; }
  /// Clamped to 0..1.
  void SetVolume(float volume);
  [[nodiscard]] std::uint32_t Flags() const { return FFlags; }
  /// Changes the bits of `mask` that may change (the loop flag) to those of `flags`; returns Flags().
  std::uint32_t ChangeFlags(std::uint32_t flags, std::uint32_t mask);

  /// Adds `frames` frames of this channel, converted to `outRate` and to stereo, to the interleaved
  /// stereo `out`, and advances. Does nothing unless playing; a channel reaching its end restarts when it
  /// loops and otherwise stops at the end.
  void MixInto(float* out, std::size_t frames, int outRate);

  /// Up to `count` 16-bit samples from the current position on, without moving it.
  [[nodiscard]] std::size_t CopySamples(std::int16_t* out, std::size_t count) const;
  /// `count` frames from the current position on, channels averaged, scaled to -1..1; zeros past the end.
  [[nodiscard]] std::vector<float> MonoFrames(std::size_t count) const;

private:
  [[nodiscard]] float Sample(std::size_t frame, int channel) const {
    return FPcm.Samples[frame * FPcm.Channels + channel] * (1.0f / 32768.0f);
  }
  [[nodiscard]] std::size_t CurrentFrame() const;

  TDecodedPcm FPcm;
  std::uint32_t FFlags;
  double FFrame = 0; // fractional source frame, so any device rate advances without drift
  TChannelState FState = TChannelState::Stopped;
  float FVolume = 1.0f;
};

} // namespace bass
