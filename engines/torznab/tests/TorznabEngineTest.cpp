// The Torznab engine against the fixture site's indexer: the request it builds, the hits of each kind of
// item, the indexer's errors, broken and refused documents, and the module with one function per indexer
// of its settings file, re-read without a restart. The API key never shows in a reason.

#include "EngineCheck.h"
#include "EngineScanner.h"
#include "EngineTestKit.h"
#include "FeedSiteCatalogue.h"
#include "FixtureSite.h"
#include "LuIniFile.h"
#include "LuPluginTools.h"
#include "LuUtf8.h"
#include "LuWebPage.h"
#include "SearchCall.h"
#include "TorznabSearch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <thread>

namespace {

using enginetest::THitRecorder;

// Polls `done` every 10 ms for up to 20 seconds. `done` is tested before the deadline on each
// round, so a condition that turns true at the last moment still counts. A timeout returns false,
// so the caller's ASSERT fails instead of the test hanging.
bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Each test gets its own fixture site and hit recorder. The proxy variables are cleared before any
// fetch, and the feed sites are installed on this test's site so that its base address is the one
// the engines see.
class TorznabEngine : public ::testing::Test {
protected:
  TorznabEngine() {
    UnsetProxyVariables();
    InstallFeedSites(FSite);
  }

  // An indexer aimed at the fixture's Torznab path, with Limit left at 100 and no categories. The
  // default key is the one the fixture accepts; any other key gets the site's "100 Invalid API
  // Key" answer, as the failure cases show.
  TTorznabIndexer Indexer(std::string key = std::string(kTorznabFixtureKey)) const {
    TTorznabIndexer indexer;
    indexer.Name = "Fixture";
    indexer.Url = FSite.Url(kTorznabFixturePath);
    indexer.ApiKey = std::move(key);
    return indexer;
  }

  // Runs one search of `indexer`; returns Execute's answer.
  bool Search(const TTorznabIndexer& indexer, const char* phrase, const char* page = "1") {
    // Clears the reason left by an earlier search, so each check reads only this search's reason.
    SetLastFetchError({});
    TTorznabSearch search(FRecorder.ResultCallback(), FRecorder.CompleteCallback(), indexer);
    // Node 7 is passed through to every hit; ReadsEveryKindOfItem checks it in FRecorder.Nodes.
    return search.Execute(7, lu::FromUtf8(phrase), lu::FromUtf8(page));
  }

  TFixtureSite FSite;
  THitRecorder FRecorder;
};

// Worked numbers: page "3" with Limit 50 gives offset (3-1)*50 = 100, and page "0" is no number
// above 0, so it counts as page 1 with offset 0. Every byte of phrase and key is percent-encoded,
// plain letters too ('a' becomes %61), while cat goes out as written. A Url that already has a
// query is continued with '&' instead of '?'.
TEST_F(TorznabEngine, BuildsTheRequest) {
  TTorznabIndexer indexer;
  indexer.Url = "http://h.invalid/api";
  indexer.ApiKey = "k y";
  indexer.Limit = 50;
  EXPECT_EQ(TorznabSearchUrl(indexer, "中 a", "3"),
            "http://h.invalid/api?t=search&q=%E4%B8%AD%20%61&apikey=%6B%20%79&limit=50&offset=100");
  indexer.Url = "http://h.invalid/api?x=1";
  indexer.Categories = "2000,5000";
  EXPECT_EQ(TorznabSearchUrl(indexer, "a", "0"),
            "http://h.invalid/api?x=1&t=search&q=%61&apikey=%6B%20%79&limit=50&offset=0&cat=2000,5000");
  EXPECT_EQ(TorznabCapsUrl(indexer), "http://h.invalid/api?x=1&t=caps&apikey=%6B%20%79");
  // SourceHome keeps scheme, host and port, drops the user, password, path and query, and gives ""
  // for a scheme other than http(s).
  EXPECT_EQ(SourceHome("https://user:pw@Example.org:9117/api?apikey=s"), "https://Example.org:9117");
  EXPECT_EQ(SourceHome("ftp://example.org"), "");
  // HideSecret masks both the encoded and the plain form of the key: "a %6B%20%79 k y k" becomes
  // "a *** *** k", while the lone "k" is kept.
  EXPECT_EQ(HideSecret("a %6B%20%79 k y k", "k y"), "a *** *** k");
}

// The "kinds" page yields five hits in page order, and a reason is still set although Execute and
// the completion report success. Fields an item lacks ("Bare item") come out as "-".
TEST_F(TorznabEngine, ReadsEveryKindOfItem) {
  ASSERT_TRUE(Search(Indexer(), "kinds"));
  EXPECT_EQ(LastFetchError(), "1 条没有磁力链接");
  EXPECT_EQ(FRecorder.Completions, 1);
  EXPECT_TRUE(FRecorder.Success);
  struct TWant {
    const char* Name;
    const char* MagnetStart;
    const char* Date;
    const char* Size;
    const char* Seeders;
  } const want[] = {
      {"Magnet attr item", "magnet:?xt=urn:btih:", "2026-12-13", "1.0 GB", "12"},
      {"Hash only item", "magnet:?xt=urn:btih:", "2026-12-13", "700 MB", "5"},
      {"Newznab item", "magnet:?xt=urn:btih:", "2026-12-15", "2.0 KB", "3"},
      {"Bare item", "magnet:?xt=urn:btih:", "-", "-", "-"},
      {"Guid magnet item", "magnet:?xt=urn:btih:", "2026-12-16", "5.0 MB", "1"},
  };
  ASSERT_EQ(FRecorder.Hits.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(want[i].Name);
    const TSearchResultTag& hit = FRecorder.Hits[i];
    EXPECT_EQ(hit.Video.View(), want[i].Name);
    // rfind(prefix, 0) == 0 is a starts-with test; the same form is used for reasons and details
    // below.
    EXPECT_EQ(hit.Magnet.View().rfind(want[i].MagnetStart, 0), 0u) << hit.Magnet.View();
    EXPECT_EQ(hit.Date.View(), want[i].Date);
    EXPECT_EQ(hit.Size.View(), want[i].Size);
    EXPECT_EQ(hit.Number.View(), want[i].Seeders);
    EXPECT_EQ(FRecorder.Engines[i], "Fixture");
    EXPECT_EQ(FRecorder.Homes[i], FSite.BaseUrl());
    EXPECT_EQ(FRecorder.Nodes[i], 7u);
  }
  // The hash-only item's link is built from its hash, with its title as far as the record holds it.
  EXPECT_NE(FRecorder.Hits[1].Magnet.View().find("&dn=Hash%20o"), std::string::npos);
}

// With cat=2000 the fixture answers only two of the kinds items and leaves no reason. The site's
// last request shows the parameter it actually received.
TEST_F(TorznabEngine, SendsCategoriesAndPagesByOffset) {
  TTorznabIndexer indexer = Indexer();
  indexer.Categories = "2000";
  ASSERT_TRUE(Search(indexer, "kinds"));
  EXPECT_EQ(FRecorder.Hits.size(), 2u);
  EXPECT_EQ(LastFetchError(), "");
  EXPECT_EQ(FSite.LastRequest().Param("cat"), "2000");

  // The recorder belongs to the fixture, so it is cleared before the second search.
  FRecorder.Clear();
  indexer = Indexer();
  indexer.Limit = 2;
  // Limit 2 on page 2 gives offset (2-1)*2 = 2, so the hits are the third and fourth fixture
  // items, not the first two.
  ASSERT_TRUE(Search(indexer, "ubuntu", "2"));
  const TFixtureRequest request = FSite.LastRequest();
  EXPECT_EQ(request.Param("t"), "search");
  EXPECT_EQ(request.Param("q"), "ubuntu");
  EXPECT_EQ(request.Param("offset"), "2");
  EXPECT_EQ(request.Param("limit"), "2");
  ASSERT_EQ(FRecorder.Hits.size(), 2u);
  EXPECT_EQ(FRecorder.Hits[0].Video.View(), "Ubuntu fixture 3");
  EXPECT_EQ(FRecorder.Hits[1].Video.View(), "Ubuntu fixture 4");
}

// Found is Execute's answer. A wrong key or an empty answer returns false with no completion,
// while a refused or broken document returns true with one failed completion. The broken document
// keeps the two items read before the break. An empty ReasonStart matches any reason.
TEST_F(TorznabEngine, FailuresKeepTheirReasonAndNeverTheKey) {
  struct TCase {
    const char* Name;
    std::string Key;
    const char* Phrase;
    bool Found;      // Execute's answer
    int Completions; // 0 or 1
    std::size_t Hits;
    std::string ReasonStart;
  };
  const TCase cases[] = {
      {"a wrong key (HTTP 401 with an error document)", "wrong-key-123456", "kinds", false, 0, 0,
       "100 Invalid API Key"},
      {"a document with a DTD", std::string(kTorznabFixtureKey), "dtd", true, 1, 0,
       "XML: document type declarations are refused at line 2, column "},
      {"a document that breaks off after two items", std::string(kTorznabFixtureKey), "broken", true, 1, 2,
       "XML: not well-formed (invalid token) at line "},
      {"an answer without items", std::string(kTorznabFixtureKey), "nothing-here", false, 0, 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FRecorder.Clear();
    EXPECT_EQ(Search(Indexer(c.Key), c.Phrase), c.Found);
    EXPECT_EQ(FRecorder.Completions, c.Completions);
    EXPECT_EQ(FRecorder.Hits.size(), c.Hits);
    if (c.Completions == 1) {
      EXPECT_FALSE(FRecorder.Success);
    }
    EXPECT_EQ(LastFetchError().rfind(c.ReasonStart, 0), 0u) << LastFetchError();
    // Checked for every case, the wrong key included: the key the search used never appears in the
    // reason.
    EXPECT_EQ(LastFetchError().find(c.Key), std::string::npos);
  }

  // A server that is not there: the fetch's own words, without the key.
  TTorznabIndexer gone = Indexer();
  // Nothing listens on port 1 of the loopback address, so the connection is refused. Silent means
  // no callback ran at all.
  gone.Url = "http://127.0.0.1:1/api";
  FRecorder.Clear();
  EXPECT_FALSE(Search(gone, "kinds"));
  EXPECT_TRUE(FRecorder.Silent());
  EXPECT_FALSE(LastFetchError().empty());
  EXPECT_EQ(LastFetchError().find(kTorznabFixtureKey), std::string::npos);

  TTorznabIndexer notWeb = Indexer();
  // A non-web address is refused before any fetch, with the indexer's name in the reason.
  notWeb.Url = "file:///etc/passwd";
  EXPECT_FALSE(Search(notWeb, "kinds"));
  EXPECT_EQ(LastFetchError(), "Url= of \"Fixture\" is not an http(s) address");
}

TEST_F(TorznabEngine, ReadsAThousandItemPage) {
  ASSERT_TRUE(Search(Indexer(), "thousand"));
  EXPECT_EQ(FRecorder.Hits.size(), 1000u);
  EXPECT_TRUE(FRecorder.Success);
  EXPECT_EQ(FRecorder.Hits[999].Video.View(), "Fixture item 999 1080p WEB-DL");
}

// The check answers with facts only (the program words them): each way an indexer can answer t=caps.
TEST_F(TorznabEngine, ChecksCapabilities) {
  // Pages added for this test only: a caps document whose search is off, an RSS document that is
  // no caps answer, and a caps document cut off inside an attribute. "/caps/missing" is never
  // added, so the site answers 404.
  FSite.AddPage("/caps/no-search",
                "<caps><server title=\"Bare\"/><searching><search available=\"no\"/></searching></caps>");
  FSite.AddPage("/caps/rss", "<rss version=\"2.0\"><channel/></rss>");
  FSite.AddPage("/caps/broken", "<caps><server title=");
  // Keeps a valid key but points the indexer at another address, so each case differs in one
  // thing.
  const auto at = [&](std::string url, std::string key = std::string(kTorznabFixtureKey)) {
    TTorznabIndexer indexer = Indexer(std::move(key));
    indexer.Url = std::move(url);
    return indexer;
  };
  struct TCase {
    const char* What;
    TTorznabIndexer Indexer;
    TluEngineCheckState State;
    const char* Title;
    const char* DetailStart;
    long HttpStatus;
    int TransferCode;
  } const cases[] = {
      {"works", Indexer(), lcsSearchAvailable, "Quillon fixture indexer", "", 200, 0},
      {"wrong key", Indexer("bad-key-987654"), lcsErrorAnswer, "", "100 Invalid API Key", 401, 0},
      {"no search", at(FSite.Url("/caps/no-search")), lcsNoSearch, "Bare", "", 200, 0},
      {"not caps", at(FSite.Url("/caps/rss")), lcsNotCapabilities, "", "", 200, 0},
      {"broken", at(FSite.Url("/caps/broken")), lcsMalformed, "", "XML: ", 200, 0},
      {"missing", at(FSite.Url("/caps/missing")), lcsHttpError, "", "", 404, 0},
      {"refused", at("http://127.0.0.1:1/api"), lcsNoAnswer, "", "connection refused", 0, 7},
      {"no url", at(""), lcsNoUrl, "", "", 0, 0},
      {"not web", at("file:///etc/passwd"), lcsNotWebAddress, "", "", 0, 0},
  };
  // HttpStatus is 0 where no HTTP answer came. TransferCode 7 is curl's code for a failed connect.
  // Detail is compared by prefix, and the key must be absent from every detail.
  for (const TCase& c : cases) {
    const TTorznabCaps caps = CheckTorznabIndexer(c.Indexer);
    EXPECT_EQ(caps.State, c.State) << c.What;
    EXPECT_EQ(caps.Ok(), c.State == lcsSearchAvailable) << c.What;
    EXPECT_EQ(caps.Title, c.Title) << c.What;
    EXPECT_EQ(caps.Detail.rfind(c.DetailStart, 0), 0u) << c.What << ": " << caps.Detail;
    EXPECT_EQ(caps.HttpStatus, c.HttpStatus) << c.What;
    EXPECT_EQ(caps.TransferCode, c.TransferCode) << c.What;
    EXPECT_EQ(caps.Detail.find(kTorznabFixtureKey), std::string::npos) << c.What;
  }
}

// The module copied into a portable folder with its settings file: one entry per indexer, each searching
// its own indexer; an edited settings file re-read in place, the other modules' entries kept.
TEST_F(TorznabEngine, ModuleRegistersOneEntryPerIndexerAndReloads) {
  enginetest::TTempFolder folder;
  // Both modules go into the same Engines folder; the other module's entry is listed first and
  // must survive the reloads below.
  enginetest::InstallModule(folder.Path(), "NimbrelEngine", "");
  enginetest::InstallModule(folder.Path(), "TorznabEngine", "");
  const std::filesystem::path ini = folder.Path() / "Engines" / "TorznabEngine.ini";
  {
    std::ofstream file(ini);
    file << "[Jackett]\nUrl=" << FSite.Url(kTorznabFixturePath) << "\nApiKey=" << kTorznabFixtureKey
         << "\n[Wrong key]\nUrl=" << FSite.Url(kTorznabFixturePath) << "\nApiKey=nope-nope-nope\n";
  }
  TluPluginTools tools;
  TPluginItems items;
  // The icon callback answers 5 for any icon bytes, so every entry's IconIndex is 5.
  TEngineScanner scanner(tools, items, [](std::span<const std::uint8_t>) { return 5; });
  scanner.LoadEngines(lu::FromUtf8(folder.Path().string() + "/Engines/"));
  ASSERT_TRUE(scanner.Errors().empty());
  // One entry from the other module plus one per section of the settings file, in file order.
  ASSERT_EQ(items.Count(), 3);
  EXPECT_EQ(items[0].FunctionName(), u"Nimbrel磁力引擎");
  EXPECT_EQ(items[1].FunctionName(), u"Jackett");
  EXPECT_EQ(items[2].FunctionName(), u"Wrong key");
  EXPECT_EQ(items[1].IconIndex(), 5);

  enginetest::THitRecorder recorder;
  // The same page as ReadsEveryKindOfItem, through the module's entry: five hits and the same
  // reason.
  TSearchOutcome outcome = CallSearchEntry(items[1], enginetest::MakeParameter("kinds", "1", 3, recorder));
  EXPECT_EQ(outcome.End, TSearchEnd::Hits);
  EXPECT_EQ(outcome.Hits, 5);
  EXPECT_EQ(outcome.Reason, "1 条没有磁力链接");
  recorder.Clear();
  // The wrong-key section ends without a page, carrying the server's own error text.
  outcome = CallSearchEntry(items[2], enginetest::MakeParameter("kinds", "1", 3, recorder));
  EXPECT_EQ(outcome.End, TSearchEnd::NoPage);
  EXPECT_EQ(outcome.Reason, "100 Invalid API Key");

  // Through the module's export, in the program's words (Chinese without a translator).
  TEngineCheck check = CheckEngineEntry(items[1]);
  EXPECT_TRUE(check.Ok);
  EXPECT_EQ(check.Text, "服务器 \"Quillon fixture indexer\": 可以搜索.");
  check = CheckEngineEntry(items[2]);
  EXPECT_FALSE(check.Ok);
  EXPECT_EQ(check.Text, "服务器回答错误: 100 Invalid API Key");

  // Saved anew through the settings file class, private since it holds a key.
  TluIniFile settings(ini);
  // Private is set before the writes, and the file ends up readable and writable by its owner
  // only.
  settings.SetPrivate(true);
  settings.EraseSection(u"Wrong key");
  settings.WriteString(u"Prowlarr", u"Url", lu::FromUtf8(FSite.Url(kTorznabFixturePath)));
  settings.WriteString(u"Prowlarr", u"ApiKey", lu::FromUtf8(kTorznabFixtureKey));
  settings.WriteString(u"Bitmagnet", u"Url", lu::FromUtf8(FSite.Url(kTorznabFixturePath)));
  EXPECT_EQ(std::filesystem::status(ini).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // The reload drops the erased section and appends the new ones in the order they were written,
  // leaving the other module's entry first.
  ASSERT_TRUE(scanner.ReloadModule(u"TorznabEngine"));
  ASSERT_EQ(items.Count(), 4);
  EXPECT_EQ(items[0].FunctionName(), u"Nimbrel磁力引擎");
  EXPECT_EQ(items[1].FunctionName(), u"Jackett");
  EXPECT_EQ(items[2].FunctionName(), u"Prowlarr");
  EXPECT_EQ(items[3].FunctionName(), u"Bitmagnet");
  EXPECT_EQ(items[3].IconIndex(), 5);
  recorder.Clear();
  outcome = CallSearchEntry(items[2], enginetest::MakeParameter("ubuntu", "1", 3, recorder));
  EXPECT_EQ(outcome.End, TSearchEnd::Hits);
  EXPECT_EQ(outcome.Hits, 5);
  // Bitmagnet has no key: the fixture indexer refuses it in its own words.
  recorder.Clear();
  outcome = CallSearchEntry(items[3], enginetest::MakeParameter("ubuntu", "1", 3, recorder));
  EXPECT_EQ(outcome.Reason, "100 Invalid API Key");

  // A module name that was never loaded is reported as false.
  EXPECT_FALSE(scanner.ReloadModule(u"NoSuchEngine"));
  // An emptied settings file leaves the module without entries, and the others in place.
  std::filesystem::remove(ini);
  // With the file gone the reload still succeeds, but it leaves no Torznab entries. A new file
  // then brings back one entry, with no key.
  ASSERT_TRUE(scanner.ReloadModule(u"TorznabEngine"));
  ASSERT_EQ(items.Count(), 1);
  EXPECT_EQ(items[0].FunctionName(), u"Nimbrel磁力引擎");
  std::ofstream(ini) << "[Again]\nUrl=" << FSite.Url(kTorznabFixturePath) << "\n";
  ASSERT_TRUE(scanner.ReloadModule(u"TorznabEngine"));
  ASSERT_EQ(items.Count(), 2);
  EXPECT_EQ(items[1].FunctionName(), u"Again");
}

// The program lets its modules go (at exit) while a worker is still inside one, waiting on an indexer:
// the module's objects stay for that worker, which comes back from the indexer into live code and reads
// its reason, while a worker that had not entered yet is refused without touching anything that went.
TEST_F(TorznabEngine, ModulesLetGoStayForTheWorkerInside) {
  enginetest::TTempFolder folder;
  enginetest::InstallModule(folder.Path(), "TorznabEngine", "");
  // Requests to this route are held unanswered until ReleaseHung, which keeps the first worker
  // inside the module.
  FSite.AddHungRoute("/held/api");
  std::ofstream(folder.Path() / "Engines" / "TorznabEngine.ini")
      << "[Held]\nUrl=" << FSite.Url("/held/api") << "\nApiKey=" << kTorznabFixtureKey << "\n";
  // The tools live on the heap so that reset can let the modules go while workers are still
  // running.
  auto tools = std::make_unique<TluPluginTools>();
  TPluginItems items;
  TEngineScanner scanner(*tools, items, {});
  scanner.LoadEngines(lu::FromUtf8(folder.Path().string() + "/Engines/"));
  ASSERT_EQ(items.Count(), 1);

  const auto search = [&items] {
    enginetest::THitRecorder recorder;
    return CallSearchEntry(items[0], enginetest::MakeParameter("held", "1", 3, recorder));
  };
  std::future<TSearchOutcome> inside = std::async(std::launch::async, search);
  // Waiting for the first request makes sure the first search is inside the module before the
  // other calls start.
  ASSERT_TRUE(WaitUntil([&] { return FSite.RequestCount("/held/api") == 1; }));
  // Calls into one module take turns: this one waits outside until the first has left.
  std::future<TSearchOutcome> waiting = std::async(std::launch::async, search);
  std::future<TEngineCheck> check =
      std::async(std::launch::async, [&items] { return CheckEngineEntry(items[0]); });
  // The second request the site counts comes from the check: below, the check gets an HTTP answer,
  // while the waiting search ends Failed.
  ASSERT_TRUE(WaitUntil([&] { return FSite.RequestCount("/held/api") == 2; }));

  const auto started = std::chrono::steady_clock::now();
  // Letting go may wait for the worker inside only up to kModuleCallLeaveWait, plus two seconds of
  // slack. The first search must still be unfinished afterwards.
  tools.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, kModuleCallLeaveWait + std::chrono::seconds(2));
  EXPECT_EQ(inside.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  // Once released, the held worker returns into code that is still present and reads a reason
  // starting with "HTTP ". The request count stays at 2.
  FSite.ReleaseHung();
  const TSearchOutcome first = inside.get();
  EXPECT_EQ(first.End, TSearchEnd::NoPage);
  EXPECT_EQ(first.Reason.rfind("HTTP ", 0), 0u) << first.Reason;
  const TEngineCheck checked = check.get();
  EXPECT_FALSE(checked.Ok);
  EXPECT_EQ(checked.Text.rfind("服务器回答 HTTP ", 0), 0u) << checked.Text;
  const TSearchOutcome second = waiting.get();
  EXPECT_EQ(second.End, TSearchEnd::Failed);
  EXPECT_EQ(FSite.RequestCount("/held/api"), 2u) << "no call entered the module after it was let go";
  // Through the entry that outlived its module: refused the same way.
  EXPECT_FALSE(CheckEngineEntry(items[0]).Ok);
}

} // namespace
