#pragma once
// One quillon-cli command run in process, with what it wrote to each stream.

#include "LuCli.h"

#include <sstream>
#include <string>
#include <vector>

namespace clitest {

struct TRun {
  int Code;
  std::string Out;
  std::string Err;
};

/// Runs `args` as quillon-cli's arguments in a program folder that does not exist, so that nothing of
/// the machine's own settings is read.
inline TRun RunCommand(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  cli::TCliContext context{"/nonexistent/", out, err};
  const int code = cli::RunCli(args, context);
  return {code, out.str(), err.str()};
}

} // namespace clitest
