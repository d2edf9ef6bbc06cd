#include "BassOutput.h"

#include "bass.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <system_error>
#include <vector>

namespace bass {
namespace {

constexpr int kDeviceFrames = 1024;

} // namespace

void TBassOutput::Callback(void* user, unsigned char* stream, int length) {
  auto* self = static_cast<TBassOutput*>(user);
  auto* out = reinterpret_cast<float*>(stream);
  const std::size_t samples = static_cast<std::size_t>(length) / sizeof(float);
  std::fill_n(out, samples, 0.0f);
  const bool playing = self->FMix(self->FUser, out, samples / 2, self->FRate);
  for (std::size_t i = 0; i < samples; ++i)
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
  self->Mixed(playing, samples / 2);
}

void TBassOutput::Mixed(bool playing, std::size_t frames) {
  if (playing) {
    FIdleFrames = 0;
    return;
  }
  FIdleFrames += frames;
  // Half a second of nothing: the rest of a sound's tail has long been heard.
  if (FIdleReported || FIdleFrames < static_cast<std::size_t>(FRate / 2))
    return;
  FIdleReported = true;
  {
    const std::lock_guard lock(FStateLock);
    FWanted = false;
  }
  FStateChanged.notify_one();
}

void TBassOutput::Wake() {
  {
    const std::lock_guard lock(FStateLock);
    FWanted = true;
  }
  FStateChanged.notify_one();
}

void TBassOutput::RunKeeper() {
  std::unique_lock lock(FStateLock);
  while (!FQuit) {
    if (FWanted != FRunning.load()) {
      const bool start = FWanted;
      // Not held while the device opens or closes: closing waits for the device's thread, which may be
      // on its way to report that it is idle.
      lock.unlock();
      if (start)
        StartDevice();
      else
        StopDevice();
      lock.lock();
      continue;
    }
    FStateChanged.wait(lock);
  }
}

void TBassOutput::StartDevice() {
  FIdleFrames = 0;
  FIdleReported = false;
  // A device that has gone since the first start (unplugged, taken) leaves the clock to stand in.
  if (FDriver == TDriverUse::Sdl && OpenDevice()) {
    FRunning = true;
    return;
  }
  FDevice = 0;
  StartClock();
}

void TBassOutput::StopDevice() {
  if (FDevice != 0) {
    SDL_CloseAudioDevice(FDevice);
    FDevice = 0;
  }
  if (FClock.joinable()) {
    FStopClock = true;
    FClock.join();
  }
  FRunning = false;
}

void TBassOutput::StartClock() {
  FStopClock = false;
  FClock = std::thread(&TBassOutput::RunClock, this);
  FRunning = true;
}

bool TBassOutput::OpenDevice() {
  SDL_AudioSpec want{};
  want.freq = FRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = &TBassOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the device really takes, so the callback always sees
  // float stereo at the requested rate.
  FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (FDevice != 0)
    SDL_PauseAudioDevice(FDevice, 0);
  return FDevice != 0;
}

void TBassOutput::RunClock() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::uint64_t done = 0;
  std::vector<float> buffer;
  while (!FStopClock.load()) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const auto due = static_cast<std::uint64_t>(elapsed * FRate);
    // Consumes what a device would have by now, in device-sized pieces.
    while (due > done && !FStopClock.load()) {
      const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(due - done, kDeviceFrames));
      buffer.assign(2 * frames, 0.0f);
      Mixed(FMix(FUser, buffer.data(), frames, FRate), frames);
      done += frames;
    }
    // Half a device buffer, but short enough that Close never waits long, whatever the rate.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(500 * kDeviceFrames / FRate, 1, 10)));
  }
}

int TBassOutput::Open(int rate, bool silentOnly, TMixFunction mix, void* user) {
  Close();
  FRate = rate;
  FMix = mix;
  FUser = user;
  FIdleFrames = 0;
  FIdleReported = false;
  FWanted = true;
  FQuit = false;
  if (!silentOnly)
    OpenSdl();
  if (FDriver == TDriverUse::None) {
    FSilent = true;
    try {
      StartClock();
      FDriver = TDriverUse::Clock;
    } catch (const std::system_error&) {
      FSilent = false;
      return BASS_ERROR_DRIVER;
    }
  } else {
    FRunning = true;
  }
  try {
    FKeeper = std::thread(&TBassOutput::RunKeeper, this);
  } catch (const std::system_error&) {
    // Without a keeper the device simply runs on.
  }
  return BASS_OK;
}

void TBassOutput::OpenSdl() {
  auto audio = std::make_unique<TSdlAudioUse>([this] { return OpenDevice(); });
  if (!audio->Ok())
    return; // the clock stands in
  FSilent = audio->Silent();
  FAudio = std::move(audio);
  FDriver = TDriverUse::Sdl;
}

void TBassOutput::Close() {
  if (FDriver == TDriverUse::None)
    return;
  if (FKeeper.joinable()) {
    {
      const std::lock_guard lock(FStateLock);
      FQuit = true;
    }
    FStateChanged.notify_one();
    FKeeper.join();
  }
  StopDevice();
  FAudio.reset();
  FDriver = TDriverUse::None;
  FSilent = false;
}

} // namespace bass
