/*
 * Fetches the status document on a worker thread and hands its caption and address to the GUI
 * thread. The constructor fills a shared block with the gate and callback, then starts Execute,
 * which fetches with the cancel flag wired into the web limits, parses, and posts the notice
 * through the gate unless Close() has set Cancel.
 */
#include "StateThread.h"

#include "GuiGate.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<TStateNotice> ParseStateDocument(std::u16string_view text) {
  if (text.empty())
    return std::nullopt;
  QJsonParseError error{};
  // QJsonDocument parses bytes, so the UTF-16 text goes through UTF-8; a parse error or a
  // top-level array gives nothing.
  const QJsonDocument document = QJsonDocument::fromJson(
      QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    return std::nullopt;
  const QJsonValue bar = document.object().value(QLatin1String("StateBar"));
  if (!bar.isObject())
    return std::nullopt;
  const QJsonObject object = bar.toObject();
  const QJsonValue name = object.value(QLatin1String("name"));
  const QJsonValue url = object.value(QLatin1String("url"));
  if (!name.isString() || !url.isString())
    return std::nullopt;
  TStateNotice notice{name.toString(), url.toString()};
  if (notice.Name.isEmpty() || notice.Url.isEmpty())
    return std::nullopt;
  return notice;
}

TWebLimits TWNStateThread::ShortLimits() {
  TWebLimits limits;
  limits.ConnectTimeout = std::chrono::seconds(5);
  limits.StallTimeout = std::chrono::seconds(5);
  limits.MaxBodyBytes = 64 * 1024;
  return limits;
}

TWNStateThread::TWNStateThread(QString address, QObject* receiver, TOnWNStateJson callback, TWebLimits limits)
    : FShared(std::make_shared<TShared>()) {
  FShared->Gate = TGuiGate::Create(receiver);
  FShared->Callback = std::move(callback);
  // Started last: the thread reads Gate and Callback, so both must be set before it runs.
  FThread = std::thread(&TWNStateThread::Execute, FShared, std::move(address), limits);
}

TWNStateThread::~TWNStateThread() {
  Close();
  if (FThread.joinable())
    FThread.join();
}

void TWNStateThread::Close() {
  FShared->Cancel = true;
  FShared->Gate->Close();
}

void TWNStateThread::Execute(const std::shared_ptr<TShared>& shared, const QString& address,
                             TWebLimits limits) {
  limits.Cancel = &shared->Cancel;
  const std::u16string text = GetWebPage(address.toStdU16String(), true, limits);
  const std::optional<TStateNotice> notice = ParseStateDocument(text);
  // A window that began to close in the meantime has closed the gate: the notice is dropped.
  if (notice && !shared->Cancel.load()) {
    // The posted call holds its own reference to the shared block, so Callback is still there if
    // this object is destroyed before the call runs.
    shared->Gate->Post([shared, notice = *notice] {
      if (shared->Callback)
        shared->Callback(notice.Name, notice.Url);
    });
  }
  // Set last, once nothing more will be posted.
  shared->Finished = true;
}
