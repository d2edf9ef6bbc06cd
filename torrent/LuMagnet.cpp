#include "LuMagnet.h"

#include "LuUtf8.h"

#include <algorithm>
#include <vector>

std::u16string MagnetLink(std::u16string_view infoHash) {
  std::u16string link = u"magnet:?xt=urn:btih:";
  link += infoHash;
  return link;
}

std::string MagnetEscape(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      escaped += c;
    } else {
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
  for (const std::u16string& tracker : torrent.Announces())
    if (std::find(trackers.begin(), trackers.end(), tracker) == trackers.end())
      trackers.push_back(tracker);
  if (trackers.empty() && !torrent.Announce().empty())
    trackers.push_back(torrent.Announce());
  for (const std::u16string& tracker : trackers)
    rest += "&tr=" + MagnetEscape(lu::ToUtf8(tracker));
  for (const std::u16string& seed : torrent.WebSeeds())
    rest += "&ws=" + MagnetEscape(lu::ToUtf8(seed));
  return link + lu::FromUtf8(rest);
}
