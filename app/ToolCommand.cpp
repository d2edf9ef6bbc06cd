/*
 * Turns the user's tool setting into program and arguments and starts it detached, torrent path
 * appended.
 */
#include "ToolCommand.h"

#include <QFileInfo>
#include <QProcess>

QStringList SplitToolCommand(const QString& command) {
  const QString trimmed = command.trimmed();
  if (trimmed.isEmpty())
    return {};
  // An existing "/opt/my tool/run" stays one word rather than splitting at its blank.
  if (QFileInfo(trimmed).isFile())
    return {trimmed};
  return QProcess::splitCommand(trimmed);
}

bool StartTorrentTool(const QString& command, const QString& path) {
  QStringList arguments = SplitToolCommand(command);
  if (arguments.isEmpty() || arguments.first().isEmpty())
    return false;
  const QString program = arguments.takeFirst();
  arguments.append(path);
  return QProcess::startDetached(program, arguments);
}
