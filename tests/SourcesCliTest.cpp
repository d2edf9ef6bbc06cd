// quillon-cli with Torznab indexers and search feeds, from a portable folder of its own: the modules and
// their settings files pointing at the fixture site's indexer and feeds. The engines are listed by the
// names of their settings sections, searched and checked by those names, and the API key never reaches
// what the program prints, on success or on any error.

#include "FeedSiteCatalogue.h"
#include "FixtureSite.h"
#include "ProgramRunner.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using e2e::Lines;
using e2e::TRun;

// Builds a folder holding quillon-cli, an empty "portable" file and an Engines folder with the
// Torznab and feed modules and their ini files. Each ini section names one engine, and the tests
// refer to engines by those section names. Every test calls Run, which executes the program in
// that folder and fails the test if stdout or stderr contains either API key. kWrongKey is the
// second key that check looks for.
constexpr const char* kWrongKey = "wrong-secret-5d8e1b";

class SourcesCli : public ::testing::Test {
protected:
  SourcesCli() {
    UnsetProxyVariables();
    InstallFeedSites(FSite);
    const fs::path engines = FFolder.Path() / "Engines";
    fs::create_directories(engines);
    fs::copy_file(fs::path(QUILLON_BIN_DIR) / "quillon-cli", FFolder.Path() / "quillon-cli");
    FFolder.Write("portable", "");
    for (const char* module : {"TorznabEngine.so", "FeedEngine.so"})
      fs::copy_file(fs::path(QUILLON_BIN_DIR) / "Engines" / module, engines / module);
    const std::string api = FSite.Url(kTorznabFixturePath);
    std::ofstream(engines / "TorznabEngine.ini")
        << "[Jackett]\nUrl=" << api << "\nApiKey=" << kTorznabFixtureKey << "\n[Wrong key]\nUrl=" << api
        << "\nApiKey=" << kWrongKey << "\n[Gone]\nUrl=http://127.0.0.1:1/api\nApiKey=" << kTorznabFixtureKey
        << "\n[Movies]\nUrl=" << api << "?x=1\nApiKey=" << kTorznabFixtureKey
        << "\nCategories=2000\nLimit=2\n";
    std::ofstream(engines / "FeedEngine.ini")
        << "[Fixture RSS]\nUrl=" << FSite.Url(kFeedRssTemplate)
        << "\n[Fixture Atom]\nUrl=" << FSite.Url(kFeedAtomTemplate) << "\n";
  }

  TRun Run(const std::vector<std::string>& args) {
    // Always returns the run, even after a leak failure, so callers can still check it. args[0]
    // labels the failure message, so args must not be empty.
    TRun run = e2e::RunProgram(FFolder.Path() / "quillon-cli", args, "/", FFolder.Path());
    // Whatever it printed, the keys are not in it.
    for (const std::string_view key : {std::string_view(kTorznabFixtureKey), std::string_view(kWrongKey)}) {
      // find on the whole output catches a key anywhere, including inside a longer line.
      EXPECT_EQ(run.Out.find(key), std::string::npos) << "stdout of " << args[0] << ":\n" << run.Out;
      EXPECT_EQ(run.Err.find(key), std::string::npos) << "stderr of " << args[0] << ":\n" << run.Err;
    }
    return run;
  }

  TFixtureSite FSite;
  testkit::TTempFolder FFolder{"quillon-sources"};
};

TEST_F(SourcesCli, ListsFeedsAndIndexersByName) {
  const TRun run = Run({"engines"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  std::vector<std::string> names;
  // Takes the second tab-separated field. For "0\tJackett\tTorznab" the first tab is at 1 and the
  // second at 9, so substr(2, 7) gives "Jackett".
  for (const std::string& line : Lines(run.Out))
    names.push_back(
        line.substr(line.find('\t') + 1, line.find('\t', line.find('\t') + 1) - line.find('\t') - 1));
  // Modules in file-name order: the feeds' module before the Torznab one.
  EXPECT_EQ(names, (std::vector<std::string>{"Fixture RSS", "Fixture Atom", "Jackett", "Wrong key", "Gone",
                                             "Movies"}));
  // Only the exit code is checked for the JSON form.
  EXPECT_EQ(Run({"engines", "--json"}).ExitCode, 0);
}

TEST_F(SourcesCli, SearchesAnIndexerOrAFeedByItsName) {
  TRun run = Run({"search", "--engine", "Jackett", "kinds"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Lines(run.Out).size(), 5u);
  std::vector<std::string> err = Lines(run.Err);
  // ASSERT stops here, because err[1] below needs two lines.
  ASSERT_EQ(err.size(), 2u) << run.Err;
  EXPECT_EQ(err[0], "status 1, completion success, 5 hits");
  EXPECT_TRUE(std::regex_match(err[1], std::regex("Jackett: 5 条, [0-9]+\\.[0-9] 秒 \\(1 条没有磁力链接\\)")))
      << err[1];

  // The home value is the fixture site's base URL, even though the Movies Url carries "?x=1".
  run = Run({"search", "--json", "--engine", "Movies", "--page", "1", "kinds"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  ASSERT_EQ(Lines(run.Out).size(), 2u);
  EXPECT_NE(run.Out.find("\"engine\":\"Movies\",\"home\":\"" + FSite.BaseUrl() + "\""), std::string::npos)
      << run.Out;

  run = Run({"search", "--engine", "Fixture RSS", "ubuntu"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Lines(run.Out).size(), 3u);
}

TEST_F(SourcesCli, ErrorsSayWhyWithoutTheKey) {
  // One row per command: its arguments, the exit code it should give, and a pattern for the last
  // line of stderr. An empty pattern means stderr must be empty.
  struct TCase {
    std::vector<std::string> Args;
    int ExitCode;
    std::string LastLine; // regex of the last line on stderr
  } const cases[] = {
      {{"search", "--engine", "Wrong key", "kinds"}, 1, "Wrong key: 站点无法访问 \\(100 Invalid API Key\\)"},
      {{"search", "--engine", "Gone", "kinds"}, 1, "Gone: 站点无法访问 \\(.+\\)"},
      {{"search", "--engine", "Jackett", "dtd"},
       1,
       "Jackett: 页面不完整 \\(XML: document type declarations are refused at line 2, column [0-9]+\\)"},
      {{"search", "--engine", "Jackett", "broken"},
       0,
       "Jackett: 页面不完整 \\(XML: not well-formed \\(invalid token\\) at line [0-9]+, column [0-9]+\\)"},
      {{"search", "--engine", "Jackett", "nothing"}, 1, "Jackett: 页面无结果"},
      {{"engines", "--test", "Jackett"}, 0, ""},
      {{"engines", "--test", "Wrong key"},
       1,
       "quillon-cli: engines: Wrong key: 服务器回答错误: 100 Invalid API Key"},
      {{"engines", "--test", "Gone"}, 1, "quillon-cli: engines: Gone: 服务器拒绝了连接\\."},
      {{"engines", "--test", "Fixture Atom"}, 0, ""},
      {{"engines", "--test", "Nobody"},
       2,
       "quillon-cli: engines: no engine \"Nobody\" \\(see quillon-cli engines\\)"},
  };
  for (const TCase& c : cases) {
    // The trace uses Args[2], so every row needs at least three arguments.
    SCOPED_TRACE(c.Args[0] + " " + c.Args[2]);
    const TRun run = Run(c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    const std::vector<std::string> err = Lines(run.Err);
    // Passing cases (Jackett, Fixture Atom) print nothing to stderr.
    if (c.LastLine.empty()) {
      EXPECT_TRUE(err.empty()) << run.Err;
      continue;
    }
    // Stops the test rather than reading back() from an empty vector.
    ASSERT_FALSE(err.empty());
    EXPECT_TRUE(std::regex_match(err.back(), std::regex(c.LastLine))) << err.back();
  }
  // The output of a passing --test is checked separately, since the table only looks at stderr.
  TRun run = Run({"engines", "--test", "Jackett"});
  EXPECT_EQ(run.Out, "Jackett: 服务器 \"Quillon fixture indexer\": 可以搜索.\n");
  run = Run({"engines", "--test", "Fixture Atom"});
  EXPECT_TRUE(std::regex_match(run.Out, std::regex("Fixture Atom: 2 条, [0-9]+\\.[0-9] 秒\n"))) << run.Out;

  // Every engine at once, the failing ones among them.
  run = Run({"search", "--all", "kinds"});
  // Six engines, one stderr line each. The exit code is not checked, because some engines fail.
  EXPECT_EQ(Lines(run.Err).size(), 6u) << run.Err;
}

} // namespace
