#include "LuMagnet.h"

std::u16string MagnetLink(std::u16string_view infoHash) {
  std::u16string link = u"magnet:?xt=urn:btih:";
  link += infoHash;
  return link;
}

std::u16string TorrentMagnetLink(const IluTorrentFile& torrent) {
  const std::u16string hash = torrent.GetInfoHask();
  if (hash.empty())
    throw EluMagnet("the torrent has no v1 info hash");
  return MagnetLink(hash);
}
