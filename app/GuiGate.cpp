#include "GuiGate.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

std::shared_ptr<TGuiGate> TGuiGate::Create(QObject* receiver) {
  return std::shared_ptr<TGuiGate>(new TGuiGate(receiver));
}

bool TGuiGate::OnGuiThread() const {
  // Only asked while the gate is open, when the receiver is alive.
  return QThread::currentThread() == FReceiver->thread();
}

bool TGuiGate::Call(const std::function<void()>& call) {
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

void TGuiGate::Post(std::function<void()> call) {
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

void TGuiGate::Close() {
  {
    std::lock_guard lock(FMutex);
    FOpen = false;
  }
  FChanged.notify_all();
}

bool TGuiGate::IsOpen() const {
  std::lock_guard lock(FMutex);
  return FOpen;
}
