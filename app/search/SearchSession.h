#pragma once
// One search of the dialog, from its start on the GUI thread to the end of its last engine on the worker.
// The session makes the run's group rows in the result list (which alone then receives their hits, their
// completion and their status), runs the engines (TSearchRun) on the worker and tells the dialog what it
// shows: the phrase to remember, the page reached, each engine's status line and the errors. Everything
// that reaches the GUI thread goes through the result list's gate, so nothing runs once it is closed.
//
// What the run uses is fixed when it starts: each engine is the session's own copy of its registry entry,
// so a run never depends on the registry's entry objects (and engines running side by side share none).

#include "PluginItem.h"
#include "PluginItems.h"
#include "SearchRun.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TResultList;
class TSearchGate;

class TSearchSession {
public:
  /// What the dialog shows of a run; called on the GUI thread, inside gate calls only.
  struct TView {
    std::function<void(const QString& phrase)> RememberPhrase;
    std::function<void(int page)> ShowPage;
    /// Engine `job` of the run has ended with status line `line`.
    std::function<void(std::size_t job, const QString& line)> ShowOutcome;
    std::function<void(const QString& message)> ReportError;
  };

  /// GUI thread: a session for page `page` of `phrase` on the registry entries `entries`, with one group
  /// row each in `list`, made in order. Null when not even the first group row could be made. The list
  /// must outlive the session's gate calls (its gate closes before it goes).
  [[nodiscard]] static std::shared_ptr<TSearchSession> Begin(TResultList& list, const TPluginItems& items,
                                                             const std::vector<int>& entries,
                                                             const QString& phrase, int page, TView view);

  /// One "搜索中..." line per engine of the run, in run order.
  [[nodiscard]] QStringList RunningLines() const;
  [[nodiscard]] int Page() const { return FPage; }

  /// Worker thread: runs the engines. Never throws: what goes wrong reaches the dialog's ReportError.
  void Execute();

private:
  TSearchSession() = default;
  void Ended(std::size_t job, const TSearchOutcome& outcome);

  TResultList* FList = nullptr; // touched only inside gate calls
  std::shared_ptr<TSearchGate> FGate;
  QString FPhrase;
  int FPage = 1;
  std::vector<std::unique_ptr<TPluginItem>> FEngines; // the run's own copies, in run order
  std::vector<TNodeHandle> FGroups;                   // the group row of each engine
  TView FView;
};
