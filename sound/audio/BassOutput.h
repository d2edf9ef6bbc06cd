#pragma once
// The output device: SDL2 audio, falling back to SDL's silent "dummy" driver, which still consumes data in
// real time, when no real device can be opened (machines without sound hardware, test machines).

#include <cstddef>

namespace bass {

class TBassOutput {
public:
  /// Fills `frames` interleaved stereo float frames (the buffer arrives zeroed) from the device's thread.
  using TMixFunction = void (*)(void* user, float* stereo, std::size_t frames, int rate);

  TBassOutput() = default;
  TBassOutput(const TBassOutput&) = delete;
  TBassOutput& operator=(const TBassOutput&) = delete;
  ~TBassOutput() { Close(); }

  /// Opens the default device (or only the silent one with `silentOnly`) at `rate` and starts calling
  /// `mix`. Returns BASS_OK or BASS_ERROR_DRIVER.
  [[nodiscard]] int Open(int rate, bool silentOnly, TMixFunction mix, void* user);
  /// Stops the calls to `mix` (waiting for one in progress) and closes the device. Idempotent.
  void Close();
  [[nodiscard]] bool IsOpen() const { return FDevice != 0; }
  [[nodiscard]] bool IsSilent() const { return FSilent; }
  [[nodiscard]] int Rate() const { return FRate; }

private:
  static void Callback(void* user, unsigned char* stream, int length);
  [[nodiscard]] bool OpenDevice();

  unsigned FDevice = 0;
  bool FSilent = false;
  bool FDirectDriver = false; // opened through SDL_AudioInit (silent driver) rather than the subsystem
  int FRate = 0;
  TMixFunction FMix = nullptr;
  void* FUser = nullptr;
};

} // namespace bass
