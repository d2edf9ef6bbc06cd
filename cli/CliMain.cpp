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
  // A reader that closes the pipe ends the program at once and quietly, as it ends other tools, also when
  // whoever started it left SIGPIPE ignored (the write would fail with EPIPE, which RunCli keeps quiet).
  std::signal(SIGPIPE, SIG_DFL);
  // The portable folder is the one holding this executable, whatever the working directory.
  std::string programDir = lu::PathToBytes(TluPath::Current());
  if (programDir.empty())
    programDir = "./";
  cli::TFdOutputBuffer outBuffer(STDOUT_FILENO);
  std::ostream out(&outBuffer);
  cli::TCliContext context{programDir, out, std::cerr, isatty(STDERR_FILENO) == 1};
  context.OutError = [&outBuffer] { return outBuffer.Error(); };
  return cli::RunCli({argv + 1, argv + argc}, context);
}
