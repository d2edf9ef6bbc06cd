#include "DownloadCommand.h"

#include "CliOptions.h"
#include "CliText.h"
#include "LuIniFile.h"
#include "LuSwarmFetcher.h"
#include "LuUtf8.h"
#include "TorrentDownload.h"

#include <csignal>
#include <iterator>
#include <optional>
#include <ostream>

namespace cli {

namespace {

constexpr const char* kUsage = "usage: download [--service N] [--dir DIR] MAGNET";

struct TOptions {
  int Service = 0;
  std::optional<std::string> Dir;
  std::string Magnet;
};

// Empty text on success, else what is wrong.
std::string ParseOptions(const std::vector<std::string>& args, TOptions& options) {
  std::optional<std::string> magnet;
  const auto option = [&](const std::string& name, const std::string& value) -> std::string {
    if (name == "--dir") {
      if (value.empty())
        return "--dir needs a folder";
      options.Dir = value;
    } else {
      if (value.size() != 1 || value[0] < '0' || value[0] > '0' + kSwarmService)
        return "the service must be a number from 0 to " + std::to_string(kSwarmService);
      options.Service = value[0] - '0';
    }
    return {};
  };
  if (std::string wrong = WalkArguments(args, {.WithValue = {"--service", "--dir"}}, option,
                                        OneOperand(magnet, "more than one magnet link"));
      !wrong.empty())
    return wrong;
  if (!magnet)
    return "no magnet link";
  options.Magnet = *magnet;
  return {};
}

// Set while a transfer runs by the signals that would otherwise end the process with the transfer's
// temporary file left behind: SIGINT and SIGTERM (asked to stop), SIGHUP (the terminal closed), SIGPIPE
// (whoever reads the output has gone, as `| head -1` does) and SIGXFSZ (the file-size limit). The loop
// below then cancels the transfer, which removes the file; the write a signal interrupts fails instead.
volatile std::sig_atomic_t gStop = 0;

extern "C" void OnStopSignal(int) {
  gStop = 1;
}

// Installs the stop handlers for its lifetime and puts the previous ones back.
class TStopSignals {
public:
  TStopSignals() {
    gStop = 0;
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
      sigaction(kSignals[i], &action, &FOld[i]);
  }
  ~TStopSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
      sigaction(kSignals[i], &FOld[i], nullptr);
  }
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
  struct sigaction FOld[std::size(kSignals)]{};
};

// Progress on Err: a line (with a bar when the size is known) redrawn in place on a terminal, else the
// statistics line now and then.
class TProgress {
public:
  explicit TProgress(TCliContext& context) : FContext(context) {}

  void Show(const TMultipartHttpDownloader& downloader, bool last) {
    const auto elapsed = downloader.ElapsedTime();
    if (Due(elapsed, last))
      Draw(DownloadStatsText(downloader.ContentLength(), downloader.TotalCount(), elapsed),
           downloader.ContentLength(), downloader.TotalCount(), last);
  }

  void Show(const TSwarmFetcher& fetcher, bool last) {
    const auto elapsed = fetcher.ElapsedTime();
    if (Due(elapsed, last))
      Draw(SwarmStatsText(fetcher.PeersFound(), fetcher.PeersConnected(), elapsed), 0, 0, last);
  }

private:
  // Whether a line is drawn now: every change on a terminal, else about once a second and the last. The
  // statistics text is made only for the lines drawn.
  bool Due(std::chrono::milliseconds elapsed, bool last) {
    if (FContext.ErrIsTerminal)
      return true;
    if (!last && elapsed - FLastLine < std::chrono::seconds(1))
      return false;
    FLastLine = elapsed;
    return true;
  }

  /// `length` and `done` in bytes give the bar; a length below 1 draws none.
  void Draw(const std::u16string& statsText, std::int64_t length, std::int64_t done, bool last) {
    const std::string stats = lu::ToUtf8(statsText);
    if (!FContext.ErrIsTerminal) {
      FContext.Err << stats << "\n";
      return;
    }
    constexpr int kWidth = 30;
    std::string bar;
    if (length > 0) {
      done = std::min(done, length);
      const int filled = static_cast<int>(done * kWidth / length);
      bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(kWidth - filled), '-') + "] " +
            std::to_string(done * 100 / length) + "% ";
    }
    // "\x1b[K" clears what a longer line drew before.
    FContext.Err << "\r" << bar << stats << "\x1b[K" << (last ? "\n" : "") << std::flush;
  }

  TCliContext& FContext;
  std::chrono::milliseconds FLastLine{-1000};
};

void Report(const TTorrentDownloadResult& result, TCliContext& context) {
  std::string line = result.Message.empty() ? std::string("cancelled") : lu::ToUtf8(result.Message);
  if (!result.Reason.empty() && !result.Message.empty())
    line += " (" + result.Reason + ")";
  context.Err << "quillon-cli: download: " << TextField(line) << "\n";
}

} // namespace

int RunDownload(const std::vector<std::string>& args, TCliContext& context) {
  TOptions options;
  if (const std::string problem = ParseOptions(args, options); !problem.empty()) {
    context.Err << "quillon-cli: download: " << problem << " (" << kUsage << ")\n";
    return 2;
  }

  TTorrentDownloadRequest request;
  request.Magnet = lu::FromUtf8(options.Magnet);
  const TluProgramPaths paths = context.Paths();
  if (!options.Dir) {
    // The program's own download folder is made when missing; a folder the user names never is.
    std::string problem;
    if (!paths.MakeOwnFolders(problem)) {
      context.Err << "quillon-cli: download: " << problem << "\n";
      return 1;
    }
  }
  request.Folder = lu::PathFromBytes(options.Dir.value_or(paths.TorrentFolder()));
  request.Service = options.Service;
  // Only the settings of the chosen source are read.
  const TluIniFile config(paths.ConfigFile());

  std::optional<TTorrentDownloadResult> result;
  try {
    TProgress progress(context);
    const TStopSignals signals;
    if (options.Service == kSwarmService) {
      TSwarmFetchRequest swarm;
      swarm.Magnet = request.Magnet;
      swarm.Folder = request.Folder;
      swarm.TimeLimit = ReadSwarmTimeout(config);
      swarm.Dht = ReadSwarmDht(config);
      TSwarmFetcher fetcher;
      fetcher.OnShowStats = [&] {
        if (fetcher.Running())
          progress.Show(fetcher, false);
      };
      fetcher.OnDone = [&](const TTorrentDownloadResult& done) {
        progress.Show(fetcher, true);
        result = done;
      };
      if (auto refused = fetcher.Start(swarm)) {
        Report(*refused, context);
        return 1;
      }
      while (fetcher.Step(std::chrono::milliseconds(200))) {
        if (gStop != 0)
          fetcher.Abort();
      }
    } else {
      request.Hosts = ReadCacheHosts(config);
      TTorrentDownload job;
      job.OnShowStats = [&] {
        if (job.Running())
          progress.Show(job.Downloader(), false);
      };
      job.OnDone = [&](const TTorrentDownloadResult& done) {
        progress.Show(job.Downloader(), true);
        result = done;
      };
      if (auto refused = job.Start(request)) {
        Report(*refused, context);
        return 1;
      }
      while (job.Downloader().Step(std::chrono::milliseconds(200))) {
        if (gStop != 0)
          job.Abort();
      }
    }
  } catch (const std::exception& error) {
    context.Err << "quillon-cli: download: " << TextField(error.what()) << "\n";
    return 1;
  }
  if (!result || result->End != TTorrentDownloadResult::TEnd::Saved) {
    if (result)
      Report(*result, context);
    return 1;
  }
  context.Out << lu::ToUtf8(result->Path) << "\n";
  return 0;
}

} // namespace cli
