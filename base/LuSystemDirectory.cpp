#include "LuSystemDirectory.h"

#include "LuPathJoin.h"
#include "LuUtf8.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool IsAbsolute(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

/// The home folder without a final '/', so that "$HOME/x" and joins give single delimiters; the root
/// folder is therefore the empty text.
std::string HomeFolder() {
  const std::string home = Env("HOME");
  if (!home.empty())
    return std::string(lu::WithoutFinalSlashes(home));
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return std::string(lu::WithoutFinalSlashes(found->pw_dir));
  return {};
}

/// An XDG base folder variable: its value when absolute, else the default below the home folder.
std::string BaseFolder(const char* variable, std::string_view belowHome) {
  std::string value = Env(variable);
  return IsAbsolute(value) ? value : lu::JoinPath(HomeFolder(), belowHome);
}

/// The first absolute entry of a colon-separated XDG folder list, else `fallback`.
std::string FirstListedFolder(const char* variable, std::string_view fallback) {
  const std::string list = Env(variable);
  std::string_view rest = list;
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (IsAbsolute(entry))
      return std::string(entry);
    if (colon == std::string_view::npos)
      break;
    rest.remove_prefix(colon + 1);
  }
  return std::string(fallback);
}

/// The value of `XDG_<name>_DIR` in the user-dirs file, when the file holds a usable one. Lines look like
/// XDG_DESKTOP_DIR="$HOME/Desktop" or XDG_DOWNLOAD_DIR="/abs/path"; a backslash takes the next character
/// as it is; the last line for a name wins, as when the file is read by a shell.
std::optional<std::string> UserDirFromFile(std::string_view name) {
  std::ifstream file(lu::JoinPath(BaseFolder("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs"));
  const std::string key = "XDG_" + std::string(name) + "_DIR=\"";
  std::optional<std::string> found;
  std::string line;
  while (std::getline(file, line)) {
    std::string_view text = line;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
      text.remove_prefix(1);
    if (!text.starts_with(key))
      continue;
    text.remove_prefix(key.size());
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\\' && i + 1 < text.size()) {
        value += text[++i];
      } else if (text[i] == '"') {
        closed = true;
        break;
      } else {
        value += text[i];
      }
    }
    if (!closed)
      continue;
    if (value.starts_with("$HOME") && (value.size() == 5 || value[5] == '/'))
      found = HomeFolder() + value.substr(5);
    else if (IsAbsolute(value))
      found = value;
    // Anything else (a relative path, another variable) is not a valid entry and is ignored.
  }
  return found;
}

std::string UserDir(std::string_view name) {
  if (auto fromFile = UserDirFromFile(name))
    return *fromFile;
  return name == "DESKTOP" ? lu::JoinPath(HomeFolder(), "Desktop") : HomeFolder();
}

/// Makes `path` and its missing parents, each private to the user. Failures are left to the caller's
/// later use of the folder: the path is what the caller asked for either way.
void MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      return;
    if (slash == std::string::npos)
      return;
  }
}

/// `path` with exactly one final '/'; "/" when nothing else is left.
std::u16string Finish(std::string path, bool create) {
  path = std::string(lu::WithoutFinalSlashes(path));
  if (path.empty())
    return u"/";
  if (create)
    MakeFolders(path);
  return lu::FromUtf8(path) + u'/';
}

std::u16string UserFolder(std::string_view name) {
  return Finish(UserDir(name), true);
}

std::u16string DataHomeFolder(std::string_view below) {
  return Finish(lu::JoinPath(BaseFolder("XDG_DATA_HOME", ".local/share"), below), true);
}

std::u16string ConfigHomeFolder(std::string_view below) {
  return Finish(lu::JoinPath(BaseFolder("XDG_CONFIG_HOME", ".config"), below), true);
}

std::u16string SystemDataFolder(std::string_view below) {
  return Finish(lu::JoinPath(FirstListedFolder("XDG_DATA_DIRS", "/usr/local/share"), below), true);
}

std::u16string HomeOnly() {
  return Finish(HomeFolder(), true);
}

} // namespace

std::u16string TluSystemDirectory::CommonFiles() {
  return u"/usr/share/";
}
std::u16string TluSystemDirectory::ProgramFiles() {
  return u"/opt/";
}
std::u16string TluSystemDirectory::Windows() {
  return u"/usr/";
}

std::u16string TluSystemDirectory::Temp() {
  const std::string tmp = Env("TMP");
  return tmp.empty() ? u"/tmp/" : Finish(tmp, false);
}

std::u16string TluSystemDirectory::Desktop() {
  return UserFolder("DESKTOP");
}
std::u16string TluSystemDirectory::System() {
  return u"/usr/lib/";
}
std::u16string TluSystemDirectory::Programs() {
  return DataHomeFolder("applications");
}
std::u16string TluSystemDirectory::Personal() {
  return UserFolder("DOCUMENTS");
}
std::u16string TluSystemDirectory::Favorites() {
  return HomeOnly();
}
std::u16string TluSystemDirectory::Startup() {
  return ConfigHomeFolder("autostart");
}
std::u16string TluSystemDirectory::Recent() {
  return DataHomeFolder("");
}
std::u16string TluSystemDirectory::SendTo() {
  return HomeOnly();
}
std::u16string TluSystemDirectory::StartMenu() {
  return DataHomeFolder("applications");
}
std::u16string TluSystemDirectory::DesktopDirectory() {
  return UserFolder("DESKTOP");
}
std::u16string TluSystemDirectory::Nethood() {
  return HomeOnly();
}
std::u16string TluSystemDirectory::Fonts() {
  return u"/usr/share/fonts/";
}
std::u16string TluSystemDirectory::CommonStartmenu() {
  return SystemDataFolder("applications");
}
std::u16string TluSystemDirectory::CommonPrograms() {
  return SystemDataFolder("applications");
}

std::u16string TluSystemDirectory::CommonStartup() {
  return Finish(lu::JoinPath(FirstListedFolder("XDG_CONFIG_DIRS", "/etc/xdg"), "autostart"), true);
}

std::u16string TluSystemDirectory::CommonDesktopDirectory() {
  return UserFolder("PUBLICSHARE");
}
std::u16string TluSystemDirectory::CommonAppData() {
  return SystemDataFolder("");
}
std::u16string TluSystemDirectory::AppData() {
  return DataHomeFolder("");
}
std::u16string TluSystemDirectory::Printhood() {
  return HomeOnly();
}
std::u16string TluSystemDirectory::CommonFavorites() {
  return HomeOnly();
}
std::u16string TluSystemDirectory::Templates() {
  return UserFolder("TEMPLATES");
}

std::u16string TluSystemDirectory::InternetCache() {
  return Finish(BaseFolder("XDG_CACHE_HOME", ".cache"), true);
}
