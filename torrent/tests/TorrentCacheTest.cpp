/*
 * Tests the magnet-link helpers of the torrent cache. MagnetHashText extracts the hash from a
 * link, or classifies why it cannot. TorrentFileName and TorrentCacheURL build a file name and a
 * service address only from an accepted hash. SameInfoHash compares hashes across hex and base32
 * forms, and ReadCacheHosts reads the service hosts from the [Hosts] section of Config.ini over
 * the built-in defaults.
 */
#include "LuTorrentCache.h"

#include "LuIniFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char16_t kHex[] = u"B47E77F1C18E3D4BCFAC1EC05D6A16203BCD0FE0";
constexpr char16_t kHexLower[] = u"b47e77f1c18e3d4bcfac1ec05d6a16203bcd0fe0";
// The same 20 bytes in base32.
constexpr char16_t kBase32[] = u"WR7HP4OBRY6UXT5MD3AF22QWEA542D7A";

// Builds a link with the lower-case scheme and the hash as the only parameter.
std::u16string Magnet(std::u16string_view hash) {
  return u"magnet:?xt=urn:btih:" + std::u16string(hash);
}

TEST(TorrentCache, AddressOfEachService) {
  const TCacheHosts hosts = {u"h0.test", u"h1.test:8080", u"h2.test", u"h3.test", u"h4.test"};
  const std::u16string h = kHex;
  struct {
    int Position;
    std::u16string Url;
  } const cases[] = {
      {.Position = 0, .Url = u"http://h0.test/B4/E0/" + h + u".torrent"},
      {.Position = 1, .Url = u"http://h1.test:8080/" + h + u".torrent"},
      {.Position = 2, .Url = u"http://h2.test/torrent/" + h + u".torrent"},
      {.Position = 3, .Url = u"http://h3.test/torrent/" + h + u".torrent"},
      {.Position = 4, .Url = u"http://h4.test/torrent/" + h + u".torrent"},
      {.Position = 5, .Url = u""},
      {.Position = -1, .Url = u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TorrentCacheURL(c.Position, Magnet(h), hosts), c.Url) << c.Position;
  // The letter case of the link is kept, in the address and in the file name.
  EXPECT_EQ(TorrentCacheURL(0, Magnet(kHexLower), hosts),
            u"http://h0.test/b4/e0/" + std::u16string(kHexLower) + u".torrent");
  EXPECT_EQ(TorrentCacheURL(2, Magnet(kBase32), hosts),
            u"http://h2.test/torrent/" + std::u16string(kBase32) + u".torrent");
  // The built-in hosts stand in when none are given.
  EXPECT_EQ(TorrentCacheURL(1, Magnet(h)), u"http://" + DefaultCacheHosts()[1] + u"/" + h + u".torrent");
}

TEST(TorrentCache, HashRules) {
  using P = TMagnetHash::TProblem;
  const std::u16string h = kHex;
  struct {
    const char* Name;
    std::u16string Magnet;
    P Problem;
    // Left empty for refused links, which give no hash.
    std::u16string Hash = {};
  } const cases[] = {
      {.Name = "hex", .Magnet = Magnet(h), .Problem = P::None, .Hash = h},
      {.Name = "hex lower case", .Magnet = Magnet(kHexLower), .Problem = P::None, .Hash = kHexLower},
      {.Name = "base32", .Magnet = Magnet(kBase32), .Problem = P::None, .Hash = kBase32},
      {.Name = "extra parameters",
       .Magnet = Magnet(h) + u"&dn=ubuntu%2Fiso&tr=http%3A%2F%2Ft.example",
       .Problem = P::None,
       .Hash = h},
      {.Name = "hash not first",
       .Magnet = u"magnet:?dn=x&xt=urn:btih:" + h + u"&tr=y",
       .Problem = P::None,
       .Hash = h},
      {.Name = "names in other case", .Magnet = u"MAGNET:?XT=URN:BTIH:" + h, .Problem = P::None, .Hash = h},
      {.Name = "empty", .Magnet = u"", .Problem = P::Empty},
      {.Name = "no hash", .Magnet = u"magnet:?xt=urn:btih:", .Problem = P::BadHash},
      {.Name = "no hash before &", .Magnet = u"magnet:?xt=urn:btih:&dn=" + h, .Problem = P::BadHash},
      {.Name = "dot dot", .Magnet = Magnet(u"../../../../etc/passwd"), .Problem = P::BadHash},
      {.Name = "dot dot after hash", .Magnet = Magnet(h + u"/../../x"), .Problem = P::BadHash},
      {.Name = "encoded slash", .Magnet = Magnet(u"..%2F..%2Fetc%2Fpasswd"), .Problem = P::BadHash},
      {.Name = "encoded slash in a hash", .Magnet = Magnet(h.substr(0, 37) + u"%2F"), .Problem = P::BadHash},
      {.Name = "39 digits", .Magnet = Magnet(h.substr(0, 39)), .Problem = P::BadHash},
      {.Name = "41 digits", .Magnet = Magnet(h + u"0"), .Problem = P::BadHash},
      {.Name = "not hexadecimal", .Magnet = Magnet(u"G" + h.substr(1)), .Problem = P::BadHash},
      {.Name = "base32 with 1",
       .Magnet = Magnet(u"1" + std::u16string(kBase32).substr(1)),
       .Problem = P::BadHash},
      {.Name = "blank inside",
       .Magnet = Magnet(h.substr(0, 20) + u" " + h.substr(21)),
       .Problem = P::BadHash},
      {.Name = "line break", .Magnet = Magnet(h + u"\n"), .Problem = P::BadHash},
      {.Name = "bare hash", .Magnet = h, .Problem = P::NoHash},
      {.Name = "other urn", .Magnet = u"magnet:?xt=urn:btmh:1220" + h, .Problem = P::NoHash},
      {.Name = "web address", .Magnet = u"http://x.example/?xt=urn:btih:" + h, .Problem = P::NoHash},
  };
  for (const auto& c : cases) {
    const TMagnetHash hash = MagnetHashText(c.Magnet);
    EXPECT_EQ(hash.Problem, c.Problem) << c.Name << ": " << hash.Detail;
    EXPECT_EQ(hash.Hash, c.Hash) << c.Name;
    const bool accepted = c.Problem == P::None;
    // Detail is empty exactly when the link is accepted.
    EXPECT_EQ(hash.Detail.empty(), accepted) << c.Name;
    // A refused link gives neither an address nor a file name.
    // A base32 hash names the file by its hexadecimal form, as the hexadecimal link of the torrent does.
    const std::u16string fileHash = c.Hash == kBase32 ? std::u16string(kHex) : c.Hash;
    EXPECT_EQ(TorrentFileName(c.Magnet), accepted ? fileHash + u".torrent" : u"") << c.Name;
    // Every service position refuses the same links that MagnetHashText refuses.
    for (int position = 0; position < kCacheServiceCount; ++position)
      EXPECT_EQ(TorrentCacheURL(position, c.Magnet).empty(), !accepted) << c.Name << " " << position;
  }
  // What was refused is named in the reason, without its control characters.
  EXPECT_EQ(MagnetHashText(Magnet(u"ab\ncd")).Detail,
            "the hash \"ab?cd\" is neither 40 hexadecimal nor 32 base32 characters");
}

TEST(TorrentCache, SameInfoHashInEveryForm) {
  EXPECT_TRUE(SameInfoHash(kHex, kHex));
  // Hex compares without regard to letter case, and base32 matches its hex form.
  EXPECT_TRUE(SameInfoHash(kHexLower, kHex));
  EXPECT_TRUE(SameInfoHash(kBase32, kHex));
  EXPECT_TRUE(SameInfoHash(u"wr7hp4obry6uxt5md3af22qwea542d7a", kHex));
  EXPECT_EQ(TorrentFileName(Magnet(u"wr7hp4obry6uxt5md3af22qwea542d7a")), std::u16string(kHex) + u".torrent");
  EXPECT_FALSE(SameInfoHash(u"4F03210FC31DE56B088C790F6C5F4B053B95B588", kHex));
  // An empty hash never matches, on either side.
  EXPECT_FALSE(SameInfoHash(u"", kHex));
  EXPECT_FALSE(SameInfoHash(kHex, u""));
}

TEST(TorrentCache, HostsComeFromConfigIniOrTheDefaults) {
  testkit::TTempFolder folder("torrent-cache");
  // Made while Config.ini does not exist yet, so the first read gives the defaults.
  TluIniFile ini(folder / "Config.ini");
  EXPECT_EQ(ReadCacheHosts(ini), DefaultCacheHosts()) << "no file: the defaults";
  // Written after ini was made, yet the next read sees it, so ini holds no copy of the file taken
  // when it was built.
  folder.Write("Config.ini", "[Hosts]\nCache0=127.0.0.1:8080\nCache3=  mirror.example  \nCache4=\n");
  const TCacheHosts hosts = ReadCacheHosts(ini);
  EXPECT_EQ(hosts[0], u"127.0.0.1:8080");
  EXPECT_EQ(hosts[1], DefaultCacheHosts()[1]);
  // Blanks around a value are trimmed.
  EXPECT_EQ(hosts[3], u"mirror.example");
  EXPECT_EQ(hosts[4], DefaultCacheHosts()[4]) << "an empty value keeps the default";
  EXPECT_EQ(folder.Read("Config.ini"), "[Hosts]\nCache0=127.0.0.1:8080\nCache3=  mirror.example  \nCache4=\n")
      << "read, never written";
  // Every default host has a value, so a host left empty in the file always falls back to a real
  // one.
  for (const std::u16string& host : DefaultCacheHosts())
    EXPECT_FALSE(host.empty());
}

} // namespace
