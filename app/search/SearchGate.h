#pragma once
// The result list's gate for search workers (a TGuiGate): the engine boundary's two callbacks are bound
// to it, not to a window, since a worker may still call them after the windows are gone and the gate
// lives as long as any worker holds it. They copy what the engine hands over during the call and carry
// it to the handlers on the GUI thread.

#include "GuiGate.h"
#include "PublicConstTypeUnits.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

class TSearchGate : public TGuiGate {
public:
  /// The handlers that the engine's callbacks are carried to, run on the GUI thread with copies of
  /// what the engine handed over.
  using TResultHandler = std::function<void(TNodeHandle node, const TSearchResultTag& value,
                                            const QString& engine, const QString& home)>;
  using TCompleteHandler = std::function<void(TNodeHandle node, bool success)>;

  /// See TGuiGate::Create.
  [[nodiscard]] static std::shared_ptr<TSearchGate> Create(QObject* receiver);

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
  explicit TSearchGate(QObject* receiver) : TGuiGate(receiver) {}

  // Read and written on the GUI thread only.
  TResultHandler FOnResult;
  TCompleteHandler FOnComplete;
};
