// One search call with its outcome: the hits counted on the way to the caller's callbacks, the ends the
// test modules can give, the texts a user reads, and calls into one module taking turns while calls into
// two modules run side by side.

#include "SearchCall.h"
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace plugintest;

TEST(SearchCall, CountsWhatTheEngineHandsOver) {
  TTwoModules modules;
  ASSERT_EQ(modules.Items.Count(), 4);
  TCallbackRecorder recorder;

  TSearchOutcome outcome = CallSearchEntry(modules.Items[1], recorder.Parameter("ubuntu", "2", 7));
  EXPECT_EQ(outcome.End, TSearchEnd::Hits);
  EXPECT_EQ(outcome.Hits, 1);
  EXPECT_EQ(outcome.Status, 1u);
  EXPECT_EQ(outcome.Completion, std::optional<bool>(true));
  EXPECT_EQ(outcome.Reason, "");
  // The caller's callbacks got everything, with its node.
  ASSERT_EQ(recorder.Hits.size(), 1u);
  EXPECT_EQ(recorder.Hits[0].Video, "Beta:ubuntu");
  EXPECT_EQ(recorder.Hits[0].Node, 7u);
  EXPECT_EQ(recorder.Completions, (std::vector<std::pair<TNodeHandle, bool>>{{7, true}}));

  // An empty phrase: no callback, status 0, and the module has no fetch to blame.
  outcome = CallSearchEntry(modules.Items[0], recorder.Parameter("", "1", 8));
  EXPECT_EQ(outcome.End, TSearchEnd::NoHits);
  EXPECT_EQ(outcome.Hits, 0);
  EXPECT_FALSE(outcome.Completion.has_value());

  // Unset callbacks stay unset for the engine.
  TPluginParameter bare{};
  bare.Name = "x";
  bare.Index = "1";
  outcome = CallSearchEntry(modules.Items[0], bare);
  EXPECT_EQ(outcome.End, TSearchEnd::NoHits);
  EXPECT_EQ(outcome.Status, 1u);
  EXPECT_EQ(recorder.Hits.size(), 1u);

  // An error of the call ends it as Failed, with its message, and is not thrown.
  TPluginItem& missing = modules.Items.Add(modules.Items[0].PluginSystem());
  missing.SetEffect(TPluginEffect::peSearch);
  missing.SetFunctionName(u"NoSuchFunction");
  outcome = CallSearchEntry(missing, recorder.Parameter("ubuntu", "1", 9));
  EXPECT_EQ(outcome.End, TSearchEnd::Failed);
  EXPECT_NE(outcome.Reason.find("NoSuchFunction"), std::string::npos) << outcome.Reason;
}

TEST(SearchCall, Texts) {
  using std::chrono::milliseconds;
  struct TCase {
    TSearchEnd End;
    int Hits;
    milliseconds Time;
    const char* Text;
  } const cases[] = {
      {.End = TSearchEnd::Hits, .Hits = 23, .Time = milliseconds(1200), .Text = "23 条, 1.2 秒"},
      {.End = TSearchEnd::Hits, .Hits = 1, .Time = milliseconds(49), .Text = "1 条, 0.0 秒"},
      {.End = TSearchEnd::Hits, .Hits = 0, .Time = milliseconds(1250), .Text = "0 条, 1.3 秒"},
      {.End = TSearchEnd::Hits, .Hits = 3, .Time = milliseconds(61'960), .Text = "3 条, 62.0 秒"},
      {.End = TSearchEnd::NoPage, .Hits = 0, .Time = milliseconds(30'000), .Text = "站点无法访问"},
      {.End = TSearchEnd::NoHits, .Hits = 0, .Time = milliseconds(10), .Text = "页面无结果"},
      {.End = TSearchEnd::Incomplete, .Hits = 2, .Time = milliseconds(10), .Text = "页面不完整"},
      {.End = TSearchEnd::Failed, .Hits = 0, .Time = milliseconds(10), .Text = "搜索出错"},
  };
  for (const TCase& c : cases) {
    TSearchOutcome outcome;
    outcome.End = c.End;
    outcome.Hits = c.Hits;
    outcome.Time = c.Time;
    EXPECT_EQ(SearchOutcomeText(outcome), c.Text);
    EXPECT_EQ(SearchStatusLine(u"Ostrel磁力引擎", outcome), std::string("Ostrel磁力引擎: ") + c.Text);
  }
  EXPECT_EQ(SearchRunningLine(u"Nimbrel磁力引擎"), "Nimbrel磁力引擎: 搜索中...");

  // The module's reason follows the text, on the same line whatever it holds.
  struct TReasonCase {
    TSearchEnd End;
    const char* Reason;
    const char* Line;
  } const reasons[] = {
      {.End = TSearchEnd::Hits,
       .Reason = "1 条没有磁力链接",
       .Line = "Jackett: 3 条, 0.4 秒 (1 条没有磁力链接)"},
      {.End = TSearchEnd::NoPage,
       .Reason = "100 Invalid API Key",
       .Line = "Jackett: 站点无法访问 (100 Invalid API Key)"},
      {.End = TSearchEnd::Incomplete,
       .Reason = "XML: bad\nline\r",
       .Line = "Jackett: 页面不完整 (XML: bad line )"},
  };
  for (const TReasonCase& c : reasons) {
    TSearchOutcome outcome;
    outcome.End = c.End;
    outcome.Hits = 3;
    outcome.Time = milliseconds(400);
    outcome.Reason = c.Reason;
    EXPECT_EQ(SearchStatusLine(u"Jackett", outcome), c.Line);
  }
}

// The first call holds its module inside a hit callback until the second call has been made (or half a
// second more): a second call into the same module waits until the first has returned; one into another
// module runs meanwhile.
class THoldingCaller {
public:
  void OnFirstResult(TNodeHandle, const TSearchResultTag&, const char*, const char*) {
    FirstInside = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!SecondStarted && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    FirstInside = false;
  }
  void OnSecondResult(TNodeHandle, const TSearchResultTag&, const char*, const char*) {
    SecondSawFirstInside = FirstInside.load();
  }
  void OnComplete(TNodeHandle, bool) {}

  std::atomic<bool> FirstInside{false};
  std::atomic<bool> SecondStarted{false};
  std::atomic<bool> SecondSawFirstInside{false};
};

TEST(SearchCall, OneModuleTakesOneCallAtATime) {
  TTwoModules modules;
  ASSERT_EQ(modules.Items.Count(), 4);
  for (const bool sameModule : {true, false}) {
    SCOPED_TRACE(sameModule ? "same module" : "two modules");
    THoldingCaller caller;
    TPluginParameter first{};
    first.Name = "first";
    first.Index = "1";
    first.OnSearchResult = MethodOf<&THoldingCaller::OnFirstResult>(&caller);
    first.OnSearchComplete = MethodOf<&THoldingCaller::OnComplete>(&caller);
    TPluginParameter second = first;
    second.Name = "second";
    second.OnSearchResult = MethodOf<&THoldingCaller::OnSecondResult>(&caller);

    std::jthread firstCall([&] { (void)CallSearchEntry(modules.Items[0], first); });
    while (!caller.FirstInside)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    caller.SecondStarted = true;
    const TSearchOutcome outcome = CallSearchEntry(modules.Items[sameModule ? 1 : 3], second);
    firstCall.join();
    EXPECT_EQ(outcome.End, TSearchEnd::Hits);
    EXPECT_EQ(caller.SecondSawFirstInside.load(), !sameModule);
  }
}

} // namespace
