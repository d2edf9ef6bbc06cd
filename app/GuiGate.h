#pragma once
// The one way a worker thread reaches the GUI thread. A call is carried over as a queued invocation on
// the receiver; Call waits until it has run (so a worker's rows keep their order and what it hands over
// is still valid while the GUI thread copies it), Post does not wait.
//
// The gate is shared (std::shared_ptr) by its owner on the GUI thread and every worker. Closing it, on
// the GUI thread, frees every waiting worker and makes every later call a no-op, so a worker that
// outlives the windows (one stuck in a fetch from a site that never answers) never touches them again.

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

class TGuiGate : public std::enable_shared_from_this<TGuiGate> {
public:
  /// `receiver` lives on the GUI thread; calls run in its thread's event loop. Whoever owns it closes
  /// the gate before it goes.
  [[nodiscard]] static std::shared_ptr<TGuiGate> Create(QObject* receiver);

  /// Runs `call` on the GUI thread and returns once it has run: true. False, and `call` never runs,
  /// when the gate is closed or closes before `call` started. On the GUI thread `call` runs at once.
  /// What `call` throws is thrown again here, on the caller's thread.
  bool Call(const std::function<void()>& call);
  /// Queues `call` for the GUI thread without waiting; it runs unless the gate closes first.
  void Post(std::function<void()> call);
  /// GUI thread: no call runs from now on; waiting workers go on at once.
  void Close();
  [[nodiscard]] bool IsOpen() const;

protected:
  explicit TGuiGate(QObject* receiver) : FReceiver(receiver) {}

private:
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
};
