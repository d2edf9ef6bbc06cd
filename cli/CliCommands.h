#pragma once
// One function per quillon-cli command; each takes the arguments after the command name.

#include "LuCli.h"

namespace cli {

using TCommandFunction = int (*)(const std::vector<std::string>& args, TCliContext& context);

struct TCommand {
  const char* Name;
  const char* Usage;   // one line: the command and its arguments
  const char* Summary; // a few lines for --help
  TCommandFunction Run;
};

} // namespace cli
