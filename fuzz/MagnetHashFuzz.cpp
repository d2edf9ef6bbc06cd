// Fuzzes the hash text of a magnet link, which comes from a web page and becomes an address and a file
// name: whatever the link, an accepted hash is 40 hexadecimal or 32 base32 characters, the file name is that
// and ".torrent", and every address is the service's host followed by one of the designed paths.

#include "FuzzSupport.h"
#include "LuTorrentCache.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool HashCharacters(std::u16string_view hash) {
  for (char16_t c : hash) {
    const bool alnum = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!alnum)
      return false;
  }
  return hash.size() == 40 || hash.size() == 32;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string magnet = lu::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const TMagnetHash hash = MagnetHashText(magnet);
  const bool accepted = hash.Problem == TMagnetHash::TProblem::None;
  fuzz::Check(accepted == !hash.Hash.empty());
  fuzz::Check(accepted == hash.Detail.empty());
  fuzz::Check(!accepted || HashCharacters(hash.Hash));
  fuzz::Check(!accepted || magnet.find(hash.Hash) != std::u16string::npos);
  fuzz::Check(TorrentFileName(magnet) == (accepted ? TorrentFileHash(hash.Hash) + u".torrent" : u""));
  const TCacheHosts hosts = {u"a", u"b", u"c", u"d", u"e"};
  const std::u16string paths[] = {
      accepted ? u"/" + hash.Hash.substr(0, 2) + u"/" + hash.Hash.substr(hash.Hash.size() - 2) + u"/" : u"",
      u"/", u"/torrent/", u"/torrent/", u"/torrent/"};
  for (int position = 0; position < kCacheServiceCount; ++position) {
    const std::u16string url = TorrentCacheURL(position, magnet, hosts);
    const std::u16string expected = u"http://" + hosts[static_cast<std::size_t>(position)] +
                                    paths[static_cast<std::size_t>(position)] + hash.Hash + u".torrent";
    fuzz::Check(url == (accepted ? expected : u""));
  }
  return 0;
}
