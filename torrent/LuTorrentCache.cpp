#include "LuTorrentCache.h"

#include "LuAsciiCase.h"
#include "LuIniFile.h"
#include "LuSettings.h"
#include "LuUtf8.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

constexpr std::u16string_view kMagnetScheme = u"magnet:?";
constexpr std::u16string_view kBtihParameter = u"xt=urn:btih:";

int Base32Digit(char16_t c) {
  c = lu::AsciiLower(c);
  if (c >= u'a' && c <= u'z')
    return c - u'a';
  if (c >= u'2' && c <= u'7')
    return c - u'2' + 26;
  return -1;
}

} // namespace

std::optional<std::array<std::uint8_t, 20>> InfoHashBytes(std::u16string_view text) {
  std::array<std::uint8_t, 20> bytes{};
  if (text.size() == 40) {
    for (std::size_t i = 0; i < 20; ++i) {
      const int high = lu::AsciiHexValue(text[2 * i]);
      const int low = lu::AsciiHexValue(text[2 * i + 1]);
      if (high < 0 || low < 0)
        return std::nullopt;
      bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bytes;
  }
  if (text.size() == 32) {
    std::uint32_t buffer = 0;
    int bits = 0;
    std::size_t out = 0;
    for (char16_t c : text) {
      const int digit = Base32Digit(c);
      if (digit < 0)
        return std::nullopt;
      buffer = (buffer << 5) | static_cast<std::uint32_t>(digit);
      bits += 5;
      if (bits >= 8) {
        bits -= 8;
        bytes[out++] = static_cast<std::uint8_t>(buffer >> bits);
      }
    }
    return bytes;
  }
  return std::nullopt;
}

namespace {

// `text` for a reason line: cut short, and with control characters shown as "?" so that a crafted link
// cannot break the line it is shown in.
std::string Shown(std::u16string_view text) {
  constexpr std::size_t kShown = 60;
  std::u16string cut(text.substr(0, kShown));
  for (char16_t& c : cut)
    if (c < 0x20 || c == 0x7F)
      c = u'?';
  return lu::ToUtf8(cut) + (text.size() > kShown ? "..." : "");
}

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
      out += static_cast<char16_t>(kDigits[byte >> 4]);
      out += static_cast<char16_t>(kDigits[byte & 15]);
    }
  }
  return out;
}

} // namespace

const TCacheHosts& DefaultCacheHosts() {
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

TMagnetHash MagnetHashText(std::u16string_view magnet) {
  TMagnetHash result;
  if (magnet.empty()) {
    result.Detail = "the magnet link is empty";
    return result;
  }
  if (!lu::StartsIgnoringAsciiCase(magnet, kMagnetScheme)) {
    result.Problem = TMagnetHash::TProblem::NoHash;
    result.Detail = "\"" + Shown(magnet) + "\" is not a magnet link";
    return result;
  }
  std::u16string_view query = magnet.substr(kMagnetScheme.size());
  while (true) {
    const std::size_t amp = query.find(u'&');
    const std::u16string_view parameter = query.substr(0, amp);
    if (lu::StartsIgnoringAsciiCase(parameter, kBtihParameter)) {
      const std::u16string_view hash = parameter.substr(kBtihParameter.size());
      if (!InfoHashBytes(hash)) {
        result.Problem = TMagnetHash::TProblem::BadHash;
        result.Detail = "the hash \"" + Shown(hash) + "\" is neither 40 hexadecimal nor 32 base32 characters";
        return result;
      }
      result.Problem = TMagnetHash::TProblem::None;
      result.Hash = std::u16string(hash);
      return result;
    }
    if (amp == std::u16string_view::npos)
      break;
    query.remove_prefix(amp + 1);
  }
  result.Problem = TMagnetHash::TProblem::NoHash;
  result.Detail = "the magnet link has no xt=urn:btih: parameter";
  return result;
}

std::u16string TorrentCacheURL(int position, std::u16string_view magnet, const TCacheHosts& hosts) {
  if (position < 0 || position >= kCacheServiceCount)
    return {};
  const TMagnetHash hash = MagnetHashText(magnet);
  if (hash.Problem != TMagnetHash::TProblem::None)
    return {};
  const std::u16string h = EncodePathSegment(hash.Hash);
  std::u16string url = u"http://" + hosts[static_cast<std::size_t>(position)];
  switch (position) {
  case 0:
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
  if (hashText.size() != 32)
    return std::u16string(hashText);
  const auto bytes = InfoHashBytes(hashText);
  if (!bytes)
    return std::u16string(hashText);
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string hex;
  hex.reserve(40);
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
  return a && b && *a == *b;
}
