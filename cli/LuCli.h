#pragma once
// quillon-cli: the engines and the torrent code without a window. The executable's main() only calls
// RunCli, so tests drive every command in-process with their own streams.

#include "CliCommands.h"

#include <array>
#include <streambuf>
#include <string>
#include <vector>

namespace cli {

/// Runs one command line (args exclude the program name). Returns the process exit code:
/// 0 success, 1 failure of the command, 2 usage error. `--version`, `--help` and `COMMAND --help` are
/// answered here for every command. The output is flushed before it returns: when it cannot be written,
/// the failure is named on Err (quietly for a closed pipe) and the code is 1.
int RunCli(const std::vector<std::string>& args, TCliContext& context);

/// The program's standard output: writes straight to a file descriptor and keeps the errno of the first
/// write that failed, which a stream's state alone does not tell.
class TFdOutputBuffer : public std::streambuf {
public:
  explicit TFdOutputBuffer(int fd);
  ~TFdOutputBuffer() override;
  TFdOutputBuffer(const TFdOutputBuffer&) = delete;
  TFdOutputBuffer& operator=(const TFdOutputBuffer&) = delete;
  /// The errno of the first failed write; 0 while every write went through.
  [[nodiscard]] int Error() const { return FError; }

protected:
  int_type overflow(int_type c) override;
  int sync() override;

private:
  bool Drain();
  int FFd;
  int FError = 0;
  std::array<char, 65536> FBuffer{};
};

} // namespace cli
