// quillon-cli search run from a portable folder of its own: the program and both engine modules copied
// into a temporary folder, each module's site root pointing at the fixture site on 127.0.0.1.

#include "CliJson.h"
#include "EngineTestKit.h"
#include "FixtureSite.h"
#include "LuURLCoding.h"
#include "LuUtf8.h"
#include "ProgramRunner.h"
#include "SearchSiteCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using e2e::Lines;
using e2e::TRun;

class SearchCli : public ::testing::Test {
protected:
  SearchCli() {
    InstallSearchSites(FSite);
    fs::copy_file(fs::path(QUILLON_BIN_DIR) / "quillon-cli", FFolder.Path() / "quillon-cli");
    FFolder.Write("portable", "");
    enginetest::InstallModule(FFolder.Path(), "OstrelEngine",
                              FSite.BaseUrl() + std::string(kOstrelFixturePath));
    enginetest::InstallModule(FFolder.Path(), "NimbrelEngine",
                              FSite.BaseUrl() + std::string(kNimbrelFixturePath));
  }

  // Runs the copied program with `args` from another working folder and collects its output.
  TRun Run(const std::vector<std::string>& args) {
    // Runs from "/" with FFolder as the scratch folder, so stdout.txt and stderr.txt are written
    // into the portable folder and truncated by each run.
    return e2e::RunProgram(FFolder.Path() / "quillon-cli", args, "/", FFolder.Path());
  }

  TFixtureSite FSite;
  enginetest::TTempFolder FFolder;
};

/// `line` is the engine's status line for `hits` delivered hits: "<engine>: <hits> 条, <seconds> 秒".
::testing::AssertionResult IsHitsLine(const std::string& line, const std::string& engine, std::size_t hits) {
  // The engine name goes into the pattern unescaped, and seconds must have exactly one decimal,
  // e.g. "Ostrel磁力引擎: 3 条, 0.4 秒".
  if (std::regex_match(line, std::regex(engine + ": " + std::to_string(hits) + " 条, [0-9]+\\.[0-9] 秒")))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << line << "\"";
}

std::string HitLine(const std::string& magnet, const TFixtureHit& hit) {
  // One output line per hit: the name as Utf8Cut cuts it at 72, then magnet, date, size and
  // popularity, separated by tabs.
  return std::string(lu::Utf8Cut(hit.Name, 72)) + "\t" + magnet + "\t" + hit.Date + "\t" + hit.Size + "\t" +
         hit.Popularity;
}

TEST_F(SearchCli, PrintsEachEnginesHitsInPageOrder) {
  struct {
    const char* Engine;
    const char* Phrase;
    const char* Page;
    bool Nimbrel;
  } const cases[] = {
      {"Ostrel磁力引擎", "ubuntu", "1", false},
      {"Ostrel磁力引擎", "电影", "1", false},
      {"Nimbrel磁力引擎", "ubuntu", "2", true},
      {"Nimbrel磁力引擎", "电影", "1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Engine) + " " + c.Phrase);
    // The expected hits are the fixture's own search for this phrase and page.
    const TFixtureSearch& search = *FindFixtureSearch(c.Phrase, std::stoi(c.Page));
    const TRun run = Run({"search", "--engine", c.Engine, "--page", c.Page, c.Phrase});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    std::vector<std::string> expected;
    for (const TFixtureHit& hit : search.Hits) {
      const std::string magnet =
          c.Nimbrel ? "magnet:?xt=urn:btih:" + enginetest::UpperHash(hit.Hash) : OstrelFixtureMagnet(hit);
      expected.push_back(HitLine(magnet, hit));
    }
    // Hits come out in the same order as on the page, and nothing else goes to standard output.
    EXPECT_EQ(Lines(run.Out), expected);
    const std::vector<std::string> err = Lines(run.Err);
    ASSERT_EQ(err.size(), 2u) << run.Err;
    // Standard error holds exactly two lines: the search status, then the engine's hit line.
    EXPECT_EQ(err[0], "status 1, completion success, " + std::to_string(search.Hits.size()) + " hits");
    EXPECT_TRUE(IsHitsLine(err[1], c.Engine, search.Hits.size()));
  }
}

TEST_F(SearchCli, JsonLinesNameTheEngineAndItsHome) {
  std::set<std::string> engines;
  for (const char* index : {"0", "1"}) {
    // Engines are chosen by index here; which index is which engine is read back from the output
    // rather than assumed.
    const TRun run = Run({"search", "--json", "--engine", index, "onespan"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 2u);
    const bool nimbrel = lines[0].find("\"engine\":\"Nimbrel\"") != std::string::npos;
    engines.insert(nimbrel ? "Nimbrel" : "Ostrel");
    // The fixture search for "onespan" page 1; its second hit is compared against the second
    // output line.
    const TFixtureHit& hit = FindFixtureSearch("onespan", 1)->Hits[1];
    const std::string magnet =
        nimbrel ? "magnet:?xt=urn:btih:" + enginetest::UpperHash(hit.Hash) : OstrelFixtureMagnet(hit);
    const std::string home =
        FSite.BaseUrl() + std::string(nimbrel ? kNimbrelFixturePath : kOstrelFixturePath);
    cli::TJsonObject expected;
    expected.Add("name", hit.Name)
        .Add("magnet", magnet)
        .Add("date", hit.Date)
        .Add("size", hit.Size)
        .Add("popularity", hit.Popularity)
        .Add("engine", nimbrel ? "Nimbrel" : "Ostrel")
        .Add("home", home);
    // The whole JSON line must match the object built field by field, in this order, including the
    // engine's site root as "home".
    EXPECT_EQ(lines[1], expected.Str());
  }
  // Between them, indexes 0 and 1 must cover both engines.
  EXPECT_EQ(engines, (std::set<std::string>{"Ostrel", "Nimbrel"})) << "indexes 0 and 1 are the two engines";
}

TEST_F(SearchCli, IncompleteAndEmptyPages) {
  TRun run = Run({"search", "--engine", "Ostrel磁力引擎", "incomplete"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(Lines(run.Out).size(), 1u);
  // An incomplete page still delivers its one hit, exits with 0 and names the problem on standard
  // error.
  EXPECT_EQ(run.Err, "status 1, completion failure, 1 hit\nOstrel磁力引擎: 页面不完整\n");

  for (const char* phrase : {"empty", "noregion", "nothing-here"}) {
    for (const char* engine : {"Ostrel磁力引擎", "Nimbrel磁力引擎"}) {
      run = Run({"search", "--engine", engine, phrase});
      // No hits means exit code 1 and empty standard output, whatever the reason.
      EXPECT_EQ(run.ExitCode, 1) << engine << " " << phrase;
      EXPECT_EQ(run.Out, "");
      // A page that came but held no hit has no reason to give; an error answer is no page.
      const bool noPage = std::string(phrase) == "nothing-here";
      // Only "nothing-here" yields an HTTP 404, which shows up in both lines; the other phrases
      // get a page without hits.
      EXPECT_EQ(run.Err, std::string("status 0, completion none, 0 hits") + (noPage ? ": HTTP 404" : "") +
                             "\n" + engine + (noPage ? ": 站点无法访问 (HTTP 404)" : ": 页面无结果") + "\n")
          << engine << " " << phrase;
    }
  }
}

TEST_F(SearchCli, EmptySearchSaysWhyNoPageCame) {
  std::string big = OstrelFixturePage(*FindFixtureSearch("ubuntu", 1));
  // Pads the page by 9 MiB (9 << 20 = 9437184 spaces) before </body>, pushing it over the
  // program's size cap.
  big.insert(big.find("</body>"), std::string(9 << 20, ' '));
  FSite.AddPage(std::string(kOstrelFixturePath) + "/search/big/1-1.html", big);
  FSite.AddPage(std::string(kOstrelFixturePath) + "/search/broken/1-1.html",
                OstrelFixturePage(*FindFixtureSearch("ubuntu", 1)), 500);
  std::string closedRoot;
  {
    // A site that is created and at once destroyed leaves a root whose port no longer listens.
    TFixtureSite gone;
    closedRoot = gone.BaseUrl();
  }
  struct {
    const char* Name;
    std::string Root; // "" : no OstrelEngine.ini at all
    const char* Phrase;
    std::string Reason;
  } const cases[] = {
      {"error answer with hits", FSite.BaseUrl() + std::string(kOstrelFixturePath), "broken", "HTTP 500"},
      // A transfer's failure in the program's words, as a download's.
      {"page over the cap", FSite.BaseUrl() + std::string(kOstrelFixturePath), "big", "文件太大"},
      {"site down", closedRoot, "ubuntu", "服务器拒绝了连接"},
      {"placeholder root", "", "ubuntu",
       "no site root set: put Root= in Engines/OstrelEngine.ini, see README"},
  };
  for (const auto& c : cases) {
    // Each case starts from no OstrelEngine.ini, so an empty root leaves the module without its
    // settings file.
    fs::remove(FFolder.Path() / "Engines" / "OstrelEngine.ini");
    enginetest::InstallModule(FFolder.Path(), "OstrelEngine", c.Root);
    const TRun run = Run({"search", "--engine", "Ostrel磁力引擎", c.Phrase});
    EXPECT_EQ(run.ExitCode, 1) << c.Name;
    EXPECT_EQ(run.Out, "") << c.Name;
    // The reason appears twice: after the status line, and in parentheses in the engine's line.
    EXPECT_EQ(run.Err, "status 0, completion none, 0 hits: " + c.Reason + "\nOstrel磁力引擎: 站点无法访问 (" +
                           c.Reason + ")\n")
        << c.Name;
  }
}

// --all: both engines side by side. Each site answers only once the other engine has asked too (a run
// that asked one after the other would see the first site give up), and Ostrel's answers a second later:
// Nimbrel's hits come out first, then one status line per engine.
TEST_F(SearchCli, AllEnginesSideBySide) {
  const std::string ostrelPath = std::string(kOstrelFixturePath) + "/search/ubuntu/1-1.html";
  const std::string nimbrelPath = std::string(kNimbrelFixturePath) + "/search/ubuntu_ctime_1.html";
  // Builds a route handler that holds its answer until the other engine's page has been asked for,
  // for up to 10 seconds, then answers 503; otherwise it waits `delay` and sends `body`.
  const auto waitFor = [this](const std::string& other, std::string body, std::chrono::milliseconds delay) {
    return [this, other, body = std::move(body), delay](const TFixtureRequest&) {
      TFixtureResponse response;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (FSite.RequestCount(other) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (FSite.RequestCount(other) == 0) {
        response.Status = 503;
        return response;
      }
      std::this_thread::sleep_for(delay);
      response.Body = body;
      return response;
    };
  };
  const TFixtureSearch& ubuntu = *FindFixtureSearch("ubuntu", 1);
  // Ostrel answers a second after Nimbrel has asked, which is what puts Nimbrel's three hits first
  // in the output.
  FSite.AddRoute(ostrelPath, waitFor(nimbrelPath, OstrelFixturePage(ubuntu), std::chrono::seconds(1)));
  FSite.AddRoute(nimbrelPath, waitFor(ostrelPath, NimbrelFixturePage(ubuntu), std::chrono::milliseconds(0)));

  const TRun run = Run({"search", "--all", "--json", "ubuntu"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  std::vector<std::string> engines;
  for (const std::string& line : Lines(run.Out))
    engines.push_back(line.find("\"engine\":\"Nimbrel\"") != std::string::npos ? "Nimbrel" : "Ostrel");
  EXPECT_EQ(engines,
            (std::vector<std::string>{"Nimbrel", "Nimbrel", "Nimbrel", "Ostrel", "Ostrel", "Ostrel"}))
      << run.Out;
  const std::vector<std::string> err = Lines(run.Err);
  ASSERT_EQ(err.size(), 2u) << run.Err;
  // The order of the two status lines is not fixed, so each engine's line is found by its prefix.
  const bool ostrelFirst = err[0].starts_with("Ostrel");
  EXPECT_TRUE(IsHitsLine(err[ostrelFirst ? 0 : 1], "Ostrel磁力引擎", 3));
  EXPECT_TRUE(IsHitsLine(err[ostrelFirst ? 1 : 0], "Nimbrel磁力引擎", 3));
}

// --all with one site refused and one page without hits: every engine still has its line.
TEST_F(SearchCli, AllEnginesSayWhyEachGaveNothing) {
  // Nimbrel's page for "empty" is refused with 503, while Ostrel's is a page without hits.
  FSite.AddPage(std::string(kNimbrelFixturePath) + "/search/empty_ctime_1.html", "busy", 503);
  TRun run = Run({"search", "--all", "empty"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "");
  std::vector<std::string> err = Lines(run.Err);
  // Sorted because the engines finish in no fixed order.
  std::sort(err.begin(), err.end());
  EXPECT_EQ(err, (std::vector<std::string>{"Nimbrel磁力引擎: 站点无法访问 (HTTP 503)",
                                           "Ostrel磁力引擎: 页面无结果"}));

  run = Run({"search", "--all", "--page", "2", "ubuntu"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // Page 2 of "ubuntu" holds two hits for each engine, so four lines in all.
  EXPECT_EQ(Lines(run.Out).size(), 4u) << "two hits from each engine";
}

TEST_F(SearchCli, PhraseAndPageAreCutAsTheProgramCutsThem) {
  // Eleven 3-byte characters: the 32-byte field takes ten of them.
  std::string phrase;
  for (int i = 0; i < 11; ++i)
    phrase += "电";
  (void)Run({"search", "--engine", "Ostrel磁力引擎", "--page", "123456789", phrase});
  std::string cut;
  // Eleven characters take 33 bytes; ten take 30, the most that fit in 32.
  for (int i = 0; i < 10; ++i)
    cut += "电";
  ASSERT_GE(FSite.Requests().size(), 1u);
  // The page "123456789" arrives as "12345678", its first eight digits.
  EXPECT_EQ(FSite.LastRequest().Target,
            "/ostrel/search/" + lu::ToUtf8(URLEncode(lu::FromUtf8(cut))) + "/12345678-1.html");
}

TEST_F(SearchCli, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"search"},
      {"search", ""},
      {"search", "--page", "x", "ubuntu"},
      {"search", "--page", "", "ubuntu"},
      {"search", "--page"},
      {"search", "--engine", "NoSuchEngine", "ubuntu"},
      {"search", "--engine", "7", "ubuntu"},
      {"search", "--colour", "ubuntu"},
      {"search", "ubuntu", "desktop"},
      {"search", "--all", "--engine", "0", "ubuntu"},
  };
  for (const auto& args : cases) {
    const TRun run = Run(args);
    // Each case is a usage error with exit code 2, an empty standard output and some message on
    // standard error.
    EXPECT_EQ(run.ExitCode, 2) << args.back();
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err, "");
  }
  // None of the cases may have sent a single request to the site.
  EXPECT_EQ(FSite.Requests().size(), 0u) << "a usage error searches nothing";
}

} // namespace
