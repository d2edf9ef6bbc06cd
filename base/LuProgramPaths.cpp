/*
 * Decides every file location of the program from the executable's folder and a mode, portable or
 * installed, fixed when an object is made by Running, ForFolder, Portable or Installed. Portable
 * paths hang off the program folder itself; installed ones come from the XDG config and data
 * folders, read from the environment on each call, or from a library folder beside the
 * executable's parent. The private constructor gives the folder exactly one final '/', which every
 * path builder and RuntimeFileName's digest rely on. Nothing is made on disk except by
 * MakeOwnFolders and RuntimeFolder.
 */
#include "LuProgramPaths.h"

#include "LuPathJoin.h"
#include "LuSystemDirectory.h"
#include "LuUtf8.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef QUILLON_INSTALL_LIBDIR
#define QUILLON_INSTALL_LIBDIR "lib/quillon"
#endif

namespace {

constexpr std::string_view kOwnName = "quillon";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  // A relative or missing HOME falls back to the account's home folder from the password database;
  // if that lookup fails too, the result is "/".
  if (home.empty() || home.front() != '/') {
    std::string buffer(16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
      home = found->pw_dir;
  }
  return home.empty() ? std::string("/") : lu::WithFinalSlash(home);
}

std::string XdgFolder(const char* variable, std::string_view belowHome) {
  const std::string value = Env(variable);
  // A relative or empty value is ignored and the folder below home is used instead: no
  // XDG_CONFIG_HOME and home "/h/" give "/h/.config/".
  if (!value.empty() && value.front() == '/')
    return lu::WithFinalSlash(value);
  return lu::WithFinalSlash(HomeFolder() + std::string(belowHome));
}

} // namespace

std::string TluProgramPaths::ExecutableFolder() {
  std::string buffer(4096, '\0');
  for (;;) {
    // readlink writes no terminating NUL and truncates silently, so a result that fills the whole
    // buffer may be cut; only a shorter one is trusted, otherwise the buffer doubles (4096, 8192,
    // ...) and the call repeats.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0)
      return {};
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      const auto slash = buffer.rfind('/');
      return slash == std::string::npos ? std::string() : buffer.substr(0, slash + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

/// The parent of a folder that ends in '/', itself ending in '/'; "/" for the root.
std::string ParentFolder(const std::string& folder) {
  const std::string_view path = lu::WithoutFinalSlashes(folder, 1);
  const auto slash = path.rfind('/');
  // Trimming with keep 1 turns "/usr/bin/" into "/usr/bin", whose last '/' gives "/usr/"; the root
  // stays "/" and yields "/"; a folder with no '/' at all gives "./".
  return slash == std::string_view::npos ? std::string("./") : std::string(path.substr(0, slash + 1));
}

/// Makes `folder` with its missing parents; new ones are private to the user.
bool MakeFolders(const std::string& folder, std::string& error) {
  std::string path;
  std::string_view rest = folder;
  // Builds the path one segment at a time, each with its '/': "/a/b/" tries "/a/" and then
  // "/a/b/", skipping the bare root.
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    path += rest.substr(0, slash == std::string_view::npos ? rest.size() : slash + 1);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (path == "/")
      continue;
    // EEXIST also covers an existing file of that name, which is why the final stat checks that
    // the whole path is a folder.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = folder + ": not a folder";
    return false;
  }
  return true;
}

/// FNV-1a: a stable, short name part for a folder; not a secret and not a check of anything.
std::uint64_t Digest(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

} // namespace

TluProgramPaths::TluProgramPaths(std::string programFolder, TluPathMode mode)
    : FProgramFolder(lu::WithFinalSlash(std::move(programFolder))), FMode(mode) {}

TluProgramPaths TluProgramPaths::Running() {
  const std::string folder = ExecutableFolder();
  return folder.empty() ? Portable("./") : ForFolder(folder);
}

TluProgramPaths TluProgramPaths::ForFolder(std::string_view programFolder) {
  const std::string folder = lu::WithFinalSlash(std::string(programFolder));
  struct stat info {};
  // Any kind of entry with the marker's name counts, since only stat's success is tested.
  const bool marked = stat((folder + std::string(kPortableMarker)).c_str(), &info) == 0;
  return {folder, marked ? TluPathMode::Portable : TluPathMode::Installed};
}

TluProgramPaths TluProgramPaths::Portable(std::string_view programFolder) {
  return {std::string(programFolder), TluPathMode::Portable};
}

TluProgramPaths TluProgramPaths::Installed(std::string_view programFolder) {
  return {std::string(programFolder), TluPathMode::Installed};
}

std::string TluProgramPaths::ConfigHome() {
  return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string TluProgramPaths::DataHome() {
  return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string TluProgramPaths::ConfigFolder() const {
  return IsPortable() ? FProgramFolder : ConfigHome() + std::string(kOwnName) + '/';
}

std::string TluProgramPaths::ConfigFile() const {
  return ConfigFolder() + "Config.ini";
}

std::string TluProgramPaths::LibraryFolder() const {
  // The string literal and the macro join at compile time; with program folder "/usr/bin/" the
  // library folder is "/usr/" followed by the macro's text and a '/'.
  return IsPortable() ? FProgramFolder : ParentFolder(FProgramFolder) + QUILLON_INSTALL_LIBDIR "/";
}

std::vector<std::string> TluProgramPaths::EngineFolders() const {
  if (IsPortable())
    return {UserEngineFolder()};
  // Shipped engines come before the user's own, and callers load them in this order.
  return {LibraryFolder() + "engines/", UserEngineFolder()};
}

std::string TluProgramPaths::UserEngineFolder() const {
  return IsPortable() ? FProgramFolder + "Engines/" : DataHome() + std::string(kOwnName) + "/Engines/";
}

std::string TluProgramPaths::EngineSettingsFolder() const {
  return IsPortable() ? FProgramFolder + "Engines/" : ConfigFolder() + "Engines/";
}

std::filesystem::path TluProgramPaths::EngineSettingsFile(const std::filesystem::path& moduleFile) const {
  if (moduleFile.empty())
    return {};
  std::filesystem::path ini = moduleFile;
  // Only the extension changes: "/e/foo.so" becomes "/e/foo.ini", and installed mode keeps just
  // "foo.ini" inside EngineSettingsFolder.
  ini.replace_extension(".ini");
  if (IsPortable())
    return ini;
  return std::filesystem::path(EngineSettingsFolder()) / ini.filename();
}

std::string TluProgramPaths::TorrentFolder() const {
  return IsPortable() ? FProgramFolder + "Torrent/" : DataHome() + std::string(kOwnName) + "/Torrent/";
}

std::string TluProgramPaths::IndexDatabase() const {
  return IsPortable() ? FProgramFolder + "data/index.db" : DataHome() + std::string(kOwnName) + "/index.db";
}

std::string TluProgramPaths::AudioLibrary() const {
  return LibraryFolder() + "libbass.so";
}

std::string TluProgramPaths::SoundData() const {
  return IsPortable() ? FProgramFolder + "data/Sound.dat" : LibraryFolder() + "Sound.dat";
}

bool TluProgramPaths::MakeOwnFolders(std::string& error) const {
  if (IsPortable())
    return true;
  // EngineSettingsFolder lies inside ConfigFolder, so making it also makes the settings folder as
  // one of its parents.
  for (const std::string& folder : {EngineSettingsFolder(), UserEngineFolder(), TorrentFolder()}) {
    if (!MakeFolders(folder, error))
      return false;
  }
  return true;
}

std::string TluProgramPaths::RuntimeFolder(std::string& error) {
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  std::string folder;
  if (!runtime.empty() && runtime.front() == '/') {
    folder = lu::WithFinalSlash(runtime) + std::string(kOwnName) + '/';
  } else {
    std::string temp = lu::PathToBytes(TluSystemDirectory::Temp());
    // The effective user id keeps each user's fallback folder apart within a shared temporary
    // folder.
    folder = lu::WithFinalSlash(temp) + std::string(kOwnName) + '-' + std::to_string(geteuid()) + '/';
  }
  // Only the last step is made here: the base folder is the system's (or the user's) to provide.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder + ": " + std::strerror(errno);
    return {};
  }
  // Checked on what is there, not on what we meant to make: someone else may have made it first. Without
  // the final '/', which would make lstat follow a link.
  const std::string entry = folder.substr(0, folder.size() - 1);
  struct stat info {};
  if (lstat(entry.c_str(), &info) != 0) {
    error = folder + ": " + std::strerror(errno);
    return {};
  }
  if (!S_ISDIR(info.st_mode)) {
    error = folder + ": not a folder";
    return {};
  }
  if (info.st_uid != geteuid()) {
    error = folder + ": owned by another user";
    return {};
  }
  // Any group or other permission bit rejects the folder: 0700 passes, 0750 does not.
  if ((info.st_mode & 077) != 0) {
    error = folder + ": open to other users";
    return {};
  }
  return folder;
}

std::string TluProgramPaths::RuntimeFileName(std::string_view stem) const {
  static constexpr char kHex[] = "0123456789abcdef";
  // FProgramFolder always ends in '/', so programs in "/a" and "/a/" get the same digest and file
  // name.
  std::uint64_t digest = Digest(FProgramFolder);
  std::string out(stem);
  out += '-';
  // Sixteen hex digits cover all 64 bits, lowest nibble first: stem "sock" gives "sock-" followed
  // by sixteen digits.
  for (int i = 0; i < 16; ++i, digest >>= 4)
    out += kHex[digest & 15];
  return out;
}
