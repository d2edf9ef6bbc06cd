#pragma once
// The output device: SDL2 audio, started through TSdlAudioUse. Without a usable sound device (machines
// without sound hardware, test machines) output goes to a silent device that still consumes data in real
// time, so playback advances and nothing fails: SDL's "dummy" driver when no other part of the process
// uses SDL audio, otherwise our own clock thread (SDL's silent driver takes one device only, and
// restarting a driver closes the devices others have open on it).

#include "SdlAudio.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

namespace bass {

class TBassOutput {
public:
  /// Fills `frames` interleaved stereo float frames (the buffer arrives zeroed) from the device's thread.
  using TMixFunction = void (*)(void* user, float* stereo, std::size_t frames, int rate);

  TBassOutput() = default;
  TBassOutput(const TBassOutput&) = delete;
  TBassOutput& operator=(const TBassOutput&) = delete;
  ~TBassOutput() { Close(); }

  /// Opens the default device (or only a silent one with `silentOnly`) at `rate` and starts calling `mix`.
  /// Returns BASS_OK or BASS_ERROR_DRIVER.
  [[nodiscard]] int Open(int rate, bool silentOnly, TMixFunction mix, void* user);
  /// Stops the calls to `mix` (waiting for one in progress) and closes the device. Idempotent.
  void Close();
  [[nodiscard]] bool IsOpen() const { return FDriver != TDriverUse::None; }
  [[nodiscard]] bool IsSilent() const { return FSilent; }
  [[nodiscard]] int Rate() const { return FRate; }

private:
  enum class TDriverUse {
    None,
    Sdl,   // a device on SDL's audio, held through FAudio
    Clock, // our own clock thread
  };

  static void Callback(void* user, unsigned char* stream, int length);
  [[nodiscard]] bool OpenDevice();
  void OpenSdl();
  void RunClock();

  TDriverUse FDriver = TDriverUse::None;
  std::unique_ptr<TSdlAudioUse> FAudio;
  unsigned FDevice = 0;
  bool FSilent = false;
  int FRate = 0;
  TMixFunction FMix = nullptr;
  void* FUser = nullptr;
  std::thread FClock;
  std::atomic<bool> FStopClock{false};
};

} // namespace bass
