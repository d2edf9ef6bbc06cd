#pragma once
// The online status notice: once per start a small JSON document on the maker's server gives the link
// label its caption and address. The fetch runs on a thread of its own; its result reaches the window
// through the GUI gate (TGuiGate), so the label is only ever touched on the GUI thread.

#include "LuWebPage.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

class QObject;
class TGuiGate;

/// The caption and address a status document carries.
struct TStateNotice {
  QString Name;
  QString Url;
};

/// Reads a status document: a JSON object (strict) with the member "StateBar" holding the texts "name"
/// and "url". Nothing when the text is not such a document or either text is missing or empty.
[[nodiscard]] std::optional<TStateNotice> ParseStateDocument(std::u16string_view text);

class TWNStateThread {
public:
  using TOnWNStateJson = std::function<void(const QString& name, const QString& url)>;

  /// Limits that keep a slow or silent server from mattering: the notice is decoration.
  [[nodiscard]] static TWebLimits ShortLimits();

  /// Starts the fetch of `address` at once. `callback` runs on `receiver`'s thread through the GUI gate,
  /// and only if Close() has not been called by then. The object must be destroyed before `receiver` (a
  /// member of it does that).
  TWNStateThread(QString address, QObject* receiver, TOnWNStateJson callback,
                 TWebLimits limits = ShortLimits());
  /// Cancels the fetch and waits for the thread, which ends within about a second.
  ~TWNStateThread();
  TWNStateThread(const TWNStateThread&) = delete;
  TWNStateThread& operator=(const TWNStateThread&) = delete;

  /// GUI thread: drops any notice that has not been delivered yet and cancels the fetch; returns at once.
  void Close();
  [[nodiscard]] bool Finished() const { return FShared->Finished.load(); }

private:
  // What the thread and a queued delivery share; it lives as long as either needs it.
  struct TShared {
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Finished{false};
    std::shared_ptr<TGuiGate> Gate;
    TOnWNStateJson Callback;
  };
  static void Execute(const std::shared_ptr<TShared>& shared, const QString& address, TWebLimits limits);

  std::shared_ptr<TShared> FShared;
  std::thread FThread;
};
