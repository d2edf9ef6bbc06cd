/*
 * Builds the engine parameter for one page and runs a search's jobs. Each job goes through
 * CallSearchEntry with the run's callbacks and its own group row. A single job runs on the
 * caller's thread; several jobs get one jthread each.
 */
#include "SearchRun.h"

#include <thread>

TPluginParameter FillSearchParameter(std::string_view phrase, std::string_view page, TNodeHandle node,
                                     TOnSearchResult onResult, TOnSearchComplete onComplete) {
  // Value-initialised, so every byte past each text and every unset field is zero, as the boundary
  // record requires.
  TPluginParameter parameter{};
  parameter.Name.Assign(phrase);
  // A 12-digit page keeps its first 8 digits, which is shorter than the field's 10-byte cut.
  parameter.Index.Assign(page.substr(0, kSearchPageDigits));
  parameter.Node = node;
  parameter.OnSearchResult = onResult;
  parameter.OnSearchComplete = onComplete;
  return parameter;
}

std::vector<int> SearchEntries(const TPluginItems& items) {
  std::vector<int> entries;
  for (int i = 0; i < items.Count(); ++i)
    if (items[i].Effect() == TPluginEffect::peSearch)
      entries.push_back(i);
  return entries;
}

TSearchOutcome TSearchRun::RunJob(std::size_t job) {
  const TSearchJob& entry = FJobs[job];
  const TPluginParameter parameter =
      FillSearchParameter(FRequest.Phrase, FRequest.Page, entry.Node, OnSearchResult, OnSearchComplete);
  TSearchOutcome outcome = CallSearchEntry(*entry.Engine, parameter);
  if (OnEnded)
    OnEnded(job, outcome);
  return outcome;
}

std::vector<TSearchOutcome> TSearchRun::Run() {
  std::vector<TSearchOutcome> outcomes(FJobs.size());
  // With one job there are no threads, so an exception from its callbacks or OnEnded reaches Run's
  // caller.
  if (FJobs.size() == 1) {
    outcomes[0] = RunJob(0);
    return outcomes;
  }
  std::vector<std::jthread> workers;
  workers.reserve(FJobs.size());
  for (std::size_t job = 0; job < FJobs.size(); ++job)
    workers.emplace_back([this, &outcomes, job] {
      // Nothing may leave a thread: it would end the program.
      try {
        // Each thread writes only its own slot, so no lock is needed. The vector outlives the
        // threads because they are joined before Run returns.
        outcomes[job] = RunJob(job);
      } catch (...) {
        outcomes[job].End = TSearchEnd::Failed;
        try {
          if (OnRaised)
            OnRaised(job);
        } catch (...) {
        }
      }
    });
  workers.clear(); // joins them all
  return outcomes;
}
