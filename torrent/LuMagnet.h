#pragma once
// Magnet links made from a torrent: the link every client makes of a .torrent file.

#include "LuTorrentFile.h"

#include <stdexcept>
#include <string>
#include <string_view>

/// A torrent that has no info hash to make a magnet link from.
class EluMagnet : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// "magnet:?xt=urn:btih:" followed by `infoHash` as it is.
[[nodiscard]] std::u16string MagnetLink(std::u16string_view infoHash);

/// `text` (UTF-8) percent-encoded for a magnet link's parameter value: every byte but the unreserved
/// characters of RFC 3986 (letters, digits, "-", ".", "_", "~") as "%" and two upper-case hexadecimal
/// digits.
[[nodiscard]] std::string MagnetEscape(std::string_view text);

/// What a link made from a torrent holds.
enum class TMagnetParts {
  Full,    ///< the info hashes, the name, the trackers and the web seeds
  HashOnly ///< "xt=urn:btih:" and the v1 info hash only
};

/// The magnet link of a loaded torrent: "xt=urn:btih:" and the v1 info hash; for a hybrid torrent
/// "xt=urn:btmh:1220" and its v2 hash; "dn=" its name; one "tr=" per tracker of "announce-list" in its
/// order (or "announce" when there is no list), each once; one "ws=" per web seed; every value
/// percent-encoded (MagnetEscape). Throws EluMagnet when it has no v1 info hash (no "info", or a v2-only
/// torrent): such a link finds nothing here, so none is handed out.
[[nodiscard]] std::u16string TorrentMagnetLink(const TluTorrentFile& torrent,
                                               TMagnetParts parts = TMagnetParts::Full);
