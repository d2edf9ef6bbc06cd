#include "LuCli.h"

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The portable folder is the one holding this executable, whatever the working directory.
std::string ProgramDir() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0)
    return "./";
  path.resize(static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

} // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  cli::TCliContext context{ProgramDir(), std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
  const int code = cli::RunCli({argv + 1, argv + argc}, context);
  std::cout.flush();
  return code;
}
