// One search run: the parameter every engine gets, one engine on the calling thread, every engine side by
// side with outcomes in job order, and an error of the caller's code ending only its own engine.

#include "SearchRun.h"
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using namespace plugintest;

// The recorder is called from several threads in a side-by-side run.
class TLockedRecorder {
public:
  void OnSearchResult(TNodeHandle node, const TSearchResultTag& value, const char* engine, const char* home) {
    const std::lock_guard lock(FLock);
    Recorder.OnSearchResult(node, value, engine, home);
  }
  void OnSearchComplete(TNodeHandle node, bool success) {
    const std::lock_guard lock(FLock);
    Recorder.OnSearchComplete(node, success);
  }
  void Bind(TSearchRun& run) {
    run.OnSearchResult = MethodOf<&TLockedRecorder::OnSearchResult>(this);
    run.OnSearchComplete = MethodOf<&TLockedRecorder::OnSearchComplete>(this);
  }
  TCallbackRecorder Recorder;

private:
  std::mutex FLock;
};

TEST(SearchRun, FillsTheParameter) {
  struct TCase {
    std::string_view Phrase;
    std::string_view Page;
    std::string Name;
    std::string Index;
  } const cases[] = {
      {.Phrase = "ubuntu", .Page = "2", .Name = "ubuntu", .Index = "2"},
      // The page text keeps its first 8 digits.
      {.Phrase = "x", .Page = "1234567890", .Name = "x", .Index = "12345678"},
      // 32 bytes at most, never half a character: 11 three-byte characters are 33 bytes, 10 remain.
      {.Phrase = "电电电电电电电电电电电", .Page = "1", .Name = "电电电电电电电电电电", .Index = "1"},
  };
  for (const TCase& c : cases) {
    const TPluginParameter parameter = FillSearchParameter(c.Phrase, c.Page, 7, {}, {});
    EXPECT_EQ(parameter.Name.Str(), c.Name);
    EXPECT_EQ(parameter.Index.Str(), c.Index);
    EXPECT_EQ(parameter.Node, 7u);
    EXPECT_FALSE(parameter.OnSearchResult.IsSet());
  }
}

TEST(SearchRun, OneEngineAndEveryEngine) {
  TTwoModules modules;
  ASSERT_EQ(modules.Items.Count(), 4);
  EXPECT_EQ(SearchEntries(modules.Items), (std::vector<int>{0, 1, 2, 3}));

  // One engine runs on the calling thread; its end is told there.
  {
    TLockedRecorder recorder;
    TSearchRun run({.Phrase = "ubuntu", .Page = "1234567890"}, {{.Engine = &modules.Items[1], .Node = 5}});
    recorder.Bind(run);
    std::thread::id endedOn;
    run.OnEnded = [&](std::size_t job, const TSearchOutcome& outcome) {
      EXPECT_EQ(job, 0u);
      EXPECT_EQ(outcome.Hits, 1);
      endedOn = std::this_thread::get_id();
    };
    const std::vector<TSearchOutcome> outcomes = run.Run();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].End, TSearchEnd::Hits);
    EXPECT_EQ(endedOn, std::this_thread::get_id());
    ASSERT_EQ(recorder.Recorder.Hits.size(), 1u);
    EXPECT_EQ(recorder.Recorder.Hits[0].Video, "Beta:ubuntu");
    EXPECT_EQ(recorder.Recorder.Hits[0].Date, "12345678") << "the page text the engine got";
    EXPECT_EQ(recorder.Recorder.Hits[0].Node, 5u);
  }

  // Every engine: each with its own group row, outcomes in job order, each end told once.
  {
    TLockedRecorder recorder;
    std::vector<TSearchJob> jobs;
    for (int i = 0; i < 4; ++i)
      jobs.push_back({.Engine = &modules.Items[i], .Node = static_cast<TNodeHandle>(10 + i)});
    TSearchRun run({.Phrase = "demo"}, jobs);
    recorder.Bind(run);
    std::mutex endedLock;
    std::vector<std::size_t> ended;
    run.OnEnded = [&](std::size_t job, const TSearchOutcome&) {
      const std::lock_guard lock(endedLock);
      ended.push_back(job);
    };
    const std::vector<TSearchOutcome> outcomes = run.Run();
    ASSERT_EQ(outcomes.size(), 4u);
    for (const TSearchOutcome& outcome : outcomes)
      EXPECT_EQ(outcome.End, TSearchEnd::Hits);
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (std::vector<std::size_t>{0, 1, 2, 3}));
    std::vector<std::pair<TNodeHandle, bool>> completions = recorder.Recorder.Completions;
    std::sort(completions.begin(), completions.end());
    EXPECT_EQ(completions,
              (std::vector<std::pair<TNodeHandle, bool>>{{10, true}, {11, true}, {12, true}, {13, true}}));
  }
}

TEST(SearchRun, AnErrorOfTheCallerEndsOnlyItsEngine) {
  TTwoModules modules;
  auto throwOnJob = [](std::size_t job, const TSearchOutcome&) {
    if (job == 1)
      throw std::runtime_error("window gone");
  };
  // Side by side: the job counts as failed and OnRaised hears of it; the others are untouched.
  {
    TSearchRun run({.Phrase = "demo"},
                   {{.Engine = &modules.Items[0], .Node = 1}, {.Engine = &modules.Items[2], .Node = 2}});
    run.OnEnded = throwOnJob;
    std::vector<std::size_t> raised;
    run.OnRaised = [&](std::size_t job) { raised.push_back(job); };
    const std::vector<TSearchOutcome> outcomes = run.Run();
    EXPECT_EQ(outcomes[0].End, TSearchEnd::NoHits) << "no callbacks bound: the engine reports none";
    EXPECT_EQ(outcomes[1].End, TSearchEnd::Failed);
    EXPECT_EQ(raised, (std::vector<std::size_t>{1}));
  }
  // One engine: the error passes on to the caller.
  {
    TSearchRun run({.Phrase = "demo"}, {{.Engine = &modules.Items[0], .Node = 1}});
    run.OnEnded = [](std::size_t, const TSearchOutcome&) { throw std::runtime_error("window gone"); };
    EXPECT_THROW((void)run.Run(), std::runtime_error);
  }
}

} // namespace
