// scripts/demo on a real X server (Xvfb): it starts the fixture site and the program from a private copy
// of the build's portable folder pointed at it; the copy's quillon-cli searches and downloads through the
// site; closing the program with Ctrl+Q ends the demo, stops the site and removes the copy. It runs once
// per language: the locale alone decides the language of the program's window.

#include "ChildProcess.h"
#include "ProgramRunner.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::HasProgram;
using e2e::TChild;
using e2e::TRun;

// The program's caption in the language its locale picks.
struct TDemoLanguage {
  const char* Name;
  const char* Locale;
  const char* Caption;
};

// The value after `prefix` on a line of `text`; empty when no line starts with it.
std::string LineValue(const std::string& text, const std::string& prefix) {
  for (const std::string& line : e2e::Lines(text))
    if (line.rfind(prefix, 0) == 0)
      return line.substr(prefix.size());
  return {};
}

bool PortAnswers(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

class DemoScript : public ::testing::TestWithParam<TDemoLanguage> {};

TEST_P(DemoScript, ServesTheProgramAndStopsWhenItCloses) {
  const std::string caption = GetParam().Caption;
  if (!HasProgram("Xvfb") || !HasProgram("xdotool"))
    GTEST_SKIP() << "Xvfb and xdotool come with scripts/setup";
  testkit::TTempFolder scratch{"demo-test"};

  TChild xvfb;
  ASSERT_FALSE(e2e::StartXvfb(xvfb).empty()) << "Xvfb did not start";

  const fs::path out = scratch / "demo.txt";
  // In a sanitizer build the program's leak check would report what the system's D-Bus library, reached
  // through Qt's X11 platform, keeps until the end; the program's own leaks are still reported.
  const fs::path suppressions = scratch.Write("lsan.supp", "leak:libdbus-1.so\n");
  TChild demo;
  demo.Start([&] {
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions.string()).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LC_ALL", GetParam().Locale, 1);
    unsetenv("LANGUAGE");
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    const std::string script = QUILLON_SOURCE_DIR "/scripts/demo";
    execl(script.c_str(), script.c_str(), "--build", QUILLON_BUILD_DIR, static_cast<char*>(nullptr));
  });

  std::string site;
  std::string folder;
  for (int i = 0; i < 200 && folder.empty(); ++i) {
    std::this_thread::sleep_for(50ms);
    site = LineValue(e2e::ReadAll(out), "demo: site ");
    folder = LineValue(e2e::ReadAll(out), "demo: program folder ");
  }
  ASSERT_FALSE(folder.empty()) << e2e::ReadAll(out);
  ASSERT_EQ(site.rfind("http://127.0.0.1:", 0), 0u) << site;
  const int port = std::stoi(site.substr(std::string("http://127.0.0.1:").size()));
  EXPECT_TRUE(PortAnswers(port));

  // The copy searches and downloads through the site: its engines and cache hosts point there.
  const TRun search = e2e::RunProgram(fs::path(folder) / "quillon-cli",
                                      {"search", "--engine", "Nimbrel磁力引擎", "demo"}, "/", scratch.Path());
  EXPECT_EQ(search.ExitCode, 0) << search.Err;
  const std::vector<std::string> hits = e2e::Lines(search.Out);
  ASSERT_EQ(hits.size(), 4u) << search.Out << search.Err;
  const std::string magnet = hits[1].substr(hits[1].find("magnet:"), 60);
  const TRun download = e2e::RunProgram(fs::path(folder) / "quillon-cli",
                                        {"download", "--service", "2", magnet}, "/", scratch.Path());
  EXPECT_EQ(download.ExitCode, 0) << download.Err;

  // The program's window, then Ctrl+Q as a user closes it.
  std::string window;
  for (int i = 0; i < 100 && window.empty(); ++i) {
    const TRun found =
        e2e::RunProgram("/usr/bin/env", {"xdotool", "search", "--onlyvisible", "--name", "^" + caption + "$"},
                        "/", scratch.Path());
    window = LineValue(found.Out, "");
    if (window.empty())
      std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(window.empty()) << e2e::ReadAll(out);
  std::this_thread::sleep_for(500ms); // let it finish starting up
  EXPECT_EQ(e2e::RunProgram("/usr/bin/env", {"xdotool", "windowfocus", "--sync", window}, "/", scratch.Path())
                .ExitCode,
            0);
  EXPECT_EQ(
      e2e::RunProgram("/usr/bin/env", {"xdotool", "key", "--clearmodifiers", "ctrl+q"}, "/", scratch.Path())
          .ExitCode,
      0);

  const std::optional<int> exitCode = demo.Wait(15s);
  ASSERT_TRUE(exitCode.has_value()) << "the demo did not end with the program: " << e2e::ReadAll(out);
  EXPECT_EQ(*exitCode, 0) << e2e::ReadAll(out);
  EXPECT_FALSE(PortAnswers(port)) << "the site stopped";
  EXPECT_FALSE(fs::exists(folder)) << "the private copy is gone";
}

// The C locale keeps the designed Chinese; an English locale gives the English catalogue's caption, which
// the program finds built into itself.
INSTANTIATE_TEST_SUITE_P(Languages, DemoScript,
                         ::testing::Values(TDemoLanguage{.Name = "Chinese",
                                                         .Locale = "C.UTF-8",
                                                         .Caption = "Tovik  磁力链接搜索工具"},
                                           TDemoLanguage{.Name = "English",
                                                         .Locale = "en_US.UTF-8",
                                                         .Caption = "Tovik  Magnet Link Search Tool"}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
