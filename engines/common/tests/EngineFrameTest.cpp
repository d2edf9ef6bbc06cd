/*
 * Tests the frame that RunEngineSearch puts around an engine's Execute, using a fake engine whose
 * result page is a fixed list of records. Each case sets the page and which callbacks the
 * parameter carries, runs one search, and compares the returned status word and the callbacks
 * received. The fake's static fields carry state between the test and the worker the frame builds,
 * so each test sets them before a run and resets the throw switch afterwards.
 */
#include "EngineModule.h"
#include "EngineSearch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records what the frame hands to the plug-in's callbacks: each delivered hit by its video name,
// and each completion flag in the order given.
struct TCalls {
  std::vector<std::string> Hits;
  std::vector<bool> Completions;
  void OnResult(TNodeHandle, const TSearchResultTag& value, const char*, const char*) {
    Hits.push_back(value.Video.Str());
  }
  void OnComplete(TNodeHandle, bool success) { Completions.push_back(success); }
};

// Builds a record that passes the frame's checks unless a case empties its name or date or changes
// its magnet link.
TSearchResultTag Record(const char* name, const char* date = "2016-05-01",
                        const char* magnet = "magnet:?xt=urn:btih:ABC") {
  TSearchResultTag record{};
  record.Magnet = magnet;
  record.Video = name;
  record.Date = date;
  record.Size = "1 GB";
  record.Number = "3";
  return record;
}

// A worker whose page is a fixed list of records; what the frame does around Execute is what is tested.
struct TFakeSearch : TEngineSearch {
  // Static because the frame builds its own worker, and the test never holds that instance.
  static inline std::vector<TSearchResultTag> Page;
  static inline bool Throw = false;
  // Raised in the constructor and lowered in the destructor, so zero after a run means the worker
  // was freed.
  static inline int Alive = 0;
  static inline std::u16string LastName, LastIndex;

  TFakeSearch(const TOnSearchResult& r, const TOnSearchComplete& c) : TEngineSearch(r, c) { ++Alive; }
  ~TFakeSearch() override { --Alive; }

  bool Execute(TNodeHandle node, const std::u16string& name, const std::u16string& index) override {
    LastName = name;
    LastIndex = index;
    if (Throw)
      throw std::runtime_error("engine failure");
    if (Page.empty())
      return false;
    Deliver(
        node, Page.size(), [](std::size_t i) { return Page[i]; }, "Fake", "http://fake.invalid");
    return true;
  }
};

struct TFrameCase {
  const char* Name;
  std::vector<TSearchResultTag> Page;
  bool SetResult = true;
  bool SetComplete = true;
  // Expected value of the word RunEngineSearch returns a pointer to: 1 when Execute found a
  // non-empty page (even if no hit passes the checks), 0 when the page was empty.
  std::uint32_t Status;
  std::vector<std::string> Hits;
  std::vector<bool> Completions;
};

TEST(EngineFrame, StatusDeliveryAndCompletion) {
  // An empty name or date stops delivery at that record and completion reports false. A record
  // whose link is not a magnet link is dropped on its own while later hits still arrive. The
  // magnet prefix matches in any letter case.
  const TFrameCase cases[] = {
      {.Name = "all complete",
       .Page = {Record("a"), Record("b")},
       .Status = 1,
       .Hits = {"a", "b"},
       .Completions = {true}},
      {.Name = "second lacks a date",
       .Page = {Record("a"), Record("b", ""), Record("c")},
       .Status = 1,
       .Hits = {"a"},
       .Completions = {false}},
      {.Name = "first incomplete", .Page = {Record("")}, .Status = 1, .Hits = {}, .Completions = {false}},
      {.Name = "no hit: no callback at all", .Page = {}, .Status = 0, .Hits = {}, .Completions = {}},
      {.Name = "result callback unset",
       .Page = {Record("a")},
       .SetResult = false,
       .Status = 1,
       .Hits = {},
       .Completions = {false}},
      {.Name = "a link in any case",
       .Page = {Record("a", "2016", "MAGNET:?XT=URN:BTIH:ABC"), Record("b", "2016", "Magnet:?xt=urn:btih:A")},
       .Status = 1,
       .Hits = {"a", "b"},
       .Completions = {true}},
      // Addresses a hostile page offers as its links: each only carries a magnet link and is left out,
      // and the real hits around them still arrive.
      {.Name = "hostile links",
       .Page = {Record("script", "2016", "javascript:alert(1)//magnet:?xt=urn:btih:ABC"), Record("a"),
                Record("file", "2016", "file:///etc/passwd#magnet:?xt=urn:btih:ABC"),
                Record("web", "2016", "https://x.invalid/?u=magnet:?xt=urn:btih:ABC"),
                Record("blank", "2016", " magnet:?xt=urn:btih:ABC"),
                Record("no query", "2016", "magnet:xt=urn:btih:ABC"),
                Record("data", "2016", "data:text/html,magnet:?"), Record("b")},
       .Status = 1,
       .Hits = {"a", "b"},
       .Completions = {true}},
      {.Name = "completion unset",
       .Page = {Record("a")},
       .SetComplete = false,
       .Status = 1,
       .Hits = {"a"},
       .Completions = {}},
  };
  for (const TFrameCase& c : cases) {
    TCalls calls;
    TPluginParameter parameter{};
    parameter.Name = "中文 phrase";
    parameter.Index = "12";
    if (c.SetResult)
      parameter.OnSearchResult = MethodOf<&TCalls::OnResult>(&calls);
    if (c.SetComplete)
      parameter.OnSearchComplete = MethodOf<&TCalls::OnComplete>(&calls);
    TFakeSearch::Page = c.Page;
    // The frame passes the parameter's Name and Index to Execute as UTF-16, which LastName and
    // LastIndex confirm.
    const void* status = RunEngineSearch<TFakeSearch>(&parameter);
    EXPECT_EQ(*static_cast<const std::uint32_t*>(status), c.Status) << c.Name;
    EXPECT_EQ(calls.Hits, c.Hits) << c.Name;
    EXPECT_EQ(calls.Completions, c.Completions) << c.Name;
    EXPECT_EQ(TFakeSearch::LastName, u"中文 phrase");
    EXPECT_EQ(TFakeSearch::LastIndex, u"12");
    EXPECT_EQ(TFakeSearch::Alive, 0) << "the worker lives for one call";
  }
}

TEST(EngineFrame, NullParameterAndErrors) {
  TFakeSearch::Page = {Record("a")};
  TFakeSearch::LastName.clear();
  // A null parameter gives status 100 and no worker runs, shown by LastName staying empty.
  EXPECT_EQ(*static_cast<const std::uint32_t*>(RunEngineSearch<TFakeSearch>(nullptr)), 100u);
  EXPECT_TRUE(TFakeSearch::LastName.empty()) << "no worker runs for a null parameter";

  TPluginParameter parameter{};
  TFakeSearch::Throw = true;
  // An exception from Execute passes out of RunEngineSearch unchanged.
  EXPECT_THROW((void)RunEngineSearch<TFakeSearch>(&parameter), std::runtime_error);
  TFakeSearch::Throw = false;
  // The Alive count shows the worker is still destroyed when Execute throws.
  EXPECT_EQ(TFakeSearch::Alive, 0) << "the worker is freed when Execute throws";
}

} // namespace
