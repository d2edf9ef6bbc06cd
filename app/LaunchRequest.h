#pragma once
// What the program is asked to open when the desktop starts it: `Quillon FILE.torrent` shows the torrent
// in the viewer, `Quillon MAGNET` offers the link's torrent in the download dialog. The desktop passes a
// file as a path or as a file:// address (the desktop entry's %u).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

/// One thing to open.
struct TLaunchRequest {
  enum class TKind { TorrentFile, Magnet };
  TKind Kind = TKind::TorrentFile;
  QString Target; ///< the absolute, cleaned path of the file, or the magnet link as given

  bool operator==(const TLaunchRequest&) const = default;
};

/// The arguments after the program's name, read.
struct TLaunchArguments {
  QList<TLaunchRequest> Requests; ///< in the order given
  bool Help = false;              ///< --help: print kLaunchUsage and end
  QString Problem;                ///< not empty: the arguments are wrong, and this says why
};

/// The usage line printed for --help and for wrong arguments.
inline constexpr const char* kLaunchUsage = "usage: Quillon [--version] [--help] [FILE.torrent | MAGNET]...";

/// Reads `arguments` (Qt's own options already taken out): "magnet:" links (any letter case), file://
/// addresses and paths; a relative path is taken relative to `workingFolder`. "--" ends the options; any
/// other argument starting with "-" is a problem. The file need not exist (the viewer reports that).
[[nodiscard]] TLaunchArguments ParseLaunchArguments(const QStringList& arguments,
                                                    const QString& workingFolder);

/// The most requests one hand-over message carries.
inline constexpr quint32 kMaxLaunchRequests = 64;

/// The hand-over message for `requests` (1 to kMaxLaunchRequests), as InstanceChannel.h describes it.
[[nodiscard]] QByteArray EncodeLaunchMessage(const QList<TLaunchRequest>& requests);

/// What DecodeLaunchMessage makes of the bytes received so far.
enum class TLaunchMessage {
  Complete,   ///< one whole, sound message, and nothing after it
  Incomplete, ///< the start of one; wait for the rest
  Bad,        ///< never a sound message, however it goes on
};
/// Reads a hand-over message. The sender is the same user, but a message is still checked before it opens
/// anything: a file must be named by an absolute path and a link must be a magnet link. `requests` holds
/// the requests of a Complete message; otherwise what it holds means nothing.
[[nodiscard]] TLaunchMessage DecodeLaunchMessage(const QByteArray& bytes, QList<TLaunchRequest>& requests);
