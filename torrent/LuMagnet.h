#pragma once
// Magnet links made from a torrent's info hash.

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

/// The magnet link of a loaded torrent. Throws EluMagnet when it has no info hash (no "info", or a
/// v2-only torrent): a link without one finds nothing, so none is handed out.
[[nodiscard]] std::u16string TorrentMagnetLink(const IluTorrentFile& torrent);
