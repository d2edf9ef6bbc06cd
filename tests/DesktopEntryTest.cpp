// scripts/install-desktop: the desktop entry and icons it writes under $XDG_DATA_HOME for a portable
// folder, checked with desktop-file-validate, and taken away again with --remove.

#include "ChildProcess.h"
#include "ProgramRunner.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::HasProgram;
using e2e::TRun;

const fs::path kScript = fs::path(QUILLON_SOURCE_DIR) / "scripts" / "install-desktop";
const int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Width and height from a PNG's header; 0 x 0 when it is none.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes) {
  // The width and height sit at offsets 16 and 20: an 8-byte signature, then the IHDR chunk's
  // 4-byte length and 4-byte type. Anything under 24 bytes, including the empty read of a missing
  // file, yields 0 x 0, so the size check fails instead of reading past the end.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
    return {0, 0};
  // Reads four bytes big-endian: 00 00 01 00 gives 256. The cast to unsigned char keeps a byte
  // such as 0x80 from sign-extending into the upper bits.
  const auto word = [&bytes](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return {word(16), word(20)};
}

class DesktopEntry : public ::testing::Test {
protected:
  // FHome and FScratch are members, so they are built before this body runs and uses them; the
  // entry and icons are then expected under FHome/share, which Entry() and Icons() name.
  DesktopEntry() {
    ::setenv("XDG_DATA_HOME", (FHome / "share").c_str(), 1);
    ::setenv("HOME", FHome.Path().c_str(), 1);
    // A portable folder whose name needs every escape the entry has: a blank, "$", "%", '"' and "\".
    FFolder = FHome.MakeFolder("my $dir 100% \"Q\" a\\b");
    // A stub program, made executable by owner_all; without it the script refuses the folder, as
    // the "no program" case shows.
    FHome.Write(FFolder / "Quillon", "#!/bin/sh\n");
    fs::permissions(FFolder / "Quillon", fs::perms::owner_all);
    fs::create_directories(FFolder / "data");
    // The build's full icon set; removing any size makes the script refuse the folder, as the
    // 64x64 case shows.
    fs::copy(fs::path(QUILLON_BIN_DIR) / "data" / "icons", FFolder / "data" / "icons",
             fs::copy_options::recursive);
  }

  TRun Run(const std::vector<std::string>& args) {
    return e2e::RunProgram(kScript, args, "/", FScratch.Path());
  }

  [[nodiscard]] fs::path Entry() const { return FHome / "share" / "applications" / "quillon.desktop"; }
  [[nodiscard]] fs::path Icons() const { return FHome / "share" / "icons" / "hicolor"; }

  testkit::TTempFolder FHome{"desktop-home"};
  testkit::TTempFolder FScratch{"desktop-out"};
  fs::path FFolder;
};

TEST_F(DesktopEntry, InstallsAValidEntryForTheFolderWithTheIcons) {
  const TRun run = Run({FFolder.string()});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  ASSERT_TRUE(fs::exists(Entry()));
  const std::vector<std::string> lines = e2e::Lines(FHome.Read(Entry()));
  const auto has = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(
      has("Exec=\"" + FHome.Path().string() + "/my \\\\$dir 100%% \\\\\"Q\\\\\" a\\\\\\\\b/Quillon\" %u"))
      << FHome.Read(Entry());
  // TryExec takes no Exec quoting, only string escaping: the backslash doubles to \\, while "$",
  // "%" and '"' stay as they are.
  EXPECT_TRUE(has("TryExec=" + FHome.Path().string() + "/my $dir 100% \"Q\" a\\\\b/Quillon"));
  EXPECT_TRUE(has("MimeType=application/x-bittorrent;x-scheme-handler/magnet;"));
  EXPECT_TRUE(has("Icon=quillon"));

  if (HasProgram("desktop-file-validate")) {
    const TRun valid =
        e2e::RunProgram("/usr/bin/env", {"desktop-file-validate", Entry().string()}, "/", FScratch.Path());
    EXPECT_EQ(valid.ExitCode, 0) << valid.Out << valid.Err;
    EXPECT_EQ(valid.Out + valid.Err, "") << "no warning either";
  }
  // The MIME cache is checked only where update-desktop-database exists to build it.
  if (HasProgram("update-desktop-database")) {
    const std::string cache = FHome.Read(FHome / "share" / "applications" / "mimeinfo.cache");
    EXPECT_NE(cache.find("application/x-bittorrent=quillon.desktop;"), std::string::npos) << cache;
    EXPECT_NE(cache.find("x-scheme-handler/magnet=quillon.desktop;"), std::string::npos) << cache;
  }

  // Each listed size must be a PNG of exactly that size; a missing file reads as 0 x 0 and fails.
  for (int size : kSizes) {
    const fs::path png =
        Icons() / (std::to_string(size) + "x" + std::to_string(size)) / "apps" / "quillon.png";
    EXPECT_EQ(PngSize(FHome.Read(png)),
              std::make_pair(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size)))
        << png;
  }
  // The scalable icon must match the source SVG byte for byte.
  EXPECT_EQ(FHome.Read(Icons() / "scalable" / "apps" / "quillon.svg"),
            FHome.Read(fs::path(QUILLON_SOURCE_DIR) / "app" / "resources" / "quillon.svg"));
}

TEST_F(DesktopEntry, RemoveTakesTheEntryAndTheIconsAway) {
  ASSERT_EQ(Run({FFolder.string()}).ExitCode, 0);
  // Another program's icon in the same theme stays.
  FHome.Write(Icons() / "48x48" / "apps" / "other.png", "x");
  // other.png was written after the install, so this checks that --remove deletes only the files
  // it installed.
  const TRun removed = Run({"--remove"});
  EXPECT_EQ(removed.ExitCode, 0) << removed.Err;
  EXPECT_FALSE(fs::exists(Entry()));
  for (int size : kSizes)
    EXPECT_FALSE(
        fs::exists(Icons() / (std::to_string(size) + "x" + std::to_string(size)) / "apps" / "quillon.png"));
  EXPECT_FALSE(fs::exists(Icons() / "scalable" / "apps" / "quillon.svg"));
  EXPECT_TRUE(fs::exists(Icons() / "48x48" / "apps" / "other.png"));
  // A second --remove finds nothing and must still succeed.
  EXPECT_EQ(Run({"--remove"}).ExitCode, 0) << "nothing left to remove is no error";
}

TEST_F(DesktopEntry, RefusesAFolderWithoutTheProgramOrItsIcons) {
  // Err is matched as a substring. Usage errors exit 2; a folder lacking the program or icons
  // exits 1.
  struct {
    const char* Name;
    std::vector<std::string> Args;
    int ExitCode;
    std::string Err; // a part of it
  } const cases[] = {
      {.Name = "no program", .Args = {FHome.Path().string()}, .ExitCode = 1, .Err = "no program in"},
      {.Name = "two folders", .Args = {FFolder.string(), FFolder.string()}, .ExitCode = 2, .Err = "usage:"},
      {.Name = "unknown option", .Args = {"--all"}, .ExitCode = 2, .Err = "usage:"},
      {.Name = "remove with a folder",
       .Args = {"--remove", FFolder.string()},
       .ExitCode = 2,
       .Err = "usage:"},
  };
  for (const auto& c : cases) {
    const TRun run = Run(c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Name << ": " << run.Err;
    EXPECT_NE(run.Err.find(c.Err), std::string::npos) << c.Name << ": " << run.Err;
  }
  fs::remove_all(FFolder / "data" / "icons" / "hicolor" / "64x64");
  const TRun noIcons = Run({FFolder.string()});
  EXPECT_EQ(noIcons.ExitCode, 1);
  EXPECT_NE(noIcons.Err.find("the icons are missing"), std::string::npos) << noIcons.Err;
  // Not even the share folder may exist, so every check must come before the script creates
  // anything.
  EXPECT_FALSE(fs::exists(FHome / "share")) << "nothing is written for a refused folder";
}

// A desktop without a desktop environment (i3, sway, plain X): xdg-mime and xdg-open in their generic
// mode, the system's entries in a folder of the test's own.
class DesktopHandlers : public DesktopEntry {
protected:
  // Points the system data folders into FHome and unsets XDG_CURRENT_DESKTOP, so the xdg tools
  // fall back to their generic mode.
  DesktopHandlers() {
    ::setenv("XDG_DATA_DIRS", (FHome / "system").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (FHome / "config").c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    // A program whose path needs no quoting, writing what it is given.
    FPlain = FHome.MakeFolder("plain");
    // The stub writes each argument as "[arg]" on its own line into "$0.args", which is
    // FPlain/Quillon.args; the xdg-open test reads it back.
    FHome.Write(FPlain / "Quillon",
                "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0.args\"\n");
    fs::permissions(FPlain / "Quillon", fs::perms::owner_all);
    fs::create_directories(FPlain / "data");
    fs::copy(fs::path(QUILLON_BIN_DIR) / "data" / "icons", FPlain / "data" / "icons",
             fs::copy_options::recursive);
  }
  // Unsets the two variables this fixture added; the base fixture's HOME and XDG_DATA_HOME remain
  // set.
  ~DesktopHandlers() override {
    ::unsetenv("XDG_DATA_DIRS");
    ::unsetenv("XDG_CONFIG_HOME");
  }

  // The torrent client the user had before: a system entry for both types.
  void InstallClient() {
    FHome.Write(fs::path("system") / "applications" / "client.desktop",
                "[Desktop Entry]\nType=Application\nName=Client\nExec=/bin/true %U\n"
                "MimeType=application/x-bittorrent;x-scheme-handler/magnet;\n");
    // Builds mimeinfo.cache in the system folder. Its result is ignored here; the assertion that
    // client.desktop is the default catches a failure.
    e2e::RunProgram("/usr/bin/env", {"update-desktop-database", (FHome / "system" / "applications").string()},
                    "/", FScratch.Path());
  }

  std::string Default(const std::string& type) {
    const TRun run =
        e2e::RunProgram("/usr/bin/env", {"xdg-mime", "query", "default", type}, "/", FScratch.Path());
    // The first line of xdg-mime's output, or empty when it printed nothing.
    return run.Out.empty() ? std::string() : run.Out.substr(0, run.Out.find('\n'));
  }

  fs::path FPlain;
};

TEST_F(DesktopHandlers, InstallingKeepsTheUsersPrograms) {
  if (!HasProgram("xdg-mime") || !HasProgram("update-desktop-database"))
    GTEST_SKIP() << "xdg-utils and desktop-file-utils come with scripts/setup";
  InstallClient();
  for (const char* type : {"application/x-bittorrent", "x-scheme-handler/magnet"})
    ASSERT_EQ(Default(type), "client.desktop") << type;
  // A plain install must leave the user's defaults alone; only --default (below) takes them over.
  ASSERT_EQ(Run({FPlain.string()}).ExitCode, 0);
  for (const char* type : {"application/x-bittorrent", "x-scheme-handler/magnet"})
    EXPECT_EQ(Default(type), "client.desktop") << type << ": still the user's program";
  ASSERT_EQ(Run({"--default", FPlain.string()}).ExitCode, 0);
  for (const char* type : {"application/x-bittorrent", "x-scheme-handler/magnet"})
    EXPECT_EQ(Default(type), "quillon.desktop") << type << ": asked for";
}

// The entry of a plain path names the program without quotes, and xdg-open's generic mode (no desktop
// detected, under a bare X server) starts it with the link.
TEST_F(DesktopHandlers, XdgOpenStartsTheProgramWithoutADesktop) {
  if (!HasProgram("xdg-open") || !HasProgram("Xvfb"))
    GTEST_SKIP() << "xdg-utils and Xvfb come with scripts/setup";
  ASSERT_EQ(Run({"--default", FPlain.string()}).ExitCode, 0);
  // A path with nothing to escape appears in Exec bare, followed by " %u".
  EXPECT_NE(FHome.Read(Entry()).find("\nExec=" + (FPlain / "Quillon").string() + " %u\n"), std::string::npos)
      << FHome.Read(Entry());

  e2e::TChild xvfb;
  const std::string display = e2e::StartXvfb(xvfb);
  const std::string magnet = "magnet:?xt=urn:btih:0123456789ABCDEF0123456789ABCDEF01234567&dn=a";
  TRun opened;
  // DISPLAY is unset right after xdg-open and before any assertion can end the test, so later
  // tests never inherit the display.
  if (!display.empty()) {
    opened = e2e::RunProgram("/usr/bin/env", {"xdg-open", magnet}, "/", FScratch.Path());
    ::unsetenv("DISPLAY");
  }
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  EXPECT_EQ(opened.ExitCode, 0) << opened.Out << opened.Err;
  // The program must have received exactly one argument: the link, unchanged.
  EXPECT_EQ(FHome.Read(FPlain / "Quillon.args"), "[" + magnet + "]\n");
}

} // namespace
