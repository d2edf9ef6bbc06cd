#include "LaunchRequest.h"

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
      request.Target = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
    }
    result.Requests.append(request);
  }
  return result;
}
