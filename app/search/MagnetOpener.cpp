#include "MagnetOpener.h"

#include "DesktopOpener.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

namespace {

constexpr int kQueryTimeoutMs = 3000;

TMagnetOpener::THandlerQuery& HandlerQuery() {
  static TMagnetOpener::THandlerQuery query;
  return query;
}

TMagnetOpener::TRegisteredQuery& RegisteredQuery() {
  static TMagnetOpener::TRegisteredQuery query;
  return query;
}

// Runs `program` with `arguments`; its standard output, or nullopt when it does not run, fails or hangs.
std::optional<QByteArray> RunQuery(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(program, arguments);
  if (!process.waitForStarted(kQueryTimeoutMs))
    return std::nullopt;
  if (!process.waitForFinished(kQueryTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    return std::nullopt;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return std::nullopt;
  return process.readAllStandardOutput();
}

// The Exec value with the general escapes of a desktop entry's string undone (\s \n \t \r \\); the
// quoting's own escapes come after.
QString UnescapeValue(const QString& value) {
  QString out;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] != u'\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const QChar next = value[++i];
    switch (next.unicode()) {
    case u's':
      out += u' ';
      break;
    case u'n':
      out += u'\n';
      break;
    case u't':
      out += u'\t';
      break;
    case u'r':
      out += u'\r';
      break;
    case u'\\':
      out += u'\\';
      break;
    default:
      out += u'\\';
      out += next;
    }
  }
  return out;
}

} // namespace

std::optional<QString> TMagnetOpener::QueryDesktopHandler() {
  const std::optional<QByteArray> out =
      RunQuery(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                            QStringLiteral("x-scheme-handler/magnet")});
  if (!out)
    return std::nullopt;
  return QString::fromUtf8(*out).trimmed();
}

std::optional<QStringList> TMagnetOpener::QueryRegisteredHandlers() {
  // "Registered applications:" and then one indented entry a line, up to the next heading.
  const std::optional<QByteArray> out =
      RunQuery(QStringLiteral("gio"), {QStringLiteral("mime"), QStringLiteral("x-scheme-handler/magnet")});
  if (!out)
    return std::nullopt;
  QStringList entries;
  bool registered = false;
  for (const QString& line : QString::fromUtf8(*out).split(u'\n')) {
    if (!line.startsWith(u'\t') && !line.startsWith(u' ')) {
      registered = line.startsWith(QLatin1String("Registered applications"));
      continue;
    }
    const QString entry = line.trimmed();
    if (registered && entry.endsWith(QLatin1String(".desktop")))
      entries << entry;
  }
  return entries;
}

QStringList TMagnetOpener::EntryCommand(const QString& entryFile, const QString& url) {
  QFile file(entryFile);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return {};
  QString exec;
  bool mainGroup = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith(u'['))
      mainGroup = line == QLatin1String("[Desktop Entry]");
    else if (mainGroup && line.startsWith(QLatin1String("Exec=")))
      exec = UnescapeValue(line.mid(5));
  }
  // Words split at blanks; a quoted word keeps its blanks and takes \" \` \$ \\ as the characters.
  QStringList words;
  QString word;
  bool quoted = false;
  bool inWord = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == u'\\' && i + 1 < exec.size())
        word += exec[++i];
      else if (c == u'"')
        quoted = false;
      else
        word += c;
    } else if (c == u'"') {
      quoted = inWord = true;
    } else if (c == u' ' || c == u'\t') {
      if (inWord)
        words << word;
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord)
    words << word;
  if (words.isEmpty())
    return {};
  QStringList command;
  bool placed = false;
  for (const QString& w : words) {
    static const QStringList kLinkCodes{QStringLiteral("%u"), QStringLiteral("%U"), QStringLiteral("%f"),
                                        QStringLiteral("%F")};
    if (kLinkCodes.contains(w)) {
      if (!placed)
        command << url;
      placed = true;
    } else if (w.size() == 2 && w[0] == u'%' && w[1] != u'%') {
      continue; // %i %c %k and the deprecated codes: nothing the link needs
    } else {
      command << QString(w).replace(QLatin1String("%%"), QLatin1String("%"));
    }
  }
  if (!placed)
    command << url;
  return command;
}

bool TMagnetOpener::LaunchEntry(const QString& entry, const QString& url) {
  if (entry.contains(u'/'))
    return false;
  QStringList folders{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)};
  const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
  folders += (dataDirs.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : dataDirs).split(u':');
  // An entry id "vendor-name.desktop" may also live as vendor/name.desktop.
  const qsizetype dash = entry.indexOf(u'-');
  for (const QString& folder : folders) {
    if (folder.isEmpty())
      continue;
    QStringList candidates{folder + QStringLiteral("/applications/") + entry};
    if (dash > 0)
      candidates << folder + QStringLiteral("/applications/") + entry.left(dash) + u'/' + entry.mid(dash + 1);
    for (const QString& candidate : candidates) {
      if (!QFile::exists(candidate))
        continue;
      QStringList command = EntryCommand(candidate, url);
      if (command.isEmpty())
        return false;
      const QString program = command.takeFirst();
      return QProcess::startDetached(program, command);
    }
  }
  return false;
}

TMagnetOpen TMagnetOpener::Open(const QString& magnet) {
  // A site's text goes to the desktop only as a magnet link: any other scheme would have xdg-open start
  // whatever handles it (a file, a web page, a program's own scheme).
  const QUrl url(magnet.trimmed());
  if (!url.isValid() || url.scheme().compare(QStringLiteral("magnet"), Qt::CaseInsensitive) != 0)
    return TMagnetOpen::NotMagnet;
  const std::optional<QString> handler = HandlerQuery() ? HandlerQuery()() : QueryDesktopHandler();
  if (handler && (handler->isEmpty() || *handler == QLatin1String(kOwnDesktopEntry))) {
    // Quillon (or nobody) is the default, but a torrent client may still be registered beside it.
    const std::optional<QStringList> registered =
        RegisteredQuery() ? RegisteredQuery()() : QueryRegisteredHandlers();
    for (const QString& entry : registered.value_or(QStringList())) {
      if (entry != QLatin1String(kOwnDesktopEntry) && LaunchEntry(entry, url.toString(QUrl::FullyEncoded)))
        return TMagnetOpen::Opened;
    }
    return TMagnetOpen::NoHandler;
  }
  const bool opened = TDesktopOpener::OpenUrl(url);
  return opened ? TMagnetOpen::Opened : TMagnetOpen::NoHandler;
}

TMagnetOpener::THandlerQuery TMagnetOpener::SetHandlerQuery(THandlerQuery query) {
  return std::exchange(HandlerQuery(), std::move(query));
}

TMagnetOpener::TRegisteredQuery TMagnetOpener::SetRegisteredQuery(TRegisteredQuery query) {
  return std::exchange(RegisteredQuery(), std::move(query));
}
