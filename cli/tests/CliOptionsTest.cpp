/*
 * Drives WalkArguments with one value option, two flags, a callback that records what it sees and
 * OneOperand.
 */
#include "CliOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(CliOptions, WalksOptionsValuesAndOneOperand) {
  struct TCase {
    std::vector<std::string> Args;
    std::string Wrong = {};   // what WalkArguments returns
    std::string Seen = {};    // the options as the callback saw them, "name=value;" each
    std::string Operand = {}; // "" when none was taken
  };
  // The cases pin down the rules. A value option takes the next argument even if it looks like an
  // option, and "--" turns everything after it into operands. A lone "-" is an operand. The walk
  // ends at the first error, so "--bad" after a second operand is never reported. Escape bytes in
  // an unknown option are shown as spaces. A non-empty callback result stops the walk before "a"
  // is taken.
  const TCase cases[] = {
      {.Args = {"--dir", "/x", "--json", "a"}, .Seen = "--dir=/x;--json=;", .Operand = "a"},
      {.Args = {"a", "--dir", "--json"}, .Seen = "--dir=--json;", .Operand = "a"},
      {.Args = {"--dir"}, .Wrong = "--dir needs a value"},
      {.Args = {"--", "--json", "x"}, .Wrong = "more than one", .Operand = "--json"},
      {.Args = {"--", "-"}, .Operand = "-"},
      {.Args = {"-"}, .Operand = "-"},
      {.Args = {"a", "b", "--bad"}, .Wrong = "more than one", .Operand = "a"},
      {.Args = {"--b\x1b[2Jad"}, .Wrong = "unknown option \"--b [2Jad\""},
      {.Args = {"--json", "--stop", "a"}, .Wrong = "stopped", .Seen = "--json=;--stop=;"},
  };
  for (const TCase& c : cases) {
    std::string seen;
    std::optional<std::string> operand;
    const std::string wrong = cli::WalkArguments(
        c.Args, {.WithValue = {"--dir"}, .Flags = {"--json", "--stop"}},
        [&](const std::string& name, const std::string& value) -> std::string {
          seen += name + "=" + value + ";";
          return name == "--stop" ? "stopped" : "";
        },
        cli::OneOperand(operand, "more than one"));
    // The first argument labels a failing case; the guard covers an empty Args list.
    const std::string shown = c.Args.empty() ? "" : c.Args[0];
    EXPECT_EQ(wrong, c.Wrong) << shown;
    EXPECT_EQ(seen, c.Seen) << shown;
    EXPECT_EQ(operand.value_or(""), c.Operand) << shown;
  }
}

} // namespace
