#include "LuWavePlayer.h"

#include <SDL.h>

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

namespace {

/// The default beep: two short rising notes on an output of its own that lives as long as the process.
void SdlBeep(unsigned) {
  struct TBeepOutput {
    TSdlAudioUse Audio;
    SDL_AudioDeviceID Device = 0;
    TBeepOutput() {
      if (!Audio.Ok())
        return;
      SDL_AudioSpec want{};
      want.freq = 22050;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      Device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
    ~TBeepOutput() {
      if (Device)
        SDL_CloseAudioDevice(Device);
    }
  };
  static TBeepOutput output;
  if (!output.Device)
    return;
  std::vector<std::int16_t> tone;
  for (const auto& [hz, ms] : {std::pair{880.0, 90}, std::pair{1175.0, 120}}) {
    const int n = 22050 * ms / 1000;
    for (int i = 0; i < n; ++i) {
      const double env = std::min({1.0, i / 200.0, (n - i) / 400.0});
      tone.push_back(static_cast<std::int16_t>(9000 * env * std::sin(2 * std::numbers::pi * hz * i / 22050)));
    }
  }
  SDL_QueueAudio(output.Device, tone.data(), static_cast<Uint32>(tone.size() * sizeof(std::int16_t)));
  SDL_PauseAudioDevice(output.Device, 0);
}

std::atomic<TluWavePlayer::TBeepProc> beepProc{&SdlBeep};

/// Format code of a WAVE_FORMAT_EXTENSIBLE description: the first two bytes of its sub-format GUID,
/// which follow the valid-bits and channel-mask fields in the extra bytes.
std::uint16_t PlayableTag(const TWaveLayout& layout) {
  if (layout.Format.wFormatTag == kWaveFormatExtensible && layout.Extra.size() >= 22)
    return static_cast<std::uint16_t>(layout.Extra[6] | layout.Extra[7] << 8);
  return layout.Format.wFormatTag;
}

class EPlayback : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace

TluWavePlayer::TBeepProc TluWavePlayer::SetBeepProc(TBeepProc proc) {
  return beepProc.exchange(proc);
}

TluWavePlayer::TluWavePlayer() : FWnd(std::make_unique<QObject>()) {}

TluWavePlayer::~TluWavePlayer() {
  Stop();
  // The device goes first: closing it joins its thread, so no notice can be posted to a dying receiver.
  FDevice.reset();
  FWnd.reset();
}

void TluWavePlayer::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty())
    return;
  FSource.assign(bytes.begin(), bytes.end());
  FWAVHeader = {};
  const auto header = ReadWavHeader(FSource);
  if (!header)
    throw EluWaveRead("Stream read error");
  FWAVHeader = *header;
}

void TluWavePlayer::LoadFromStream(std::istream& stream) {
  stream.seekg(0);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                        std::istreambuf_iterator<char>());
  LoadFromBytes(bytes);
}

void TluWavePlayer::LoadFromFile(const std::filesystem::path& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file)
    throw std::runtime_error("Cannot open file \"" + fileName.string() + "\"");
  LoadFromStream(file);
}

bool TluWavePlayer::Play() {
  if (FState == wpPlaying)
    return false;
  if (FState == wpPaused)
    return Pause();
  try {
    StartPlayback();
    return true;
  } catch (const std::exception& e) {
    FLastError = e.what();
  }
  FState = wpStopped;
  if (FDevice && FDevice->IsOpen()) {
    (void)FDevice->Reset();
    (void)FDevice->TakeDone();
    (void)FDevice->Close();
  }
  FPlayingBufferCount = 0;
  ReleaseBuffers();
  if (FBeepAtLeast)
    if (auto beep = beepProc.load())
      beep(kBeepQuestion);
  return false;
}

void TluWavePlayer::StartPlayback() {
  if (auto header = ReadWavHeader(FSource))
    FWAVHeader = *header;
  auto layout = ReadWaveFormat(FSource);
  if (!layout)
    layout = ReadMpegFormat(FSource);
  if (!layout)
    throw EPlayback("no wave or MPEG format");
  TWaveFormatEx format = layout->Format;
  format.wFormatTag = PlayableTag(*layout);
  FDataStart = layout->DataStart;
  FDataEnd = layout->DataEnd;
  FLoopsToPlay = FDesiredLoops - 1;
  FPlayingBufferCount = 0;
  const std::int64_t align = std::max<std::int64_t>(1, format.nBlockAlign);
  std::int64_t size = std::int64_t(format.nBlockAlign) * format.nSamplesPerSec / 64;
  // Whole sample frames only: the device plays whole frames, and a cut frame would shift every channel
  // of the buffers after it.
  size -= size % align;
  if (size <= 0 || size > kMaxBufferSize)
    throw EPlayback("MM System Error: " + std::to_string(TSdlWaveOut::kBadFormat));
  FBufferSize = static_cast<int>(size);
  for (int i = 0; i < kBufferCount; ++i) {
    FBuffers[i] = TWaveOutBuffer{};
    FBuffers[i].Data.assign(FBufferSize, 0);
    FBuffers[i].User = static_cast<std::uintptr_t>(i);
  }
  FBuffersAllocated = true;
  FDevice = std::make_unique<TSdlWaveOut>();
  QObject* wnd = FWnd.get();
  const int opened = FDevice->Open(format, [this, wnd] {
    QMetaObject::invokeMethod(
        wnd, [this] { BuffersReturned(); }, Qt::QueuedConnection);
  });
  if (opened != TSdlWaveOut::kOk)
    throw EPlayback("MM System Error: " + std::to_string(opened));
  FPosition = FDataStart;
  for (int i = 0; i < kBufferCount; ++i)
    FillBuffer(i);
  FState = wpPlaying;
  for (auto& buffer : FBuffers)
    if (buffer.Length > 0)
      if (const int r = FDevice->Write(buffer); r != TSdlWaveOut::kOk)
        throw EPlayback("MM System Error: " + std::to_string(r));
  if (FPlayingBufferCount < 1) {
    // Nothing to play (an empty data chunk): end the way a played sound ends, with the notice, instead
    // of waiting for buffers that never come back.
    QMetaObject::invokeMethod(
        wnd, [this] { BuffersReturned(); }, Qt::QueuedConnection);
  }
}

void TluWavePlayer::FillBuffer(int index) {
  auto& buffer = FBuffers[index];
  buffer.Flags = 0;
  const std::int64_t end = std::min<std::int64_t>(FDataEnd, static_cast<std::int64_t>(FSource.size()));
  const std::int64_t n = std::clamp<std::int64_t>(end - FPosition, 0, FBufferSize);
  if (n > 0)
    std::memcpy(buffer.Data.data(), FSource.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  buffer.Length = static_cast<std::uint32_t>(n);
  if (n > 0 && FDevice->Prepare(buffer) == TSdlWaveOut::kOk)
    ++FPlayingBufferCount;
}

void TluWavePlayer::BuffersReturned() {
  if (!FDevice || !FDevice->IsOpen())
    return;
  for (TWaveOutBuffer* buffer : FDevice->TakeDone()) {
    BufferDone(*buffer);
    if (!FBuffersAllocated)
      return; // playback finished; the handler may already have started the next one
  }
  if (FState == wpPlaying && FPlayingBufferCount < 1)
    FinishPlayback();
}

void TluWavePlayer::BufferDone(TWaveOutBuffer& buffer) {
  (void)FDevice->Unprepare(buffer);
  --FPlayingBufferCount;
  if (FState == wpStopped)
    return;
  const int index = static_cast<int>(buffer.User);
  FillBuffer(index);
  if (buffer.Length > 0) {
    (void)FDevice->Write(buffer);
    return;
  }
  if (FRepeat || FLoopsToPlay > 0) {
    FPosition = FDataStart;
    FillBuffer(index);
    if (buffer.Length > 0)
      (void)FDevice->Write(buffer);
    FLoopsToPlay = std::max(0, FLoopsToPlay - 1);
    if (buffer.Length > 0)
      return;
  }
  if (FPlayingBufferCount < 1)
    FinishPlayback();
}

void TluWavePlayer::FinishPlayback() {
  FState = wpStopped;
  (void)FDevice->Reset();
  (void)FDevice->TakeDone();
  (void)FDevice->Close();
  ReleaseBuffers();
  if (OnFinishedPlayback)
    OnFinishedPlayback();
}

bool TluWavePlayer::Stop() {
  if (FState == wpStopped)
    return false;
  FState = wpStopped;
  // Buffers already back but not yet handled are taken now; with the state stopped that only
  // unprepares them.
  auto drain = [this] {
    for (TWaveOutBuffer* buffer : FDevice->TakeDone())
      BufferDone(*buffer);
  };
  drain();
  if (FDevice->Close() == TSdlWaveOut::kStillPlaying) {
    for (auto& buffer : FBuffers)
      buffer.Length = 0;
    // The queued buffers are taken back from the device at once instead of waiting for them to play,
    // so Stop neither blocks nor fails while sound is queued.
    (void)FDevice->Reset();
    drain();
    if (FDevice->Close() != TSdlWaveOut::kOk)
      return false;
  }
  ReleaseBuffers();
  return true;
}

bool TluWavePlayer::Reset() {
  FState = wpStopped;
  if (!FDevice || !FDevice->IsOpen())
    return false;
  const int r = FDevice->Reset();
  for (TWaveOutBuffer* buffer : FDevice->TakeDone())
    BufferDone(*buffer);
  (void)FDevice->Close();
  ReleaseBuffers();
  return r == TSdlWaveOut::kOk;
}

bool TluWavePlayer::Pause() {
  if (FState == wpStopped)
    return false;
  int r;
  if (FState == wpPlaying) {
    FState = wpPaused;
    r = FDevice->Pause();
  } else {
    FState = wpPlaying;
    r = FDevice->Restart();
  }
  return r == TSdlWaveOut::kOk;
}

std::int64_t TluWavePlayer::PlayedMilliseconds() const {
  if (!FDevice || FDevice->Rate() == 0)
    return 0;
  return static_cast<std::int64_t>(FDevice->PlayedFrames() * 1000 / FDevice->Rate());
}

void TluWavePlayer::ReleaseBuffers() {
  for (auto& buffer : FBuffers)
    buffer = TWaveOutBuffer{};
  FBuffersAllocated = false;
}
