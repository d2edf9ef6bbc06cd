#include "SdlAudio.h"

#include <SDL.h>

#include <cstring>

TSdlAudioUse::TSdlAudioUse() {
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
    // Someone else already chose the driver: share it, since re-initialising would pull their device
    // out from under them.
    FOk = FCounted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return;
  }
  if (SDL_GetCurrentAudioDriver() != nullptr) {
    // A driver started by name (SDL_AudioInit) is not counted; initialising the subsystem now would
    // restart it. Borrow it without a count.
    FOk = true;
    return;
  }
  const char* hint = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  const bool dummyAlready = hint && std::strcmp(hint, "dummy") == 0;
  if (!dummyAlready && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    // A driver can load on a machine without any output (ALSA without a card); -1 means the driver
    // cannot list its devices, which is not the same as having none.
    if (SDL_GetNumAudioDevices(0) != 0) {
      FOk = FCounted = true;
      return;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  FOk = FCounted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

TSdlAudioUse::~TSdlAudioUse() {
  if (FCounted)
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
