#pragma once
// The one way a search worker reaches the GUI thread. A call is carried over as a queued invocation and
// the worker waits until it has run, so the rows of a search keep their order and an engine's hit record
// is still valid while the GUI thread copies it.
//
// The gate is shared (std::shared_ptr) by the result list and every worker. Closing it, on the GUI
// thread, frees every waiting worker and makes every later call a no-op, so a worker that outlives the
// windows (one stuck in a fetch from a site that never answers) never touches them again.
//
// The engine boundary's two callbacks are bound to the gate, not to a window: the worker may still call
// them after the windows are gone, and the gate lives as long as any worker holds it.

#include "PublicConstTypeUnits.h"

#include <QString>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

class TSearchGate : public std::enable_shared_from_this<TSearchGate> {
public:
  /// The handlers that the engine's callbacks are carried to, run on the GUI thread with copies of
  /// what the engine handed over.
  using TResultHandler = std::function<void(TNodeHandle node, const TSearchResultTag& value,
                                            const QString& engine, const QString& home)>;
  using TCompleteHandler = std::function<void(TNodeHandle node, bool success)>;

  /// `receiver` lives on the GUI thread; calls run in its thread's event loop. Whoever owns it closes
  /// the gate before it goes.
  [[nodiscard]] static std::shared_ptr<TSearchGate> Create(QObject* receiver);

  /// Runs `call` on the GUI thread and returns once it has run: true. False, and `call` never runs,
  /// when the gate is closed or closes before `call` started. On the GUI thread `call` runs at once.
  /// What `call` throws is thrown again here, on the caller's thread.
  bool Call(const std::function<void()>& call);
  /// Queues `call` for the GUI thread without waiting; it runs unless the gate closes first.
  void Post(std::function<void()> call);
  /// GUI thread: no call runs from now on; waiting workers go on at once.
  void Close();
  [[nodiscard]] bool IsOpen() const;

  /// GUI thread, while no worker runs.
  void SetHandlers(TResultHandler onResult, TCompleteHandler onComplete);

  /// The engine boundary's callbacks (any thread): copy the hit record and the two texts during the
  /// call, then carry them to the handlers.
  void OnSearchResult(TNodeHandle node, const TSearchResultTag& value, const char* engine, const char* home);
  void OnSearchComplete(TNodeHandle node, bool success);
  [[nodiscard]] TOnSearchResult SearchResultCallback() {
    return MethodOf<&TSearchGate::OnSearchResult>(this);
  }
  [[nodiscard]] TOnSearchComplete SearchCompleteCallback() {
    return MethodOf<&TSearchGate::OnSearchComplete>(this);
  }

private:
  explicit TSearchGate(QObject* receiver) : FReceiver(receiver) {}
  [[nodiscard]] bool OnGuiThread() const;

  enum class TState { Queued, Running, Done };
  struct TTicket {
    TState State = TState::Queued;
    std::exception_ptr Error; // thrown by the call on the GUI thread, raised again on the worker
  };

  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  bool FOpen = true;
  QObject* FReceiver;
  // Read and written on the GUI thread only.
  TResultHandler FOnResult;
  TCompleteHandler FOnComplete;
};
