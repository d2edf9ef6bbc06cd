/*
 * Runs one quillon-cli command line: Dispatch answers --help, --version and COMMAND --help itself,
 * and otherwise hands the arguments after the name to the matching entry of kCommands. RunCli
 * wraps Dispatch and checks the output afterwards. If flushing Out fails, it reports why on Err,
 * stays quiet for a closed pipe, and never returns 0. TFdOutputBuffer is the streambuf behind a
 * descriptor-backed Out. It collects bytes in a 64 KiB put area, writes them out on overflow and
 * sync, and keeps the errno of the first failed write. Once a write has failed, it writes nothing
 * more and discards whatever is buffered.
 */
#include "LuCli.h"

#include "DownloadCommand.h"
#include "EnginesCommand.h"
#include "IndexCommand.h"
#include "LuVersion.h"
#include "SearchCommand.h"
#include "TorrentCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <span>
#include <unistd.h>

namespace cli {

namespace {

// Command table: each command lives in its own source file.
const TCommand kCommands[] = {
    {"magnet", "magnet [--hash-only] FILE...",
     "      Prints the magnet link of each .torrent file, one per line: its info hashes, name,\n"
     "      trackers and web seeds; with --hash-only the v1 info hash alone.",
     RunMagnet},
    {"info", "info [--json] FILE",
     "      Shows a .torrent file's name, dates, trackers, info hash and files.", RunInfo},
    {"engines", "engines [--json] | engines --test NAME",
     "      Lists the engine entries of the engine folders (Torznab indexers and feeds by their names);\n"
     "      --test checks one: a Torznab indexer's capabilities, one search for any other engine.",
     RunEngines},
    {"search", "search [--engine NAME|INDEX | --all] [--page N] [--json] PHRASE",
     "      Searches one result page with an engine (or every engine) and prints its hits, one per line.",
     RunSearch},
    {"download", "download [--service N] [--dir DIR] MAGNET",
     "      Fetches the .torrent file of a magnet link from cache service N (0-4), or from the\n"
     "      swarm's peers with N = 5, into DIR (default: the program's Torrent folder) and\n"
     "      prints its path.",
     RunDownload},
    {"index",
     "index [--db FILE] [--listen ADDR:PORT] [--bootstrap HOST:PORT[,...]] [--for SECONDS] [--max N]",
     "      Joins the BitTorrent DHT and indexes the torrents it finds (names, files, sizes) into\n"
     "      FILE (default: data/index.db beside this program when it is portable, else\n"
     "      $XDG_DATA_HOME/quillon/index.db) for the engine \"DHT 索引\", until Ctrl+C, --for or --max.",
     RunIndex},
};

// The table's order is both the order of the help text and the order of the name lookup in
// Dispatch.
std::span<const TCommand> Commands() {
  return kCommands;
}

// Each entry contributes its Usage line and its already indented Summary, so a summary must carry
// its own leading spaces and inner line breaks.
void PrintHelp(std::ostream& out) {
  out << "Usage: quillon-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
         "Finds BitTorrent magnet links with the program's engine modules, and reads .torrent\n"
         "files, without a window.\n\nCommands:\n";
  for (const TCommand& command : Commands())
    out << "  " << command.Usage << "\n" << command.Summary << "\n";
  out << "  --help, COMMAND --help\n      Shows this text, or the command's.\n"
         "  --version\n      Shows the program's version.\n\n"
         "Exit status: 0 success, 1 the command failed, 2 usage error.\n";
}

// "--help" among the command's options (before a "--" that ends them).
bool AsksForHelp(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    // Everything after "--" is an operand, so `magnet -- --help` looks for a file named "--help"
    // instead of printing usage.
    if (arg == "--")
      return false;
    if (arg == "--help")
      return true;
  }
  return false;
}

// With no arguments the full help goes to Err with code 2, since nothing was asked for; explicit
// help requests go to Out with 0.
int Dispatch(const std::vector<std::string>& args, TCliContext& context) {
  if (args.empty()) {
    PrintHelp(context.Err);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(context.Out);
    return 0;
  }
  if (args[0] == "--version") {
    context.Out << "quillon-cli " << kProgramVersion << "\n";
    return 0;
  }
  // Names are matched exactly, so a prefix such as "inf" falls through to the unknown-command
  // error.
  for (const TCommand& command : Commands()) {
    if (args[0] != command.Name)
      continue;
    const std::span<const std::string> rest(args.begin() + 1, args.end());
    // This check runs before the command parses anything, so `info x.torrent --help` prints usage
    // and returns 0 even when the other arguments would have been rejected.
    if (AsksForHelp(rest)) {
      context.Out << "Usage: quillon-cli " << command.Usage << "\n" << command.Summary << "\n";
      return 0;
    }
    // Run takes a vector, so the arguments after the command name are copied into a new one.
    return command.Run({rest.begin(), rest.end()}, context);
  }
  context.Err << "quillon-cli: unknown command \"" << args[0] << "\" (see quillon-cli --help)\n";
  return 2;
}

} // namespace

int RunCli(const std::vector<std::string>& args, TCliContext& context) {
  const int code = Dispatch(args, context);
  // A command whose output was lost has failed, whatever it did besides.
  if (context.Out.flush())
    return code;
  // OutError is optional; without it the error stays 0 and the message reads "write failed".
  const int error = context.OutError ? context.OutError() : 0;
  // The reader went away (`quillon-cli ... | head`): it wants no more, and no message.
  if (error != EPIPE) {
    context.Err << "quillon-cli: cannot write the output: "
                << (error != 0 ? std::strerror(error) : "write failed") << "\n";
    context.Err.flush();
  }
  // A failing command keeps its own code (2 stays 2); only a 0 is turned into 1.
  return code == 0 ? 1 : code;
}

TFdOutputBuffer::TFdOutputBuffer(int fd) : FFd(fd) {
  // The whole array is the put area: overflow is only called once all 65536 bytes are filled.
  setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
}

TFdOutputBuffer::~TFdOutputBuffer() {
  (void)Drain();
}

bool TFdOutputBuffer::Drain() {
  const char* at = pbase();
  while (at < pptr() && FError == 0) {
    // Partial writes advance `at` and loop for the rest.
    const ssize_t written = ::write(FFd, at, static_cast<std::size_t>(pptr() - at));
    if (written < 0) {
      if (errno != EINTR)
        FError = errno;
      // With FError now set, this continue leaves the loop; after EINTR it retries the same bytes.
      continue;
    }
    at += written;
  }
  // What could not be written is dropped: a later write must not repeat it, nor block on it.
  setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
  return FError == 0;
}

TFdOutputBuffer::int_type TFdOutputBuffer::overflow(int_type c) {
  // After Drain the put area is empty again, so `c` always fits in the slot that follows.
  if (!Drain())
    return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  // not_eof keeps an eof argument (a pure flush request) from being read as failure.
  return traits_type::not_eof(c);
}

int TFdOutputBuffer::sync() {
  // flush calls this, and -1 makes the ostream set badbit, which is what RunCli's
  // `context.Out.flush()` test sees.
  return Drain() ? 0 : -1;
}

} // namespace cli
