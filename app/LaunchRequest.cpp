/*
 * Turns the command line into launch requests and packs them into, or reads them back from, the
 * hand-over message. ParseLaunchArguments stops at the first wrong argument and reports it in
 * Problem. EncodeLaunchMessage writes the header, then each request's kind byte and target.
 * DecodeLaunchMessage tells a message that may still grow (Incomplete) from one that never can be
 * sound (Bad).
 */
#include "LaunchRequest.h"

#include <QDataStream>
#include <QDir>
#include <QUrl>

namespace {

const QString kMagnetScheme = QStringLiteral("magnet:");
const QString kFileScheme = QStringLiteral("file:");

} // namespace

TLaunchArguments ParseLaunchArguments(const QStringList& arguments, const QString& workingFolder) {
  TLaunchArguments result;
  bool optionsEnded = false;
  for (const QString& argument : arguments) {
    // Only the first "--" ends the options. After it, "--", "--help" and "-x" are all taken as
    // targets.
    if (!optionsEnded && argument == QStringLiteral("--")) {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && argument == QStringLiteral("--help")) {
      result.Help = true;
      continue;
    }
    if (!optionsEnded && argument.startsWith(QLatin1Char('-'))) {
      result.Problem = QStringLiteral("unknown option \"%1\"").arg(argument);
      return result;
    }
    // An empty argument is refused even after "--", since it names no file.
    if (argument.isEmpty()) {
      result.Problem = QStringLiteral("an empty argument");
      return result;
    }
    TLaunchRequest request;
    if (argument.startsWith(kMagnetScheme, Qt::CaseInsensitive)) {
      request.Kind = TLaunchRequest::TKind::Magnet;
      request.Target = argument;
    } else {
      QString path = argument;
      if (argument.startsWith(kFileScheme, Qt::CaseInsensitive)) {
        const QUrl url(argument);
        // Only a file of this machine: a file:// address naming another host is not one.
        const bool thisMachine = url.host().isEmpty() || url.host() == QStringLiteral("localhost");
        if (!url.isValid() || !url.isLocalFile() || !thisMachine) {
          result.Problem = QStringLiteral("\"%1\" is not a local file").arg(argument);
          return result;
        }
        path = url.toLocalFile();
      }
      request.Kind = TLaunchRequest::TKind::TorrentFile;
      // A relative path is joined to workingFolder and cleaned: "x/../b.torrent" in /home/u
      // becomes /home/u/b.torrent.
      request.Target = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
    }
    result.Requests.append(request);
  }
  return result;
}

namespace {

constexpr quint32 kMagic = 0x51554C31; // "QUL1"

} // namespace

QByteArray EncodeLaunchMessage(const QList<TLaunchRequest>& requests) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  // The count is written unchecked. The caller keeps it within 1 to kMaxLaunchRequests, or the
  // decoder answers Bad.
  out << kMagic << static_cast<quint32>(requests.size());
  for (const TLaunchRequest& request : requests)
    out << static_cast<quint8>(request.Kind == TLaunchRequest::TKind::Magnet ? 1 : 0) << request.Target;
  return bytes;
}

TLaunchMessage DecodeLaunchMessage(const QByteArray& bytes, QList<TLaunchRequest>& requests) {
  QDataStream in(bytes);
  in.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0;
  quint32 count = 0;
  in >> magic >> count;
  // Too few bytes for the header leave the stream not Ok, so the rest may still arrive.
  if (in.status() != QDataStream::Ok)
    return TLaunchMessage::Incomplete;
  if (magic != kMagic || count == 0 || count > kMaxLaunchRequests)
    return TLaunchMessage::Bad;
  requests.clear();
  for (quint32 i = 0; i < count; ++i) {
    quint8 kind = 0;
    QString target;
    in >> kind >> target;
    if (in.status() != QDataStream::Ok)
      return TLaunchMessage::Incomplete;
    TLaunchRequest request;
    request.Kind = kind == 1 ? TLaunchRequest::TKind::Magnet : TLaunchRequest::TKind::TorrentFile;
    request.Target = target;
    const bool sound = (kind == 0 && QDir::isAbsolutePath(target)) ||
                       (kind == 1 && target.startsWith(QStringLiteral("magnet:"), Qt::CaseInsensitive));
    if (kind > 1 || !sound)
      return TLaunchMessage::Bad;
    requests.append(request);
  }
  // Bytes left after the last request make the message Bad rather than Complete.
  return in.atEnd() ? TLaunchMessage::Complete : TLaunchMessage::Bad;
}
