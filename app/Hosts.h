#pragma once
// The addresses of the maker's web server that the program opens or fetches. Their defaults are those of
// the settings table (LuSettings.h); Config.ini section [Hosts] overrides each one (read, never written), so
// tests and the offline demo point them at the fixture site. The cache services' hosts are the torrent
// library's.

#include <QString>

class TluSettings;

struct THosts {
  QString StateServer; ///< root of the status document server ("/tovik/State.txt" is appended)
  QString HomePage;    ///< the maker's home page (title-bar button 0)
  QString MakerPage;   ///< another page of the maker (title-bar button 1, the about box's link)
  QString MoreEngines; ///< the page with more engine modules (search dialog's "更多引擎库")

  /// The built-in defaults.
  [[nodiscard]] static THosts Defaults();
  /// The defaults, each replaced by a non-empty `[Hosts]` value of `ini`.
  [[nodiscard]] static THosts Read(const TluSettings& settings);
};

/// True for an address the program may hand to the desktop: it starts with "http://" or "https://"
/// (letter case ignored). Text from the network or a settings file is never opened otherwise.
[[nodiscard]] bool IsWebAddress(const QString& address);
