/*
 * Tests the torrent reader TluTorrentFile: fixture files, hand-built bencoded bytes and in-memory
 * streams are loaded and every parsed field is compared. The fields covered are the v1 info hash,
 * the name, the file list with paths and sizes, the trackers, the dates, the publisher and the
 * pieces. Failed loads are checked for a false return, a LoadError reason with the byte offset,
 * and an emptied object. Missing, empty or non-regular inputs must throw instead. Other tests pin
 * the caps on size, file count, tracker count and nesting depth; how long file entries stay valid
 * across copies and reloads; the load without a file list; and the magnet link built from the
 * hash.
 */
#include "ListedFiles.h"
#include "LuMagnet.h"
#include "LuTorrentFile.h"
#include "LuUtf8.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/fs.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using TFiles = TListedFiles;

// QUILLON_TEST_DATA_DIR is a macro supplied at build time; it names the folder of fixture
// torrents.
std::string DataPath(const std::string& name) {
  return std::string(QUILLON_TEST_DATA_DIR) + "/" + name;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string,
// which is why a later test asserts its inputs are non-empty.
std::string ReadData(const std::string& name) {
  std::ifstream file(DataPath(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string U8(const std::u16string& text) {
  return lu::ToUtf8(text);
}

// Overload for the reader's lists of UTF-16 strings, such as the trackers, kept in order.
std::vector<std::string> U8(const TStringArray& texts) {
  std::vector<std::string> out;
  for (const auto& text : texts)
    out.push_back(lu::ToUtf8(text));
  return out;
}

// Sends in-memory bytes through the same stream path that file loads use.
bool Load(TluTorrentFile& torrent, const std::string& bytes) {
  std::istringstream stream(bytes);
  return torrent.LoadFromStream(stream);
}

// One info dictionary of a single file, and its SHA-1 as computed by an outside tool.
const std::string kSingleInfo =
    "d6:lengthi5e4:name5:a.txt12:piece lengthi16384e6:pieces20:AAAAAAAAAAAAAAAAAAAAe";
// Expected hash whenever this info dictionary is embedded with different keys around it; a hash
// taken over the info bytes alone must not change.
const char* const kSingleInfoHash = "57DBB584EE2949D14EA359B3C3E66EBA8FF6AC94";
// Files a/x.txt, a/y.txt and z.txt, and its SHA-1.
const std::string kMultiInfo =
    "d5:filesld6:lengthi3e4:pathl1:a5:x.txteed6:lengthi4e4:pathl1:a5:y.txteed6:lengthi5e4:"
    "pathl5:z.txteee4:name3:abc12:piece lengthi16384e6:pieces20:AAAAAAAAAAAAAAAAAAAAe";
const char* const kMultiInfoHash = "81917FAD0D5A547B4A6543C8C2086C1C1B31F9EB";

std::string Nodes(int count) {
  std::string list = "5:nodesl";
  for (int i = 0; i < count; ++i)
    list += "l8:10.0.0." + std::to_string(i % 10) + "i6881ee";
  return list + "e";
}

// Each fixture file is checked on every field the reader exposes, so one table row states the
// whole expected result of one load.
TEST(Torrent, LoadsFilesMadeByRealTools) {
  const struct {
    const char* File;
    const char* InfoHash; // from transmission-show and libtorrent
    const char* Name;
    TFiles Files;
    const char* Announce;
    std::vector<std::string> Announces;
    const char* CreatedBy;
    std::int64_t Seconds;
    const char* Comment;
  } cases[] = {
      {.File = "tr-single.torrent",
       .InfoHash = "B47E77F1C18E3D4BCFAC1EC05D6A16203BCD0FE0",
       .Name = "hello.txt",
       .Files = {{.Path = "", .FileName = "hello.txt", .Size = 12345}},
       .Announce = "http://tracker.example/announce",
       .Announces = {},
       .CreatedBy = "Transmission/3.00 (bb6b5a062e)",
       .Seconds = 1797149437,
       .Comment = "单文件 comment"},
      {.File = "tr-multi.torrent",
       .InfoHash = "4F03210FC31DE56B088C790F6C5F4B053B95B588",
       .Name = "multi",
       .Files = {{.Path = "a", .FileName = "x.txt", .Size = 3000},
                 {.Path = "a", .FileName = "y.txt", .Size = 40000},
                 {.Path = "", .FileName = "z.txt", .Size = 5}},
       .Announce = "http://t1.example/announce",
       .Announces = {"http://t1.example/announce", "udp://t2.example:6969/announce"},
       .CreatedBy = "Transmission/3.00 (bb6b5a062e)",
       .Seconds = 1797149437,
       .Comment = ""},
      {.File = "tr-utf8.torrent",
       .InfoHash = "DB62571353ED9793F2EDD6AD8C6350AC42E794FF",
       .Name = "中文资料",
       .Files = {{.Path = "子目录", .FileName = "文件二.txt", .Size = 200},
                 {.Path = "", .FileName = "文件一.txt", .Size = 100},
                 // 45 three-byte characters and ".txt": cut to the 42 characters that fit in 126 bytes
                 {.Path = "",
                  .FileName =
                      [] {
                        std::string s;
                        for (int i = 0; i < 42; ++i)
                          s += "长";
                        return s;
                      }(),
                  .Size = 300}},
       .Announce = "http://tracker.example/announce",
       .Announces = {},
       .CreatedBy = "Transmission/3.00 (bb6b5a062e)",
       .Seconds = 1797149438,
       .Comment = ""},
      {.File = "tr-deep.torrent",
       .InfoHash = "62EE70AC68C90A672435382D616C7D96F360DC8D",
       .Name = "deep",
       .Files = {{.Path = "a/b/c", .FileName = "f.txt", .Size = 10},
                 {.Path = "", .FileName = "top.txt", .Size = 20}},
       .Announce = "",
       .Announces = {},
       .CreatedBy = "Transmission/3.00 (bb6b5a062e)",
       .Seconds = 1797149438,
       .Comment = ""},
      // Hybrid v1/v2: a "file tree" with "length" keys, padding entries with attr "p", and "piece layers"
      // after "info".
      {.File = "lt-hybrid-padded.torrent",
       .InfoHash = "DC5CF3D203CB81B69B331D7F2E4A6CD0B2B82426",
       .Name = "hybrid",
       .Files = {{.Path = "", .FileName = "one.bin", .Size = 20000},
                 {.Path = "two", .FileName = "four.bin", .Size = 100},
                 {.Path = "two", .FileName = "three.bin", .Size = 7000}},
       .Announce = "http://t1.example/announce",
       .Announces = {"http://t1.example/announce", "http://t2.example/announce",
                     "udp://t3.example:80/announce"},
       .CreatedBy = "lt maker",
       .Seconds = 1700000000,
       .Comment = "hybrid comment"},
      // v2 only: the files come from the "file tree"; there is no v1 info hash to give.
      {.File = "lt-v2-only.torrent",
       .InfoHash = "",
       .Name = "hybrid",
       .Files = {{.Path = "", .FileName = "one.bin", .Size = 20000},
                 {.Path = "two", .FileName = "four.bin", .Size = 100},
                 {.Path = "two", .FileName = "three.bin", .Size = 7000}},
       .Announce = "http://t1.example/announce",
       .Announces = {},
       .CreatedBy = "lt maker",
       .Seconds = 1700000000,
       .Comment = "v2 comment"},
      {.File = "bitcomet-padding.torrent",
       .InfoHash = "774CB84DAF8E8DAE35DC2A7603F385010B17623E",
       .Name = "padded",
       .Files = {{.Path = "", .FileName = "first.bin", .Size = 1000},
                 {.Path = "sub", .FileName = "second.bin", .Size = 2000},
                 {.Path = "sub", .FileName = "third.bin", .Size = 100}},
       .Announce = "http://tracker.example/announce",
       .Announces = {"http://t1.example/a", "udp://t2.example:80", "http://t3.example/a"},
       .CreatedBy = "hand",
       .Seconds = 1234567890,
       .Comment = "备注 comment"},
      {.File = "keys-after-info.torrent",
       .InfoHash = "F2401602E38DE8486C3979E57276DB5D88804230",
       .Name = "abc",
       .Files = {{.Path = "a", .FileName = "x.txt", .Size = 3},
                 {.Path = "a", .FileName = "y.txt", .Size = 4},
                 {.Path = "", .FileName = "z.txt", .Size = 5}},
       .Announce = "http://tracker.example/announce",
       .Announces = {},
       .CreatedBy = "",
       .Seconds = 0,
       .Comment = ""},
      {.File = "single-name-utf8.torrent",
       .InfoHash = "E4033D1B94876F8B02DB87EACDA34710C3F719B8",
       .Name = "新名字.bin",
       .Files = {{.Path = "", .FileName = "新名字.bin", .Size = 5}},
       .Announce = "http://tracker.example/announce",
       .Announces = {},
       .CreatedBy = "",
       .Seconds = 86400,
       .Comment = ""},
  };
  // SCOPED_TRACE adds the file name to every failure inside the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TluTorrentFile torrent;
    ASSERT_TRUE(torrent.LoadFromFile(DataPath(c.File)));
    EXPECT_TRUE(torrent.Loaded());
    EXPECT_EQ(U8(torrent.InfoHask()), c.InfoHash);
    EXPECT_EQ(U8(torrent.TorrentName()), c.Name);
    EXPECT_EQ(Listed(torrent), c.Files);
    EXPECT_EQ(torrent.FileCount(), static_cast<int>(c.Files.size()));
    EXPECT_EQ(U8(torrent.Announce()), c.Announce);
    EXPECT_EQ(U8(torrent.Announces()), c.Announces);
    EXPECT_EQ(torrent.AnnounceCount(), static_cast<int>(c.Announces.size()));
    EXPECT_EQ(U8(torrent.Createdby()), c.CreatedBy);
    EXPECT_EQ(torrent.CreationdateSeconds(), c.Seconds);
    EXPECT_EQ(U8(torrent.Comment()), c.Comment);
    // A torrent counts as v2-only exactly when the table gives no v1 hash.
    EXPECT_EQ(torrent.V2Only(), std::string(c.InfoHash).empty());
    // With no v1 hash the magnet link throws EluMagnet; otherwise the HashOnly form is just the xt
    // part with the uppercase hexadecimal hash.
    if (torrent.V2Only())
      EXPECT_THROW((void)TorrentMagnetLink(torrent), EluMagnet);
    else
      EXPECT_EQ(U8(TorrentMagnetLink(torrent, TMagnetParts::HashOnly)),
                std::string("magnet:?xt=urn:btih:") + c.InfoHash);
  }
}

// The padded fixture also carries the publisher keys and two pieces.
TEST(Torrent, PublisherFieldsAndPieces) {
  TluTorrentFile torrent;
  ASSERT_TRUE(torrent.LoadFromFile(DataPath("bitcomet-padding.torrent")));
  EXPECT_EQ(U8(torrent.Publisher()), "发布者");
  EXPECT_EQ(U8(torrent.PublisherUrl()), "http://publisher.example/");
  // 40 bytes of pieces are two 20-byte SHA-1 piece hashes.
  EXPECT_EQ(torrent.PiecesStream().size(), 40u);
  EXPECT_EQ(torrent.GetFile(1), (TBencodFile{.Path = "sub", .FileName = "second.bin", .Size = 2000}));
  // Through the interface the same values come back.
  const IluTorrentFile& view = torrent;
  EXPECT_EQ(U8(view.GetTorrentName()), "padded");
  EXPECT_EQ(view.GetFileCount(), 3);
  EXPECT_EQ(view.GetAnnounceCount(), 3);
  // The date through the interface is a day count: a fixed offset plus seconds over 86400, here
  // about 14288.98 days for 1234567890 s.
  EXPECT_DOUBLE_EQ(view.GetCreationdate(), 25569.0 + 1234567890.0 / 86400.0);
}

// Each broken fixture must fail with a reason that names the rule broken and the byte offset where
// the scan stopped.
TEST(Torrent, RefusesBrokenFilesSayingWhyAndWhere) {
  const struct {
    const char* File;
    const char* Error;
  } cases[] = {
      {.File = "unterminated-info.torrent", .Error = "declared length past the end at byte 184"},
      {.File = "length-past-end.torrent", .Error = "declared length past the end at byte 141"},
      {.File = "oversized-length.torrent", .Error = "declared length past the end at byte 79"},
      {.File = "integer-overflow.torrent", .Error = "integer does not fit in 64 bits at byte 25"},
      {.File = "pieces-past-end.torrent", .Error = "declared length past the end at byte 192"},
      {.File = "info-not-dict.torrent", .Error = "info is not a dictionary at byte 51"},
      {.File = "deep-nesting.torrent", .Error = "nesting too deep at byte 116"},
      {.File = "minus-only-integer.torrent", .Error = "not an integer at byte 17"},
      {.File = "list-first.torrent", .Error = "not a bencoded dictionary at byte 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TluTorrentFile torrent;
    EXPECT_FALSE(torrent.LoadFromFile(DataPath(c.File)));
    EXPECT_FALSE(torrent.Loaded());
    EXPECT_EQ(torrent.LoadError(), c.Error);
    // A good load afterwards clears the reason.
    ASSERT_TRUE(torrent.LoadFromFile(DataPath("tr-single.torrent")));
    EXPECT_EQ(torrent.LoadError(), "");
  }
}

// A dictionary with no usable info still loads, but yields no hash. It does not count as v2-only,
// and asking it for a magnet link throws.
TEST(Torrent, FileWithoutInfoLoadsWithoutHashAndGivesNoMagnetLink) {
  for (const char* file : {"no-info.torrent", "unclosed-dict.torrent", "empty-dict.torrent"}) {
    SCOPED_TRACE(file);
    TluTorrentFile torrent;
    ASSERT_TRUE(torrent.LoadFromFile(DataPath(file)));
    EXPECT_EQ(U8(torrent.InfoHask()), "");
    EXPECT_FALSE(torrent.V2Only());
    EXPECT_THROW((void)TorrentMagnetLink(torrent), EluMagnet);
  }
  TluTorrentFile torrent;
  ASSERT_TRUE(torrent.LoadFromFile(DataPath("no-info.torrent")));
  EXPECT_EQ(U8(torrent.Comment()), "no info");
}

// The elements of "path.utf-8" (or any other list in a file's dictionary) are values: one that reads
// like a key must neither end the file list ("name") nor make a file of its own ("path"). Where a file
// has both, "path.utf-8" names it.
TEST(Torrent, PathListsAreValues) {
  // Three entries named by the path list under test. In the third, the element itself is the last
  // path part, so it becomes the file name under folder z.txt.
  const auto files = [](const char* element) {
    return TFiles{{.Path = element, .FileName = "x.txt", .Size = 3},
                  {.Path = element, .FileName = "y.txt", .Size = 4},
                  {.Path = "z.txt", .FileName = element, .Size = 5}};
  };
  // The third case builds its bytes inline: a symlink path list holding path and name, and an md5
  // value spelled path. Neither may add a file or end the list.
  const struct {
    const char* Name;
    std::string Bytes;
    TFiles Files;
    const char* InfoHash = "";
  } cases[] = {
      {.Name = "path.utf-8 element \"name\"",
       .Bytes = ReadData("path-utf8-name.torrent"),
       .Files = files("name"),
       .InfoHash = "23989FE40BC6DF24B6B57976D84F1870523DCA90"},
      {.Name = "path.utf-8 element \"path\"",
       .Bytes = ReadData("path-utf8-path.torrent"),
       .Files = files("path"),
       .InfoHash = "A5F5622F0AB6ED349AED4B66D501CB611AE2423C"},
      {.Name = "symlink path and a string value that reads like a key",
       .Bytes = "d4:infod5:filesl"
                "d6:lengthi1e4:pathl5:k.txte12:symlink pathl4:path4:nameee"
                "d3:md54:path6:lengthi2e4:pathl5:m.txtee"
                "e4:name1:x12:piece lengthi1e6:pieces0:ee",
       .Files = {{.Path = "", .FileName = "k.txt", .Size = 1}, {.Path = "", .FileName = "m.txt", .Size = 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TluTorrentFile torrent;
    ASSERT_TRUE(Load(torrent, c.Bytes)) << torrent.LoadError();
    EXPECT_EQ(Listed(torrent), c.Files);
    // Both fixtures are named abc, while the inline torrent is named x.
    EXPECT_EQ(U8(torrent.TorrentName()), std::string(c.Name).starts_with("path.utf-8") ? "abc" : "x");
    // Only the fixtures give an expected hash; an empty entry skips the check.
    if (*c.InfoHash != '\0') {
      EXPECT_EQ(U8(torrent.InfoHask()), c.InfoHash);
    }
  }
}

// A v2-only torrent lists its files from the "file tree", whose keys are names: a file called "name",
// "files" or "path" is a file, nothing more.
TEST(Torrent, V2OnlyTorrentListsItsFileTree) {
  // A file-tree leaf: an empty key mapping to a dictionary with the length and a 4-byte pieces
  // root.
  const auto leaf = [](int length) {
    return "d0:d6:lengthi" + std::to_string(length) + "e11:pieces root4:RRRRee";
  };
  const struct {
    const char* Name;
    std::string Tree;
    TFiles Files;
  } cases[] = {
      {.Name = "one file",
       .Tree = "d5:a.bin" + leaf(5) + "e",
       .Files = {{.Path = "", .FileName = "a.bin", .Size = 5}}},
      {.Name = "names that are keys elsewhere",
       .Tree = "d5:files" + leaf(1) + "4:named4:path" + leaf(2) + "e4:path" + leaf(3) + "6:pieces" + leaf(4) +
               "e",
       .Files = {{.Path = "", .FileName = "files", .Size = 1},
                 {.Path = "name", .FileName = "path", .Size = 2},
                 {.Path = "", .FileName = "path", .Size = 3},
                 {.Path = "", .FileName = "pieces", .Size = 4}}},
      {.Name = "three levels and an empty file",
       .Tree = "d1:ad1:bd1:c" + leaf(7) + "ee5:empty" + std::string("d0:d6:lengthi0eee") + "e",
       .Files = {{.Path = "a/b", .FileName = "c", .Size = 7}, {.Path = "", .FileName = "empty", .Size = 0}}},
      {.Name = "member without a file inside is no file",
       .Tree = "d1:xi5e1:yde1:z" + leaf(4) + "e",
       .Files = {{.Path = "", .FileName = "z", .Size = 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TluTorrentFile torrent;
    // Meta version 2 with a file tree and no length, files or pieces makes the torrent v2-only.
    ASSERT_TRUE(Load(torrent, "d4:infod9:file tree" + c.Tree +
                                  "12:meta versioni2e4:name4:tree12:piece lengthi16384eee"))
        << torrent.LoadError();
    EXPECT_TRUE(torrent.V2Only());
    EXPECT_EQ(torrent.InfoHask(), u"");
    EXPECT_EQ(Listed(torrent), c.Files);
    EXPECT_EQ(U8(torrent.TorrentName()), "tree");
    EXPECT_TRUE(torrent.PiecesStream().empty());
  }
  // A hybrid torrent keeps its v1 list and hash; a tree file called "name" does not rename it, even where
  // the tree comes after the name.
  TluTorrentFile hybrid;
  ASSERT_TRUE(Load(hybrid, "d4:infod6:lengthi5e4:name4:real9:file treed4:name" + leaf(5) +
                               "e12:meta versioni2e12:piece lengthi16384e6:pieces0:ee"));
  EXPECT_FALSE(hybrid.V2Only());
  // A v1 hash is 40 hexadecimal characters, the 20 bytes of a SHA-1.
  EXPECT_EQ(hybrid.InfoHask().size(), 40u);
  EXPECT_EQ(U8(hybrid.TorrentName()), "real");
  EXPECT_EQ(Listed(hybrid), (TFiles{{.Path = "", .FileName = "real", .Size = 5}}));
}

// The fixture's three sizes add past 2^63 − 1; the total must stop at INT64_MAX rather than wrap
// to a negative value.
TEST(Torrent, TotalSizeHoldsAtTheLimitsOf64Bits) {
  TluTorrentFile huge;
  ASSERT_TRUE(huge.LoadFromFile(DataPath("sizes-past-2-63.torrent")));
  ASSERT_EQ(huge.FileCount(), 3);
  EXPECT_EQ(huge.TotalSize(), INT64_MAX);
  // A negative length is no size: the torrent does not load, so no total can go below zero.
  TluTorrentFile negative;
  // The error offset is that of the i opening the first length. Counting from 0: d is 0, 4:info is
  // 1–6, d is 7, 5:files is 8–14, l is 15, d is 16 and 6:length is 17–24, so the i sits at 25.
  EXPECT_FALSE(Load(negative, "d4:infod5:filesld6:lengthi-9223372036854775808e4:pathl1:aee"
                              "d6:lengthi-1e4:pathl1:beee4:name1:xee"));
  EXPECT_EQ(negative.LoadError(), "negative file length at byte 25");
  TluTorrentFile plain;
  ASSERT_TRUE(plain.LoadFromFile(DataPath("tr-multi.torrent")));
  EXPECT_EQ(plain.TotalSize(), 3000 + 40000 + 5);
}

// Unlike broken content, which returns false, an empty input throws EReadError, and a file that
// cannot be opened or a folder throws EFOpenError with the path in its message.
TEST(Torrent, EmptyAndMissingFilesRaise) {
  TluTorrentFile torrent;
  EXPECT_THROW((void)torrent.LoadFromFile(DataPath("empty.torrent")), EReadError);
  EXPECT_FALSE(torrent.Loaded());
  std::istringstream empty;
  EXPECT_THROW((void)torrent.LoadFromStream(empty), EReadError);
  try {
    (void)torrent.LoadFromFile(DataPath("no-such-file.torrent"));
    ADD_FAILURE() << "a missing file must raise";
  } catch (const EFOpenError& error) {
    EXPECT_NE(std::string(error.what()).find("no-such-file.torrent"), std::string::npos) << error.what();
  }
  EXPECT_THROW((void)torrent.LoadFromFile(QUILLON_TEST_DATA_DIR), EFOpenError);
}

// Makes a file refuse writing even to the superuser (the immutable attribute), for as long as it lives.
class TImmutableFile {
public:
  // The flag is set once at construction; FSet records whether that worked, so callers can skip
  // when the file system does not support it.
  explicit TImmutableFile(const std::filesystem::path& path) : FPath(path) { FSet = SetFlag(true); }
  // The flag is cleared only if this object set it, so a flag it could not set is never touched.
  ~TImmutableFile() {
    if (FSet)
      SetFlag(false);
  }
  TImmutableFile(const TImmutableFile&) = delete;
  TImmutableFile& operator=(const TImmutableFile&) = delete;
  [[nodiscard]] bool Set() const { return FSet; }

private:
  // Opening read-only is enough for the flag ioctls. The current flags are read first and only the
  // immutable bit changes, so the file's other attributes stay. Any failure returns false, and the
  // descriptor is closed on both paths.
  bool SetFlag(bool on) const {
    const int fd = ::open(FPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::filesystem::path FPath;
  bool FSet = false;
};

// The reader opens for reading only: a file the user may not write still loads.
TEST(Torrent, ReadOnlyFileLoads) {
  // The sandbox is declared before the immutable guard, so the guard is destroyed first and clears
  // the flag before the folder is removed.
  const testkit::TTempFolder sandbox("quillon-torrent");
  const auto path = sandbox.Write("read-only.torrent", ReadData("tr-single.torrent"));
  // Owner read is the only permission left, so an ordinary user cannot open the file for writing.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  // Permissions do not bind the superuser (CI); the immutable attribute does.
  std::optional<TImmutableFile> immutable;
  // For the superuser, permissions alone prove nothing, so the immutable flag must hold and is
  // confirmed by a failed open for append.
  if (geteuid() == 0) {
    immutable.emplace(path);
    if (!immutable->Set())
      GTEST_SKIP() << "this file system keeps no immutable attribute, and permissions do not bind root";
    ASSERT_FALSE(std::ofstream(path, std::ios::app).is_open());
  }
  TluTorrentFile torrent;
  EXPECT_TRUE(torrent.LoadFromFile(path));
}

// Gives "d" and then spaces without end, as /dev/zero gives zeros.
class TEndlessTorrentBuf : public std::streambuf {
protected:
  // Each refill hands out 4096 spaces, with d only at the very start, and never returns end of
  // file. Only the reader's size cap can stop the read.
  int_type underflow() override {
    FBuffer.fill(' ');
    if (FFirst)
      FBuffer[0] = 'd';
    FFirst = false;
    setg(FBuffer.data(), FBuffer.data(), FBuffer.data() + FBuffer.size());
    return traits_type::to_int_type(FBuffer[0]);
  }

private:
  // The buffer the get area points at; it lives as long as the stream buffer, so setg never points
  // at freed memory.
  std::array<char, 4096> FBuffer{};
  bool FFirst = true;
};

// Whatever is named as a torrent, the reader takes at most the cap into memory and opens only regular
// files: a FIFO would block it, a device would feed it forever.
TEST(Torrent, ReadsAreBoundedAndOnlyRegularFilesAreOpened) {
  // A FIFO with no writer would block an open for reading, so it must be refused before it is
  // opened.
  const testkit::TTempFolder sandbox("quillon-torrent");
  ASSERT_EQ(::mkfifo((sandbox / "pipe.torrent").c_str(), 0600), 0);
  // Sparse files: large on paper, nothing on the disk.
  const auto overCap = sandbox.Write("over-cap.torrent", "d");
  // One byte over the cap; the file is sparse, so the test needs no real disk space.
  std::filesystem::resize_file(overCap, TluTorrentFile::kMaxTorrentBytes + 1);
  const auto hugeNotTorrent = sandbox.Write("huge-not-torrent.torrent", "x");
  // A 1 TiB file whose first byte is x must be refused for that byte alone, without the reader
  // taking in its size.
  std::filesystem::resize_file(hugeNotTorrent, std::uint64_t{1} << 40);
  // The dictionary closes before the zero padding, and bytes after the top-level dictionary are
  // ignored, so a file exactly at the cap loads.
  const auto atCap = sandbox.Write("at-cap.torrent", "d8:announce3:abce");
  std::filesystem::resize_file(atCap, TluTorrentFile::kMaxTorrentBytes);
  const struct {
    const char* Name;
    std::filesystem::path File;
    bool OpenError;     // EFOpenError naming the file
    std::string Reason; // the open error's reason, or LoadError
    bool Loads = false;
  } cases[] = {
      {.Name = "FIFO", .File = sandbox / "pipe.torrent", .OpenError = true, .Reason = "(a FIFO)"},
      {.Name = "device", .File = "/dev/zero", .OpenError = true, .Reason = "(a device)"},
      {.Name = "folder", .File = QUILLON_TEST_DATA_DIR, .OpenError = true, .Reason = "Is a folder"},
      {.Name = "over the cap", .File = overCap, .OpenError = false, .Reason = "File is larger than 64 MiB"},
      {.Name = "first byte decides before the size",
       .File = hugeNotTorrent,
       .OpenError = false,
       .Reason = "not a bencoded dictionary at byte 0"},
      {.Name = "exactly the cap", .File = atCap, .OpenError = false, .Reason = "", .Loads = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TluTorrentFile torrent;
    // Open errors must name both the path and the reason; the loop then skips the LoadError
    // checks, which apply only to files that open.
    if (c.OpenError) {
      try {
        (void)torrent.LoadFromFile(c.File);
        ADD_FAILURE() << "no open error";
      } catch (const EFOpenError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(c.File.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
      }
      continue;
    }
    EXPECT_EQ(torrent.LoadFromFile(c.File), c.Loads);
    EXPECT_EQ(torrent.LoadError(), c.Reason);
  }

  // The endless stream must stop at the same cap as a large file and report the same reason.
  TEndlessTorrentBuf endless;
  std::istream stream(&endless);
  TluTorrentFile torrent;
  EXPECT_FALSE(torrent.LoadFromStream(stream));
  EXPECT_EQ(torrent.LoadError(), "File is larger than 64 MiB");
}

// Hand-made bytes for the rules of the scan and the hash.
TEST(Torrent, InMemoryCases) {
  const std::string pieces20 = "AAAAAAAAAAAAAAAAAAAA";
  std::string longName;
  // Fifty three-byte characters make 150 bytes. The file entry keeps 42 whole characters (126
  // bytes), and the torrent name keeps all 50.
  for (int i = 0; i < 50; ++i)
    longName += "名"; // 150 bytes
  const struct {
    const char* Name;
    std::string Bytes;
    bool Loads;
    std::string InfoHash = {};
    TFiles Files = {};
    std::string TorrentName = {};
    std::vector<std::string> Announces = {};
  } cases[] = {
      {.Name = "info as the last key",
       .Bytes = "d8:announce3:abc4:info" + kSingleInfo + "e",
       .Loads = true,
       .InfoHash = kSingleInfoHash,
       .Files = {{.Path = "", .FileName = "a.txt", .Size = 5}},
       .TorrentName = "a.txt"},
      {.Name = "nodes after info",
       .Bytes = "d4:info" + kSingleInfo + Nodes(3) + "e",
       .Loads = true,
       .InfoHash = kSingleInfoHash,
       .Files = {{.Path = "", .FileName = "a.txt", .Size = 5}},
       .TorrentName = "a.txt"},
      {.Name = "forty nodes after info",
       .Bytes = "d4:info" + kSingleInfo + Nodes(40) + "e",
       .Loads = true,
       .InfoHash = kSingleInfoHash,
       .Files = {{.Path = "", .FileName = "a.txt", .Size = 5}},
       .TorrentName = "a.txt"},
      {.Name = "url-list after info",
       .Bytes = "d4:info" + kSingleInfo + "8:url-listl17:http://mirror/abcee",
       .Loads = true,
       .InfoHash = kSingleInfoHash,
       .Files = {{.Path = "", .FileName = "a.txt", .Size = 5}},
       .TorrentName = "a.txt"},
      {.Name = "bytes after the top-level dictionary",
       .Bytes = "d4:info" + kSingleInfo + "e\r\n",
       .Loads = true,
       .InfoHash = kSingleInfoHash,
       .Files = {{.Path = "", .FileName = "a.txt", .Size = 5}},
       .TorrentName = "a.txt"},
      {.Name = "multi-file: paths keep their order, name adds nothing",
       .Bytes = "d4:info" + kMultiInfo + "e",
       .Loads = true,
       .InfoHash = kMultiInfoHash,
       .Files = {{.Path = "a", .FileName = "x.txt", .Size = 3},
                 {.Path = "a", .FileName = "y.txt", .Size = 4},
                 {.Path = "", .FileName = "z.txt", .Size = 5}},
       .TorrentName = "abc"},
      {.Name = "three-level path keeps its file name",
       .Bytes = "d4:infod5:filesld6:lengthi7e4:pathl1:a1:b5:f.txteee4:name1:x12:piece lengthi1e6:pieces0:ee",
       .Loads = true,
       .InfoHash = "",
       .Files = {{.Path = "a/b", .FileName = "f.txt", .Size = 7}},
       .TorrentName = "x"},
      {.Name = "padding element dropped, padding-only path not entered, attr p dropped",
       .Bytes = "d4:infod5:filesl"
                "d6:lengthi1e4:pathl5:k.txtee"
                "d6:lengthi2e4:pathl14:_padding_file_ee"
                "d4:attr1:p6:lengthi3e4:pathl4:.pad1:3ee"
                "d4:attr1:x6:lengthi4e4:pathl14:_padding_file_5:m.txtee"
                "e4:name1:x12:piece lengthi1e6:pieces0:ee",
       .Loads = true,
       .InfoHash = "",
       .Files = {{.Path = "", .FileName = "k.txt", .Size = 1}, {.Path = "", .FileName = "m.txt", .Size = 4}},
       .TorrentName = "x"},
      {.Name = "name and name.utf-8 give one entry with the UTF-8 name",
       .Bytes = "d4:infod6:lengthi9e4:name5:a.bin10:name.utf-810:名字.bin12:piece lengthi1e6:pieces0:ee",
       .Loads = true,
       .InfoHash = "",
       .Files = {{.Path = "", .FileName = "名字.bin", .Size = 9}},
       .TorrentName = "名字.bin"},
      {.Name = "long name cut at a character boundary in the entry, whole in the name",
       .Bytes = "d4:infod6:lengthi9e4:name150:" + longName + "12:piece lengthi1e6:pieces0:ee",
       .Loads = true,
       .InfoHash = "",
       .Files = {{.Path = "", .FileName = longName.substr(0, 126), .Size = 9}},
       .TorrentName = longName},
      {.Name = "tracker tiers, the key after the list still read",
       .Bytes = "d8:announce2:t013:announce-listll2:t12:t2el2:t3ee7:comment2:hie",
       .Loads = true,
       .InfoHash = "",
       .Files = {},
       .TorrentName = "",
       .Announces = {"t1", "t2", "t3"}},
      {.Name = "first byte not d", .Bytes = "l4:info" + kSingleInfo + "e", .Loads = false, .InfoHash = ""},
      {.Name = "string length past the end", .Bytes = "d8:announce30:abce", .Loads = false},
      {.Name = "length prefix beyond 64 bits",
       .Bytes = "d8:announce123456789012345678901234567890:abce",
       .Loads = false},
      {.Name = "integer beyond 64 bits", .Bytes = "d13:creation datei99999999999999999999ee", .Loads = false},
      {.Name = "integer of minus signs only", .Bytes = "d13:creation datei--ee", .Loads = false},
      {.Name = "pieces past the end", .Bytes = "d6:pieces99:abce", .Loads = false},
      {.Name = "info truncated", .Bytes = "d4:info" + kSingleInfo.substr(0, 30), .Loads = false},
      {.Name = "info not a dictionary", .Bytes = "d4:infoi5ee", .Loads = false},
      {.Name = "info key after a broken value", .Bytes = "d1:ax4:info" + kSingleInfo + "e", .Loads = false},
      {.Name = "info nested too deep",
       .Bytes = "d4:infod1:x" + std::string(101, 'l') + std::string(101, 'e') + "ee",
       .Loads = false},
      {.Name = "info nested deep but within bounds",
       .Bytes = "d4:infod1:x" + std::string(99, 'l') + std::string(99, 'e') + "ee",
       .Loads = true,
       .InfoHash = "",
       .TorrentName = ""},
      {.Name = "unterminated top level without info loads", .Bytes = "d8:announce3:abc", .Loads = true},
  };
  // Each case starts from a fresh object, so nothing from an earlier case can leak into its
  // fields.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TluTorrentFile torrent;
    EXPECT_EQ(Load(torrent, c.Bytes), c.Loads);
    EXPECT_EQ(torrent.Loaded(), c.Loads);
    if (!c.Loads)
      continue;
    // Only some cases give an expected hash; an empty entry means the hash is not checked here.
    if (!c.InfoHash.empty()) {
      EXPECT_EQ(U8(torrent.InfoHask()), c.InfoHash);
    }
    EXPECT_EQ(Listed(torrent), c.Files);
    EXPECT_EQ(U8(torrent.TorrentName()), c.TorrentName);
    EXPECT_EQ(U8(torrent.Announces()), c.Announces);
  }
}

// A failed load after a good one must empty every field, not only set Loaded to false.
TEST(Torrent, FirstByteNotDictionaryLeavesEverythingEmpty) {
  TluTorrentFile torrent;
  ASSERT_TRUE(Load(torrent, "d8:announce3:abc4:info" + kSingleInfo + "e"));
  EXPECT_FALSE(Load(torrent, "l8:announce3:abc4:info" + kSingleInfo + "e"));
  EXPECT_FALSE(torrent.Loaded());
  EXPECT_EQ(torrent.FileCount(), 0);
  EXPECT_TRUE(torrent.InfoHask().empty());
  EXPECT_TRUE(torrent.Announce().empty());
  EXPECT_TRUE(torrent.TorrentName().empty());
}

// The hash covers only the bytes of the info dictionary, so trackers, comments, nodes and unknown
// keys after it cannot change it.
TEST(Torrent, InfoHashIgnoresTrailingKeys) {
  // The same info dictionary hashes the same whatever follows it.
  for (const std::string& tail : std::vector<std::string>{
           "e", Nodes(40) + "e", "7:comment3:abc9:publisher1:pe", "8:url-listl3:abce5:zzzzzi1ee"}) {
    TluTorrentFile torrent;
    ASSERT_TRUE(Load(torrent, "d4:info" + kMultiInfo + tail)) << tail;
    EXPECT_EQ(U8(torrent.InfoHask()), kMultiInfoHash) << tail;
  }
}

// Creationdate is a day count and CreationdateSeconds is the raw integer. In the expected numbers,
// 86400 s gives 25570 days, one day past the offset, while zero, −5 and a missing key give the
// same number both ways.
TEST(Torrent, CreationDate) {
  const struct {
    std::string Bytes;
    double Days;
    std::int64_t Seconds;
  } cases[] = {
      {.Bytes = "d13:creation datei86400ee", .Days = 25570.0, .Seconds = 86400},
      {.Bytes = "d13:creation datei0ee", .Days = 0, .Seconds = 0},
      {.Bytes = "d13:creation datei-5ee", .Days = -5, .Seconds = -5},
      {.Bytes = "d7:comment1:xe", .Days = 0, .Seconds = 0},
      {.Bytes = "d13:creation datei1700000000ee",
       .Days = 25569.0 + 1700000000.0 / 86400.0,
       .Seconds = 1700000000},
  };
  for (const auto& c : cases) {
    TluTorrentFile torrent;
    ASSERT_TRUE(Load(torrent, c.Bytes)) << c.Bytes;
    EXPECT_DOUBLE_EQ(torrent.Creationdate(), c.Days) << c.Bytes;
    EXPECT_EQ(torrent.CreationdateSeconds(), c.Seconds) << c.Bytes;
  }
}

// Clear empties every parsed field, but Loaded still reports the last load.
TEST(Torrent, ClearEmptiesEverything) {
  TluTorrentFile torrent;
  ASSERT_TRUE(torrent.LoadFromFile(DataPath("bitcomet-padding.torrent")));
  torrent.Clear();
  EXPECT_TRUE(torrent.InfoHask().empty());
  EXPECT_TRUE(torrent.TorrentName().empty());
  EXPECT_TRUE(torrent.Comment().empty());
  EXPECT_TRUE(torrent.Createdby().empty());
  EXPECT_TRUE(torrent.Publisher().empty());
  EXPECT_TRUE(torrent.PublisherUrl().empty());
  EXPECT_TRUE(torrent.Announce().empty());
  EXPECT_EQ(torrent.FileCount(), 0);
  EXPECT_EQ(torrent.AnnounceCount(), 0);
  EXPECT_TRUE(torrent.PiecesStream().empty());
  EXPECT_EQ(torrent.Creationdate(), 0);
  EXPECT_TRUE(torrent.Loaded()) << "Clear leaves the load result alone";
}

// A second load replaces everything: the single-file fixture has one file and no tracker list, so
// nothing from the multi-file one survives.
TEST(Torrent, ReloadStartsOver) {
  TluTorrentFile torrent;
  ASSERT_TRUE(torrent.LoadFromFile(DataPath("tr-multi.torrent")));
  ASSERT_TRUE(torrent.LoadFromFile(DataPath("tr-single.torrent")));
  EXPECT_EQ(torrent.FileCount(), 1);
  EXPECT_EQ(torrent.AnnounceCount(), 0);
}

// The entries point into what the torrent keeps of its load: they must stay whole after the caller's
// bytes are gone, across many texts the reader had to make (joined folders, mended names), in a copy of
// the torrent after the original loads again or is destroyed, and nothing of an earlier load may be left
// after a load that fails.
TEST(Torrent, FileTextsLastAsLongAsTheLoad) {
  // Builds 3000 files, each with a two-level folder and a name holding byte 0xFF. The bencode
  // length prefixes are computed from the real sizes. Each expected entry joins the folders with a
  // slash and turns the bad byte into EF BF BD.
  std::string bytes = "d4:infod5:filesl";
  TListedFiles expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string folder = "folder " + std::to_string(i);
    const std::string name = "n\xff" + std::to_string(i); // mended into U+FFFD
    bytes += "d6:lengthi" + std::to_string(i) + "e4:pathl" + std::to_string(folder.size()) + ":" + folder +
             "3:sub" + std::to_string(name.size()) + ":" + name + "ee";
    expected.push_back({.Path = folder + "/sub", .FileName = "n\xEF\xBF\xBD" + std::to_string(i), .Size = i});
  }
  bytes += "e4:name1:x12:piece lengthi1e6:pieces0:ee";

  // Held in an optional so the original can be destroyed mid-test, while its copy must still list
  // every entry.
  std::optional<TluTorrentFile> original(std::in_place);
  {
    std::string caller = bytes;
    ASSERT_TRUE(original->LoadFromBytes(caller));
    // Overwriting the caller's bytes right after the load would expose any entry still pointing
    // into them.
    caller.assign(caller.size(), 'x');
  }
  EXPECT_EQ(Listed(*original), expected);

  // The copy must own its texts: reloading and then destroying the original may not change what
  // the copy lists.
  const TluTorrentFile copy = *original;
  ASSERT_TRUE(original->LoadFromFile(DataPath("tr-single.torrent")));
  EXPECT_EQ(original->FileCount(), 1);
  original.reset();
  EXPECT_EQ(Listed(copy), expected);

  TluTorrentFile reloaded = copy;
  // The pieces string declares 9 bytes that are not there, so this load fails and empties the
  // object, while the copy it came from keeps its list.
  EXPECT_FALSE(reloaded.LoadFromBytes("d4:infod5:filesld6:lengthi1e4:pathl1:aeee4:name1:x6:pieces9:ee"));
  EXPECT_EQ(reloaded.FileCount(), 0);
  EXPECT_EQ(Listed(copy), expected);
}

// A load without the file list (what a magnet link needs) must load, or refuse with the same reason, every
// torrent the full load does, and give the same hashes, name and trackers.
TEST(Torrent, LoadWithoutTheListAgreesWithTheFullOne) {
  // The loop runs kMaxFiles + 1 times, one file past the cap, to check that the listless load
  // refuses it too.
  std::string overFileCap = "d4:infod5:filesl";
  for (std::size_t i = 0; i <= TluTorrentFile::kMaxFiles; ++i)
    overFileCap += "d6:lengthi1e4:pathl1:aee";
  overFileCap += "e4:name1:x12:piece lengthi1e6:pieces0:ee";
  const struct {
    const char* Name;
    std::string Bytes;
    bool Loads;
  } cases[] = {
      {"multi-file", ReadData("tr-multi.torrent"), true},
      {"single file", ReadData("tr-single.torrent"), true},
      {"padding files", ReadData("bitcomet-padding.torrent"), true},
      {"v2 only", ReadData("lt-v2-only.torrent"), true},
      {"hybrid", ReadData("lt-hybrid-padded.torrent"), true},
      {"unterminated info", ReadData("unterminated-info.torrent"), false},
      {"file without a name", "d4:infod5:filesld6:lengthi1e4:pathleee4:name1:x6:pieces0:ee", false},
      {"negative length", "d4:infod5:filesld6:lengthi-1e4:pathl1:aeee4:name1:x6:pieces0:ee", false},
      {"broken path element", "d4:infod5:filesld6:lengthi1e4:pathl1:ax3:beee4:name1:x6:pieces0:ee", false},
      {"more files than the cap", overFileCap, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_FALSE(c.Bytes.empty());
    TluTorrentFile full;
    TluTorrentFile listless;
    // With the list turned off no file is kept, yet every check that fails a full load must still
    // fail it with the same reason.
    listless.SetListFiles(false);
    EXPECT_EQ(full.LoadFromBytes(c.Bytes), c.Loads) << full.LoadError();
    EXPECT_EQ(listless.LoadFromBytes(c.Bytes), c.Loads);
    EXPECT_EQ(listless.LoadError(), full.LoadError());
    EXPECT_EQ(listless.InfoHask(), full.InfoHask());
    EXPECT_EQ(listless.InfoHashV2(), full.InfoHashV2());
    EXPECT_EQ(listless.V2Only(), full.V2Only());
    EXPECT_EQ(listless.TorrentName(), full.TorrentName());
    EXPECT_EQ(listless.Announces(), full.Announces());
    EXPECT_EQ(listless.FileCount(), 0);
    // A magnet link exists only with a v1 hash; without one both loads would throw.
    if (full.Loaded() && !full.InfoHask().empty()) {
      EXPECT_EQ(TorrentMagnetLink(listless), TorrentMagnetLink(full));
    }
  }
}

TEST(Torrent, StreamIsReadFromItsStart) {
  std::ifstream file(DataPath("tr-single.torrent"), std::ios::binary);
  // The stream is left 40 bytes in before the load; the expected hash shows the reader rewinds to
  // the start.
  file.seekg(40);
  TluTorrentFile torrent;
  ASSERT_TRUE(torrent.LoadFromStream(file));
  EXPECT_EQ(U8(torrent.InfoHask()), "B47E77F1C18E3D4BCFAC1EC05D6A16203BCD0FE0");
}

TEST(Torrent, TrackerCountIsBounded) {
  std::string bytes = "d13:announce-listl";
  // kMaxAnnounces + 1 tiers of one tracker each is one over the cap, so the load fails.
  for (std::size_t i = 0; i <= TluTorrentFile::kMaxAnnounces; ++i)
    bytes += "l1:ae";
  bytes += "ee";
  TluTorrentFile torrent;
  EXPECT_FALSE(Load(torrent, bytes));
}

TEST(Torrent, EmptyFileListMembersReserveNothingLarge) {
  // 100 000 members that make no file: the list must not be sized from their count alone.
  std::string bytes = "d4:infod5:filesl";
  // Each de is an empty member that makes no file; 100000 of them total 200056 bytes with the
  // wrapper, allowing at most 8335 entries of capacity.
  for (int i = 0; i < 100000; ++i)
    bytes += "de";
  bytes += "e4:name1:x12:piece lengthi1e6:pieces0:ee";
  TluTorrentFile torrent;
  ASSERT_TRUE(Load(torrent, bytes));
  EXPECT_EQ(torrent.FileCount(), 0);
  EXPECT_LE(torrent.Files().capacity(), bytes.size() / 24);
}

TEST(Torrent, InvalidUtf8BecomesReplacementCharacters) {
  TluTorrentFile torrent;
  ASSERT_TRUE(Load(torrent, "d4:infod6:lengthi1e4:name3:a\xff"
                            "b12:piece lengthi1e6:pieces0:ee"));
  ASSERT_EQ(torrent.FileCount(), 1);
  // The bad byte becomes EF BF BD in the UTF-8 file entry and U+FFFD in the UTF-16 torrent name.
  EXPECT_EQ(torrent.GetFile(0).FileName, "a\xEF\xBF\xBD"
                                         "b");
  EXPECT_EQ(torrent.TorrentName(), u"a\uFFFDb");
}

TEST(Torrent, IntegersAtTheEdgesOf64Bits) {
  const struct {
    std::string Value;
    bool Loads;
  } cases[] = {
      {.Value = "9223372036854775807", .Loads = true},
      {.Value = "9223372036854775808", .Loads = false},
      {.Value = "-9223372036854775808", .Loads = true},
      {.Value = "-9223372036854775809", .Loads = false},
      {.Value = "999999999999999999", .Loads = true},
      {.Value = "0000000000000000000000000000042", .Loads = true},
      {.Value = "12-3", .Loads = false},
  };
  // Each value is tried once where it is read and once under a key nothing reads. The bounds are
  // the same both times: 2^63 − 1 and −2^63 load, one past either does not, leading zeros are
  // accepted, and a minus sign inside the digits is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    // Once where the reader takes its value, and once inside the info dictionary under a key nothing
    // reads, where only the check of the structure sees it.
    TluTorrentFile top;
    EXPECT_EQ(Load(top, "d13:creation datei" + c.Value + "ee"), c.Loads);
    TluTorrentFile inInfo;
    EXPECT_EQ(Load(inInfo, "d4:infod1:xi" + c.Value + "e6:lengthi5e4:name1:a12:piece lengthi1e6:pieces0:ee"),
              c.Loads);
    if (!c.Loads)
      continue;
    // The value that loaded must equal what std::stoll parses from the same digits.
    EXPECT_EQ(top.CreationdateSeconds(), std::stoll(c.Value));
    EXPECT_EQ(inInfo.FileCount(), 1);
  }
}

// Sizes 1 to 20 with the bad byte at every place make 210 loads, covering a byte both inside and
// after each 8-byte word of the name.
TEST(Torrent, ByteOutsideAsciiFoundAnywhereInAName) {
  // Names of every length around the word size, with an invalid byte at each place.
  for (std::size_t size = 1; size <= 20; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      std::string name(size, 'n');
      name[at] = '\xff';
      std::string expected = name;
      expected.replace(at, 1, "\xEF\xBF\xBD");
      TluTorrentFile torrent;
      ASSERT_TRUE(Load(torrent, "d4:infod6:lengthi1e4:name" + std::to_string(size) + ":" + name +
                                    "12:piece lengthi1e6:pieces0:ee"));
      ASSERT_EQ(torrent.FileCount(), 1);
      EXPECT_EQ(torrent.GetFile(0).FileName, expected) << size << " " << at;
    }
  }
}

// MagnetLink only prefixes the text it is given; an empty hash yields the bare prefix.
TEST(Torrent, MagnetLink) {
  EXPECT_EQ(MagnetLink(u"ABC"), u"magnet:?xt=urn:btih:ABC");
  EXPECT_EQ(MagnetLink(u""), u"magnet:?xt=urn:btih:");
}

} // namespace
