/*
 * Gives a wave-out style buffer interface over an SDL callback device. Open checks the format and
 * opens the device, adding an mpg123 feed decoder for MPEG. Prepare marks buffers, and Write turns
 * them into whole-frame PCM queued under FLock. On the audio thread Fill copies from the front of
 * that queue, moves finished buffers to FDone and calls the notice. The owner collects them with
 * TakeDone; Reset returns queued buffers unplayed, and Close refuses while any remain queued.
 */
#include "SdlWaveOut.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

struct TSdlWaveOut::TDecoder {
  mpg123_handle* Handle = nullptr;
  // Closes the feed and frees the handle, only when one was created.
  ~TDecoder() {
    if (Handle) {
      mpg123_close(Handle);
      mpg123_delete(Handle);
    }
  }
};

namespace {

/// 24-bit samples are widened to 32 bits, which SDL plays; every other accepted PCM width goes as is.
std::vector<std::uint8_t> Widen24(std::span<const std::uint8_t> in) {
  std::vector<std::uint8_t> out;
  out.reserve(in.size() / 3 * 4);
  // Each 3-byte little-endian sample gets a zero low byte, becoming the same value shifted up 8
  // bits; 7 input bytes give 8, and the trailing byte is dropped.
  for (std::size_t i = 0; i + 3 <= in.size(); i += 3) {
    out.push_back(0);
    out.insert(out.end(), in.begin() + i, in.begin() + i + 3);
  }
  return out;
}

} // namespace

TSdlWaveOut::TSdlWaveOut() = default;
TSdlWaveOut::~TSdlWaveOut() {
  CloseDevice();
}

int TSdlWaveOut::Open(const TWaveFormatEx& format, TNotify notify) {
  // A second Open needs Close first.
  if (FDevice != 0)
    return kError;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(format.nSamplesPerSec);
  want.channels = static_cast<Uint8>(format.nChannels);
  FTag = format.wFormatTag;
  FBits = format.wBitsPerSample;
  if (format.nChannels < 1 || format.nChannels > 8 || format.nSamplesPerSec < 1000 ||
      format.nSamplesPerSec > 384000)
    return kBadFormat;
  std::uint32_t sampleBytes = 0;
  if (FTag == kWaveFormatPcm) {
    switch (FBits) {
    case 8:
      want.format = AUDIO_U8;
      break;
    case 16:
      want.format = AUDIO_S16LSB;
      break;
    case 24:
    case 32:
      want.format = AUDIO_S32LSB;
      break;
    default:
      return kBadFormat;
    }
    // 24-bit counts as 4 bytes because Write widens it; 24-bit stereo gives FFrameBytes 8.
    sampleBytes = FBits == 24 ? 4 : FBits / 8;
  } else if (FTag == kWaveFormatFloat && FBits == 32) {
    want.format = AUDIO_F32LSB;
    sampleBytes = 4;
  } else if (FTag == kWaveFormatMpegLayer3) {
    want.format = AUDIO_S16LSB;
    sampleBytes = 2;
    auto decoder = std::make_unique<TDecoder>();
    int err = MPG123_OK;
    decoder->Handle = mpg123_new(nullptr, &err);
    if (!decoder->Handle)
      return kError;
    mpg123_param(decoder->Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Only the requested rate and channel count in signed 16-bit are allowed, so decoded output
    // matches the device's 16-bit format.
    mpg123_format_none(decoder->Handle);
    if (mpg123_format(decoder->Handle, static_cast<long>(format.nSamplesPerSec),
                      format.nChannels == 1 ? MPG123_MONO : MPG123_STEREO,
                      MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_open_feed(decoder->Handle) != MPG123_OK)
      return kBadFormat;
    // Failed setup returns early and the unique_ptr frees the half-made decoder.
    FDecoder = std::move(decoder);
  } else {
    return kBadFormat;
  }
  FFrameBytes = sampleBytes * format.nChannels;
  FRate = format.nSamplesPerSec;
  want.samples = 512;
  want.callback = &TSdlWaveOut::Callback;
  want.userdata = this;
  auto audio = std::make_unique<TSdlAudioUse>();
  if (!audio->Ok()) {
    // The decoder kept just above is dropped when no audio can be had.
    FDecoder.reset();
    return kBadDevice;
  }
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the output really takes.
  FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (FDevice == 0) {
    FDecoder.reset();
    return kBadDevice;
  }
  FAudio = std::move(audio);
  // Fill writes this byte over any part of a callback that the queue cannot cover.
  FSilence = have.silence;
  FNotify = std::move(notify);
  FPlayedFrames = 0;
  // Callbacks start now and play silence until Write queues something.
  SDL_PauseAudioDevice(FDevice, 0);
  return kOk;
}

int TSdlWaveOut::Prepare(TWaveOutBuffer& buffer) {
  if (FDevice == 0)
    return kInvalidHandle;
  // Preparing only sets the flag that Write requires; it needs an open device.
  buffer.Flags |= TWaveOutBuffer::kPrepared;
  return kOk;
}

int TSdlWaveOut::Unprepare(TWaveOutBuffer& buffer) {
  // A buffer still queued cannot be unprepared.
  if (buffer.Flags & TWaveOutBuffer::kInQueue)
    return kStillPlaying;
  buffer.Flags &= ~TWaveOutBuffer::kPrepared;
  return kOk;
}

int TSdlWaveOut::Write(TWaveOutBuffer& buffer) {
  if (FDevice == 0)
    return kInvalidHandle;
  if (!(buffer.Flags & TWaveOutBuffer::kPrepared))
    return kUnprepared;
  if (buffer.Length > buffer.Data.size())
    return kInvalidParam;
  const std::span<const std::uint8_t> bytes(buffer.Data.data(), buffer.Length);
  std::vector<std::uint8_t> pcm;
  if (FDecoder) {
    // The loop keeps reading while output comes or the format changes, gathering all that this
    // feed decodes.
    mpg123_feed(FDecoder->Handle, bytes.data(), bytes.size());
    std::uint8_t out[16384];
    for (;;) {
      std::size_t got = 0;
      const int r = mpg123_read(FDecoder->Handle, out, sizeof out, &got);
      pcm.insert(pcm.end(), out, out + got);
      if (r == MPG123_NEW_FORMAT || (r == MPG123_OK && got > 0))
        continue;
      break; // needs more input, or a broken frame the decoder skips on the next feed
    }
  } else if (FTag == kWaveFormatPcm && FBits == 24) {
    pcm = Widen24(bytes);
  } else {
    pcm.assign(bytes.begin(), bytes.end());
  }
  // Only whole frames reach the output, so that a cut buffer never swaps the channels after it.
  pcm.resize(pcm.size() - pcm.size() % FFrameBytes);
  buffer.Flags = (buffer.Flags & ~TWaveOutBuffer::kDone) | TWaveOutBuffer::kInQueue;
  bool doneAtOnce = false;
  {
    std::lock_guard lock(FLock);
    // Input that gives no whole frame, such as MPEG bytes not yet making a frame, is returned at
    // once, and the notice runs on the calling thread after the lock is released.
    if (pcm.empty()) {
      buffer.Flags = (buffer.Flags & ~TWaveOutBuffer::kInQueue) | TWaveOutBuffer::kDone;
      FDone.push_back(&buffer);
      doneAtOnce = true;
    } else {
      FQueue.push_back({&buffer, std::move(pcm)});
    }
  }
  if (doneAtOnce && FNotify)
    FNotify();
  return kOk;
}

int TSdlWaveOut::Pause() {
  if (FDevice == 0)
    return kInvalidHandle;
  SDL_PauseAudioDevice(FDevice, 1);
  return kOk;
}

int TSdlWaveOut::Restart() {
  if (FDevice == 0)
    return kInvalidHandle;
  SDL_PauseAudioDevice(FDevice, 0);
  return kOk;
}

int TSdlWaveOut::Reset() {
  if (FDevice == 0)
    return kInvalidHandle;
  std::lock_guard lock(FLock);
  // Queued buffers become done without being played and without a notice; the caller takes them
  // with TakeDone.
  for (auto& q : FQueue) {
    q.Buffer->Flags = (q.Buffer->Flags & ~TWaveOutBuffer::kInQueue) | TWaveOutBuffer::kDone;
    FDone.push_back(q.Buffer);
  }
  FQueue.clear();
  return kOk;
}

int TSdlWaveOut::Close() {
  if (FDevice == 0)
    return kInvalidHandle;
  {
    std::lock_guard lock(FLock);
    // The player answers kStillPlaying with Reset and a second Close.
    if (!FQueue.empty())
      return kStillPlaying;
  }
  CloseDevice();
  return kOk;
}

void TSdlWaveOut::CloseDevice() {
  if (FDevice != 0) {
    // Joins the audio thread, so no callback runs after this.
    SDL_CloseAudioDevice(FDevice);
    FDevice = 0;
  }
  // The audio thread is gone by now; FDone is kept so returned buffers can still be taken.
  FDecoder.reset();
  FAudio.reset();
  FNotify = nullptr;
  std::lock_guard lock(FLock);
  FQueue.clear();
}

std::vector<TWaveOutBuffer*> TSdlWaveOut::TakeDone() {
  std::lock_guard lock(FLock);
  // Each done buffer is handed out once, leaving the list empty.
  return std::exchange(FDone, {});
}

void TSdlWaveOut::Callback(void* self, std::uint8_t* stream, int len) {
  static_cast<TSdlWaveOut*>(self)->Fill(stream, len);
}

void TSdlWaveOut::Fill(std::uint8_t* stream, int len) {
  std::size_t left = static_cast<std::size_t>(len);
  std::size_t played = 0;
  bool returned = false;
  {
    std::lock_guard lock(FLock);
    // One callback may finish several buffers; a partly played one keeps its Pos for the next
    // call.
    while (left > 0 && !FQueue.empty()) {
      auto& q = FQueue.front();
      const std::size_t n = std::min(left, q.Pcm.size() - q.Pos);
      std::memcpy(stream, q.Pcm.data() + q.Pos, n);
      stream += n;
      left -= n;
      played += n;
      q.Pos += n;
      if (q.Pos == q.Pcm.size()) {
        q.Buffer->Flags = (q.Buffer->Flags & ~TWaveOutBuffer::kInQueue) | TWaveOutBuffer::kDone;
        FDone.push_back(q.Buffer);
        FQueue.pop_front();
        returned = true;
      }
    }
  }
  std::memset(stream, FSilence, left);
  // Counts whole frames: 2048 bytes at 4-byte frames adds 512.
  FPlayedFrames += played / FFrameBytes;
  // Runs on the audio thread, outside the lock.
  if (returned && FNotify)
    FNotify();
}
