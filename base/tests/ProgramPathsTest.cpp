/*
 * Tests for where the program keeps its files, run inside a sandbox folder. Before each test the
 * fixture saves and clears HOME, TMP and the XDG variables, then points HOME into the sandbox. It
 * restores the saved values afterwards, so each test sets only the variables it needs. The tests
 * cover how a marker beside the program picks portable or installed mode, and where each file
 * lands in either mode. They also cover the fallback to home defaults, creation of private
 * folders, checks on the runtime folder's type, permissions and owner, and per-folder runtime file
 * names.
 */
#include "LuProgramPaths.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

/// HOME, TMP and the XDG variables pointed into the sandbox for each test and restored after it.
class ProgramPaths : public testkit::TSandboxedTest {
protected:
  // Each variable listed here is saved and unset in SetUp. A variable left out would carry the
  // caller's environment into the tests.
  static constexpr const char* kVariables[] = {"HOME", "TMP", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                               "XDG_RUNTIME_DIR"};

  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      // A variable that was not set is stored as nullopt, so TearDown unsets it again instead of
      // setting it to an empty string.
      FSaved[name] = value ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(name);
    }
    // Home ends with '/', so tests can append ".config/..." directly.
    Home = Sandbox.MakeFolder("home").string() + "/";
    setenv("HOME", Home.c_str(), 1);
  }

  void TearDown() override {
    // Replays every saved value, undoing whatever each test set or unset.
    for (const auto& [name, value] : FSaved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

  [[nodiscard]] std::string In(const std::string& relative) const {
    return (Sandbox.Path() / relative).string();
  }

  // Reads the permission bits, including setuid, setgid and sticky, without following a final
  // symlink. A failing lstat is reported as a test failure and yields the zeroed mode.
  static mode_t Mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }

  std::string Home;

private:
  std::map<std::string, std::optional<std::string>> FSaved;
};

TEST_F(ProgramPaths, TheMarkerBesideTheProgramDecidesTheMode) {
  const std::string bin = Sandbox.MakeFolder("bin").string();
  // With no file named "portable" in the folder the mode is Installed, and creating an empty one
  // switches it to Portable. ProgramFolder ends with a single slash.
  EXPECT_EQ(TluProgramPaths::ForFolder(bin).Mode(), TluPathMode::Installed);
  Sandbox.Write("bin/portable", "");
  EXPECT_EQ(TluProgramPaths::ForFolder(bin).Mode(), TluPathMode::Portable);
  EXPECT_EQ(TluProgramPaths::ForFolder(bin + "/").ProgramFolder(), bin + "/");
  // The test programs run portable, from the folder of their own file.
  const TluProgramPaths running = TluProgramPaths::Running();
  // The running test binary is expected to find the marker beside it. Its folder must match both
  // ExecutableFolder and the resolved /proc/self/exe.
  EXPECT_TRUE(running.IsPortable());
  EXPECT_EQ(running.ProgramFolder(), TluProgramPaths::ExecutableFolder());
  EXPECT_EQ(running.ProgramFolder(), fs::canonical("/proc/self/exe").parent_path().string() + "/");
}

TEST_F(ProgramPaths, EachModePutsEveryFileInItsPlace) {
  // XDG_DATA_HOME is given with a trailing slash and XDG_CONFIG_HOME without one, yet both yield a
  // single slash before the program's subfolder.
  setenv("XDG_CONFIG_HOME", In("cfg").c_str(), 1);
  setenv("XDG_DATA_HOME", In("data/").c_str(), 1);
  const std::string cfg = In("cfg") + "/quillon/";
  const std::string data = In("data") + "/quillon/";
  const TluProgramPaths portable = TluProgramPaths::Portable("/opt/q/bin");
  const TluProgramPaths installed = TluProgramPaths::Installed("/opt/q/bin/");
  // Each row names a getter through a member-function pointer, so one loop checks it in both
  // modes. Portable keeps everything under the program folder. Installed puts settings under the
  // config folder, user data under the data folder, and shipped files under "/opt/q/lib/" beside
  // the "bin" folder.
  struct {
    const char* What;
    std::string Portable;
    std::string Installed;
    std::string (TluProgramPaths::*Get)() const;
  } const cases[] = {
      {"config folder", "/opt/q/bin/", cfg, &TluProgramPaths::ConfigFolder},
      {"config file", "/opt/q/bin/Config.ini", cfg + "Config.ini", &TluProgramPaths::ConfigFile},
      {"user engines", "/opt/q/bin/Engines/", data + "Engines/", &TluProgramPaths::UserEngineFolder},
      {"engine settings", "/opt/q/bin/Engines/", cfg + "Engines/", &TluProgramPaths::EngineSettingsFolder},
      {"torrents", "/opt/q/bin/Torrent/", data + "Torrent/", &TluProgramPaths::TorrentFolder},
      {"index", "/opt/q/bin/data/index.db", data + "index.db", &TluProgramPaths::IndexDatabase},
      {"library folder", "/opt/q/bin/", "/opt/q/lib/quillon/", &TluProgramPaths::LibraryFolder},
      {"audio library", "/opt/q/bin/libbass.so", "/opt/q/lib/quillon/libbass.so",
       &TluProgramPaths::AudioLibrary},
      {"effects", "/opt/q/bin/data/Sound.dat", "/opt/q/lib/quillon/Sound.dat", &TluProgramPaths::SoundData},
  };
  for (const auto& c : cases) {
    EXPECT_EQ((portable.*c.Get)(), c.Portable) << c.What;
    EXPECT_EQ((installed.*c.Get)(), c.Installed) << c.What;
  }
  EXPECT_EQ(portable.EngineFolders(), std::vector<std::string>{"/opt/q/bin/Engines/"});
  // Installed mode lists the shipped engines folder first and the user's engine folder second.
  EXPECT_EQ(installed.EngineFolders(),
            (std::vector<std::string>{"/opt/q/lib/quillon/engines/", data + "Engines/"}));

  // The settings file swaps the .so extension for .ini. In installed mode it moves into the config
  // Engines folder, whichever engine folder the library came from. An empty library name gives an
  // empty result in both modes.
  EXPECT_EQ(portable.EngineSettingsFile("/opt/q/bin/Engines/OstrelEngine.so"),
            "/opt/q/bin/Engines/OstrelEngine.ini");
  EXPECT_EQ(installed.EngineSettingsFile("/opt/q/lib/quillon/engines/OstrelEngine.so"),
            cfg + "Engines/OstrelEngine.ini");
  EXPECT_EQ(installed.EngineSettingsFile(data + "Engines/Mine.so"), cfg + "Engines/Mine.ini");
  EXPECT_TRUE(installed.EngineSettingsFile({}).empty());
  EXPECT_TRUE(portable.EngineSettingsFile({}).empty());
}

TEST_F(ProgramPaths, UnsetOrRelativeXdgVariablesMeanTheHomeDefaults) {
  // Null stands for unset. An empty or relative value must be ignored just like an unset one,
  // falling back to .config and .local/share under HOME.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/cfg"}) {
    if (value == nullptr) {
      unsetenv("XDG_CONFIG_HOME");
      unsetenv("XDG_DATA_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", value, 1);
      setenv("XDG_DATA_HOME", value, 1);
    }
    const TluProgramPaths installed = TluProgramPaths::Installed("/usr/bin/");
    EXPECT_EQ(installed.ConfigFile(), Home + ".config/quillon/Config.ini") << (value ? value : "unset");
    EXPECT_EQ(installed.TorrentFolder(), Home + ".local/share/quillon/Torrent/") << (value ? value : "unset");
  }
}

TEST_F(ProgramPaths, AnInstalledProgramMakesItsOwnFoldersAndAPortableOneNone) {
  setenv("XDG_CONFIG_HOME", In("cfg").c_str(), 1);
  setenv("XDG_DATA_HOME", In("data").c_str(), 1);
  std::string error;
  // Portable mode creates nothing, so neither the program folder nor the config folder appears.
  ASSERT_TRUE(TluProgramPaths::Portable(In("bin")).MakeOwnFolders(error)) << error;
  EXPECT_FALSE(fs::exists(In("bin")));
  EXPECT_FALSE(fs::exists(In("cfg")));

  const TluProgramPaths installed = TluProgramPaths::Installed(In("bin"));
  ASSERT_TRUE(installed.MakeOwnFolders(error)) << error;
  // Each folder the installed mode writes to is created with owner-only 0700 access.
  for (const std::string& folder :
       {installed.EngineSettingsFolder(), installed.UserEngineFolder(), installed.TorrentFolder()}) {
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(Mode(folder), 0700u) << folder;
  }
  // A second start finds them there.
  EXPECT_TRUE(installed.MakeOwnFolders(error)) << error;

  // A file where a folder belongs stops it, with the place named.
  fs::remove_all(In("data"));
  // A plain file where the data subfolder belongs makes creation fail, and the error text must
  // contain that path.
  Sandbox.Write("data/quillon", "");
  EXPECT_FALSE(installed.MakeOwnFolders(error));
  EXPECT_NE(error.find(In("data/quillon")), std::string::npos) << error;
}

TEST_F(ProgramPaths, TheRuntimeFolderIsMadePrivateAndCheckedBeforeUse) {
  const std::string runtime = Sandbox.MakeFolder("run").string();
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::string error;
  // With XDG_RUNTIME_DIR set, the runtime folder is a subfolder of it and is created 0700.
  EXPECT_EQ(TluProgramPaths::RuntimeFolder(error), runtime + "/quillon/") << error;
  EXPECT_EQ(Mode(runtime + "/quillon"), 0700u);

  // Without XDG_RUNTIME_DIR: a folder of the user's own in the temporary folder.
  unsetenv("XDG_RUNTIME_DIR");
  const std::string temp = Sandbox.MakeFolder("tmp").string();
  setenv("TMP", temp.c_str(), 1);
  // The fallback name carries the effective user id, so users sharing one temporary folder get
  // separate folders.
  const std::string own = temp + "/quillon-" + std::to_string(geteuid()) + "/";
  EXPECT_EQ(TluProgramPaths::RuntimeFolder(error), own) << error;
  EXPECT_EQ(Mode(own), 0700u);

  // What someone else may have put there first is refused, not used.
  struct {
    const char* Case;
    const char* Expected;
    void (*Prepare)(const std::string& folder, const std::string& sandbox);
  } const cases[] = {
      {"group access", "open to other users",
       [](const std::string& f, const std::string&) { chmod(f.c_str(), 0750); }},
      {"other access", "open to other users",
       [](const std::string& f, const std::string&) { chmod(f.c_str(), 0701); }},
      {"a file", "not a folder",
       [](const std::string& f, const std::string&) {
         // The folder path ends with '/', so the substr drops it to name the entry itself. Here
         // that entry becomes a regular file.
         fs::remove_all(f);
         std::ofstream(f.substr(0, f.size() - 1)) << "x";
       }},
      {"a link to a private folder", "not a folder",
       [](const std::string& f, const std::string& sandbox) {
         // A symlink is refused as not a folder even though its target is a private folder that
         // would pass the permission check.
         fs::remove_all(f);
         fs::create_directory(sandbox + "/elsewhere");
         chmod((sandbox + "/elsewhere").c_str(), 0700);
         fs::create_directory_symlink(sandbox + "/elsewhere", f.substr(0, f.size() - 1));
       }},
  };
  // Each round removes the folder and lets RuntimeFolder create it fresh. It then tampers with the
  // folder and expects an empty result, with the matching reason in the error.
  for (const auto& c : cases) {
    fs::remove_all(own.substr(0, own.size() - 1));
    // The link target from the previous round is removed too, so create_directory starts from
    // nothing.
    fs::remove_all(Sandbox.Path() / "elsewhere");
    ASSERT_EQ(TluProgramPaths::RuntimeFolder(error), own) << c.Case;
    c.Prepare(own, Sandbox.Path().string());
    error.clear();
    EXPECT_EQ(TluProgramPaths::RuntimeFolder(error), "") << c.Case;
    EXPECT_NE(error.find(c.Expected), std::string::npos) << c.Case << ": " << error;
  }

  // Another user's folder: only root can make one to test with.
  fs::remove_all(own.substr(0, own.size() - 1));
  ASSERT_EQ(TluProgramPaths::RuntimeFolder(error), own);
  // Handing the folder to another owner with chown needs root, so other users skip the rest.
  if (geteuid() != 0)
    GTEST_SKIP() << "giving a folder to another user needs root";
  ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
  EXPECT_EQ(TluProgramPaths::RuntimeFolder(error), "");
  EXPECT_NE(error.find("owned by another user"), std::string::npos) << error;
}

TEST_F(ProgramPaths, RuntimeFilesAreNamedPerProgramFolder) {
  const TluProgramPaths a = TluProgramPaths::Portable("/a/bin/");
  // The name depends only on the program folder: the mode and a trailing slash do not change it,
  // but a different folder does. It is the given prefix, a hyphen and 16 more characters.
  EXPECT_EQ(a.RuntimeFileName("instance"), TluProgramPaths::Installed("/a/bin").RuntimeFileName("instance"));
  EXPECT_NE(a.RuntimeFileName("instance"), TluProgramPaths::Portable("/b/bin/").RuntimeFileName("instance"));
  EXPECT_EQ(a.RuntimeFileName("instance").rfind("instance-", 0), 0u);
  EXPECT_EQ(a.RuntimeFileName("instance").size(), std::string("instance-").size() + 16);
}

} // namespace
