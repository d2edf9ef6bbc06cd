#pragma once
// Programs the end-to-end tests start beside the one under test (Xvfb, the program itself), each in a
// process group of its own so that whatever it starts goes with it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace e2e {

/// Whether `name` is a program on the PATH.
inline bool HasProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

/// A child process in a process group of its own, killed with its group unless it has ended.
class TChild {
public:
  TChild() = default;
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  ~TChild() {
    if (FPid > 0) {
      kill(-FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
  }
  /// Forks; the child joins a group of its own and runs `exec`, which replaces it (exit 127 if it returns).
  void Start(const std::function<void()>& exec) {
    FPid = fork();
    if (FPid == 0) {
      setpgid(0, 0);
      exec();
      _exit(127);
    }
  }
  /// The exit status once it ends within `timeout` (-1 for a signal); nothing while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }
  [[nodiscard]] pid_t Pid() const { return FPid; }

private:
  pid_t FPid = -1;
};

/// Starts Xvfb in `xvfb` on a display it picks itself and sets DISPLAY to it; the display's number, or
/// empty when Xvfb did not start.
inline std::string StartXvfb(TChild& xvfb) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0)
    return {};
  xvfb.Start([&] {
    close(pipeFds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(pipeFds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
  });
  close(pipeFds[1]);
  std::string display;
  pollfd ready{pipeFds[0], POLLIN, 0};
  char c = 0;
  while (poll(&ready, 1, 10000) == 1 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
    display += c;
  close(pipeFds[0]);
  if (!display.empty())
    setenv("DISPLAY", (":" + display).c_str(), 1);
  return display;
}

} // namespace e2e
