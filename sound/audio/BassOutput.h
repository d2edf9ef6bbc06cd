#pragma once
// The output device: SDL2 audio, started through TSdlAudioUse. Without a usable sound device (machines
// without sound hardware, test machines) output goes to a silent device that still consumes data in real
// time, so playback advances and nothing fails: SDL's "dummy" driver when no other part of the process
// uses SDL audio, otherwise our own clock thread (SDL's silent driver takes one device only, and
// restarting a driver closes the devices others have open on it).
//
// Either keeps a thread waking for every buffer while it runs, even with nothing to play (SDL keeps
// calling a paused device), so the output stops it after half a second without sound and starts it again
// when something is played: an idle program does not wake at all. A small keeper thread does the
// stopping and starting, since the device's own thread cannot close itself and the caller of Wake() may
// hold the lock the device's thread mixes under.

#include "SdlAudio.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace bass {

class TBassOutput {
public:
  /// Fills `frames` interleaved stereo float frames (the buffer arrives zeroed) from the device's thread;
  /// returns whether anything plays (false lets the device stop until Wake()).
  using TMixFunction = bool (*)(void* user, float* stereo, std::size_t frames, int rate);

  TBassOutput() = default;
  TBassOutput(const TBassOutput&) = delete;
  TBassOutput& operator=(const TBassOutput&) = delete;
  ~TBassOutput() { Close(); }

  /// Opens the default device (or only a silent one with `silentOnly`) at `rate` and starts calling `mix`.
  /// Returns BASS_OK or BASS_ERROR_DRIVER.
  [[nodiscard]] int Open(int rate, bool silentOnly, TMixFunction mix, void* user);
  /// Stops the calls to `mix` (waiting for one in progress) and closes the device. Idempotent.
  void Close();
  /// Something starts to play: a device stopped for want of sound starts again. Never blocks on the
  /// device, so it may be called while holding the lock the mix function takes.
  void Wake();
  [[nodiscard]] bool IsOpen() const { return FDriver != TDriverUse::None; }
  /// The device runs (its thread calls the mix function); false while it is stopped for want of sound.
  [[nodiscard]] bool IsRunning() const { return FRunning.load(); }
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
  void StartClock();
  // From the device's thread after each mix.
  void Mixed(bool playing, std::size_t frames);
  void RunKeeper();
  void StartDevice();
  void StopDevice();

  TDriverUse FDriver = TDriverUse::None;
  std::unique_ptr<TSdlAudioUse> FAudio;
  unsigned FDevice = 0;
  bool FSilent = false;
  int FRate = 0;
  TMixFunction FMix = nullptr;
  void* FUser = nullptr;
  std::thread FClock;
  std::atomic<bool> FStopClock{false};

  // The keeper: starts and stops the device as FWanted says. FWanted and FQuit are guarded by FStateLock.
  std::thread FKeeper;
  std::mutex FStateLock;
  std::condition_variable FStateChanged;
  bool FWanted = true;
  bool FQuit = false;
  std::atomic<bool> FRunning{false};
  // The device's thread only: silent frames in a row, and whether they have been reported.
  std::size_t FIdleFrames = 0;
  bool FIdleReported = false;
};

} // namespace bass
