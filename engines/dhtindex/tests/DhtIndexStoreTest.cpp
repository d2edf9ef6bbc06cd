/*
 * Tests TDhtIndexStore and the text helpers it relies on: cleaning text that arrives from outside,
 * quoting a phrase into a word match expression, and writing info hashes as hex and back. The
 * store tests write through a read-write store, usually in one Begin/Commit batch, then read
 * through the same store or a read-only one. They check kept files and sighting counts, word
 * search with its ranking and pages of 50, what readers see of an open batch, schema upgrades and
 * the files the store refuses. Each fixture test gets its own temporary folder holding
 * data/index.db.
 */
#include "DhtIndexStore.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TAccess = TDhtIndexStore::TAccess;

TInfoHash Hash(std::uint8_t n) {
  TInfoHash hash{};
  hash.fill(n);
  return hash;
}

// Size is the sum of the file sizes and FileCount their number, the totals the store is expected
// to keep even when it stores fewer files.
TIndexRecord Record(std::uint8_t n, std::string name, std::vector<TIndexedFile> files = {}) {
  TIndexRecord record;
  record.InfoHash = Hash(n);
  record.Name = std::move(name);
  record.Files = std::move(files);
  record.FileCount = static_cast<std::int64_t>(record.Files.size());
  for (const TIndexedFile& file : record.Files)
    record.Size += file.Size;
  record.FirstSeen = 1'765'000'000;
  return record;
}

// Names in result order, so a whole ranking can be compared at once.
std::vector<std::string> Names(const std::vector<TIndexRecord>& records) {
  std::vector<std::string> names;
  for (const TIndexRecord& record : records)
    names.push_back(record.Name);
  return names;
}

class DhtIndexStoreTest : public ::testing::Test {
protected:
  fs::path File() const { return FFolder / "data" / "index.db"; }
  testkit::TTempFolder FFolder{"dht-index"};
};

TEST(DhtIndexText, CleansWhatComesFromOutside) {
  struct {
    const char* Name;
    std::string In;
    std::size_t Max;
    std::string Out;
  } const cases[] = {
      {.Name = "plain", .In = "Ubuntu 24.04", .Max = 100, .Out = "Ubuntu 24.04"},
      {.Name = "control runs become one blank",
       .In = "a\x01\x02\tb\r\nc\x7f"
             "d",
       .Max = 100,
       .Out = "a b c d"},
      {.Name = "C1 controls",
       .In = "a\xC2\x85"
             "b\xC2\x9F",
       .Max = 100,
       .Out = "a b"},
      {.Name = "ends trimmed", .In = "  \x1b[31mred\x1b ", .Max = 100, .Out = "[31mred"},
      {.Name = "broken UTF-8 replaced",
       .In = "a\xFF"
             "b\xE4\xB8",
       .Max = 100,
       .Out = "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD"},
      {.Name = "cut at a character", .In = "电影电影", .Max = 7, .Out = "电影"},
      {.Name = "cut before a blank", .In = "abc def", .Max = 4, .Out = "abc"},
      {.Name = "NUL inside", .In = std::string("a\0b", 3), .Max = 100, .Out = "a b"},
  };
  // Max counts bytes: the four characters of the cut case take three bytes each, so 7 leaves room
  // for two, and in the blank case 4 bytes end on the blank, which is not kept. Each run of
  // control characters, such as a tab or CR LF, becomes one blank, while the printable rest of an
  // escape sequence stays.
  for (const auto& c : cases)
    EXPECT_EQ(CleanIndexText(c.In, c.Max), c.Out) << c.Name;
}

TEST(DhtIndexText, QuotesEveryWordOfThePhrase) {
  struct {
    const char* In;
    const char* Out;
  } const cases[] = {
      {"ubuntu", "\"ubuntu\""},
      {"  ubuntu   22.04 ", "\"ubuntu\" \"22.04\""},
      {"电影 2024", "\"电 影\" \"2024\""},
      {"name:x", "\"name:x\""},
      {"a\"b", "\"a\"\"b\""},
      {"NEAR(a b) OR c*", "\"NEAR(a\" \"b)\" \"OR\" \"c*\""},
      {"- ** \"", ""},
      {"", ""},
  };
  // Every blank-separated word is quoted, with an inner quote doubled, so query operators such as
  // NEAR, OR and a trailing * are matched as plain text. CJK characters are spaced apart inside
  // their quote, one token each. A phrase of only punctuation yields an empty expression.
  for (const auto& c : cases)
    EXPECT_EQ(MatchExpression(c.In), c.Out) << c.In;
  // SpacedWords sets each CJK character apart while a Latin run stays whole.
  EXPECT_EQ(SpacedWords("abc电影def"), "abc 电 影 def");
}

TEST(DhtIndexText, HashTextBothWays) {
  TInfoHash hash{};
  // Bytes 0, 13 and 26 start the text as 000D1A; reading accepts either letter case but refuses 39
  // digits or a non-hex digit.
  for (std::size_t i = 0; i < hash.size(); ++i)
    hash[i] = static_cast<std::uint8_t>(i * 13);
  const std::string text = InfoHashText(hash);
  EXPECT_EQ(text.size(), 40u);
  EXPECT_EQ(text.substr(0, 6), "000D1A");
  EXPECT_EQ(InfoHashFromText(text), hash);
  EXPECT_EQ(InfoHashFromText("000d1a" + text.substr(6)), hash);
  EXPECT_FALSE(InfoHashFromText(text.substr(1)));
  EXPECT_FALSE(InfoHashFromText("g" + text.substr(1)));
}

TEST_F(DhtIndexStoreTest, KeepsATorrentWithItsFilesAndCountsSightings) {
  TDhtIndexStore store(File(), TAccess::ReadWrite);
  EXPECT_EQ(store.SchemaVersion(), TDhtIndexStore::kSchemaVersion);
  EXPECT_TRUE(store.Empty());
  // The name and the file path go in with control characters that the store is expected to clean
  // on Add.
  TIndexRecord record =
      Record(1, "Big\x07 Buck\nBunny", {{"Big Buck Bunny/movie.mp4", 1000}, {"a/b\tc.txt", 5}});
  store.Begin();
  EXPECT_TRUE(store.Add(record));
  record.Name = "another name";
  // The first name is kept, as Find shows below.
  EXPECT_FALSE(store.Add(record)) << "one row per hash";
  store.Commit();

  EXPECT_TRUE(store.Contains(Hash(1)));
  EXPECT_FALSE(store.Contains(Hash(2)));
  // A stored record starts at one sighting, so counting two more gives the Seen of 3 checked
  // below; an unknown hash counts nothing.
  EXPECT_TRUE(store.CountSighting(Hash(1), 2));
  EXPECT_FALSE(store.CountSighting(Hash(2)));
  const auto found = store.Find(Hash(1));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Name, "Big Buck Bunny");
  EXPECT_EQ(found->Size, 1005);
  EXPECT_EQ(found->FileCount, 2);
  ASSERT_EQ(found->Files.size(), 2u);
  EXPECT_EQ(found->Files[0].Path, "Big Buck Bunny/movie.mp4");
  EXPECT_EQ(found->Files[0].Size, 1000);
  EXPECT_EQ(found->Files[1].Path, "a/b c.txt");
  EXPECT_EQ(found->FirstSeen, 1'765'000'000);
  EXPECT_EQ(found->Seen, 3);
  EXPECT_FALSE(store.Find(Hash(2)));
  EXPECT_EQ(store.Count(), 1);
  EXPECT_FALSE(store.Empty());
}

TEST_F(DhtIndexStoreTest, KeepsTheFirstFilesOfAHugeTorrentAndAllOfItsCount) {
  std::vector<TIndexedFile> files;
  for (int i = 0; i < 5000; ++i)
    files.push_back({"f" + std::to_string(i), 1});
  TDhtIndexStore store(File(), TAccess::ReadWrite);
  // Add works outside a Begin/Commit batch too.
  ASSERT_TRUE(store.Add(Record(7, "many", files)));
  const auto found = store.Find(Hash(7));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->FileCount, 5000);
  EXPECT_EQ(found->Size, 5000);
  // Only the first kMaxStoredFiles paths are kept, while Size and FileCount still cover all 5000
  // files.
  EXPECT_EQ(found->Files.size(), TDhtIndexStore::kMaxStoredFiles);
  EXPECT_EQ(store.Search("f10", 1).size(), 1u) << "an early file is searched";
  EXPECT_TRUE(store.Search("f4999", 1).empty()) << "a file beyond the stored ones is not";
}

TEST_F(DhtIndexStoreTest, SearchesNamesAndFileNamesByWord) {
  {
    // The scope closes the writer before the read-only store opens the file.
    TDhtIndexStore store(File(), TAccess::ReadWrite);
    store.Begin();
    store.Add(Record(1, "ubuntu-22.04.3-desktop-amd64.iso", {{"ubuntu-22.04.3-desktop-amd64.iso", 4}}));
    store.Add(Record(2, "Ubuntu Server 24.04", {{"server.iso", 3}}));
    store.Add(Record(3, "Debian 12", {{"debian/README-ubuntu-users.txt", 1}, {"debian/netinst.iso", 2}}));
    store.Add(Record(4, "某某电影2024 1080p", {{"电影.mkv", 9}}));
    store.Add(Record(5, "Café Crème", {}));
    store.Commit();
  }
  const TDhtIndexStore store(File(), TAccess::ReadOnly);
  struct {
    const char* Phrase;
    std::vector<std::string> Want; // best first; a blank entry means any order
  } const cases[] = {
      {"ubuntu", {"Ubuntu Server 24.04", "ubuntu-22.04.3-desktop-amd64.iso", "Debian 12"}},
      {"UBUNTU 22.04", {"ubuntu-22.04.3-desktop-amd64.iso"}},
      {"ubuntu 24.04", {"Ubuntu Server 24.04"}},
      {"netinst", {"Debian 12"}},
      {"电影", {"某某电影2024 1080p"}},
      {"某电", {"某某电影2024 1080p"}},
      {"影某", {}},
      {"cafe", {"Café Crème"}},
      {"ubunt", {}},
      {"name:debian", {}},
      {"\"", {}},
      {"debian OR ubuntu", {}},
  };
  // All words of a phrase must match, as whole words, ignoring letter case and accents, and file
  // paths are searched as well as names. CJK text matches a run of adjacent characters in order.
  // Column filters, quotes and OR count as plain words and so find nothing.
  for (const auto& c : cases) {
    const std::vector<std::string> got = Names(store.Search(c.Phrase, 1));
    if (std::string(c.Phrase) == "ubuntu") {
      // Two names hold the word; a file name only ranks after them.
      ASSERT_EQ(got.size(), 3u);
      EXPECT_EQ(got[2], "Debian 12");
    } else {
      EXPECT_EQ(got, c.Want) << c.Phrase;
    }
  }
  // A search hit carries the stored totals: two files of 1 and 2 bytes, and the single sighting of
  // a record never counted again.
  const auto hits = store.Search("debian", 1);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].InfoHash, Hash(3));
  EXPECT_EQ(hits[0].Size, 3);
  EXPECT_EQ(hits[0].FileCount, 2);
  EXPECT_EQ(hits[0].Seen, 1);
}

TEST_F(DhtIndexStoreTest, PagesThroughManyHits) {
  {
    TDhtIndexStore store(File(), TAccess::ReadWrite);
    store.Begin();
    // The uint8 casts give 120 distinct hashes, so no row is refused.
    for (int i = 0; i < 120; ++i)
      store.Add(Record(static_cast<std::uint8_t>(i), "linux iso " + std::to_string(i)));
    store.Commit();
  }
  const TDhtIndexStore store(File(), TAccess::ReadOnly);
  std::set<std::string> all;
  // 120 hits fill pages of 50, 50 and 20.
  for (int page = 1; page <= 3; ++page) {
    const auto hits = store.Search("linux", page);
    EXPECT_EQ(hits.size(), page < 3 ? 50u : 20u) << page;
    for (const auto& hit : hits)
      all.insert(hit.Name);
  }
  EXPECT_EQ(all.size(), 120u) << "no hit on two pages";
  EXPECT_TRUE(store.Search("linux", 4).empty());
  EXPECT_EQ(store.Search("linux", 0).size(), 50u) << "page 0 reads as the first";
  // A far page number is expected to give an empty page.
  EXPECT_TRUE(store.Search("linux", 99'999'999).empty());
}

TEST_F(DhtIndexStoreTest, ReadersSeeCommittedBatchesWhileTheWriterWorks) {
  TDhtIndexStore writer(File(), TAccess::ReadWrite);
  writer.Begin();
  writer.Add(Record(1, "first"));
  writer.Commit();
  writer.Begin();
  // The second record stays in an open batch while a reader opens the file.
  writer.Add(Record(2, "second"));
  {
    const TDhtIndexStore reader(File(), TAccess::ReadOnly);
    EXPECT_EQ(reader.Count(), 1) << "an open batch is not seen";
    EXPECT_EQ(Names(reader.Search("first", 1)), std::vector<std::string>{"first"});
  }
  writer.Commit();
  const TDhtIndexStore reader(File(), TAccess::ReadOnly);
  EXPECT_EQ(reader.Count(), 2);
}

TEST_F(DhtIndexStoreTest, AnOpenBatchIsKeptWhenTheStoreCloses) {
  {
    TDhtIndexStore writer(File(), TAccess::ReadWrite);
    writer.Begin();
    // The writer is destroyed with its batch still open.
    writer.Add(Record(1, "kept"));
  }
  EXPECT_EQ(TDhtIndexStore(File(), TAccess::ReadOnly).Count(), 1);
  EXPECT_GT(TDhtIndexStore::FileBytes(File()), 0u);
}

TEST_F(DhtIndexStoreTest, UpgradesAnOlderSchemaInPlace) {
  {
    TDhtIndexStore store(File(), TAccess::ReadWrite);
    store.Add(Record(1, "old row"));
  }
  // A later program with one more step opens the file of this one.
  std::vector<const char*> steps(TDhtIndexStore::kSchemaSteps.begin(), TDhtIndexStore::kSchemaSteps.end());
  steps.push_back("ALTER TABLE torrents ADD COLUMN comment TEXT NOT NULL DEFAULT ''");
  EXPECT_THROW(TDhtIndexStore(File(), TAccess::ReadOnly, steps), EDhtIndex) << "reading never upgrades";
  {
    // Opening for writing runs the missing step and keeps the old row findable and searchable.
    TDhtIndexStore store(File(), TAccess::ReadWrite, steps);
    EXPECT_EQ(store.SchemaVersion(), 2);
    EXPECT_EQ(store.Find(Hash(1))->Name, "old row");
    EXPECT_EQ(store.Search("old", 1).size(), 1u);
  }
  // And this program refuses the newer file instead of writing into it.
  try {
    TDhtIndexStore store(File(), TAccess::ReadWrite);
    FAIL() << "a newer schema was opened";
  } catch (const EDhtIndex& error) {
    EXPECT_NE(std::string(error.what()).find("schema version 2, newer than this program knows (1)"),
              std::string::npos)
        << error.what();
  }
  EXPECT_THROW(TDhtIndexStore(File(), TAccess::ReadOnly), EDhtIndex);
}

TEST_F(DhtIndexStoreTest, RefusesWhatIsNoIndex) {
  try {
    const TDhtIndexStore store(File(), TAccess::ReadOnly);
    FAIL() << "a missing file was opened";
  } catch (const EDhtIndex& error) {
    EXPECT_EQ(std::string(error.what()),
              "no index at \"" + File().string() + "\" (quillon-cli index makes one)");
  }
  EXPECT_FALSE(fs::exists(File())) << "reading makes no file";
  // A 4096-byte file that is not an index is refused in both modes.
  FFolder.Write("data/index.db", std::string(4096, 'x'));
  EXPECT_THROW(TDhtIndexStore(File(), TAccess::ReadWrite), EDhtIndex);
  EXPECT_THROW(TDhtIndexStore(File(), TAccess::ReadOnly), EDhtIndex);
  // A folder where the file should be.
  fs::create_directories(FFolder / "folder.db");
  EXPECT_THROW(TDhtIndexStore(FFolder / "folder.db", TAccess::ReadWrite), EDhtIndex);
}

} // namespace
