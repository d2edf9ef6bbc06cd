#pragma once
// Where the five torrent cache services keep the torrent of a magnet link, and the file it is saved as.
//
// The hash text of a link comes from a web page and becomes both an address and a file name, so it is
// taken only from the link's "xt=urn:btih:" parameter and only in the two forms an info hash has: 40
// hexadecimal digits or 32 base32 characters. Anything else is refused before anything is fetched or
// created; a refused link gives no address and no file name. The letter case stays as the link has it.
//
// Addresses (the hash text is H, the service's host is HOST, which may carry a port):
//
//   service 0   http://HOST/<first two of H>/<last two of H>/H.torrent
//   service 1   http://HOST/H.torrent
//   service 2-4 http://HOST/torrent/H.torrent

#include "LuMagnet.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TluIniFile;

/// How many cache services there are; a position is 0 to kCacheServiceCount - 1.
inline constexpr int kCacheServiceCount = 5;

/// The services' host names, by position.
using TCacheHosts = std::array<std::u16string, kCacheServiceCount>;

/// The hosts the program ships with. These are the only built-in ones; Config.ini overrides them.
[[nodiscard]] const TCacheHosts& DefaultCacheHosts();

/// The defaults, each replaced by a non-empty value of `[Hosts]` `Cache0` to `Cache4` in `ini` (blanks
/// around it dropped). Only reads the file.
[[nodiscard]] TCacheHosts ReadCacheHosts(const TluIniFile& ini);

/// The hash part of a downloaded torrent's file name for a hash text MagnetHashText accepted: a base32
/// hash as its 40 upper-case hexadecimal digits, a hexadecimal one as it is, so that both forms of one
/// torrent's link name the same file.
[[nodiscard]] std::u16string TorrentFileHash(std::u16string_view hashText);

/// The address of the torrent of `magnet` at the service at `position` of `hosts`; empty for a position
/// outside 0..4 and for a link MagnetHashText refuses.
[[nodiscard]] std::u16string TorrentCacheURL(int position, std::u16string_view magnet,
                                             const TCacheHosts& hosts = DefaultCacheHosts());

/// TorrentFileHash of the hash text, followed by ".torrent"; empty for a link MagnetHashText refuses.
[[nodiscard]] std::u16string TorrentFileName(std::u16string_view magnet);

/// True when `hashText` (40 hexadecimal digits in any case, or 32 base32 characters in any case) names the
/// same 20 bytes as `infoHash` (hexadecimal, as the torrent reader gives it).
[[nodiscard]] bool SameInfoHash(std::u16string_view hashText, std::u16string_view infoHash);
