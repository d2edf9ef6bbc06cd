// The Debian package on this machine, as a user gets it: scripts/package packs this build, dpkg installs it,
// /usr/bin/Quillon starts under Xvfb for a user whose home is a fresh folder, /usr/bin/quillon-cli searches
// and downloads through the fixture site on 127.0.0.1 with settings in that user's XDG folders, and dpkg
// takes the package away again. Nothing may be written under /usr meanwhile, and nothing of the package
// may stay. Needs root (CI runs as root); a quillon package that was there before is left alone.

#include "CacheSiteCatalogue.h"
#include "ChildProcess.h"
#include "FixtureSite.h"
#include "NoProxyEnvironment.h"
#include "ProgramRunner.h"
#include "SearchSiteCatalogue.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::HasProgram;
using e2e::StartXvfb;
using e2e::TChild;
using e2e::TRun;

constexpr const char* kPackage = "quillon";
// The window's caption in the C locale.
constexpr const char* kCaption = "Tovik  磁力链接搜索工具";

/// dpkg's short status of the package ("ii ", "rc "...); empty when dpkg has never heard of it.
std::string PackageStatus(const fs::path& scratch) {
  const TRun run =
      e2e::RunProgram("/usr/bin/dpkg-query", {"-W", "-f=${db:Status-Abbrev}", kPackage}, "/", scratch);
  return run.ExitCode == 0 ? run.Out : std::string();
}

/// Installs the package with dpkg and purges it again when it goes, whatever the test's outcome.
class TInstalledPackage {
public:
  explicit TInstalledPackage(fs::path scratch) : FScratch(std::move(scratch)) {}
  TInstalledPackage(const TInstalledPackage&) = delete;
  TInstalledPackage& operator=(const TInstalledPackage&) = delete;
  ~TInstalledPackage() {
    if (FTried)
      (void)Purge();
  }

  TRun Install(const fs::path& deb) {
    FTried = true;
    return e2e::RunProgram("/usr/bin/dpkg", {"-i", deb.string()}, "/", FScratch);
  }
  TRun Purge() {
    FTried = false;
    return e2e::RunProgram("/usr/bin/dpkg", {"--purge", kPackage}, "/", FScratch);
  }

private:
  fs::path FScratch;
  bool FTried = false;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

/// The files (not folders) below `folder`, relative to it.
std::set<std::string> FilesBelow(const fs::path& folder) {
  std::set<std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (!it->is_directory(error))
      files.insert(fs::relative(it->path(), folder).string());
  }
  return files;
}

TEST(Package, InstallsRunsForAFreshUserAndGoesAwayCleanly) {
  if (geteuid() != 0)
    GTEST_SKIP() << "installing a package needs root (CI runs as root)";
  if (!HasProgram("dpkg") || !HasProgram("cpack") || !HasProgram("Xvfb") || !HasProgram("xdotool"))
    GTEST_SKIP() << "dpkg, cpack, Xvfb and xdotool come with scripts/setup";
  testkit::TTempFolder scratch{"package-test"};
  const std::string before = PackageStatus(scratch.Path());
  if (!before.empty() && before.rfind("un", 0) != 0)
    GTEST_SKIP() << "a quillon package is on this machine (" << before << "); the test leaves it alone";

  // The package of this very build, checked with lintian.
  const TRun packed = e2e::RunProgram(QUILLON_SOURCE_DIR "/scripts/package",
                                      {"--build", QUILLON_BUILD_DIR, "--output", (scratch / "deb").string()},
                                      "/", scratch.Path());
  ASSERT_EQ(packed.ExitCode, 0) << packed.Out << packed.Err;
  const std::vector<std::string> packedLines = e2e::Lines(packed.Out);
  ASSERT_FALSE(packedLines.empty());
  const fs::path deb = packedLines.back();
  EXPECT_EQ(deb.filename().string().rfind("quillon_1.0.0_", 0), 0u) << deb;
  const TRun fields =
      e2e::RunProgram("/usr/bin/dpkg-deb", {"-f", deb.string(), "Depends"}, "/", scratch.Path());
  EXPECT_TRUE(Contains(fields.Out, "libqt6widgets6") && Contains(fields.Out, "libcurl") &&
              Contains(fields.Out, "qt6-qpa-plugins"))
      << fields.Out;

  TInstalledPackage package(scratch.Path());
  const TRun installed = package.Install(deb);
  ASSERT_EQ(installed.ExitCode, 0) << installed.Out << installed.Err;
  EXPECT_EQ(PackageStatus(scratch.Path()), "ii ");
  // From here on nothing may change below /usr: the programs write only into the user's folders.
  const fs::path stamp = scratch.Write("stamp", "");
  std::this_thread::sleep_for(20ms);

  const TRun listed = e2e::RunProgram("/usr/bin/dpkg", {"-L", kPackage}, "/", scratch.Path());
  const std::vector<std::string> packageFiles = e2e::Lines(listed.Out);
  const std::set<std::string> listedSet(packageFiles.begin(), packageFiles.end());
  const std::vector<std::string> expected = {
      "/usr/bin/Quillon",
      "/usr/bin/quillon-cli",
      "/usr/lib/quillon/libbass.so",
      "/usr/lib/quillon/Sound.dat",
      "/usr/lib/quillon/libquillon_swarm.so",
      "/usr/lib/quillon/engines/OstrelEngine.so",
      "/usr/lib/quillon/engines/NimbrelEngine.so",
      "/usr/share/applications/quillon.desktop",
      "/usr/share/metainfo/app.quillon.Quillon.metainfo.xml",
      "/usr/share/icons/hicolor/scalable/apps/quillon.svg",
      "/usr/share/icons/hicolor/16x16/apps/quillon.png",
      "/usr/share/icons/hicolor/256x256/apps/quillon.png",
      "/usr/share/man/man1/Quillon.1.gz",
      "/usr/share/man/man1/quillon-cli.1.gz",
      "/usr/share/doc/quillon/copyright",
  };
  for (const std::string& file : expected) {
    EXPECT_TRUE(listedSet.contains(file)) << file;
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
  }
  EXPECT_FALSE(fs::exists("/usr/bin/portable")) << "an installed program runs in installed mode";
  // Nothing points back into the build: the programs and modules carry no library search path.
  for (const char* binary :
       {"/usr/bin/Quillon", "/usr/bin/quillon-cli", "/usr/lib/quillon/libbass.so",
        "/usr/lib/quillon/libquillon_swarm.so", "/usr/lib/quillon/engines/OstrelEngine.so"}) {
    const TRun dynamic = e2e::RunProgram("/usr/bin/readelf", {"-d", binary}, "/", scratch.Path());
    EXPECT_EQ(dynamic.ExitCode, 0) << binary;
    EXPECT_FALSE(Contains(dynamic.Out, "RUNPATH") || Contains(dynamic.Out, "RPATH")) << binary << dynamic.Out;
  }
  // The desktop learnt the entry's types through the package's triggers, and no default was set for them.
  if (fs::exists("/usr/share/applications/mimeinfo.cache")) {
    const std::string cache = e2e::ReadAll("/usr/share/applications/mimeinfo.cache");
    EXPECT_TRUE(Contains(cache, "quillon.desktop")) << cache;
  }
  for (const char* defaults : {"/usr/share/applications/mimeapps.list", "/etc/xdg/mimeapps.list"}) {
    EXPECT_FALSE(Contains(e2e::ReadAll(defaults), "quillon")) << defaults;
  }

  // A user with an empty home.
  const fs::path home = scratch.MakeFolder("home");
  const fs::path runtime = scratch.MakeFolder("run");
  chmod(runtime.c_str(), 0700);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
  setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("LANGUAGE");
  const fs::path config = home / ".config/quillon";
  const fs::path data = home / ".local/share/quillon";

  TChild xvfb;
  ASSERT_FALSE(StartXvfb(xvfb).empty()) << "Xvfb did not start";
  {
    // The first start has no settings, so its status notice would go to the maker's server: every
    // request goes to a proxy on a closed loopback port instead, and fails at once.
    const fs::path out = scratch / "quillon.txt";
    TChild quillon;
    quillon.Start([&] {
      for (const char* proxy :
           {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        setenv(proxy, "http://127.0.0.1:9", 1);
      unsetenv("no_proxy");
      unsetenv("NO_PROXY");
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      execl("/usr/bin/Quillon", "Quillon", static_cast<char*>(nullptr));
    });
    std::string window;
    for (int i = 0; i < 150 && window.empty(); ++i) {
      const TRun found = e2e::RunProgram(
          "/usr/bin/env", {"xdotool", "search", "--onlyvisible", "--name", kCaption}, "/", scratch.Path());
      window = found.Out.substr(0, found.Out.find('\n'));
      if (window.empty())
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(window.empty()) << "no window: " << e2e::ReadAll(out);
    std::this_thread::sleep_for(500ms);

    // The program made its own folders in the user's XDG folders, and its hand-over socket in the runtime
    // folder: a second start with a torrent file hands it over and ends.
    EXPECT_TRUE(fs::is_directory(config / "Engines"));
    EXPECT_TRUE(fs::is_directory(data / "Torrent"));
    EXPECT_TRUE(fs::is_directory(data / "Engines"));
    const std::string torrentFile = QUILLON_TEST_DATA_DIR "/tr-single.torrent";
    const TRun second = e2e::RunProgram("/usr/bin/Quillon", {torrentFile}, "/", scratch.Path());
    EXPECT_EQ(second.ExitCode, 0) << second.Err;
    std::set<std::string> sockets = FilesBelow(runtime / "quillon");
    EXPECT_EQ(sockets.size(), 1u);
    EXPECT_EQ(sockets.begin()->rfind("instance-", 0), 0u) << *sockets.begin();

    // The window has done its part; it ends with its process group when `quillon` goes.
  }

  // quillon-cli with the engines' settings and the cache hosts in the user's XDG config folder.
  TFixtureSite site;
  InstallSearchSites(site);
  InstallCacheSites(site);
  const auto write = [](const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  };
  write(config / "Engines/OstrelEngine.ini",
        "[Site]\nRoot=" + site.BaseUrl() + std::string(kOstrelFixturePath) + "\n");
  write(config / "Engines/NimbrelEngine.ini",
        "[Site]\nRoot=" + site.BaseUrl() + std::string(kNimbrelFixturePath) + "\n");
  std::string hosts = "[Hosts]\n";
  for (int i = 0; i < 5; ++i)
    hosts += "Cache" + std::to_string(i) + "=127.0.0.1:" + std::to_string(site.Port()) + "\n";
  write(config / "Config.ini", hosts + "[Options]\nSwarmDht=0\nSwarmTimeout=1\n");

  const TRun engines = e2e::RunProgram("/usr/bin/quillon-cli", {"engines"}, "/", scratch.Path());
  EXPECT_EQ(engines.ExitCode, 0) << engines.Err;
  EXPECT_TRUE(Contains(engines.Out, "Ostrel") && Contains(engines.Out, "Nimbrel")) << engines.Out;
  for (const char* engine : {"Ostrel磁力引擎", "Nimbrel磁力引擎"}) {
    const TRun search = e2e::RunProgram("/usr/bin/quillon-cli", {"search", "--engine", engine, "ubuntu"}, "/",
                                        scratch.Path());
    EXPECT_EQ(search.ExitCode, 0) << engine << ": " << search.Err;
    EXPECT_TRUE(Contains(search.Out, "magnet:?xt=urn:btih:")) << engine << ": " << search.Out << search.Err;
  }
  const std::string hash = kCacheTorrents[0].InfoHash;
  const TRun download =
      e2e::RunProgram("/usr/bin/quillon-cli", {"download", "--service", "0", "magnet:?xt=urn:btih:" + hash},
                      "/", scratch.Path());
  EXPECT_EQ(download.ExitCode, 0) << download.Err;
  EXPECT_TRUE(fs::is_regular_file(data / "Torrent" / (hash + ".torrent"))) << download.Out << download.Err;
  // The swarm module is found in /usr/lib/quillon: a fetch from a swarm without peers runs to its limit.
  const TRun swarm = e2e::RunProgram(
      "/usr/bin/quillon-cli", {"download", "--service", "5", "magnet:?xt=urn:btih:" + std::string(40, '7')},
      "/", scratch.Path());
  EXPECT_EQ(swarm.ExitCode, 1);
  EXPECT_TRUE(Contains(swarm.Err, "1 秒内没有节点发送这个种子")) << swarm.Err;

  // Everything the user's programs wrote is in the user's folders, nothing below /usr.
  const TRun changed =
      e2e::RunProgram("/usr/bin/find", {"/usr", "-newer", stamp.string(), "-print"}, "/", scratch.Path());
  EXPECT_EQ(changed.Out, "") << "written below /usr";
  const std::set<std::string> homeFiles = FilesBelow(home);
  for (const std::string& file : homeFiles) {
    EXPECT_TRUE(file.rfind(".config/quillon/", 0) == 0 || file.rfind(".local/share/quillon/", 0) == 0 ||
                file.rfind(".cache/", 0) == 0)
        << file;
  }
  EXPECT_TRUE(homeFiles.contains(".local/share/quillon/Torrent/" + hash + ".torrent"));

  // Taken away: every file of the package is gone, and the desktop forgot the entry.
  const TRun purged = package.Purge();
  EXPECT_EQ(purged.ExitCode, 0) << purged.Err;
  EXPECT_EQ(PackageStatus(scratch.Path()).rfind("ii", 0), std::string::npos);
  for (const std::string& path : packageFiles) {
    std::error_code error;
    if (!fs::is_directory(path, error)) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(path, error))) << path << " stayed";
    }
  }
  EXPECT_FALSE(fs::exists("/usr/lib/quillon"));
  EXPECT_FALSE(fs::exists("/usr/share/doc/quillon"));
  if (fs::exists("/usr/share/applications/mimeinfo.cache")) {
    EXPECT_FALSE(Contains(e2e::ReadAll("/usr/share/applications/mimeinfo.cache"), "quillon.desktop"));
  }
}

} // namespace
