#include "LuCli.h"
#include "LuPath.h"
#include "LuUtf8.h"

#include <csignal>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
  // A file-size limit then makes a write come short, which the commands report, instead of killing the
  // process in the middle of a file.
  std::signal(SIGXFSZ, SIG_IGN);
  std::ios::sync_with_stdio(false);
  // The portable folder is the one holding this executable, whatever the working directory.
  std::string programDir = lu::PathToBytes(TluPath::Current());
  if (programDir.empty())
    programDir = "./";
  cli::TCliContext context{programDir, std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
  const int code = cli::RunCli({argv + 1, argv + argc}, context);
  std::cout.flush();
  return code;
}
