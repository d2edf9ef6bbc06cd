/*
 * Turns a magnet link into a cache service's address or a saved file's name. MagnetHashText
 * supplies the checked hash text, TorrentCacheURL lays it out by the service's position, and
 * TorrentFileName names the file through TorrentFileHash, so the base32 and hexadecimal links of
 * one torrent meet at one name. Host names start from the built-in defaults, and non-blank
 * Config.ini values replace them one at a time.
 */
#include "LuTorrentCache.h"

#include "LuAsciiCase.h"
#include "LuIniFile.h"
#include "LuSettings.h"
#include "LuUtf8.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// Percent-encodes everything but the unreserved characters. A hash text that passed MagnetHashText holds
// none, so this changes nothing today; it keeps the address a single path segment should the accepted
// forms ever widen.
std::u16string EncodePathSegment(std::u16string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::u16string out;
  for (unsigned char byte : lu::ToUtf8(text)) {
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                            byte == '~';
    if (unreserved) {
      out += static_cast<char16_t>(byte);
    } else {
      out += u'%';
      // Each byte that is not unreserved becomes '%' and two upper-case hex digits, high nibble
      // first: '/' (0x2F) gives "%2F". A non-ASCII character is encoded byte by byte from its
      // UTF-8 form.
      out += static_cast<char16_t>(kDigits[byte >> 4]);
      out += static_cast<char16_t>(kDigits[byte & 15]);
    }
  }
  return out;
}

} // namespace

const TCacheHosts& DefaultCacheHosts() {
  // Built once on the first call; C++ initialises a function-local static only once, even across
  // threads.
  static const TCacheHosts hosts = [] {
    TCacheHosts defaults;
    for (std::size_t i = 0; i < defaults.size(); ++i)
      defaults[i] = config::kCacheHosts[i].Default;
    return defaults;
  }();
  return hosts;
}

TCacheHosts ReadCacheHosts(const TluIniFile& ini) {
  TCacheHosts hosts = DefaultCacheHosts();
  for (int i = 0; i < kCacheServiceCount; ++i) {
    std::u16string value = ReadSetting(ini, config::kCacheHosts[static_cast<std::size_t>(i)]);
    // Only spaces and tabs are trimmed. A value made only of them ends up empty, and that position
    // keeps its default.
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!value.empty() && blank(value.back()))
      value.pop_back();
    const auto first = std::find_if_not(value.begin(), value.end(), blank);
    value.erase(value.begin(), first);
    if (!value.empty())
      hosts[static_cast<std::size_t>(i)] = value;
  }
  return hosts;
}

std::u16string TorrentCacheURL(int position, std::u16string_view magnet, const TCacheHosts& hosts) {
  // A position outside 0..4 would index past the hosts array, so it yields an empty address.
  if (position < 0 || position >= kCacheServiceCount)
    return {};
  const TMagnetHash hash = MagnetHashText(magnet);
  if (hash.Problem != TMagnetHash::TProblem::None)
    return {};
  const std::u16string h = EncodePathSegment(hash.Hash);
  std::u16string url = u"http://" + hosts[static_cast<std::size_t>(position)];
  switch (position) {
  case 0:
    // Hash text of at least 32 characters makes both substrings valid. For H = "AB…34" the path is
    // "/AB/34/AB…34.torrent".
    url += u"/" + h.substr(0, 2) + u"/" + h.substr(h.size() - 2) + u"/" + h + u".torrent";
    break;
  case 1:
    url += u"/" + h + u".torrent";
    break;
  default:
    url += u"/torrent/" + h + u".torrent";
    break;
  }
  return url;
}

std::u16string TorrentFileHash(std::u16string_view hashText) {
  // Only the 32-character base32 form is rewritten. Forty hex digits, or text InfoHashBytes cannot
  // read, come back unchanged, case included.
  if (hashText.size() != 32)
    return std::u16string(hashText);
  const auto bytes = InfoHashBytes(hashText);
  if (!bytes)
    return std::u16string(hashText);
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string hex;
  hex.reserve(40);
  // Twenty bytes give forty digits, matching the reserve above.
  for (const std::uint8_t byte : *bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::u16string TorrentFileName(std::u16string_view magnet) {
  const TMagnetHash hash = MagnetHashText(magnet);
  if (hash.Problem != TMagnetHash::TProblem::None)
    return {};
  return TorrentFileHash(hash.Hash) + u".torrent";
}

bool SameInfoHash(std::u16string_view hashText, std::u16string_view infoHash) {
  const auto a = InfoHashBytes(hashText);
  const auto b = InfoHashBytes(infoHash);
  // False when either text fails to parse, even if both fail the same way.
  return a && b && *a == *b;
}
