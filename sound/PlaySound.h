#pragma once
// The program's sound effects: Sound.dat (data/ in a portable folder, lib/quillon/ when installed) holds
// one effect per entry, played by position through the audio library wrapper.
//
//   0  the about box is shown (stopped when it is hidden)
//   1  a search page, a download or a clean-up completed
//   2  the user gave a command
//   3  a download failed

#include "LuBass.h"
#include "LuBinary.h"
#include "LuProgramPaths.h"

#include <cstdint>
#include <string>
#include <vector>

class TPlaySound {
public:
  /// Keeps `bass` (not owned). `programFolder` is a portable folder ending in '/'; the default is the
  /// running program, in its own mode.
  explicit TPlaySound(TluBass& bass, std::u16string programFolder = {});
  /// The audio library and effects of the program `paths` describes.
  TPlaySound(TluBass& bass, const TluProgramPaths& paths);

  /// Points the wrapper at the program's libbass.so, reads its Sound.dat and loads the library.
  /// A missing library, or one that cannot open any output, leaves SoundLoaded false without error.
  /// Throws EluFileOpen (or the container's read errors) for a missing or unreadable Sound.dat, and
  /// EBassError for a library of another version; SoundLoaded stays false then.
  void Load();
  /// Plays entry `index`, replacing whatever plays. Nothing when SoundLoaded is false or the entry is
  /// empty. Throws std::out_of_range for a position beyond the entries, and the wrapper's errors.
  void Play(std::uint8_t index, bool loop);
  /// Stops the effect; nothing when SoundLoaded is false or nothing was played.
  void Stop();

  [[nodiscard]] bool SoundLoaded() const { return FSoundLoaded; }
  [[nodiscard]] const TluBinarys& SoundDat() const { return FSoundDat; }

private:
  TluBinarys FSoundDat;
  bool FSoundLoaded = false;
  TluBass& FBass;
  std::vector<std::uint8_t> Stream;
  std::u16string FAudioLibrary;
  std::string FSoundData; // file-system bytes
};
