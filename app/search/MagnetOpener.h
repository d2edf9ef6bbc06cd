#pragma once
// Hands a magnet link to the desktop's program for the magnet: scheme, the user's torrent client.
//
// QDesktopServices::openUrl only starts xdg-open here and answers true whether or not any program takes
// the link, so the desktop is asked first which program handles magnet links (xdg-mime query default
// x-scheme-handler/magnet). When it cannot be asked, openUrl's own answer decides. Quillon's own desktop
// entry, which takes magnet links to fetch their torrent, is no torrent client: handing it the link
// would only come back here. When it is the default (or none is set), the next program registered for
// magnet links (gio mime x-scheme-handler/magnet) gets the link, started from its own desktop entry.
//
// The handler query is a seam of its own; the link itself goes through the desktop opener
// (TDesktopOpener), so tests put a fake handler in the desktop's place.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QUrl;

enum class TMagnetOpen {
  Opened,    ///< a handler took the link
  NoHandler, ///< the desktop has no program for magnet links, or it did not start
  NotMagnet, ///< the text is no magnet link; nothing was handed over
};

class TMagnetOpener {
public:
  /// The desktop entry that handles magnet links ("" for none); nullopt when the desktop cannot say.
  using THandlerQuery = std::function<std::optional<QString>()>;
  /// Every desktop entry registered for magnet links, in the desktop's order; nullopt when it cannot say.
  using TRegisteredQuery = std::function<std::optional<QStringList>()>;

  /// The desktop entry of Quillon's own handler.
  static constexpr const char* kOwnDesktopEntry = "quillon.desktop";

  /// Hands `magnet` (a "magnet:" link, nothing else) to the desktop's handler. GUI thread.
  [[nodiscard]] static TMagnetOpen Open(const QString& magnet);

  /// The desktop's answer through xdg-mime; nullopt when it does not run, fails or takes over 3 s.
  [[nodiscard]] static std::optional<QString> QueryDesktopHandler();
  /// The registered entries through gio; nullopt when it does not run, fails or takes over 3 s.
  [[nodiscard]] static std::optional<QStringList> QueryRegisteredHandlers();
  /// The arguments (program first) the desktop entry file `entryFile` runs for `url`, by its Exec key and
  /// the desktop entry rules (quotes, escapes, %u %U %f %F for the link; the other field codes dropped);
  /// empty when the file has no Exec.
  [[nodiscard]] static QStringList EntryCommand(const QString& entryFile, const QString& url);
  /// Starts desktop entry `entry` (a file name such as "fake-client.desktop", looked for in the
  /// applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS) for `url`; false when it is not found or
  /// does not start.
  [[nodiscard]] static bool LaunchEntry(const QString& entry, const QString& url);

  /// Test seams: replace how the handler and the registered programs are found (null: the desktop's
  /// way again); each returns what it replaced.
  static THandlerQuery SetHandlerQuery(THandlerQuery query);
  static TRegisteredQuery SetRegisteredQuery(TRegisteredQuery query);
};
