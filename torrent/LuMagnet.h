#pragma once
// Magnet links: the one reader of a link's hash and parameters that the cache downloads, the swarm and
// quillon-cli share, and the link every client makes of a .torrent file.
//
// A link is read as browsers and clients write it: the scheme "magnet:?", the parameter names and the
// "urn:btih:" of the hash in any letter case. The hash is the value of the first "xt=urn:btih:"
// parameter, 40 hexadecimal digits or 32 base32 characters in any case.

#include "LuTorrentFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

/// A torrent that has no info hash to make a magnet link from.
class EluMagnet : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// What MagnetHashText finds in a link.
struct TMagnetHash {
  enum class TProblem {
    None,    ///< Hash holds the hash text
    Empty,   ///< the link is empty
    NoHash,  ///< not a magnet link, or one without an "xt=urn:btih:" parameter
    BadHash, ///< the parameter's value is neither 40 hexadecimal nor 32 base32 characters
  };
  std::u16string Hash; ///< empty unless Problem is None
  TProblem Problem = TProblem::Empty;
  std::string Detail; ///< why it was refused, naming what was found; empty for None
};

/// The hash text of `magnet`: the value of its "xt=urn:btih:" parameter (parameter name and "urn:btih:"
/// in any letter case) up to the next "&", when it is 40 hexadecimal digits or 32 base32 characters.
[[nodiscard]] TMagnetHash MagnetHashText(std::u16string_view magnet);

/// The 20 bytes a hash text names (40 hexadecimal digits or 32 base32 characters, any letter case), or
/// nothing when it is neither form.
[[nodiscard]] std::optional<std::array<std::uint8_t, 20>> InfoHashBytes(std::u16string_view text);

/// `magnet` as libtorrent reads links: the scheme, every parameter name and the "urn:...:" start of each
/// "xt" value in lower case, the hash parameter first; the other values as the link has them. Empty for a
/// link MagnetHashText refuses.
[[nodiscard]] std::string NormalMagnetLink(std::u16string_view magnet);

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
