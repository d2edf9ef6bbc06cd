/*
 * Checks where TluSystemDirectory puts each folder on a POSIX system. The tests cover which
 * environment variable or user-dirs.dirs entry is read, which fallback is taken, that a folder it
 * names is created, and that every result ends in exactly one slash. The fixture saves and clears
 * HOME, TMP and the XDG variables before each test and restores them afterwards. It points HOME
 * and the two XDG system lists into the sandbox, so each test sets only the variables it needs.
 * Expected values are built with Under, which adds the single trailing slash the folder calls
 * return.
 */
#include "LuPath.h"
#include "LuSystemDirectory.h"
#include "LuUtf8.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using TFolderOperation = std::u16string (*)();

// Gives the UTF-8 form of a folder, used in the message printed after a failed assertion.
std::string Show(const std::u16string& text) {
  return lu::ToUtf8(text);
}

/// Every variable the folders are read from, saved and restored around each test, with HOME and the
/// XDG folders pointed into a fresh temporary folder so that nothing outside it is created.
class BaseSystemDirectory : public testkit::TSandboxedTest {
protected:
  // Each variable here is saved and removed in SetUp and put back in TearDown. A test that sets
  // one of them therefore changes neither the next test nor the environment after the suite.
  static constexpr const char* kVariables[] = {
      "HOME",           "TMP",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
      "XDG_CACHE_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};

  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      // nullopt records that the variable was unset, so TearDown removes it again instead of
      // setting it to an empty string.
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
      // Removing every variable first leaves XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
      // TMP absent, so tests see the fallbacks unless they set one themselves.
      unsetenv(name);
    }
    // The home folder is placed inside the sandbox, so folders the calls create below it land
    // there and not in the real home.
    home_ = root_ / "home";
    fs::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    // These list folders do not exist yet; DefaultsFollowTheHomeFolder expects the Common calls to
    // create the folders they return below them.
    setenv("XDG_DATA_DIRS", (root_ / "sys-data").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ / "sys-config").c_str(), 1);
  }

  // Puts back each saved value and removes each variable that was absent before SetUp, so the
  // environment ends as it started.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

  // Joins below onto folder and adds one slash unless the text already ends in one. With an empty
  // below, path / "" already ends in '/', so "/s/home" gives "/s/home/". With "Desktop" it gives
  // "/s/home/Desktop/".
  std::u16string Under(const fs::path& folder, const std::string& below = "") const {
    const std::string text = (folder / below).string();
    return lu::FromUtf8(text.back() == '/' ? text : text + "/");
  }

  // Creates the config folder, then writes user-dirs.dirs into it. The temporary stream is closed
  // at the end of the statement, before any folder call reads the file.
  void WriteUserDirs(const fs::path& configHome, const std::string& content) {
    fs::create_directories(configHome);
    std::ofstream(configHome / "user-dirs.dirs") << content;
  }

  // Value each variable had before SetUp, keyed by name; nullopt marks one that was unset.
  std::map<std::string, std::optional<std::string>> saved_;
  // Set from the sandbox when the fixture is constructed, so it is ready when SetUp runs.
  const fs::path root_ = Sandbox.Path();
  fs::path home_;
};

// With no XDG_*_HOME and no user-dirs.dirs, user folders fall back below HOME and the common ones
// below the XDG lists set in SetUp. The loop also checks that each returned folder exists after
// the call.
TEST_F(BaseSystemDirectory, DefaultsFollowTheHomeFolder) {
  struct Case {
    const char* name;
    TFolderOperation operation;
    std::u16string expected;
  };
  // Calls with no place of their own, such as Favorites or SendTo, expect the home folder itself.
  const Case cases[] = {
      {"Desktop", &TluSystemDirectory::Desktop, Under(home_, "Desktop")},
      {"DesktopDirectory", &TluSystemDirectory::DesktopDirectory, Under(home_, "Desktop")},
      {"Personal", &TluSystemDirectory::Personal, Under(home_)},
      {"Templates", &TluSystemDirectory::Templates, Under(home_)},
      {"CommonDesktopDirectory", &TluSystemDirectory::CommonDesktopDirectory, Under(home_)},
      {"Favorites", &TluSystemDirectory::Favorites, Under(home_)},
      {"SendTo", &TluSystemDirectory::SendTo, Under(home_)},
      {"Nethood", &TluSystemDirectory::Nethood, Under(home_)},
      {"Printhood", &TluSystemDirectory::Printhood, Under(home_)},
      {"CommonFavorites", &TluSystemDirectory::CommonFavorites, Under(home_)},
      {"AppData", &TluSystemDirectory::AppData, Under(home_, ".local/share")},
      {"Recent", &TluSystemDirectory::Recent, Under(home_, ".local/share")},
      {"Programs", &TluSystemDirectory::Programs, Under(home_, ".local/share/applications")},
      {"StartMenu", &TluSystemDirectory::StartMenu, Under(home_, ".local/share/applications")},
      {"Startup", &TluSystemDirectory::Startup, Under(home_, ".config/autostart")},
      {"InternetCache", &TluSystemDirectory::InternetCache, Under(home_, ".cache")},
      {"CommonStartmenu", &TluSystemDirectory::CommonStartmenu, Under(root_, "sys-data/applications")},
      {"CommonPrograms", &TluSystemDirectory::CommonPrograms, Under(root_, "sys-data/applications")},
      {"CommonAppData", &TluSystemDirectory::CommonAppData, Under(root_, "sys-data")},
      {"CommonStartup", &TluSystemDirectory::CommonStartup, Under(root_, "sys-config/autostart")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.operation(), c.expected) << c.name;
    // Only the home folder exists before the test, so each other folder must have been created by
    // the call itself.
    EXPECT_TRUE(fs::is_directory(lu::ToUtf8(c.expected))) << c.name << " was not created";
  }
}

// These five calls read no variable and must return these fixed paths whatever the environment
// holds.
TEST_F(BaseSystemDirectory, FixedSystemFoldersAreDistinct) {
  struct Case {
    const char* name;
    TFolderOperation operation;
    std::u16string expected;
  };
  const Case cases[] = {
      {"ProgramFiles", &TluSystemDirectory::ProgramFiles, u"/opt/"},
      {"CommonFiles", &TluSystemDirectory::CommonFiles, u"/usr/share/"},
      {"Windows", &TluSystemDirectory::Windows, u"/usr/"},
      {"System", &TluSystemDirectory::System, u"/usr/lib/"},
      {"Fonts", &TluSystemDirectory::Fonts, u"/usr/share/fonts/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.operation(), c.expected) << c.name;
}

// XDG_CONFIG_HOME points the lookup at the sandbox config folder instead of HOME/.config. The file
// mixes a comment line, leading spaces, $HOME, an absolute path with a trailing slash, two entries
// for one key, escaped quotes and a relative path.
TEST_F(BaseSystemDirectory, UserDirsFileNamesTheUserFolders) {
  const fs::path configHome = root_ / "config";
  const fs::path documents = root_ / "Dokumente";
  setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  WriteUserDirs(configHome, "# written by hand\n"
                            "XDG_DESKTOP_DIR=\"$HOME/Arbeitsfläche\"\n"
                            "  XDG_DOCUMENTS_DIR=\"" +
                                documents.string() +
                                "/\"\n"
                                "XDG_TEMPLATES_DIR=\"$HOME/old\"\n"
                                "XDG_TEMPLATES_DIR=\"$HOME/My \\\"Templates\\\"\"\n"
                                "XDG_PUBLICSHARE_DIR=\"relative/Public\"\n"
                                "#XDG_DOWNLOAD_DIR=\"$HOME/x\"\n"
                                "XDG_MUSIC_DIR=\"$HOMEx/Music\"\n");
  // $HOME is replaced by the sandbox home, and the non-ASCII name comes back unchanged.
  EXPECT_EQ(TluSystemDirectory::Desktop(), Under(home_, "Arbeitsfläche"));
  // The entry was written with a trailing slash; the result still has exactly one.
  EXPECT_EQ(TluSystemDirectory::Personal(), Under(documents));
  // The later of the two XDG_TEMPLATES_DIR entries wins, and its escaped quotes become plain
  // quotes.
  EXPECT_EQ(TluSystemDirectory::Templates(), Under(home_, "My \"Templates\""));
  EXPECT_EQ(TluSystemDirectory::CommonDesktopDirectory(), Under(home_)) << "a relative entry is ignored";
  // Startup is not read from user-dirs.dirs; it follows XDG_CONFIG_HOME and gives
  // <config>/autostart.
  EXPECT_EQ(TluSystemDirectory::Startup(), Under(configHome, "autostart"));
  // A folder named in the file is created on request, like the defaults.
  EXPECT_TRUE(fs::is_directory(home_ / "Arbeitsfläche"));
}

// With XDG_CONFIG_HOME unset, the file is looked up in HOME/.config. An entry of just "$HOME/"
// names the home folder itself, still with one slash.
TEST_F(BaseSystemDirectory, UserDirsFileDefaultsBelowTheHomeFolder) {
  WriteUserDirs(home_ / ".config", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_TEMPLATES_DIR=\"$HOME/\"\n");
  EXPECT_EQ(TluSystemDirectory::Desktop(), Under(home_, "Bureau"));
  EXPECT_EQ(TluSystemDirectory::Templates(), Under(home_));
}

// Absolute XDG variables are used as they stand, with trailing slashes collapsed to one. A
// relative XDG_CONFIG_HOME falls back to HOME/.config. A relative entry in XDG_DATA_DIRS is passed
// over, and an empty list gives /usr/local/share/.
TEST_F(BaseSystemDirectory, BaseFolderVariablesMustBeAbsolute) {
  setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root_.string() + "/cache///").c_str(), 1);
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  setenv("XDG_DATA_DIRS",
         ("relative:" + (root_ / "first").string() + ":" + (root_ / "second").string()).c_str(), 1);
  EXPECT_EQ(TluSystemDirectory::AppData(), Under(root_, "data"));
  EXPECT_EQ(TluSystemDirectory::Programs(), Under(root_, "data/applications"));
  EXPECT_EQ(TluSystemDirectory::InternetCache(), Under(root_, "cache"));
  EXPECT_EQ(TluSystemDirectory::Startup(), Under(home_, ".config/autostart"));
  // "relative" is skipped, so the first absolute entry, first, is used and second is never
  // reached.
  EXPECT_EQ(TluSystemDirectory::CommonAppData(), Under(root_, "first"));
  setenv("XDG_DATA_DIRS", "", 1);
  EXPECT_EQ(TluSystemDirectory::CommonAppData(), u"/usr/local/share/");
}

// Unset and empty TMP both give /tmp/. Trailing slashes collapse to one, and the root stays a
// single "/" rather than becoming empty or "//".
TEST_F(BaseSystemDirectory, TempReadsTmp) {
  struct Case {
    const char* tmp; // nullptr: unset
    std::u16string expected;
  };
  const Case cases[] = {
      {.tmp = nullptr, .expected = u"/tmp/"},
      {.tmp = "", .expected = u"/tmp/"},
      {.tmp = "/var/tmp", .expected = u"/var/tmp/"},
      {.tmp = "/var/tmp///", .expected = u"/var/tmp/"},
      {.tmp = "/", .expected = u"/"},
  };
  for (const auto& c : cases) {
    if (c.tmp)
      setenv("TMP", c.tmp, 1);
    else
      unsetenv("TMP");
    EXPECT_EQ(TluPath::SystemDirectory().Temp(), c.expected) << (c.tmp ? c.tmp : "(unset)");
  }
}

// Doubled slashes at the end of HOME and TMP must not reach any result: each folder is non-empty,
// ends in '/', and has no "//" anywhere.
TEST_F(BaseSystemDirectory, EveryFolderEndsInExactlyOneSlash) {
  setenv("HOME", (home_.string() + "//").c_str(), 1);
  setenv("TMP", (root_.string() + "/t//").c_str(), 1);
  const TFolderOperation all[] = {
      &TluSystemDirectory::CommonFiles,     &TluSystemDirectory::ProgramFiles,
      &TluSystemDirectory::Windows,         &TluSystemDirectory::Temp,
      &TluSystemDirectory::Desktop,         &TluSystemDirectory::System,
      &TluSystemDirectory::Programs,        &TluSystemDirectory::Personal,
      &TluSystemDirectory::Favorites,       &TluSystemDirectory::Startup,
      &TluSystemDirectory::Recent,          &TluSystemDirectory::SendTo,
      &TluSystemDirectory::StartMenu,       &TluSystemDirectory::DesktopDirectory,
      &TluSystemDirectory::Nethood,         &TluSystemDirectory::Fonts,
      &TluSystemDirectory::CommonStartmenu, &TluSystemDirectory::CommonPrograms,
      &TluSystemDirectory::CommonStartup,   &TluSystemDirectory::CommonDesktopDirectory,
      &TluSystemDirectory::CommonAppData,   &TluSystemDirectory::AppData,
      &TluSystemDirectory::Printhood,       &TluSystemDirectory::CommonFavorites,
      &TluSystemDirectory::Templates,       &TluSystemDirectory::InternetCache,
  };
  for (std::size_t i = 0; i < std::size(all); ++i) {
    const std::u16string folder = all[i]();
    // ASSERT ends the test before back() could be called on an empty string.
    ASSERT_FALSE(folder.empty()) << i;
    EXPECT_EQ(folder.back(), u'/') << i << ": " << Show(folder);
    EXPECT_EQ(folder.find(u"//"), std::u16string::npos) << i << ": " << Show(folder);
  }
}

// With HOME unset, the home folder comes from the account's passwd entry, seen here through
// Favorites, which falls back to home. A pw_dir of "/" must give "/" alone; otherwise one slash is
// added if missing.
TEST_F(BaseSystemDirectory, WithoutHomeTheAccountsFolderIsUsed) {
  unsetenv("HOME");
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  const std::string expected = account->pw_dir;
  EXPECT_EQ(TluSystemDirectory::Favorites(),
            expected == "/" ? u"/" : lu::FromUtf8(expected.back() == '/' ? expected : expected + "/"));
}

} // namespace
