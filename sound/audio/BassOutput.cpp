#include "BassOutput.h"

#include "bass.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace bass {

void TBassOutput::Callback(void* user, unsigned char* stream, int length) {
  auto* self = static_cast<TBassOutput*>(user);
  auto* out = reinterpret_cast<float*>(stream);
  const std::size_t samples = static_cast<std::size_t>(length) / sizeof(float);
  std::fill_n(out, samples, 0.0f);
  self->FMix(self->FUser, out, samples / 2, self->FRate);
  for (std::size_t i = 0; i < samples; ++i)
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

bool TBassOutput::OpenDevice() {
  SDL_AudioSpec want{};
  want.freq = FRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &TBassOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the device really takes, so the callback always sees
  // float stereo at the requested rate.
  FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  return FDevice != 0;
}

int TBassOutput::Open(int rate, bool silentOnly, TMixFunction mix, void* user) {
  Close();
  FRate = rate;
  FMix = mix;
  FUser = user;
  if (!silentOnly && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    if (OpenDevice()) {
      FSilent = std::strcmp(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "", "dummy") == 0;
      FDirectDriver = false;
      SDL_PauseAudioDevice(FDevice, 0);
      return BASS_OK;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // The silent driver is never picked on its own by SDL, so it is started by name.
  if (SDL_AudioInit("dummy") == 0) {
    if (OpenDevice()) {
      FSilent = true;
      FDirectDriver = true;
      SDL_PauseAudioDevice(FDevice, 0);
      return BASS_OK;
    }
    SDL_AudioQuit();
  }
  return BASS_ERROR_DRIVER;
}

void TBassOutput::Close() {
  if (FDevice == 0)
    return;
  SDL_CloseAudioDevice(FDevice);
  FDevice = 0;
  if (FDirectDriver)
    SDL_AudioQuit();
  else
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  FSilent = false;
  FDirectDriver = false;
}

} // namespace bass
