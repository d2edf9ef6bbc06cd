/*
 * Starts a search on the GUI thread by making one group row per chosen registry entry in the
 * result list and copying each entry into an engine the session owns, then runs those engines on
 * the worker through TSearchRun in Execute. Begin must come first: Execute pairs each engine with
 * the group row at the same position in FEngines and FGroups. Everything the run sends back to the
 * dialog or the list goes through the list's gate, by Call or by Post. Failures of an engine, of a
 * call or of Execute itself all end as ReportError messages.
 */
#include "SearchSession.h"

#include "ResultList.h"
#include "SearchGate.h"

#include <QCoreApplication>

#include <algorithm>
#include <exception>
#include <string>

namespace {

QString SearchErrorText() {
  return QCoreApplication::translate("TSearchForm", "搜索出错.");
}

} // namespace

std::shared_ptr<TSearchSession> TSearchSession::Begin(TResultList& list, const TPluginItems& items,
                                                      const std::vector<int>& entries, const QString& phrase,
                                                      int page, TView view) {
  // The constructor is private, so make_shared cannot build the session.
  std::shared_ptr<TSearchSession> session(new TSearchSession);
  session->FList = &list;
  session->FGate = list.Gate();
  session->FPhrase = phrase;
  session->FPage = page;
  session->FView = std::move(view);
  for (const int index : entries) {
    const TPluginItem& entry = items[index];
    const TNodeHandle group = list.BeginSearchGroup(entry.FunctionName(), phrase, page, entry.IconIndex());
    // One refused group row stops the loop, so the session covers only the entries before it. With
    // entries {3, 5, 7} and the second row refused, only entry 3 runs.
    if (group == 0)
      break;
    // Copied field by field, so the run shares no entry object with the registry.
    auto engine = std::make_unique<TPluginItem>(entry.PluginSystem());
    engine->SetEffect(entry.Effect());
    engine->SetPluginID(entry.PluginID());
    engine->SetFunctionName(entry.FunctionName());
    engine->SetIconIndex(entry.IconIndex());
    session->FEngines.push_back(std::move(engine));
    session->FGroups.push_back(group);
  }
  // Only when even the first group row was refused.
  if (session->FEngines.empty())
    return nullptr;
  return session;
}

QStringList TSearchSession::RunningLines() const {
  QStringList lines;
  for (const std::unique_ptr<TPluginItem>& engine : FEngines)
    lines << QString::fromStdString(SearchRunningLine(engine->FunctionName()));
  return lines;
}

void TSearchSession::Execute() {
  try {
    FGate->Call([&] { FView.RememberPhrase(FPhrase); });
    std::vector<TSearchJob> jobs;
    // Job i pairs FEngines[i] with FGroups[i], so the job number Ended receives indexes both.
    for (std::size_t i = 0; i < FEngines.size(); ++i)
      jobs.push_back({.Engine = FEngines[i].get(), .Node = FGroups[i]});
    TSearchRun run({.Phrase = FPhrase.toStdString(), .Page = std::to_string(FPage)}, std::move(jobs));
    run.OnSearchResult = FGate->SearchResultCallback();
    run.OnSearchComplete = FGate->SearchCompleteCallback();
    run.OnEnded = [this](std::size_t job, const TSearchOutcome& outcome) { Ended(job, outcome); };
    run.OnRaised = [this](std::size_t) {
      // The posted task holds its own copy of the view, not the session.
      FGate->Post([view = FView] { view.ReportError(SearchErrorText()); });
    };
    const std::vector<TSearchOutcome> outcomes = run.Run();
    // A run whose every call raised an error ends there, as a run that raised one always has.
    if (std::any_of(outcomes.begin(), outcomes.end(),
                    [](const TSearchOutcome& outcome) { return outcome.End != TSearchEnd::Failed; }))
      FGate->Call([&] { FView.ShowPage(FPage); });
  } catch (const std::exception& error) {
    // What the registry or the gate raises ends this run, never the program, and the user hears of it.
    FGate->Post([view = FView, message = QString::fromUtf8(error.what())] { view.ReportError(message); });
  } catch (...) {
    FGate->Post([view = FView] { view.ReportError(SearchErrorText()); });
  }
}

void TSearchSession::Ended(std::size_t job, const TSearchOutcome& outcome) {
  if (outcome.End == TSearchEnd::Failed) {
    // What the engine raises ends its page, never the program, and the user hears of it.
    const QString message =
        outcome.Reason.empty() ? SearchErrorText() : QString::fromStdString(outcome.Reason);
    FGate->Post([view = FView, message] { view.ReportError(message); });
  }
  const QString line = QString::fromStdString(SearchStatusLine(FEngines[job]->FunctionName(), outcome));
  // Only an end with hits writes the status line into the group row's hint. A failed end only
  // reaches the dialog.
  const bool finished = outcome.End == TSearchEnd::Hits;
  const TNodeHandle group = FGroups[job];
  FGate->Call([&] {
    FView.ShowOutcome(job, line);
    // A finished group row tells its own outcome in its hint.
    if (finished)
      FList->ShowSearchStatus(group, line);
  });
}
