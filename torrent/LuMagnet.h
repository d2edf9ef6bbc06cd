#pragma once
// Magnet links made from a torrent's info hash.

#include "LuTorrentFile.h"

#include <string>
#include <string_view>

/// "magnet:?xt=urn:btih:" followed by `infoHash` as it is.
[[nodiscard]] std::u16string MagnetLink(std::u16string_view infoHash);

/// The magnet link of a loaded torrent; a torrent without "info" gives the prefix alone.
[[nodiscard]] std::u16string TorrentMagnetLink(const IluTorrentFile& torrent);
