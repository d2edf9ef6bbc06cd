/*
 * Implements a channel over decoded PCM held in memory. The position is a fractional source frame,
 * and CurrentFrame clamps it to the frame count. Byte positions count whole frames of 16-bit
 * samples. MixInto resamples by stepping that position by source rate over output rate,
 * interpolating between frames, and adds the result into the stereo output. CopySamples and
 * MonoFrames read from the current position without advancing it.
 */
#include "BassChannel.h"

#include "bass.h"

#include <algorithm>
#include <cmath>

namespace bass {

TBassChannel::TBassChannel(TDecodedPcm pcm, std::uint32_t flags) : FPcm(std::move(pcm)), FFlags(flags) {}

std::size_t TBassChannel::CurrentFrame() const {
  return std::min(static_cast<std::size_t>(FFrame), FPcm.Frames());
}

std::uint64_t TBassChannel::PositionBytes() const {
  return static_cast<std::uint64_t>(CurrentFrame()) * FrameBytes();
}

bool TBassChannel::SetPositionBytes(std::uint64_t bytes) {
  if (bytes > LengthBytes())
    return false;
  // Integer division rounds down to a whole frame: with 2 channels a frame is 4 bytes, so 10 bytes
  // gives frame 2.
  FFrame = static_cast<double>(bytes / FrameBytes());
  return true;
}

void TBassChannel::Play(bool restart) {
  // A non-looping channel that finished has FFrame equal to the frame count, so playing it again
  // starts over.
  const bool atEnd = CurrentFrame() >= FPcm.Frames();
  if (restart || atEnd)
    FFrame = 0;
  FState = TChannelState::Playing;
}

bool TBassChannel::Pause() {
  if (FState != TChannelState::Playing)
    return false;
  FState = TChannelState::Paused;
  return true;
}

void TBassChannel::SetVolume(float volume) {
  FVolume = std::clamp(volume, 0.0f, 1.0f);
}

std::uint32_t TBassChannel::ChangeFlags(std::uint32_t flags, std::uint32_t mask) {
  // Only the loop bit of `mask` is honoured; every other bit of FFlags is left as it was.
  const std::uint32_t changeable = mask & BASS_SAMPLE_LOOP;
  FFlags = (FFlags & ~changeable) | (flags & changeable);
  return FFlags;
}

void TBassChannel::MixInto(float* out, std::size_t frames, int outRate) {
  const std::size_t total = FPcm.Frames();
  if (FState != TChannelState::Playing)
    return;
  if (total == 0 || outRate <= 0) {
    FState = TChannelState::Stopped;
    return;
  }
  const bool loop = (FFlags & BASS_SAMPLE_LOOP) != 0;
  // Example: a 22050 Hz sound mixed at 44100 Hz gives a step of 0.5, so each source frame feeds
  // two output frames.
  const double step = static_cast<double>(FPcm.Rate) / outRate;
  // A mono source reads channel 0 for both output sides.
  const int right = FPcm.Channels > 1 ? 1 : 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const auto frame = static_cast<std::size_t>(FFrame);
    const float fraction = static_cast<float>(FFrame - static_cast<double>(frame));
    // Linear interpolation towards the next frame; past the last one that is the first when looping.
    std::size_t next = frame + 1;
    if (next >= total)
      next = loop ? 0 : frame;
    const float l = Sample(frame, 0) + (Sample(next, 0) - Sample(frame, 0)) * fraction;
    const float r = Sample(frame, right) + (Sample(next, right) - Sample(frame, right)) * fraction;
    out[2 * i] += l * FVolume;
    out[2 * i + 1] += r * FVolume;

    FFrame += step;
    if (FFrame >= static_cast<double>(total)) {
      if (loop) {
        // The remainder keeps the overshoot: with 100 frames, 100.5 becomes 0.5.
        FFrame = std::fmod(FFrame, static_cast<double>(total));
      } else {
        // Clamped to the end so PositionBytes reports the full length and Play knows to restart.
        FFrame = static_cast<double>(total);
        FState = TChannelState::Stopped;
        return;
      }
    }
  }
}

std::size_t TBassChannel::CopySamples(std::int16_t* out, std::size_t count) const {
  const std::size_t start = CurrentFrame() * FPcm.Channels;
  // CurrentFrame never exceeds Frames(), so `start` is at most the sample count and this cannot
  // underflow.
  const std::size_t n = std::min(count, FPcm.Samples.size() - start);
  std::copy_n(FPcm.Samples.begin() + static_cast<std::ptrdiff_t>(start), n, out);
  return n;
}

std::vector<float> TBassChannel::MonoFrames(std::size_t count) const {
  std::vector<float> mono(count, 0.0f);
  const std::size_t start = CurrentFrame();
  const std::size_t n = std::min(count, FPcm.Frames() - start);
  for (std::size_t i = 0; i < n; ++i) {
    float sum = 0;
    for (int c = 0; c < FPcm.Channels; ++c)
      sum += Sample(start + i, c);
    mono[i] = sum / static_cast<float>(FPcm.Channels);
  }
  return mono;
}

} // namespace bass
