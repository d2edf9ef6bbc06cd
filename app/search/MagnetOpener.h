#pragma once
// Hands a magnet link to the desktop's program for the magnet: scheme, the user's torrent client.
//
// QDesktopServices::openUrl only starts xdg-open here and answers true whether or not any program takes
// the link, so the desktop is asked first which program handles magnet links (xdg-mime query default
// x-scheme-handler/magnet). When it cannot be asked, openUrl's own answer decides. Quillon's own desktop
// entry, which takes magnet links to fetch their torrent, is no torrent client: handing it the link
// would only come back here.
//
// The handler query is a seam of its own; the link itself goes through the desktop opener
// (TDesktopOpener), so tests put a fake handler in the desktop's place.

#include <QString>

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

  /// The desktop entry of Quillon's own handler.
  static constexpr const char* kOwnDesktopEntry = "quillon.desktop";

  /// Hands `magnet` (a "magnet:" link, nothing else) to the desktop's handler. GUI thread.
  [[nodiscard]] static TMagnetOpen Open(const QString& magnet);

  /// The desktop's answer through xdg-mime; nullopt when it does not run, fails or takes over 3 s.
  [[nodiscard]] static std::optional<QString> QueryDesktopHandler();

  /// Test seam: replaces how the handler is found (null: the desktop's way again); returns what it
  /// replaced.
  static THandlerQuery SetHandlerQuery(THandlerQuery query);
};
