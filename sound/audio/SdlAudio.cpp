#include "SdlAudio.h"

#include <SDL.h>

#include <cstring>
#include <string>

#include <dlfcn.h>

namespace {

extern "C" void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes every failure to standard error, and a machine without a sound card makes several at each
// start although no device is a normal case for us (the effects then play on the silent driver). SDL
// loads ALSA by name; the same library, loaded here first, is told to keep those messages to itself.
// Without ALSA installed there is nothing to quiet.
void QuietAlsa() {
  static const bool done = [] {
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr)
      return false;
    using TErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using TSetErrorHandler = int (*)(TErrorHandler);
    const auto set = reinterpret_cast<TSetErrorHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr)
      set(&IgnoreAlsaMessage);
    // Kept loaded: SDL will use this very library, with the handler set.
    return set != nullptr;
  }();
  (void)done;
}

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
  // SDL would otherwise take SIGINT and SIGTERM for an event queue nobody reads, and the program could
  // no longer be ended by them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  QuietAlsa();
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
