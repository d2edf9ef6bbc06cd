// SDL's functions the program calls, mapped on first use (LuLazyLibrary.h).
#include "LuLazyLibrary.h"

#include <SDL.h>

namespace {

// Built on the first forwarded call, as a function-local static.
TLazyLibrary& Sdl() {
  static TLazyLibrary library("libSDL2-2.0.so.0");
  return library;
}

} // namespace

int SDL_InitSubSystem(Uint32 flags) {
  // -1 is SDL's own failure answer here, so callers checking for 0 treat an unloadable library as
  // a failed start.
  QUILLON_LAZY_CALL(Sdl(), SDL_InitSubSystem, -1, flags);
}

void SDL_QuitSubSystem(Uint32 flags) {
  QUILLON_LAZY_CALL(Sdl(), SDL_QuitSubSystem, void(), flags);
}

Uint32 SDL_WasInit(Uint32 flags) {
  // 0 reports no subsystem running.
  QUILLON_LAZY_CALL(Sdl(), SDL_WasInit, 0, flags);
}

const char* SDL_GetCurrentAudioDriver() {
  // nullptr reads as no driver running, which the tests take as stopped audio.
  QUILLON_LAZY_CALL(Sdl(), SDL_GetCurrentAudioDriver, nullptr);
}

int SDL_GetNumAudioDevices(int iscapture) {
  QUILLON_LAZY_CALL(Sdl(), SDL_GetNumAudioDevices, -1, iscapture);
}

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                      SDL_AudioSpec* obtained, int allowed_changes) {
  // 0 is SDL's failed-open answer, so callers see the open refused.
  QUILLON_LAZY_CALL(Sdl(), SDL_OpenAudioDevice, 0, device, iscapture, desired, obtained, allowed_changes);
}

void SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on) {
  QUILLON_LAZY_CALL(Sdl(), SDL_PauseAudioDevice, void(), dev, pause_on);
}

int SDL_QueueAudio(SDL_AudioDeviceID dev, const void* data, Uint32 len) {
  QUILLON_LAZY_CALL(Sdl(), SDL_QueueAudio, -1, dev, data, len);
}

void SDL_CloseAudioDevice(SDL_AudioDeviceID dev) {
  QUILLON_LAZY_CALL(Sdl(), SDL_CloseAudioDevice, void(), dev);
}

const char* SDL_GetHint(const char* name) {
  // nullptr is what an unset hint reads as.
  QUILLON_LAZY_CALL(Sdl(), SDL_GetHint, nullptr, name);
}

SDL_bool SDL_SetHint(const char* name, const char* value) {
  // SDL_FALSE reports the hint was not set.
  QUILLON_LAZY_CALL(Sdl(), SDL_SetHint, SDL_FALSE, name, value);
}

SDL_bool SDL_ResetHint(const char* name) {
  QUILLON_LAZY_CALL(Sdl(), SDL_ResetHint, SDL_FALSE, name);
}
