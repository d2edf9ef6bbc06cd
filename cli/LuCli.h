#pragma once
// quillon-cli: the engines and the torrent code without a window. The executable's main() only calls
// RunCli, so tests drive every command in-process with their own streams.

#include "CliCommands.h"

#include <string>
#include <vector>

namespace cli {

/// Runs one command line (args exclude the program name). Returns the process exit code:
/// 0 success, 1 failure of the command, 2 usage error.
int RunCli(const std::vector<std::string>& args, TCliContext& context);

} // namespace cli
