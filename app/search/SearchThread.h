#pragma once
// The search dialog's worker component: one run at a time, each in a worker thread of its own.
//
//   Start() ── GUI thread: OnStart(data)      the event may set the data value (it starts null)
//           └─ worker:     OnExecute(data)    only when the data value was set
//
// A second Start() while a run is going on does nothing. Stop() only asks the worker to end (it sets the
// flag that Terminated() reads). A run that is still going on when the component goes away is let go,
// not waited for: it keeps what it uses alive through the shared data value and ends on its own.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TSearchThread {
public:
  /// The run's data value; the execute event shares it with the start event.
  using TData = std::shared_ptr<void>;
  using TStartEvent = std::function<void(TData& data)>;
  using TExecuteEvent = std::function<void(const TData& data)>;

  TSearchThread() = default;
  TSearchThread(const TSearchThread&) = delete;
  TSearchThread& operator=(const TSearchThread&) = delete;
  /// Lets a running worker go (see Release).
  ~TSearchThread();

  /// Kind of request, set by the owner before Start.
  int Tag = 0;
  TStartEvent OnStart;
  /// Runs on the worker. It must not throw; what it throws anyway is swallowed there, so a worker never
  /// ends the process.
  TExecuteEvent OnExecute;

  /// Starts a run unless one is going on: calls OnStart on this thread, then OnExecute on a new worker
  /// when the data value was set. Returns false when a run was going on and nothing happened. What
  /// OnStart throws passes on, with no run going on.
  bool Start();
  /// True from Start until the worker's OnExecute has returned.
  [[nodiscard]] bool Running() const;
  /// Asks the running worker to end.
  void Stop();
  /// The stop request of the current (or last) run.
  [[nodiscard]] bool Terminated() const;
  /// Lets the worker go without waiting: an ended worker is joined, a running one detached. Returns true
  /// when no worker was left running.
  bool Release();

private:
  struct TState {
    std::atomic<bool> Running{false};
    std::atomic<bool> Terminated{false};
  };

  std::shared_ptr<TState> FState = std::make_shared<TState>();
  std::thread FWorker;
};
