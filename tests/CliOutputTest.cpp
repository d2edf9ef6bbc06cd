// quillon-cli's standard output as the system gives it: a full device and a pipe whose reader is gone.

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct TEnd {
  bool Exited = false;
  int Code = -1;  // the exit status, when it exited
  int Signal = 0; // the signal that ended it, when one did
  std::string Err;
};

// Runs quillon-cli with `args`, its standard output on `outFd`, its stderr collected through a pipe.
// `ignorePipe` starts it with SIGPIPE ignored, as some callers leave it.
TEnd RunWithOutput(const std::vector<std::string>& args, int outFd, bool ignorePipe) {
  const std::string program = std::string(QUILLON_BIN_DIR) + "/quillon-cli";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int err[2];
  if (pipe(err) != 0)
    return {};
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, ignorePipe ? SIG_IGN : SIG_DFL);
    if (dup2(outFd, 1) < 0 || dup2(err[1], 2) < 0)
      _exit(127);
    close(err[0]);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(err[1]);
  TEnd end;
  char buffer[4096];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
    end.Err.append(buffer, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return end;
  end.Exited = WIFEXITED(status);
  end.Code = end.Exited ? WEXITSTATUS(status) : -1;
  end.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

const std::string kTorrent = std::string(QUILLON_TEST_DATA_DIR) + "/tr-multi.torrent";

TEST(CliOutput, AFullDeviceFailsWithAMessage) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"magnet", kTorrent},
                                               {"info", kTorrent},
                                               {"info", "--json", kTorrent},
                                               {"--help"},
                                               {"--version"}}) {
    SCOPED_TRACE(args[0]);
    const TEnd end = RunWithOutput(args, full, false);
    EXPECT_TRUE(end.Exited);
    EXPECT_EQ(end.Code, 1);
    EXPECT_EQ(end.Err, "quillon-cli: cannot write the output: No space left on device\n");
  }
  close(full);
}

TEST(CliOutput, AClosedPipeEndsQuietlyWithAFailure) {
  for (const bool ignorePipe : {false, true}) {
    SCOPED_TRACE(ignorePipe ? "SIGPIPE ignored by the caller" : "SIGPIPE as usual");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    close(out[0]); // the reader is gone before the first line
    const TEnd end = RunWithOutput({"info", kTorrent}, out[1], ignorePipe);
    close(out[1]);
    EXPECT_TRUE(end.Signal == SIGPIPE || (end.Exited && end.Code != 0)) << end.Code << " " << end.Signal;
    EXPECT_EQ(end.Err, "");
  }
}

} // namespace
