#pragma once
// The one place that starts SDL's audio, for every user in the process (the wave player, the program's
// beep, our libbass). Users share the subsystem by reference count; none ever restarts a driver another
// user runs, since that closes the devices they have open on it. A machine without sound output still
// gets a driver: SDL's silent "dummy" one, which consumes data in real time.

#include <functional>

/// One user's share of SDL audio; released when it goes.
class TSdlAudioUse {
public:
  /// Whether the running driver serves this user; may open the user's device on the way. Called once
  /// per driver tried.
  using TUsable = std::function<bool()>;

  /// Joins SDL audio for one more user, by the first rule that applies:
  ///  - a driver started by name elsewhere (SDL_AudioInit, not counted) is borrowed without a count;
  ///  - a running subsystem is joined (counted);
  ///  - else SDL's own choice of driver is started, and when it does not serve this user, the "dummy"
  ///    driver instead (chosen for this start only; the hint is put back).
  /// A driver that does not serve this user is let go again and Ok() is false; one that others run is
  /// never replaced by the dummy one. Without `usable`, any driver with an output device serves.
  explicit TSdlAudioUse(const TUsable& usable = {});
  ~TSdlAudioUse();
  TSdlAudioUse(const TSdlAudioUse&) = delete;
  TSdlAudioUse& operator=(const TSdlAudioUse&) = delete;

  /// True when a driver runs that serves this user.
  [[nodiscard]] bool Ok() const { return FOk; }
  /// True when that driver is the silent "dummy" one.
  [[nodiscard]] bool Silent() const { return FSilent; }

private:
  bool FOk = false;
  bool FSilent = false;
  bool FCounted = false;
};
