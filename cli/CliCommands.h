#pragma once
// What every quillon-cli command shares: the context it runs in and the shape of its entry in the
// dispatcher's table. Each command's header includes this one; the dispatcher (LuCli.h) sits above them.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

/// Everything a command needs from its caller. `ProgramDir` is the portable folder (ends in '/'), the
/// base of "Engines/".
struct TCliContext {
  std::string ProgramDir;
  std::ostream& Out;
  std::ostream& Err;
  bool ErrIsTerminal = false; ///< Err is a terminal: progress may be redrawn in place
  /// The errno of Out's failed write, where the caller can tell it (the real standard output).
  std::function<int()> OutError = {};
};

/// One command: takes the arguments after the command name, returns the process exit code.
using TCommandFunction = int (*)(const std::vector<std::string>& args, TCliContext& context);

struct TCommand {
  const char* Name;
  const char* Usage;   // one line: the command and its arguments
  const char* Summary; // a few lines for --help
  TCommandFunction Run;
};

} // namespace cli
