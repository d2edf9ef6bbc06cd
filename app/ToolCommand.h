#pragma once
// The torrent program the user names in the options ("TorrentDownloadTool"): a program, perhaps with
// options of its own, to which a torrent file is handed.

#include <QString>
#include <QStringList>

/// Program and arguments of `command`: a command line split as a shell would split words (quotes keep
/// blanks), except that a setting naming an existing file as a whole is that program alone (a path with
/// blanks written without quotes). Empty when `command` names nothing.
[[nodiscard]] QStringList SplitToolCommand(const QString& command);

/// Starts the program of `command` with its arguments and `path` as one more, separate argument; the
/// path never passes through a shell. False when there is no program or it does not start.
[[nodiscard]] bool StartTorrentTool(const QString& command, const QString& path);
