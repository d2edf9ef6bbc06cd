#pragma once
// The five torrent cache services and plain files for the downloader. The services' paths do not collide,
// so all five live side by side on one site and every service host points at it:
//
//   /<first two>/<last two>/<hash>.torrent   service 0
//   /<hash>.torrent                          service 1
//   /torrent/<hash>.torrent                  services 2, 3 and 4
//
// <hash> is 40 hexadecimal digits or 32 base32 characters, in either letter case. What a hash gets:
//   the info hash of tests/data/tr-single, tr-multi, tr-utf8 or tr-deep   that .torrent file
//   kCacheHtmlHash    200 with an HTML page, as a cache service answers for a torrent it lacks
//   kCacheWrongHash   200 with tr-single.torrent, a torrent of another hash
//   kCacheSlowHash    tr-multi.torrent's bytes, 16 every 250 ms, chunked (about 7 s)
//   kCacheHangHash    the headers and 16 bytes of tr-multi.torrent, then silence
//   any other         404 with an HTML page
// Every answer with a torrent accepts one Range.
//
// Plain files of FixtureBlob bytes, for the downloader and its benchmark:
//   /blob/<n>              n bytes, one Range accepted
//   /blob/<n>/norange      n bytes, every Range ignored (200 with the whole file)
//   /blob/<n>/rate/<r>     n bytes at most r bytes per second on each connection, one Range accepted
//   /blob/<n>/chunked      n bytes without a length, in eight chunked pieces 20 ms apart
//   /blob/<n>/moved        302 to /blob/<n>
//   /blob/<n>/to-file      302 to file:///etc/passwd
// n is at most kMaxFixtureBlobBytes; a larger n answers 404.

#include <cstddef>
#include <string>
#include <string_view>

class TFixtureSite;

inline constexpr std::string_view kCacheHtmlHash = "1111111111111111111111111111111111111111";
inline constexpr std::string_view kCacheWrongHash = "2222222222222222222222222222222222222222";
inline constexpr std::string_view kCacheSlowHash = "3333333333333333333333333333333333333333";
inline constexpr std::string_view kCacheHangHash = "4444444444444444444444444444444444444444";

/// The cached torrents: file name in tests/data and info hash (upper-case hexadecimal, as independent
/// tools give it).
struct TCacheTorrent {
  const char* FileName;
  const char* InfoHash;
};
inline constexpr TCacheTorrent kCacheTorrents[] = {
    {"tr-single.torrent", "B47E77F1C18E3D4BCFAC1EC05D6A16203BCD0FE0"},
    {"tr-multi.torrent", "4F03210FC31DE56B088C790F6C5F4B053B95B588"},
    {"tr-utf8.torrent", "DB62571353ED9793F2EDD6AD8C6350AC42E794FF"},
    {"tr-deep.torrent", "62EE70AC68C90A672435382D616C7D96F360DC8D"},
};

inline constexpr std::size_t kMaxFixtureBlobBytes = 96u << 20;

/// The first `size` bytes of the plain files: a sequence that does not repeat within 64 KiB, so a byte
/// written at the wrong offset shows.
[[nodiscard]] std::string FixtureBlob(std::size_t size);

/// The bytes of tests/data/`fileName`; empty when it cannot be read.
[[nodiscard]] std::string FixtureTorrentBytes(std::string_view fileName);

/// Installs the cache services' paths and the plain files.
void InstallCacheSites(TFixtureSite& site);
