// What the dispatcher answers for every command: --version, COMMAND --help, the prefix of error lines,
// and output that cannot be written.

#include "CliTestKit.h"
#include "LuCli.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

namespace {

using clitest::RunCommand;
using clitest::TRun;

// The version text and the exit code are fixed, and nothing may go to Err.
TEST(Cli, VersionAndHelpOfEachCommand) {
  const TRun version = RunCommand({"--version"});
  EXPECT_EQ(version.Code, 0);
  EXPECT_EQ(version.Out, "quillon-cli 1.0.0.1\n");
  EXPECT_EQ(version.Err, "");

  const struct {
    std::vector<std::string> Args;
    std::string Usage;
  } cases[] = {
      {.Args = {"magnet", "--help"}, .Usage = "Usage: quillon-cli magnet [--hash-only] FILE...\n"},
      {.Args = {"info", "x.torrent", "--help"}, .Usage = "Usage: quillon-cli info [--json] FILE\n"},
      {.Args = {"engines", "--help"}, .Usage = "Usage: quillon-cli engines [--json] | engines --test NAME\n"},
      {.Args = {"search", "--json", "--help"}, .Usage = "Usage: quillon-cli search [--engine NAME|INDEX"},
      {.Args = {"download", "--help"}, .Usage = "Usage: quillon-cli download [--service N]"},
  };
  // Usage is checked only as a prefix of Out, so the summary lines after it are free to change.
  // The info and search cases show that --help wins even after an operand or a flag.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    const TRun run = RunCommand(c.Args);
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Out.rfind(c.Usage, 0), 0u) << run.Out;
    EXPECT_EQ(run.Err, "");
  }
  // After "--" it is an argument: a file of that name, here one that is missing.
  const TRun file = RunCommand({"magnet", "--", "--help"});
  // The code is 1, a failure to load, not 2 for usage, and nothing reaches Out.
  EXPECT_EQ(file.Code, 1);
  EXPECT_EQ(file.Out, "");
}

// Usage errors must give 2 and load failures 1. Every line on Err, including multi-line reports,
// must start with "quillon-cli: ".
TEST(Cli, EveryErrorLineNamesTheProgram) {
  const struct {
    std::vector<std::string> Args;
    int Code;
  } cases[] = {
      {.Args = {"search", "--page", "0", "ubuntu"}, .Code = 2},
      {.Args = {"search", "--page", "000", "ubuntu"}, .Code = 2},
      {.Args = {"search", "--colour", "ubuntu"}, .Code = 2},
      {.Args = {"download"}, .Code = 2},
      {.Args = {"download", "--service", "9", "magnet:?xt=urn:btih:x"}, .Code = 2},
      {.Args = {"engines", "x"}, .Code = 2},
      {.Args = {"magnet"}, .Code = 2},
      {.Args = {"magnet", "--colour", "a.torrent"}, .Code = 2},
      {.Args = {"magnet", "/nonexistent/a.torrent"}, .Code = 1},
      {.Args = {"magnet", QUILLON_TEST_DATA_DIR "/unterminated-info.torrent"}, .Code = 1},
      {.Args = {"info", "--json"}, .Code = 2},
      {.Args = {"no-such-command"}, .Code = 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.back());
    const TRun run = RunCommand(c.Args);
    EXPECT_EQ(run.Code, c.Code);
    // ASSERT returns from the whole test body, so one silent case ends the test there.
    ASSERT_FALSE(run.Err.empty());
    std::istringstream lines(run.Err);
    for (std::string line; std::getline(lines, line);)
      EXPECT_EQ(line.rfind("quillon-cli: ", 0), 0u) << line;
  }
}

// Accepts nothing: every write fails, as writes to a full disk do.
class TFailingBuffer : public std::streambuf {
protected:
  // With no put area set, every character reaches overflow, so the first write already puts the
  // stream into a failed state.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(Cli, OutputThatCannotBeWrittenFailsTheCommand) {
  const struct {
    const char* Name;
    int Errno;
    std::string Err;
  } cases[] = {
      {.Name = "full disk",
       .Errno = ENOSPC,
       .Err = "quillon-cli: cannot write the output: No space left on device\n"},
      {.Name = "reason unknown", .Errno = 0, .Err = "quillon-cli: cannot write the output: write failed\n"},
      {.Name = "closed pipe", .Errno = EPIPE, .Err = ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFailingBuffer failing;
    std::ostream out(&failing);
    std::ostringstream err;
    cli::TCliContext context{"/nonexistent/", out, err};
    // RunCli reads this errno only after the flush fails: ENOSPC gives its strerror text, 0 gives
    // "write failed" and EPIPE gives no message.
    context.OutError = [&c] { return c.Errno; };
    // Err then holds only the output error, so the magnet command itself succeeded and the 1 comes
    // from the lost output alone.
    EXPECT_EQ(cli::RunCli({"magnet", QUILLON_TEST_DATA_DIR "/tr-single.torrent"}, context), 1);
    EXPECT_EQ(err.str(), c.Err);
    // Help that cannot be written is no success either.
    std::ostringstream err2;
    cli::TCliContext usage{"/nonexistent/", out, err2};
    // Dispatch returns 0 for --help, and RunCli turns that into 1 because the text never arrived.
    EXPECT_EQ(cli::RunCli({"--help"}, usage), 1);
  }
}

} // namespace
