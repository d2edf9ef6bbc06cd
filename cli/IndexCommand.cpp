/*
 * Parses the index command's options, runs a DHT crawler until it ends or is stopped, and reports
 * its progress on Err and the database path on Out. All options are checked before the crawler is
 * built. SIGINT and SIGTERM reach the crawler's Stop through a global pointer that is set only
 * while Run is in progress. Progress lines are redrawn in place on a terminal; otherwise a line is
 * written when at least ten seconds have passed since the last one, and the final line always
 * appears.
 */
#include "IndexCommand.h"

#include "CliText.h"
#include "LuDhtCrawler.h"
#include "LuIndexPath.h"
#include "LuUtf8.h"

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <ostream>

namespace cli {

namespace {

constexpr const char* kUsage = "usage: index [--db FILE] [--listen ADDR:PORT] "
                               "[--bootstrap HOST:PORT[,HOST:PORT...]] [--for SECONDS] [--max N]";
constexpr auto kQuietLineEvery = std::chrono::seconds(10);

struct TOptions {
  std::optional<std::string> Db;
  std::optional<std::string> Listen;
  std::vector<std::string> Bootstrap;
  std::chrono::seconds Duration{0};
  std::int64_t Max = 0;
};

bool IsHostPort(std::string_view text) {
  // The last colon splits host from port, so "::1:6881" passes with host "::1"; the host is only
  // required to be non-empty, and a port of 65536 or a bare "x:" is refused.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
    return false;
  unsigned port = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data() + colon + 1, end, port);
  return error == std::errc() && at == end && port <= 65535;
}

std::string ParseOptions(const std::vector<std::string>& args, TOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Every known option takes a value and there are no flags or operands, so any other argument
    // is an error, worded by whether it starts with '-'.
    if (arg != "--db" && arg != "--listen" && arg != "--bootstrap" && arg != "--for" && arg != "--max")
      return arg.size() > 1 && arg[0] == '-' ? "unknown option \"" + TextField(arg) + "\""
                                             : "unexpected argument \"" + TextField(arg) + "\"";
    if (i + 1 >= args.size())
      return arg + " needs a value";
    const std::string& value = args[++i];
    if (arg == "--db") {
      if (value.empty())
        return "--db needs a file";
      options.Db = value;
    } else if (arg == "--listen") {
      if (!IsHostPort(value))
        return "--listen needs ADDR:PORT";
      options.Listen = value;
    } else if (arg == "--bootstrap") {
      // The value is split on commas and each item must be HOST:PORT, so an empty value or a
      // trailing comma yields an empty item and is refused; repeated --bootstrap options append to
      // the list.
      std::size_t start = 0;
      while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string::npos)
          end = value.size();
        const std::string node = value.substr(start, end - start);
        if (!IsHostPort(node))
          return "--bootstrap needs HOST:PORT[,HOST:PORT...]";
        options.Bootstrap.push_back(node);
        start = end + 1;
      }
    } else if (arg == "--for") {
      const auto duration = ParseDuration(value);
      if (!duration)
        return "--for needs a time such as 60, 60s, 10m or 2h";
      options.Duration = *duration;
    } else {
      std::int64_t max = 0;
      const auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), max);
      // The whole value must be a number of at least 1, so "0", "5x" and "" are all refused.
      if (error != std::errc() || at != value.data() + value.size() || max < 1)
        return "--max needs a number of torrents from 1";
      options.Max = max;
    }
  }
  return {};
}

// This is set before the handlers are installed and cleared only after the previous handlers are
// back, so the handler never sees a crawler outside its run.
std::atomic<TDhtCrawler*> gCrawler{nullptr};

extern "C" void OnIndexStopSignal(int) {
  if (TDhtCrawler* crawler = gCrawler.load())
    crawler->Stop();
}

// Routes SIGINT and SIGTERM to the crawler's stop while it runs, and puts the previous handlers back.
class TStopSignals {
public:
  explicit TStopSignals(TDhtCrawler& crawler) {
    gCrawler.store(&crawler);
    struct sigaction action {};
    action.sa_handler = &OnIndexStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &FOldInt);
    sigaction(SIGTERM, &action, &FOldTerm);
  }
  ~TStopSignals() {
    sigaction(SIGINT, &FOldInt, nullptr);
    sigaction(SIGTERM, &FOldTerm, nullptr);
    gCrawler.store(nullptr);
  }
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

private:
  struct sigaction FOldInt {};
  struct sigaction FOldTerm {};
};

std::string Bytes(std::uint64_t bytes) {
  char text[32];
  if (bytes < 1024 * 1024)
    std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024);
  else
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024 * 1024));
  return text;
}

std::string ProgressLine(const TDhtCrawlerProgress& p) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f", p.Rate);
  // Elapsed counts milliseconds and is truncated to whole seconds, so 12999 ms shows as "12 s".
  return std::to_string(p.Elapsed.count() / 1000) + " s: " + std::to_string(p.NodesKnown) + " nodes (" +
         std::to_string(p.NodesResting) + " resting), " + std::to_string(p.HashesSampled) +
         " hashes sampled (" + std::to_string(p.NewHashes) + " new), " + std::to_string(p.MetadataFetched) +
         " torrents indexed (" + std::to_string(p.FetchesRunning) + " fetching, " +
         std::to_string(p.MetadataFailed) + " not found, " + std::to_string(p.MetadataRejected) +
         " refused), " + rate + "/min, index " + std::to_string(p.TorrentsInIndex) + " torrents, " +
         Bytes(p.DatabaseBytes);
}

} // namespace

std::optional<std::chrono::seconds> ParseDuration(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // A number from 1 to 10000000 is read, with an optional unit of s, m or h: "10m" gives 600 s and
  // "2h" gives 7200 s, while "0", "-5", "+5", "1.5h" and "60x" are refused.
  if (error != std::errc() || at == text.data() || value < 1 || value > 10'000'000)
    return std::nullopt;
  const std::string_view unit(at, static_cast<std::size_t>(end - at));
  if (unit.empty() || unit == "s")
    return std::chrono::seconds(value);
  if (unit == "m")
    return std::chrono::minutes(value);
  if (unit == "h")
    return std::chrono::hours(value);
  return std::nullopt;
}

int RunIndex(const std::vector<std::string>& args, TCliContext& context) {
  TOptions options;
  if (const std::string problem = ParseOptions(args, options); !problem.empty()) {
    context.Err << "quillon-cli index: " << problem << " (" << kUsage << ")\n";
    return 2;
  }
  TDhtCrawlerOptions crawl;
  // Without --db, the index goes to the default path derived from the program's folder.
  crawl.Database = options.Db ? std::filesystem::path(*options.Db)
                              : DefaultIndexPath(std::filesystem::path(context.ProgramDir));
  if (options.Listen)
    crawl.Listen = *options.Listen;
  crawl.Bootstrap = options.Bootstrap;
  crawl.Duration = options.Duration;
  crawl.MaxTorrents = options.Max;

  TDhtCrawler crawler(crawl);
  // Starting ten seconds before zero lets the first progress report through when Err is not a
  // terminal.
  std::chrono::milliseconds lastLine{-kQuietLineEvery};
  crawler.OnProgress = [&](const TDhtCrawlerProgress& progress) {
    // A report that already carries an error at zero elapsed time draws no progress line.
    if (!progress.Error.empty() && progress.Elapsed.count() == 0)
      return;
    const bool last = !progress.Running;
    if (context.ErrIsTerminal) {
      context.Err << "\r" << ProgressLine(progress) << "\x1b[K" << (last ? "\n" : "") << std::flush;
    } else if (last || progress.Elapsed - lastLine >= kQuietLineEvery) {
      lastLine = progress.Elapsed;
      context.Err << ProgressLine(progress) << "\n" << std::flush;
    }
  };
  TDhtCrawlerProgress result;
  {
    // The block ends the signal routing as soon as Run returns, before anything is printed.
    const TStopSignals signals(crawler);
    result = crawler.Run();
  }
  if (!result.Error.empty()) {
    context.Err << "quillon-cli index: " << TextField(result.Error) << "\n";
    return 1;
  }
  // Success prints only the database path, whether it is the default or the one given.
  context.Out << crawl.Database.string() << "\n";
  return 0;
}

} // namespace cli
