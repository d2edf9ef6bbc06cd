#pragma once
// Where the program's files are, decided in one place for the program, quillon-cli and the engine modules.
//
// Two modes, told apart by a file named `portable` beside the executable:
//
//   What                       Portable (marker present)        Installed (no marker)
//   settings                   <bin>/Config.ini                 $XDG_CONFIG_HOME/quillon/Config.ini
//   engine modules             <bin>/Engines/                   <prefix>/lib/quillon/engines/, then
//                                                               $XDG_DATA_HOME/quillon/Engines/
//   an engine's settings       beside its module                $XDG_CONFIG_HOME/quillon/Engines/
//   downloaded torrents        <bin>/Torrent/                   $XDG_DATA_HOME/quillon/Torrent/
//   DHT index                  <bin>/data/index.db              $XDG_DATA_HOME/quillon/index.db
//   audio library, effects     <bin>/libbass.so,                <prefix>/lib/quillon/libbass.so,
//                              <bin>/data/Sound.dat             <prefix>/lib/quillon/Sound.dat
//   runtime files (sockets)    $XDG_RUNTIME_DIR/quillon/, else $TMP/quillon-<uid>/ (both modes)
//
// <bin> is the executable's folder and <prefix> its parent. The XDG variables follow the base directory
// rules: unset, empty or relative means the default below the home folder ($HOME, else the account's).
// Every folder ends in one '/'. Paths are file-system bytes. No Qt: engines link this too.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

enum class TluPathMode { Portable, Installed };

class TluProgramPaths {
public:
  /// The marker file's name.
  static constexpr std::string_view kPortableMarker = "portable";

  /// The running program's paths: the folder of /proc/self/exe, its mode from the marker there. A
  /// program whose file the system cannot name runs portable from "./".
  [[nodiscard]] static TluProgramPaths Running();
  /// The paths of a program in `programFolder`, its mode from the marker there.
  [[nodiscard]] static TluProgramPaths ForFolder(std::string_view programFolder);
  /// A portable program in `programFolder`, whether or not the marker is there (tests, a chosen folder).
  [[nodiscard]] static TluProgramPaths Portable(std::string_view programFolder);
  /// An installed program in `programFolder`, whether or not the marker is there.
  [[nodiscard]] static TluProgramPaths Installed(std::string_view programFolder);
  /// The folder of the running program's file (/proc/self/exe), ending in '/'; empty when the system
  /// cannot say.
  [[nodiscard]] static std::string ExecutableFolder();

  [[nodiscard]] TluPathMode Mode() const { return FMode; }
  [[nodiscard]] bool IsPortable() const { return FMode == TluPathMode::Portable; }
  /// The executable's folder.
  [[nodiscard]] const std::string& ProgramFolder() const { return FProgramFolder; }

  [[nodiscard]] std::string ConfigFolder() const;
  [[nodiscard]] std::string ConfigFile() const;
  /// The folders engine modules are loaded from, in loading order.
  [[nodiscard]] std::vector<std::string> EngineFolders() const;
  /// The folder a user puts engine modules of their own in (portable: the only engine folder).
  [[nodiscard]] std::string UserEngineFolder() const;
  /// The folder of the engines' settings files.
  [[nodiscard]] std::string EngineSettingsFolder() const;
  /// The settings file of the engine module `moduleFile`: "<name>.ini" in its own folder (portable) or in
  /// EngineSettingsFolder (installed). Empty for an empty `moduleFile` (a module mapped from memory).
  [[nodiscard]] std::filesystem::path EngineSettingsFile(const std::filesystem::path& moduleFile) const;
  [[nodiscard]] std::string TorrentFolder() const;
  [[nodiscard]] std::string IndexDatabase() const;
  [[nodiscard]] std::string AudioLibrary() const;
  [[nodiscard]] std::string SoundData() const;
  /// The folder of modules and data shipped with an installed program (<prefix>/lib/quillon/).
  [[nodiscard]] std::string LibraryFolder() const;

  /// Installed mode: makes the program's own XDG folders (settings, engine settings, user engines,
  /// torrents), private to the user. Portable mode makes nothing: the folder ships what it needs. False,
  /// with `error` set, when a folder cannot be made.
  bool MakeOwnFolders(std::string& error) const;

  /// The folder of runtime files such as the hand-over socket, made when missing: $XDG_RUNTIME_DIR/quillon/
  /// when that variable is an absolute path, else quillon-<uid>/ in the temporary folder. It is used only
  /// when it is a real folder (no link) owned by this user with no access for group or others; empty,
  /// with `error` set, otherwise.
  [[nodiscard]] static std::string RuntimeFolder(std::string& error);
  /// The name of a runtime file that belongs to this program folder: `stem`-<digest of the folder>.
  [[nodiscard]] std::string RuntimeFileName(std::string_view stem) const;

  /// The XDG base folders, ending in '/'.
  [[nodiscard]] static std::string ConfigHome();
  [[nodiscard]] static std::string DataHome();

private:
  TluProgramPaths(std::string programFolder, TluPathMode mode);

  std::string FProgramFolder;
  TluPathMode FMode;
};
