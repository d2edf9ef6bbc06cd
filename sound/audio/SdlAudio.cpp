#include "SdlAudio.h"

#include <SDL.h>

#include <cstring>
#include <string>

namespace {

bool OnDummyDriver() {
  const char* name = SDL_GetCurrentAudioDriver();
  return name != nullptr && std::strcmp(name, "dummy") == 0;
}

// A driver can load on a machine without any output (ALSA without a card); -1 means the driver cannot
// list its devices, which is not the same as having none.
bool HasOutputDevice() {
  return SDL_GetNumAudioDevices(0) != 0;
}

} // namespace

TSdlAudioUse::TSdlAudioUse(const TUsable& usable) {
  const auto serves = [&] { return usable ? usable() : HasOutputDevice(); };
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_GetCurrentAudioDriver() != nullptr) {
    // Started by name (SDL_AudioInit) and so not counted: initialising the subsystem now would restart
    // it. Borrow it without a count.
    FOk = serves();
    FSilent = FOk && OnDummyDriver();
    return;
  }
  const bool running = SDL_WasInit(SDL_INIT_AUDIO) != 0;
  const char* hint = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  const bool dummyChosen = hint != nullptr && std::strcmp(hint, "dummy") == 0;
  if ((running || !dummyChosen) && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    if (serves()) {
      FOk = FCounted = true;
      FSilent = OnDummyDriver();
      return;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (running)
    return; // the driver others run does not serve us, and it must not be replaced
  // No device anywhere: SDL's silent driver, which SDL never picks on its own, chosen by the hint for
  // this one start only. The subsystem stays counted, so others may share it while we use it.
  const std::string previous = hint != nullptr ? hint : "";
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (hint != nullptr)
    SDL_SetHint(SDL_HINT_AUDIODRIVER, previous.c_str());
  else
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!started)
    return;
  if (serves()) {
    FOk = FCounted = FSilent = true;
    return;
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TSdlAudioUse::~TSdlAudioUse() {
  if (FCounted)
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
