// The program's start as a user sees it: from exec of the window program (a portable folder with the two
// site engine modules, the sound effects and a Config.ini, as a user's folder has them) to the X server
// mapping its main window, beside a hello-world Qt main window (tool bar, tree view, status bar) started
// the same way. Both run on an Xvfb server of their own; a small X client watches the root window's
// SubstructureNotify events for the MapNotify of the child's top-level window. The two programs take turns
// (which one goes first alternates), and the medians of the pairs are printed with their ratio, as wall
// time and as the child's processor time up to the map (the fair figure on a busy machine).

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "ChildProcess.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr auto kMapTimeout = std::chrono::seconds(30);

double MsSince(TClock::time_point start, TClock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// Waits for `pid` to end; after `patience` it is killed.
void Reap(pid_t pid, std::chrono::milliseconds patience) {
  const auto deadline = TClock::now() + patience;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (TClock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// An Xvfb server of the bench's own on the first free display number.
class TXServer {
public:
  TXServer() {
    const std::string number = e2e::StartXvfb(FXvfb);
    if (number.empty())
      throw std::runtime_error("Xvfb did not start (is it installed?)");
    Name = ":" + number;
  }
  std::string Name;

private:
  e2e::TChild FXvfb;
};

// The X client that sees top-level windows being mapped.
class TMapWatcher {
public:
  explicit TMapWatcher(const std::string& display) : FDisplay(XOpenDisplay(display.c_str())) {
    if (FDisplay == nullptr)
      throw std::runtime_error("cannot open display " + display);
    FRoot = DefaultRootWindow(FDisplay);
    FPidAtom = XInternAtom(FDisplay, "_NET_WM_PID", False);
    XSelectInput(FDisplay, FRoot, SubstructureNotifyMask);
    XSync(FDisplay, False);
  }
  ~TMapWatcher() { XCloseDisplay(FDisplay); }
  TMapWatcher(const TMapWatcher&) = delete;
  TMapWatcher& operator=(const TMapWatcher&) = delete;

  // Forgets what an earlier start left in the queue.
  void Drain() {
    XSync(FDisplay, False);
    XEvent event;
    while (XPending(FDisplay) > 0)
      XNextEvent(FDisplay, &event);
  }

  // The moment the first managed top-level window of `pid` was mapped; nothing when the process ended
  // or the time ran out first.
  std::optional<TClock::time_point> WaitForMap(pid_t pid) {
    const auto deadline = TClock::now() + kMapTimeout;
    while (TClock::now() < deadline) {
      while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
        const auto seen = TClock::now();
        // Menus and tool tips are override-redirect; the main window is not.
        if (event.type == MapNotify && event.xmap.event == FRoot && !event.xmap.override_redirect &&
            WindowPid(event.xmap.window) == pid)
          return seen;
      }
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid)
        return std::nullopt;
      pollfd watch{ConnectionNumber(FDisplay), POLLIN, 0};
      poll(&watch, 1, 20);
    }
    return std::nullopt;
  }

private:
  pid_t WindowPid(Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(FDisplay, window, FPidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
      if (type == XA_CARDINAL && format == 32 && count == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
      XFree(data);
    }
    return pid;
  }

  Display* FDisplay;
  Window FRoot = 0;
  Atom FPidAtom = None;
};

struct TStart {
  double WallMs = 0;
  double CpuMs = 0; // every thread of the child, up to the map
};

// The portable folder a user unpacks: the program, its audio library and effects, two site engines, and
// a Config.ini whose status server is a closed local port (the start never waits on the network).
struct TSetup {
  TSetup() : Watcher(Server.Name) {
    Folder = fs::temp_directory_path() / ("quillon-startup-process-" + std::to_string(getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder / "Engines");
    fs::create_directories(Folder / "data");
    const fs::path bin = QUILLON_BIN_DIR;
    for (const char* file : {"Quillon", "libbass.so", "libquillon_swarm.so", "portable", "data/Sound.dat",
                             "Engines/OstrelEngine.so", "Engines/NimbrelEngine.so"})
      fs::copy_file(bin / file, Folder / file);
    std::ofstream(Folder / "Config.ini")
        << "[Hosts]\nStateServer=http://127.0.0.1:9\n[Options]\nDownloadOpen=1\nDeleteTorrentFile=0\n"
           "SearchIndex=0\nEngineIndex=1\n[SearchNames]\nubuntu=ubuntu\n";
    Program = (Folder / "Quillon").string();
  }
  ~TSetup() {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }

  // Starts `program` on the bench's display and times it to its main window's map; then ends it.
  TStart Time(const std::string& program) {
    Watcher.Drain();
    const auto start = TClock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("DISPLAY", Server.Name.c_str(), 1);
      unsetenv("QT_QPA_PLATFORM");
      unsetenv("WAYLAND_DISPLAY");
      const int devNull = open("/dev/null", O_WRONLY);
      dup2(devNull, 1);
      dup2(devNull, 2);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0)
      throw std::runtime_error("fork failed");
    clockid_t cpuClock{};
    const bool haveCpuClock = clock_getcpuclockid(pid, &cpuClock) == 0;
    const std::optional<TClock::time_point> mapped = Watcher.WaitForMap(pid);
    timespec cpu{};
    const bool haveCpu = haveCpuClock && clock_gettime(cpuClock, &cpu) == 0;
    // The program closes as on a desktop's log-out; the hello-world window simply ends.
    kill(pid, SIGTERM);
    Reap(pid, std::chrono::seconds(10));
    if (!mapped)
      throw std::runtime_error(program + " did not map a main window");
    return TStart{.WallMs = MsSince(start, *mapped),
                  .CpuMs =
                      haveCpu ? static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6
                              : 0};
  }

  TXServer Server;
  TMapWatcher Watcher;
  fs::path Folder;
  std::string Program;
};

double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct TMedians {
  std::size_t Pairs = 0;
  double OursWall = 0, PeerWall = 0, OursCpu = 0, PeerCpu = 0;
};
TMedians gMedians;

void BM_StartPairs(benchmark::State& state) {
  std::optional<TSetup> setup;
  try {
    setup.emplace();
    // The first start of each fills the page cache and makes the program's own folders.
    (void)setup->Time(setup->Program);
    (void)setup->Time(STARTUP_HELLO_WINDOW);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  std::vector<double> oursWall, peerWall, oursCpu, peerCpu;
  bool oursFirst = true;
  for (auto _ : state) {
    try {
      TStart ours;
      TStart peer;
      if (oursFirst) {
        ours = setup->Time(setup->Program);
        peer = setup->Time(STARTUP_HELLO_WINDOW);
      } else {
        peer = setup->Time(STARTUP_HELLO_WINDOW);
        ours = setup->Time(setup->Program);
      }
      oursFirst = !oursFirst;
      oursWall.push_back(ours.WallMs);
      peerWall.push_back(peer.WallMs);
      oursCpu.push_back(ours.CpuMs);
      peerCpu.push_back(peer.CpuMs);
      state.SetIterationTime(ours.WallMs / 1e3);
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      return;
    }
  }
  gMedians = {oursWall.size(), Median(oursWall), Median(peerWall), Median(oursCpu), Median(peerCpu)};
  state.counters["ours_ms"] = gMedians.OursWall;
  state.counters["hello_ms"] = gMedians.PeerWall;
  state.counters["ours_cpu_ms"] = gMedians.OursCpu;
  state.counters["hello_cpu_ms"] = gMedians.PeerCpu;
}

// 20 pairs; the manual time is the program's side, the medians of both sides are the counters.
BENCHMARK(BM_StartPairs)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (gMedians.Pairs > 0 && gMedians.PeerWall > 0 && gMedians.PeerCpu > 0)
    std::printf("exec to main window mapped, median of %zu pairs: Quillon / hello-world window: wall %.1f / "
                "%.1f ms = %.2fx, processor %.1f / %.1f ms = %.2fx\n",
                gMedians.Pairs, gMedians.OursWall, gMedians.PeerWall, gMedians.OursWall / gMedians.PeerWall,
                gMedians.OursCpu, gMedians.PeerCpu, gMedians.OursCpu / gMedians.PeerCpu);
  benchmark::Shutdown();
  return 0;
}
