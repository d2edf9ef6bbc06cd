#pragma once
// quillon-cli: the engines and the torrent code without a window. The executable's main() only calls
// RunCli, so tests drive every command in-process with their own streams.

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
};

/// Runs one command line (args exclude the program name). Returns the process exit code:
/// 0 success, 1 failure of the command, 2 usage error.
int RunCli(const std::vector<std::string>& args, TCliContext& context);

} // namespace cli
