#include "MagnetOpener.h"

#include "DesktopOpener.h"

#include <QProcess>
#include <QUrl>

#include <utility>

namespace {

constexpr int kQueryTimeoutMs = 3000;

TMagnetOpener::THandlerQuery& HandlerQuery() {
  static TMagnetOpener::THandlerQuery query;
  return query;
}

} // namespace

std::optional<QString> TMagnetOpener::QueryDesktopHandler() {
  QProcess xdgMime;
  xdgMime.setProcessChannelMode(QProcess::SeparateChannels);
  xdgMime.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/magnet")});
  if (!xdgMime.waitForStarted(kQueryTimeoutMs))
    return std::nullopt;
  if (!xdgMime.waitForFinished(kQueryTimeoutMs)) {
    xdgMime.kill();
    xdgMime.waitForFinished();
    return std::nullopt;
  }
  if (xdgMime.exitStatus() != QProcess::NormalExit || xdgMime.exitCode() != 0)
    return std::nullopt;
  return QString::fromUtf8(xdgMime.readAllStandardOutput()).trimmed();
}

TMagnetOpen TMagnetOpener::Open(const QString& magnet) {
  // A site's text goes to the desktop only as a magnet link: any other scheme would have xdg-open start
  // whatever handles it (a file, a web page, a program's own scheme).
  const QUrl url(magnet.trimmed());
  if (!url.isValid() || url.scheme().compare(QStringLiteral("magnet"), Qt::CaseInsensitive) != 0)
    return TMagnetOpen::NotMagnet;
  const std::optional<QString> handler = HandlerQuery() ? HandlerQuery()() : QueryDesktopHandler();
  if (handler && (handler->isEmpty() || *handler == QLatin1String(kOwnDesktopEntry)))
    return TMagnetOpen::NoHandler;
  const bool opened = TDesktopOpener::OpenUrl(url);
  return opened ? TMagnetOpen::Opened : TMagnetOpen::NoHandler;
}

TMagnetOpener::THandlerQuery TMagnetOpener::SetHandlerQuery(THandlerQuery query) {
  return std::exchange(HandlerQuery(), std::move(query));
}
