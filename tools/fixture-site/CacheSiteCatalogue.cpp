/*
 * Serves the torrent-cache routes and the plain blob files on a TFixtureSite. A cache request's
 * hash, taken from the directory-style path or the flat path, is put into one form by HexHash: 40
 * upper-case hexadecimal digits. CacheAnswer then picks a canned answer: the special hashes first,
 * then the kCacheTorrents table, and otherwise 404. BlobAnswer checks each blob request and sizes
 * it. It draws the bytes from a process-wide cache of FixtureBlob results keyed by size, so every
 * request for one size shares a single string. Range handling is left to RangeAnswer, and pacing
 * and trickling to the site's Serve.
 */
#include "CacheSiteCatalogue.h"

#include "FixtureSite.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

namespace {

// Only ASCII a to z change, so any other byte passes through unaltered.
std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return out;
}

// The upper-case hexadecimal form of a hash of 40 hexadecimal digits or 32 base32 characters.
std::optional<std::string> HexHash(std::string_view hash) {
  const std::string upper = Upper(hash);
  if (upper.size() == 40 && upper.find_first_not_of("0123456789ABCDEF") == std::string::npos)
    return upper;
  // A 32-character string is read as base32: 32 × 5 = 160 bits, exactly the 20 bytes that 40
  // hexadecimal digits also spell.
  if (upper.size() != 32)
    return std::nullopt;
  std::string bytes;
  // Older bits are shifted off the top of the 32-bit buffer, which does no harm because at most 12
  // low bits are ever still unread.
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : upper) {
    int value = -1;
    if (c >= 'A' && c <= 'Z')
      value = c - 'A';
    else if (c >= '2' && c <= '7')
      value = c - '2' + 26;
    // The digits 0, 1, 8 and 9 are not base32 characters, so a hash containing them gets no form
    // and the caller answers 404.
    if (value < 0)
      return std::nullopt;
    buffer = (buffer << 5) | static_cast<std::uint32_t>(value);
    bits += 5;
    // Each time eight bits have gathered, the top eight of them become one byte; after two
    // characters 10 bits are held, one byte is emitted and 2 bits carry over.
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

TFixtureResponse NotFoundPage(const std::string& path) {
  TFixtureResponse r;
  r.Status = 404;
  r.Body = "<html><head><title>404 Not Found</title></head><body><h1>Torrent not found</h1><p>" +
           HtmlEscape(path) + "</p></body></html>";
  return r;
}

TFixtureResponse TorrentAnswer(const TFixtureRequest& request, std::string_view bytes) {
  TFixtureResponse r = RangeAnswer(request, bytes);
  r.ContentType = "application/x-bittorrent";
  return r;
}

TFixtureResponse CacheAnswer(const TFixtureRequest& request, std::string_view hash) {
  const std::optional<std::string> hex = HexHash(hash);
  if (!hex)
    return NotFoundPage(request.Path);
  // The special hashes are tested before the catalogue, so they answer the same way whichever
  // service path was used.
  if (*hex == kCacheHtmlHash) {
    TFixtureResponse r;
    r.Body = "<!DOCTYPE html><html><head><title>Torrent Cache</title></head><body><h1>Sorry</h1>"
             "<p>This torrent is not in our cache yet. Try again later.</p></body></html>";
    return r;
  }
  if (*hex == kCacheWrongHash)
    return TorrentAnswer(request, FixtureTorrentBytes("tr-single.torrent"));
  // Both send 16-byte pieces 250 ms apart; the slow hash keeps trickling to the end, while the
  // hang hash sends its first 16 bytes and then waits for a release or for the site to stop.
  if (*hex == kCacheSlowHash || *hex == kCacheHangHash) {
    TFixtureResponse r;
    r.ContentType = "application/x-bittorrent";
    r.Body = FixtureTorrentBytes("tr-multi.torrent");
    r.ChunkBytes = 16;
    r.Interval = std::chrono::milliseconds(250);
    r.Delivery = *hex == kCacheSlowHash ? TFixtureDelivery::Trickle : TFixtureDelivery::HangAfterPart;
    return r;
  }
  for (const TCacheTorrent& torrent : kCacheTorrents) {
    if (*hex == torrent.InfoHash)
      return TorrentAnswer(request, FixtureTorrentBytes(torrent.FileName));
  }
  return NotFoundPage(request.Path);
}

// Blobs are made once per size and shared, so that the many parts of one download (and the benchmark's
// repetitions) do not each pay for making and copying the whole file.
std::shared_ptr<const std::string> SharedBlob(std::size_t size) {
  // The mutex stays held while a new blob is built, so callers asking for other sizes wait too;
  // entries are never removed, one per distinct size.
  static std::mutex mutex;
  static std::map<std::size_t, std::shared_ptr<const std::string>> blobs;
  std::lock_guard lock(mutex);
  auto& blob = blobs[size];
  if (!blob)
    blob = std::make_shared<const std::string>(FixtureBlob(size));
  return blob;
}

TFixtureResponse BlobAnswer(const TFixtureRequest& request) {
  // Matches: [1] size, [2] the variant ("" / "norange" / "rate" / "chunked" / "moved" / "to-file"), [3] rate.
  const std::string& sizeText = request.Matches[1];
  // Ten digits keep std::stoull within 64 bits (at most 9999999999), so the size check cannot
  // throw. Matches[3] is read only for "rate", which only the second blob route produces.
  if (sizeText.size() > 10 || (request.Matches[2] == "rate" && request.Matches[3].size() > 10) ||
      std::stoull(sizeText) > kMaxFixtureBlobBytes)
    return NotFoundPage(request.Path);
  const std::size_t size = static_cast<std::size_t>(std::stoull(sizeText));
  const std::string& variant = request.Matches[2];
  if (variant == "moved" || variant == "to-file") {
    TFixtureResponse r;
    r.Status = 302;
    // "moved" points back at the plain /blob/<n>, without the variant.
    r.Headers = {{"Location", variant == "moved" ? "/blob/" + sizeText : "file:///etc/passwd"}};
    return r;
  }
  const std::shared_ptr<const std::string> blob = SharedBlob(size);
  if (variant == "norange") {
    TFixtureResponse r;
    r.ContentType = "application/octet-stream";
    r.Body = *blob;
    return r;
  }
  if (variant == "chunked") {
    TFixtureResponse r;
    r.ContentType = "application/octet-stream";
    r.Body = *blob;
    r.Delivery = TFixtureDelivery::Trickle;
    // A 1000-byte body goes out in 125-byte pieces, eight in all; below 8 bytes the piece is 1
    // byte, so size 5 gives five pieces.
    r.ChunkBytes = std::max<std::size_t>(size / 8, 1);
    r.Interval = std::chrono::milliseconds(20);
    return r;
  }
  // A rate of 0 leaves pacing off, because Serve paces only when RateBytesPerSecond is above zero.
  TFixtureResponse r = RangeAnswer(request, *blob);
  if (variant == "rate") {
    const std::string& rateText = request.Matches[3];
    r.RateBytesPerSecond = static_cast<std::size_t>(std::stoull(rateText));
  }
  return r;
}

} // namespace

std::string FixtureBlob(std::size_t size) {
  std::string bytes(size, '\0');
  // The seed is fixed, so the same size always gives the same bytes; each byte is the top eight
  // bits of the 32-bit state after one multiply-add step.
  std::uint32_t state = 0x2545F491u;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string FixtureTorrentBytes(std::string_view fileName) {
  // A file that cannot be opened yields an empty string, because inserting an empty stream buffer
  // writes nothing.
  std::ifstream in(std::string(FIXTURE_TORRENT_DIR) + "/" + std::string(fileName), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

void InstallCacheSites(TFixtureSite& site) {
  constexpr const char* kHash = "([0-9A-Za-z]{32}|[0-9A-Za-z]{40})";
  // Matches[1] and [2] are the two directory names and [3] is the hash. They are compared with the
  // raw hash, so /ab/12/ab…12.torrent is found but /AB/12/ab…12.torrent is not.
  site.AddPatternRoute(std::string("/([0-9A-Za-z]{2})/([0-9A-Za-z]{2})/") + kHash + "\\.torrent",
                       [](const TFixtureRequest& request) {
                         const std::string& hash = request.Matches[3];
                         // Service 0 files a torrent under its hash's first and last two characters.
                         if (request.Matches[1] != hash.substr(0, 2) ||
                             request.Matches[2] != hash.substr(hash.size() - 2))
                           return NotFoundPage(request.Path);
                         return CacheAnswer(request, hash);
                       });
  site.AddPatternRoute(
      std::string("/(?:torrent/)?") + kHash + "\\.torrent",
      [](const TFixtureRequest& request) { return CacheAnswer(request, request.Matches[1]); });
  // A missing variant leaves Matches[2] empty, which BlobAnswer treats as the plain ranged file.
  site.AddPatternRoute("/blob/([0-9]+)(?:/(norange|chunked|moved|to-file))?",
                       [](const TFixtureRequest& request) { return BlobAnswer(request); });
  site.AddPatternRoute("/blob/([0-9]+)/(rate)/([0-9]+)",
                       [](const TFixtureRequest& request) { return BlobAnswer(request); });
}
