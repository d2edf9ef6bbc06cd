#include "LuCli.h"

#include "DownloadCommand.h"
#include "EnginesCommand.h"
#include "SearchCommand.h"
#include "TorrentCommands.h"

#include <ostream>
#include <span>

namespace cli {

namespace {

// Command table: each command lives in its own source file.
const TCommand kCommands[] = {
    {"magnet", "magnet FILE...", "      Prints the magnet link of each .torrent file, one per line.",
     RunMagnet},
    {"info", "info [--json] FILE",
     "      Shows a .torrent file's name, dates, trackers, info hash and files.", RunInfo},
    {"engines", "engines [--json]", "      Lists the engine entries of the engine folders.", RunEngines},
    {"search", "search [--engine NAME|INDEX | --all] [--page N] [--json] PHRASE",
     "      Searches one result page with an engine (or every engine) and prints its hits, one per line.",
     RunSearch},
    {"download", "download [--service N] [--dir DIR] MAGNET",
     "      Fetches the .torrent file of a magnet link from cache service N (0-4), or from the\n"
     "      swarm's peers with N = 5, into DIR (default: the program's Torrent folder) and\n"
     "      prints its path.",
     RunDownload},
};

std::span<const TCommand> Commands() {
  return kCommands;
}

void PrintHelp(std::ostream& out) {
  out << "Usage: quillon-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
         "Finds BitTorrent magnet links with the program's engine modules, and reads .torrent\n"
         "files, without a window.\n\nCommands:\n";
  for (const TCommand& command : Commands())
    out << "  " << command.Usage << "\n" << command.Summary << "\n";
  out << "  --help\n      Shows this text.\n\n"
         "Exit status: 0 success, 1 the command failed, 2 usage error.\n";
}

} // namespace

int RunCli(const std::vector<std::string>& args, TCliContext& context) {
  if (args.empty()) {
    PrintHelp(context.Err);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(context.Out);
    return 0;
  }
  for (const TCommand& command : Commands()) {
    if (args[0] == command.Name)
      return command.Run({args.begin() + 1, args.end()}, context);
  }
  context.Err << "quillon-cli: unknown command \"" << args[0] << "\" (see quillon-cli --help)\n";
  return 2;
}

} // namespace cli
