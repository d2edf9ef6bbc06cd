/*
 * Turns the engine boundary's two callbacks into handler calls passed through the gate's Call.
 * Each callback copies what it needs before the call, and each handler is tested inside the call,
 * so a handler left unset drops the event.
 */
#include "SearchGate.h"

#include <cstring>
#include <utility>

std::shared_ptr<TSearchGate> TSearchGate::Create(QObject* receiver) {
  return std::shared_ptr<TSearchGate>(new TSearchGate(receiver));
}

void TSearchGate::SetHandlers(TResultHandler onResult, TCompleteHandler onComplete) {
  FOnResult = std::move(onResult);
  FOnComplete = std::move(onComplete);
}

void TSearchGate::OnSearchResult(TNodeHandle node, const TSearchResultTag& value, const char* engine,
                                 const char* home) {
  // The record and the texts belong to the engine and live only during this call.
  TSearchResultTag copy;
  // Copied byte for byte into a record of the gate's own, as the model later copies it into a hit.
  std::memcpy(static_cast<void*>(&copy), &value, sizeof(copy));
  // A null text from the engine becomes an empty string.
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
