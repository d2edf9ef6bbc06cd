// The reader and the magnet link beside libtorrent's reading of the same bytes: members in any order,
// empty strings, empty path elements, legacy name encodings, and the link every client makes.

#include "ListedFiles.h"
#include "LuMagnet.h"
#include "LuTorrentFile.h"
#include "LuUtf8.h"

#include <gtest/gtest.h>
#include <libtorrent/hex.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/torrent_info.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using TFiles = TListedFiles;

std::string Str(const std::string& text) {
  return std::to_string(text.size()) + ":" + text;
}

std::string U8(const std::u16string& text) {
  return lu::ToUtf8(text);
}

// Piece hashes that fit `total` bytes in 16 KiB pieces, so that libtorrent takes the info dictionary.
std::string Pieces(std::int64_t total) {
  const std::int64_t count = std::max<std::int64_t>(1, (total + 16383) / 16384);
  return "12:piece lengthi16384e6:pieces" + Str(std::string(static_cast<std::size_t>(count * 20), 'P'));
}

// Paths and sizes as libtorrent lists them (pad files left out, the torrent's folder taken off), or the
// reason it refuses the bytes.
struct TLtFiles {
  std::optional<std::vector<std::pair<std::string, std::int64_t>>> Files;
  std::string Error;
};
TLtFiles LibtorrentFiles(const std::string& bytes) {
  TLtFiles result;
  try {
    const lt::torrent_info info(bytes, lt::from_span);
    const lt::file_storage& files = info.files();
    std::vector<std::pair<std::string, std::int64_t>> list;
    for (const lt::file_index_t i : files.file_range()) {
      if (files.pad_file_at(i))
        continue;
      std::string path = files.file_path(i);
      if (files.num_files() > 1 || path != info.name())
        path = path.substr(info.name().size() + 1);
      list.emplace_back(path, files.file_size(i));
    }
    result.Files = list;
  } catch (const std::exception& error) {
    result.Error = error.what();
  }
  return result;
}

std::vector<std::pair<std::string, std::int64_t>> OurFiles(const TluTorrentFile& torrent) {
  std::vector<std::pair<std::string, std::int64_t>> list;
  for (const TBencodFile& file : torrent.Files())
    list.emplace_back(file.Path.empty() ? std::string(file.FileName)
                                        : std::string(file.Path) + "/" + std::string(file.FileName),
                      file.Size);
  return list;
}

// Each case's bytes are read by both; they must agree on the files, or both refuse them.
TEST(TorrentInterop, FilesAsLibtorrentReadsThem) {
  const struct {
    const char* Name;
    std::string Info; // without its piece keys
    std::int64_t Total;
    bool Loads;
    std::string Error = {}; // ours, when it does not load
  } cases[] = {
      {.Name = "path before length",
       .Info = "d5:filesld4:pathl1:a5:x.txte6:lengthi3eed4:pathl5:y.txte6:lengthi40000eee4:name3:abc",
       .Total = 40003,
       .Loads = true},
      {.Name = "name before length in a single-file torrent",
       .Info = "d4:name5:a.bin6:lengthi70000e",
       .Total = 70000,
       .Loads = true},
      {.Name = "keys in reverse order",
       .Info = "d4:name3:abc5:filesld4:pathl5:y.txte6:lengthi2eed4:pathl1:b5:x.txte6:lengthi1eee",
       .Total = 3,
       .Loads = true},
      {.Name = "empty path elements",
       .Info = "d5:filesld6:lengthi3e4:pathl1:a0:5:x.txteed6:lengthi4e4:pathl0:5:y.txteed6:lengthi5e4:"
               "pathl5:z.txt0:eee4:name3:abc",
       .Total = 12,
       .Loads = true},
      {.Name = "a path of one empty element",
       .Info = "d5:filesld6:lengthi3e4:pathl0:eed6:lengthi4e4:pathl5:y.txteee4:name3:abc",
       .Total = 7,
       .Loads = true},
      {.Name = "an empty path",
       .Info = "d5:filesld6:lengthi3e4:pathleed6:lengthi4e4:pathl5:y.txteee4:name3:abc",
       .Total = 7,
       .Loads = false,
       .Error = "file without a name at byte 16"},
      {.Name = "an empty path.utf-8 beside a path",
       .Info = "d5:filesld6:lengthi3e4:pathl1:xe10:path.utf-8leed6:lengthi4e4:pathl5:y.txteee4:name3:abc",
       .Total = 7,
       .Loads = false,
       .Error = "file without a name at byte 16"},
      {.Name = "a negative length in the list",
       .Info = "d5:filesld6:lengthi3e4:pathl1:xeed6:lengthi-4e4:pathl5:y.txteee4:name3:abc",
       .Total = 3,
       .Loads = false,
       .Error = "negative file length at byte 49"},
      {.Name = "a negative single length",
       .Info = "d6:lengthi-3e4:name3:abc",
       .Total = 0,
       .Loads = false,
       .Error = "negative file length at byte 16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The piece keys go last whatever the case's order: the dictionary's closing 'e' is replaced.
    const std::string bytes = "d4:info" + c.Info + Pieces(c.Total) + "ee";
    const TLtFiles lt = LibtorrentFiles(bytes);
    ASSERT_EQ(lt.Files.has_value(), c.Loads) << lt.Error;
    TluTorrentFile torrent;
    ASSERT_EQ(torrent.LoadFromBytes(bytes), c.Loads) << torrent.LoadError();
    if (c.Loads)
      EXPECT_EQ(OurFiles(torrent), *lt.Files);
    else
      EXPECT_EQ(torrent.LoadError(), c.Error);
  }
}

// An empty string is a value: it never shows the key that follows it.
TEST(TorrentInterop, EmptyStringsAreValues) {
  TluTorrentFile torrent;
  ASSERT_TRUE(torrent.LoadFromBytes("d8:announce0:7:comment0:10:created by0:13:creation datei5e4:infod"
                                    "6:lengthi5e4:name0:" +
                                    Pieces(5) + "e9:publisher0:e"))
      << torrent.LoadError();
  EXPECT_EQ(torrent.TorrentName(), u"");
  EXPECT_EQ(torrent.Createdby(), u"");
  EXPECT_EQ(torrent.Announce(), u"");
  EXPECT_EQ(torrent.Comment(), u"");
  EXPECT_EQ(torrent.Publisher(), u"");
  EXPECT_EQ(torrent.CreationdateSeconds(), 5);
  // The one file keeps its size; its empty name reads as an empty path element does.
  EXPECT_EQ(Listed(torrent), (TFiles{{.Path = "", .FileName = "_", .Size = 5}}));
}

// Old torrents name their texts' encoding; "name.utf-8" and "path.utf-8" win where they are.
TEST(TorrentInterop, NamesInTheTorrentsEncoding) {
  const std::string gbkChinese = "\xD6\xD0\xCE\xC4";   // 中文 in GBK
  const std::string big5Chinese = "\xA4\xA4\xA4\xE5";  // 中文 in BIG5
  const std::string sjisJapanese = "\x93\xFA\x96\x7B"; // 日本 in SHIFT_JIS
  const struct {
    const char* Name;
    std::string Bytes;
    std::string TorrentName;
    TFiles Files;
    std::string Comment = {};
  } cases[] = {
      {.Name = "GBK names and paths",
       .Bytes = "d7:comment" + Str(gbkChinese) + "8:encoding3:GBK4:infod5:filesld6:lengthi3e4:pathl" +
                Str(gbkChinese) + Str(gbkChinese + ".txt") + "eee4:name" + Str(gbkChinese) + Pieces(3) + "ee",
       .TorrentName = "中文",
       .Files = {{.Path = "中文", .FileName = "中文.txt", .Size = 3}},
       .Comment = "中文"},
      {.Name = "the encoding after the info dictionary",
       .Bytes = "d4:infod6:lengthi3e4:name" + Str(big5Chinese) + Pieces(3) + "e8:encoding4:BIG5e",
       .TorrentName = "中文",
       .Files = {{.Path = "", .FileName = "中文", .Size = 3}}},
      {.Name = "SHIFT_JIS",
       .Bytes = "d8:encoding9:SHIFT_JIS4:infod6:lengthi3e4:name" + Str(sjisJapanese) + Pieces(3) + "ee",
       .TorrentName = "日本",
       .Files = {{.Path = "", .FileName = "日本", .Size = 3}}},
      {.Name = "path.utf-8 and name.utf-8 win over the encoding",
       .Bytes = "d8:encoding3:GBK4:infod5:filesld6:lengthi3e4:pathl3:bade10:path.utf-8l" + Str("好.txt") +
                "eee4:name3:bad10:name.utf-8" + Str("好") + Pieces(3) + "ee",
       .TorrentName = "好",
       .Files = {{.Path = "", .FileName = "好.txt", .Size = 3}}},
      {.Name = "UTF-8 named as such",
       .Bytes = "d8:encoding5:UTF-84:infod6:lengthi3e4:name" + Str("好") + Pieces(3) + "ee",
       .TorrentName = "好",
       .Files = {{.Path = "", .FileName = "好", .Size = 3}}},
      {.Name = "an encoding the system does not know keeps the UTF-8 rule",
       .Bytes = "d8:encoding7:NO-SUCH4:infod6:lengthi3e4:name" + Str("a\xff") + Pieces(3) + "ee",
       .TorrentName = "a\xEF\xBF\xBD",
       .Files = {{.Path = "", .FileName = "a\xEF\xBF\xBD", .Size = 3}}},
      {.Name = "bytes that are no text of the encoding keep the UTF-8 rule",
       .Bytes = "d8:encoding3:GBK4:infod6:lengthi3e4:name" + Str("\x81") + Pieces(3) + "ee",
       .TorrentName = "\xEF\xBF\xBD",
       .Files = {{.Path = "", .FileName = "\xEF\xBF\xBD", .Size = 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TluTorrentFile torrent;
    ASSERT_TRUE(torrent.LoadFromBytes(c.Bytes)) << torrent.LoadError();
    EXPECT_EQ(U8(torrent.TorrentName()), c.TorrentName);
    EXPECT_EQ(Listed(torrent), c.Files);
    EXPECT_EQ(U8(torrent.Comment()), c.Comment);
  }
  // The magnet link's name is the decoded one.
  TluTorrentFile torrent;
  ASSERT_TRUE(torrent.LoadFromBytes(cases[0].Bytes));
  EXPECT_NE(U8(TorrentMagnetLink(torrent)).find("&dn=%E4%B8%AD%E6%96%87"), std::string::npos);
}

std::string ReadData(const std::string& name) {
  std::ifstream file(std::string(QUILLON_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The link made of a torrent says what libtorrent's own reading of the torrent says.
TEST(TorrentInterop, MagnetLinkAsLibtorrentParsesIt) {
  const std::string webSeeded = "d8:announce" + Str("http://only.example/a?x=1&y=2") +
                                "4:infod6:lengthi3e4:name" + Str("名 & 字.bin") + Pieces(3) + "e8:url-listl" +
                                Str("http://seed.example/files/") + Str("ftp://seed2.example/x") + "ee";
  for (const std::string& bytes :
       {ReadData("tr-multi.torrent"), ReadData("lt-hybrid-padded.torrent"),
        ReadData("bitcomet-padding.torrent"), ReadData("tr-utf8.torrent"), webSeeded}) {
    TluTorrentFile torrent;
    ASSERT_TRUE(torrent.LoadFromBytes(bytes)) << torrent.LoadError();
    const lt::torrent_info info(bytes, lt::from_span);
    const std::string link = U8(TorrentMagnetLink(torrent));
    SCOPED_TRACE(link);
    lt::error_code ec;
    const lt::add_torrent_params params = lt::parse_magnet_uri(link, ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(params.info_hashes.v1, info.info_hashes().v1);
    EXPECT_EQ(params.info_hashes.has_v2(), info.info_hashes().has_v2());
    if (info.info_hashes().has_v2()) {
      EXPECT_EQ(params.info_hashes.v2, info.info_hashes().v2);
      EXPECT_EQ(torrent.InfoHashV2(), lt::aux::to_hex(info.info_hashes().v2));
    }
    EXPECT_EQ(params.name, info.name());
    // The same trackers (libtorrent shuffles those of one tier), in the order of the file's list.
    std::vector<std::string> trackers;
    for (const lt::announce_entry& tracker : info.trackers())
      trackers.push_back(tracker.url);
    std::vector<std::string> linked = params.trackers;
    std::sort(trackers.begin(), trackers.end());
    std::sort(linked.begin(), linked.end());
    EXPECT_EQ(linked, trackers);
    std::vector<std::string> listed;
    for (const std::u16string& tracker :
         torrent.Announces().empty() ? TStringArray{torrent.Announce()} : torrent.Announces())
      listed.push_back(U8(tracker));
    EXPECT_EQ(params.trackers, listed);
    std::vector<std::string> seeds;
    for (const lt::web_seed_entry& seed : info.web_seeds())
      seeds.push_back(seed.url);
    EXPECT_EQ(params.url_seeds, seeds);
    // The bare link is the hash alone.
    EXPECT_EQ(U8(TorrentMagnetLink(torrent, TMagnetParts::HashOnly)),
              "magnet:?xt=urn:btih:" + U8(torrent.InfoHask()));
  }
}

TEST(TorrentInterop, MagnetEscape) {
  EXPECT_EQ(MagnetEscape(""), "");
  EXPECT_EQ(MagnetEscape("Az09-._~"), "Az09-._~");
  EXPECT_EQ(MagnetEscape("a b&c=d/e?f%+"), "a%20b%26c%3Dd%2Fe%3Ff%25%2B");
  EXPECT_EQ(MagnetEscape("中"), "%E4%B8%AD");
}

} // namespace
