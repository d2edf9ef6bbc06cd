/*
 * Reads magnet links and makes them. MagnetParameters splits the query after the scheme into name
 * and value views that point into the caller's text. MagnetHashText takes the first btih parameter
 * from them and checks it with InfoHashBytes. NormalMagnetLink rebuilds a link from the same
 * parameters with that hash first. TorrentMagnetLink builds a link from a loaded torrent, escaping
 * each value with MagnetEscape.
 */
#include "LuMagnet.h"

#include "LuAsciiCase.h"
#include "LuUtf8.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::u16string_view kMagnetScheme = u"magnet:?";
constexpr std::u16string_view kBtihUrn = u"urn:btih:";

// Letters a to z in either case give 0 to 25 and digits 2 to 7 give 26 to 31; anything else,
// including 0, 1, 8, 9 and "=", gives -1.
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
  // Two hex digits per byte, the high nibble first: "a9" becomes 0xA9.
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
  // 32 characters of 5 bits are exactly 160 bits, so out stops at 20 and no bits are left over.
  // The bits not yet emitted sit in the low `bits` bits of buffer; bits shifted past 32 were
  // emitted already. For "AE...": A=0, E=4 give 10 bits, bits drops to 2 and the byte is 4 >> 2 =
  // 0x01.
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
  // Any other length, an empty text included, is refused.
  return std::nullopt;
}

namespace {

// `text` for a reason line: cut short, and with control characters shown as "?" so that a crafted link
// cannot break the line it is shown in.
std::string Shown(std::u16string_view text) {
  // At most 60 UTF-16 units are shown, and "..." is added only when something was cut.
  constexpr std::size_t kShown = 60;
  std::u16string cut(text.substr(0, kShown));
  for (char16_t& c : cut)
    if (c < 0x20 || c == 0x7F)
      c = u'?';
  return lu::ToUtf8(cut) + (text.size() > kShown ? "..." : "");
}

/// The link's parameters in order, split at "&" and at the first "=", after the scheme; nothing when
/// `magnet` does not start with "magnet:?" in some letter case.
struct TMagnetParameter {
  std::u16string_view Name;
  std::u16string_view Value;
  bool HasValue = false; // the parameter has an "="
};

// Empty pieces, as from "&&" or a trailing "&", are skipped. The name ends at the first "=", so
// "dn=a=b" has the value "a=b". "x" has HasValue false, while "x=" has HasValue true and an empty
// value. Apart from the scheme, nothing is checked.
std::optional<std::vector<TMagnetParameter>> MagnetParameters(std::u16string_view magnet) {
  if (!lu::StartsIgnoringAsciiCase(magnet, kMagnetScheme))
    return std::nullopt;
  std::vector<TMagnetParameter> parameters;
  std::u16string_view query = magnet.substr(kMagnetScheme.size());
  while (true) {
    const std::size_t amp = query.find(u'&');
    const std::u16string_view parameter = query.substr(0, amp);
    const std::size_t equals = parameter.find(u'=');
    if (!parameter.empty())
      parameters.push_back({.Name = parameter.substr(0, equals),
                            .Value = equals == std::u16string_view::npos ? std::u16string_view()
                                                                         : parameter.substr(equals + 1),
                            .HasValue = equals != std::u16string_view::npos});
    if (amp == std::u16string_view::npos)
      break;
    // The last piece was taken above before the loop ends.
    query.remove_prefix(amp + 1);
  }
  return parameters;
}

/// The hash parameter: "xt" whose value starts with "urn:btih:", both in any case.
bool IsBtih(const TMagnetParameter& parameter) {
  return lu::SameIgnoringAsciiCase(parameter.Name, std::u16string_view(u"xt")) &&
         lu::StartsIgnoringAsciiCase(parameter.Value, kBtihUrn);
}

std::string LowerAscii(std::u16string_view text) {
  std::string out = lu::ToUtf8(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

} // namespace

TMagnetHash MagnetHashText(std::u16string_view magnet) {
  TMagnetHash result;
  // Problem stays at its default, Empty.
  if (magnet.empty()) {
    result.Detail = "the magnet link is empty";
    return result;
  }
  const std::optional<std::vector<TMagnetParameter>> parameters = MagnetParameters(magnet);
  if (!parameters) {
    result.Problem = TMagnetHash::TProblem::NoHash;
    result.Detail = "\"" + Shown(magnet) + "\" is not a magnet link";
    return result;
  }
  // Only the first btih parameter counts: a bad hash there is refused even when a later one would
  // pass.
  for (const TMagnetParameter& parameter : *parameters) {
    if (!IsBtih(parameter))
      continue;
    const std::u16string_view hash = parameter.Value.substr(kBtihUrn.size());
    if (!InfoHashBytes(hash)) {
      result.Problem = TMagnetHash::TProblem::BadHash;
      result.Detail = "the hash \"" + Shown(hash) + "\" is neither 40 hexadecimal nor 32 base32 characters";
      return result;
    }
    result.Problem = TMagnetHash::TProblem::None;
    // The hash keeps the link's letter case and form, hexadecimal or base32, without conversion.
    result.Hash = std::u16string(hash);
    return result;
  }
  result.Problem = TMagnetHash::TProblem::NoHash;
  result.Detail = "the magnet link has no xt=urn:btih: parameter";
  return result;
}

std::string NormalMagnetLink(std::u16string_view magnet) {
  const TMagnetHash hash = MagnetHashText(magnet);
  if (hash.Problem != TMagnetHash::TProblem::None)
    return {};
  std::string link = "magnet:?xt=urn:btih:" + lu::ToUtf8(hash.Hash);
  bool hashSeen = false;
  // MagnetHashText accepted the link, so the same text parses again here.
  const std::vector<TMagnetParameter> parameters =
      MagnetParameters(magnet).value_or(std::vector<TMagnetParameter>{});
  for (const TMagnetParameter& parameter : parameters) {
    // Only the first btih parameter is skipped, since it already leads the link; later ones are
    // copied like any other.
    if (IsBtih(parameter) && !hashSeen) {
      hashSeen = true;
      continue;
    }
    // Only ASCII letters are lowered. A parameter without "=" stays a bare name.
    link += '&' + LowerAscii(parameter.Name);
    if (!parameter.HasValue)
      continue;
    std::u16string_view value = parameter.Value;
    std::string start;
    // "urn:btmh:..." and the like: the namespace is a name too.
    if (lu::SameIgnoringAsciiCase(parameter.Name, std::u16string_view(u"xt")) &&
        lu::StartsIgnoringAsciiCase(value, std::u16string_view(u"urn:"))) {
      // Searching from offset 4, past "urn:", finds the colon closing the namespace:
      // "URN:BTMH:1220ab" gives start "urn:btmh:" and value "1220ab". Without a second colon the
      // value stays whole.
      const std::size_t colon = value.find(u':', 4);
      if (colon != std::u16string_view::npos) {
        start = LowerAscii(value.substr(0, colon + 1));
        value.remove_prefix(colon + 1);
      }
    }
    // Values go out as the link had them, with no escaping added.
    link += '=' + start + lu::ToUtf8(value);
  }
  return link;
}

std::u16string MagnetLink(std::u16string_view infoHash) {
  std::u16string link = u"magnet:?xt=urn:btih:";
  link += infoHash;
  return link;
}

std::string MagnetEscape(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string escaped;
  // Each escaped byte takes three characters, so the reserve is enough only for text that needs no
  // escaping.
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      escaped += c;
    } else {
      // High nibble, then low: a space becomes "%20" and the byte 0xC3 becomes "%C3".
      escaped += '%';
      escaped += kDigits[byte >> 4];
      escaped += kDigits[byte & 15];
    }
  }
  return escaped;
}

std::u16string TorrentMagnetLink(const TluTorrentFile& torrent, TMagnetParts parts) {
  if (torrent.InfoHask().empty())
    throw EluMagnet("the torrent has no v1 info hash");
  std::u16string link = MagnetLink(torrent.InfoHask());
  if (parts == TMagnetParts::HashOnly)
    return link;
  std::string rest;
  if (!torrent.InfoHashV2().empty())
    rest += "&xt=urn:btmh:1220" + torrent.InfoHashV2();
  if (!torrent.TorrentName().empty())
    rest += "&dn=" + MagnetEscape(lu::ToUtf8(torrent.TorrentName()));
  std::vector<std::u16string> trackers;
  // Duplicates are dropped by exact text, keeping each one's first position, so trackers differing
  // only in letter case both stay.
  for (const std::u16string& tracker : torrent.Announces())
    if (std::find(trackers.begin(), trackers.end(), tracker) == trackers.end())
      trackers.push_back(tracker);
  // "announce" is used only when the list gave no tracker.
  if (trackers.empty() && !torrent.Announce().empty())
    trackers.push_back(torrent.Announce());
  for (const std::u16string& tracker : trackers)
    rest += "&tr=" + MagnetEscape(lu::ToUtf8(tracker));
  for (const std::u16string& seed : torrent.WebSeeds())
    rest += "&ws=" + MagnetEscape(lu::ToUtf8(seed));
  return link + lu::FromUtf8(rest);
}
