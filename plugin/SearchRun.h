#pragma once
// One search: a phrase and a page for one engine or for several side by side. The search dialog (through
// its session) and quillon-cli search both run their searches here, so both fill the engine's parameter
// the same way and run "every engine" the same way: one thread per engine, the run ending when the last
// engine has. Entries of one module still take turns (CallSearchEntry).
//
// Where the hits go is the caller's choice: every engine's callbacks point at the run's OnSearchResult and
// OnSearchComplete, with the job's group row handle. No Qt: the run knows nothing of windows.

#include "PluginItem.h"
#include "PluginItems.h"
#include "PublicConstTypeUnits.h"
#include "SearchCall.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// The page text an engine receives is cut to this many digits.
inline constexpr std::size_t kSearchPageDigits = 8;

/// The engine boundary's parameter for one page: `phrase` (UTF-8) cut to 32 bytes, never inside a
/// character, `page` cut to kSearchPageDigits, the group row `node` and the two callbacks.
[[nodiscard]] TPluginParameter FillSearchParameter(std::string_view phrase, std::string_view page,
                                                   TNodeHandle node, TOnSearchResult onResult,
                                                   TOnSearchComplete onComplete);

/// Registry indices of the search entries (peSearch), in registry order: the engines a user can pick.
[[nodiscard]] std::vector<int> SearchEntries(const TPluginItems& items);

/// What one run asks: the same phrase and page for every engine.
struct TSearchRequest {
  std::string Phrase; ///< UTF-8
  std::string Page = "1";
};

/// One engine of a run. The caller keeps Engine alive until Run has returned.
struct TSearchJob {
  TPluginItem* Engine = nullptr;
  TNodeHandle Node = 0; ///< handed back with every hit and the completion
};

class TSearchRun {
public:
  /// On the engine's thread, once its call has ended.
  using TEnded = std::function<void(std::size_t job, const TSearchOutcome& outcome)>;
  /// On the engine's thread of a side-by-side run, when its callbacks or OnEnded raised an error.
  using TRaised = std::function<void(std::size_t job)>;

  TSearchRun(TSearchRequest request, std::vector<TSearchJob> jobs)
      : FRequest(std::move(request)), FJobs(std::move(jobs)) {}

  TOnSearchResult OnSearchResult;
  TOnSearchComplete OnSearchComplete;
  TEnded OnEnded;
  TRaised OnRaised;

  [[nodiscard]] const TSearchRequest& Request() const { return FRequest; }
  [[nodiscard]] const std::vector<TSearchJob>& Jobs() const { return FJobs; }

  /// Calls every job's engine and returns the outcomes in job order. One job runs on the calling thread
  /// and what its callbacks or OnEnded throw passes on. Several run side by side, one thread each, and
  /// Run returns when the last has ended; a job whose callbacks or OnEnded threw counts as Failed (then
  /// OnRaised is called; nothing leaves a thread).
  std::vector<TSearchOutcome> Run();

private:
  TSearchOutcome RunJob(std::size_t job);

  TSearchRequest FRequest;
  std::vector<TSearchJob> FJobs;
};
