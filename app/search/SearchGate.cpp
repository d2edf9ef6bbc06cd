#include "SearchGate.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <cstring>

std::shared_ptr<TSearchGate> TSearchGate::Create(QObject* receiver) {
  return std::shared_ptr<TSearchGate>(new TSearchGate(receiver));
}

bool TSearchGate::OnGuiThread() const {
  // Only asked while the gate is open, when the receiver is alive.
  return QThread::currentThread() == FReceiver->thread();
}

bool TSearchGate::Call(const std::function<void()>& call) {
  std::unique_lock lock(FMutex);
  if (!FOpen)
    return false;
  if (OnGuiThread()) {
    lock.unlock();
    call();
    return true;
  }
  auto ticket = std::make_shared<TTicket>();
  // `call` is the caller's; it is touched only while the caller waits below, which it does for as long
  // as the call is running, closed gate or not.
  QMetaObject::invokeMethod(
      FReceiver,
      [self = shared_from_this(), ticket, &call] {
        {
          std::lock_guard guard(self->FMutex);
          if (!self->FOpen)
            return;
          ticket->State = TState::Running;
        }
        std::exception_ptr error;
        try {
          call();
        } catch (...) {
          error = std::current_exception();
        }
        {
          std::lock_guard guard(self->FMutex);
          ticket->Error = error;
          ticket->State = TState::Done;
        }
        self->FChanged.notify_all();
      },
      Qt::QueuedConnection);
  FChanged.wait(lock,
                [&] { return ticket->State == TState::Done || (!FOpen && ticket->State == TState::Queued); });
  if (ticket->State != TState::Done)
    return false;
  if (ticket->Error)
    std::rethrow_exception(ticket->Error);
  return true;
}

void TSearchGate::Post(std::function<void()> call) {
  std::lock_guard lock(FMutex);
  if (!FOpen)
    return;
  QMetaObject::invokeMethod(
      FReceiver,
      [self = shared_from_this(), call = std::move(call)] {
        if (self->IsOpen())
          call();
      },
      Qt::QueuedConnection);
}

void TSearchGate::Close() {
  {
    std::lock_guard lock(FMutex);
    FOpen = false;
  }
  FChanged.notify_all();
}

bool TSearchGate::IsOpen() const {
  std::lock_guard lock(FMutex);
  return FOpen;
}

void TSearchGate::SetHandlers(TResultHandler onResult, TCompleteHandler onComplete) {
  FOnResult = std::move(onResult);
  FOnComplete = std::move(onComplete);
}

void TSearchGate::OnSearchResult(TNodeHandle node, const TSearchResultTag& value, const char* engine,
                                 const char* home) {
  // The record and the texts belong to the engine and live only during this call.
  TSearchResultTag copy;
  std::memcpy(static_cast<void*>(&copy), &value, sizeof(copy));
  const QString engineText = QString::fromUtf8(engine == nullptr ? "" : engine);
  const QString homeText = QString::fromUtf8(home == nullptr ? "" : home);
  Call([&] {
    if (FOnResult)
      FOnResult(node, copy, engineText, homeText);
  });
}

void TSearchGate::OnSearchComplete(TNodeHandle node, bool success) {
  Call([&] {
    if (FOnComplete)
      FOnComplete(node, success);
  });
}
