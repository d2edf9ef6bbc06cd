#include "LuMagnet.h"

std::u16string MagnetLink(std::u16string_view infoHash) {
  std::u16string link = u"magnet:?xt=urn:btih:";
  link += infoHash;
  return link;
}

std::u16string TorrentMagnetLink(const IluTorrentFile& torrent) {
  return MagnetLink(torrent.GetInfoHask());
}
