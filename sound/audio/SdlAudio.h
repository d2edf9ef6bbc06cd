#pragma once
// Shared use of SDL's audio subsystem in one process (the wave player here, our libbass too): counted
// initialisation, and a silent driver that still consumes data in real time when the machine has no
// sound output.

/// One user's share of SDL audio; released when it goes.
class TSdlAudioUse {
public:
  /// Initialises SDL audio for one more user. When SDL audio is not yet running and SDL's own choice of
  /// driver fails or offers no output device, the "dummy" driver is used instead.
  TSdlAudioUse();
  ~TSdlAudioUse();
  TSdlAudioUse(const TSdlAudioUse&) = delete;
  TSdlAudioUse& operator=(const TSdlAudioUse&) = delete;

  /// False only when not even the dummy driver could start.
  [[nodiscard]] bool Ok() const { return FOk; }

private:
  bool FOk = false;
  bool FCounted = false;
};
