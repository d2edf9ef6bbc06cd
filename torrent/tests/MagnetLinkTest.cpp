// The one magnet reader: the cache downloads, the swarm and quillon-cli take a link in whatever letter
// case a page writes it, with a hexadecimal or base32 hash, and libtorrent reads the link as we do.

#include "LuMagnet.h"
#include "LuUtf8.h"

#include <gtest/gtest.h>
#include <libtorrent/magnet_uri.hpp>

#include <string>

namespace {

constexpr char kHex[] = "b47e77f1c18e3d4bcfac1ec05d6a16203bcd0fe0";
constexpr char kBase32[] = "WR7HP4OBRY6UXT5MD3AF22QWEA542D7A"; // the same 20 bytes

TEST(MagnetLink, EveryLetterCaseReadsAsLibtorrentReadsTheLowerCaseLink) {
  const std::string hex = kHex;
  struct {
    const char* Name;
    std::string Link;
    std::string Normal; // empty: refused
    std::string Hash;   // the hash text the link names
  } const cases[] = {
      {"lower case", "magnet:?xt=urn:btih:" + hex + "&dn=a%20b&tr=udp%3A%2F%2Ft%3A1",
       "magnet:?xt=urn:btih:" + hex + "&dn=a%20b&tr=udp%3A%2F%2Ft%3A1", hex},
      {"upper-case scheme, names and urn", "MAGNET:?XT=URN:BTIH:" + hex + "&DN=a%20b&TR=udp%3A%2F%2Ft%3A1",
       "magnet:?xt=urn:btih:" + hex + "&dn=a%20b&tr=udp%3A%2F%2Ft%3A1", hex},
      {"mixed case, base32, hash last",
       std::string("Magnet:?Dn=A&X.PE=127.0.0.1:6881&xT=Urn:BtIh:") + kBase32,
       std::string("magnet:?xt=urn:btih:") + kBase32 + "&dn=A&x.pe=127.0.0.1:6881", kBase32},
      {"values keep their case", "magnet:?xt=urn:btih:" + hex + "&DN=Ubuntu&WS=HTTP://X/Y",
       "magnet:?xt=urn:btih:" + hex + "&dn=Ubuntu&ws=HTTP://X/Y", hex},
      {"a v2 hash beside", "MAGNET:?XT=URN:BTIH:" + hex + "&XT=URN:BTMH:1220" + std::string(64, 'A'),
       "magnet:?xt=urn:btih:" + hex + "&xt=urn:btmh:1220" + std::string(64, 'A'), hex},
      {"a second btih stays second", "magnet:?xt=urn:btih:" + hex + "&xt=urn:btih:" + kBase32,
       "magnet:?xt=urn:btih:" + hex + "&xt=urn:btih:" + kBase32, hex},
      {"a parameter without a value", "MAGNET:?XT=URN:BTIH:" + hex + "&FLAG",
       "magnet:?xt=urn:btih:" + hex + "&flag", hex},
      {"bad hash", "MAGNET:?XT=URN:BTIH:xyz", "", ""},
      {"no btih", "MAGNET:?XT=URN:BTMH:1220" + hex, "", ""},
      {"not a magnet link", "http://x/?xt=urn:btih:" + hex, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::u16string link = lu::FromUtf8(c.Link);
    EXPECT_EQ(NormalMagnetLink(link), c.Normal);
    const TMagnetHash hash = MagnetHashText(link);
    EXPECT_EQ(lu::ToUtf8(hash.Hash), c.Hash);
    if (c.Normal.empty())
      continue;
    lt::error_code ec;
    const lt::add_torrent_params params = lt::parse_magnet_uri(NormalMagnetLink(link), ec);
    ASSERT_FALSE(ec) << ec.message();
    const auto bytes = InfoHashBytes(hash.Hash);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(params.info_hashes.v1, lt::sha1_hash(reinterpret_cast<const char*>(bytes->data())));
  }
  // What libtorrent takes from the upper-case link: the name, the tracker, the peer.
  lt::error_code ec;
  const lt::add_torrent_params params =
      lt::parse_magnet_uri(NormalMagnetLink(u"MAGNET:?XT=URN:BTIH:" + lu::FromUtf8(hex) +
                                            u"&DN=a%20b&TR=udp%3A%2F%2Ft%3A1&X.PE=127.0.0.1:6881"),
                           ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(params.name, "a b");
  EXPECT_EQ(params.trackers, std::vector<std::string>{"udp://t:1"});
  EXPECT_EQ(params.peers.size(), 1u);
}

} // namespace
