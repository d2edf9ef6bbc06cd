#include "SearchThread.h"

#include <utility>

TSearchThread::~TSearchThread() {
  Release();
}

bool TSearchThread::Start() {
  if (FState->Running.load())
    return false;
  if (FWorker.joinable())
    FWorker.join(); // it has ended: Running is cleared as its last step
  // A fresh state per run, so a worker let go earlier can never clear this run's flags.
  FState = std::make_shared<TState>();
  FState->Running = true;
  TData data;
  try {
    if (OnStart)
      OnStart(data);
  } catch (...) {
    FState->Running = false;
    throw;
  }
  if (data == nullptr || !OnExecute) {
    FState->Running = false;
    return true;
  }
  FWorker = std::thread([state = FState, execute = OnExecute, data = std::move(data)] {
    try {
      execute(data);
    } catch (...) {
      // The execute event reports its own errors; nothing may leave a worker thread.
    }
    state->Running = false;
  });
  return true;
}

bool TSearchThread::Running() const {
  return FState->Running.load();
}

void TSearchThread::Stop() {
  FState->Terminated = true;
}

bool TSearchThread::Terminated() const {
  return FState->Terminated.load();
}

bool TSearchThread::Release() {
  if (!FWorker.joinable())
    return true;
  if (FState->Running.load()) {
    FWorker.detach();
    return false;
  }
  FWorker.join();
  return true;
}
