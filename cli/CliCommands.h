#pragma once
// What every quillon-cli command shares: the context it runs in and the shape of its entry in the
// dispatcher's table. Each command's header includes this one; the dispatcher (LuCli.h) sits above them.

#include "LuProgramPaths.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

/// Everything a command needs from its caller. `ProgramDir` is the executable's folder (ends in '/');
/// Paths() says where the files of a program there are, portable or installed.
struct TCliContext {
  std::string ProgramDir;
  std::ostream& Out;
  std::ostream& Err;
  bool ErrIsTerminal = false; ///< Err is a terminal: progress may be redrawn in place

  [[nodiscard]] TluProgramPaths Paths() const { return TluProgramPaths::ForFolder(ProgramDir); }
  /// The engine folders, for messages: "A" or "A and B".
  [[nodiscard]] std::string EngineFoldersText() const {
    std::string text;
    for (const std::string& folder : Paths().EngineFolders())
      text += (text.empty() ? "" : " and ") + folder;
    return text;
  }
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
