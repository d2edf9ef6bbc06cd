/*
 * Checks TluBinary, a byte buffer with a changed flag, a name and a tag, and TluBinarys, a list
 * that owns such buffers and reads and writes them as one container. The container starts with a
 * 76-byte header: byte 0 holds the description's length and the description follows it, the entry
 * count sits at offset 68 and the total size at offset 72. Each entry follows as a 72-byte header
 * and then its data; the header holds a length-prefixed name, the tag at 64 and the data length at
 * 68, all numbers little-endian. Round trips go through Save, while TRawContainer builds the bytes
 * by hand so that lengths and counts can be forged.
 */
#include "LuBinary.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Copies each character as one byte into a TBytes, so embedded NULs in the test data survive.
TBytes Bytes(std::string_view text) {
  return TBytes(text.begin(), text.end());
}

// Returns exactly what SaveToStream wrote; moving out of the stream hands back its buffer instead
// of copying it.
std::string Save(TluBinarys& list) {
  std::ostringstream out(std::ios::binary);
  list.SaveToStream(out);
  return std::move(out).str();
}

// Reads four bytes as a little-endian unsigned number, starting at the highest byte and shifting
// it up, so bytes 03 00 00 00 give 3.
std::uint32_t U32At(const std::string& data, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<std::uint8_t>(data[offset + i]);
  return v;
}

// Container bytes assembled by hand, so the reader is checked against the layout rather than the writer.
struct TRawContainer {
  std::string Data;

  // Zero-fills the 76-byte header, writes the description's byte length in byte 0 with its bytes
  // after it, and writes the count at 68; the total-size field at 72 stays zero.
  explicit TRawContainer(std::string_view description, std::uint32_t count = 0) {
    Data.assign(76, '\0');
    Data[0] = static_cast<char>(description.size());
    Data.replace(1, description.size(), description);
    PutU32(68, count);
  }
  // Appends a 72-byte entry header and then the data. The length field comes from the argument
  // rather than from data, so a header can claim more bytes than follow, fewer, or a negative
  // number.
  TRawContainer& Entry(std::string_view name, std::int32_t tag, std::int32_t length, std::string_view data) {
    std::string header(72, '\0');
    header[0] = static_cast<char>(name.size());
    header.replace(1, name.size(), name);
    const std::size_t at = Data.size();
    Data += header;
    PutU32(at + 64, static_cast<std::uint32_t>(tag));
    PutU32(at + 68, static_cast<std::uint32_t>(length));
    Data += data;
    return *this;
  }
  // Writes v low byte first, so 0x01020304 becomes 04 03 02 01.
  void PutU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      Data[at + i] = static_cast<char>(v >> (8 * i));
  }
};

class BaseBinaryFiles : public testkit::TSandboxedTest {
protected:
  // Every file the file tests create lives in this sandbox folder.
  const std::filesystem::path FDir = Sandbox.Path();
};

TEST(BaseBinary, AddAndChangeSetChangedOnlyWhenBytesArrive) {
  TluBinary item;
  // An empty buffer, a zero count and a negative count add nothing, so the flag stays clear and
  // Binary() stays null.
  item.Add(TBytes{});
  item.Add("abc", 0);
  item.Add("abc", -4);
  EXPECT_FALSE(item.Changed());
  EXPECT_EQ(item.Binary(), nullptr);

  item.Add("abc", 3);
  item.Add(Bytes("de"));
  EXPECT_TRUE(item.Changed());
  EXPECT_EQ(item.Bytes(), Bytes("abcde"));

  item.SetChanged(false);
  item.Clear();
  EXPECT_FALSE(item.Changed()) << "Clear leaves the flag alone";
  item.Change(TBytes{});
  EXPECT_TRUE(item.Changed()) << "Change marks even an empty replacement";

  // With a count, Change copies only that many bytes of the source: 2 of "xyz" leaves "xy".
  item.Change("xyz", 2);
  EXPECT_EQ(item.Bytes(), Bytes("xy"));
}

TEST(BaseBinary, ReadBytesAndPointerRanges) {
  TluBinary item(Bytes("0123456789"));
  struct Case {
    const char* name;
    std::int64_t position;
    std::int64_t count;
    std::string expected;
  };
  const Case cases[] = {
      {.name = "middle", .position = 2, .count = 3, .expected = "234"},
      {.name = "runs past end gives what exists", .position = 8, .count = 5, .expected = "89"},
      {.name = "count zero", .position = 1, .count = 0, .expected = ""},
      {.name = "count negative", .position = 1, .count = -1, .expected = ""},
      {.name = "beyond size", .position = 11, .count = 1, .expected = ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(item.ReadBytes(c.position, c.count), Bytes(c.expected)) << c.name;
    const std::uint8_t* p = item.ReadPointer(c.position, c.count);
    // An empty result must come with a null pointer, not a pointer to zero bytes.
    if (c.expected.empty())
      EXPECT_EQ(p, nullptr) << c.name;
    else
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), c.expected.size()), c.expected) << c.name;
  }
  // A start at the end of the 10-byte buffer, or before its beginning, throws instead of returning
  // nothing.
  EXPECT_THROW((void)item.ReadBytes(10, 1), std::range_error);
  EXPECT_THROW((void)item.ReadBytes(-1, 1), std::range_error);
  EXPECT_THROW((void)item.ReadPointer(10, 1), std::range_error);
}

TEST(BaseBinary, LoadFromStreamAppendsFromCurrentPosition) {
  std::istringstream in("headerBODY", std::ios::binary);
  // Skips the six header bytes so only BODY remains to be read.
  in.seekg(6);
  TluBinary item(Bytes("x"));
  item.LoadFromStream(in);
  EXPECT_EQ(item.Bytes(), Bytes("xBODY")) << "no zero padding for the part before the position";
  EXPECT_TRUE(item.Changed());

  // A stream with nothing to give leaves the flag clear, as Add with nothing does.
  std::istringstream empty;
  TluBinary untouched;
  untouched.LoadFromStream(empty);
  EXPECT_FALSE(untouched.Changed());
}

TEST(BaseBinarys, RoundTripKeepsNamesTagsBytesAndOrder) {
  TluBinarys list;
  // Together the description and entries cover multi-byte text, an empty name, a negative tag and
  // the largest tag, and data with embedded NULs, empty data and 100000 bytes; all must come back
  // unchanged.
  list.SetDescription(u"效果 sounds");
  const struct {
    std::u16string name;
    std::int32_t tag;
    std::string data;
  } entries[] = {
      {.name = u"click", .tag = 1, .data = std::string("RIFF\0\x01\x02", 7)},
      {.name = u"完成", .tag = -7, .data = ""},
      {.name = u"", .tag = 0x7FFFFFFF, .data = std::string(100000, '\xAB')},
  };
  for (const auto& e : entries) {
    TluBinary& item = list.Add();
    item.SetName(e.name);
    item.SetTag(e.tag);
    item.Add(Bytes(e.data));
  }
  EXPECT_TRUE(list.Changed());
  const std::string saved = Save(list);
  // Size() predicts the written length, and the header repeats it at offset 72 after the count 3
  // at offset 68.
  ASSERT_EQ(static_cast<std::int64_t>(saved.size()), list.Size());
  EXPECT_EQ(U32At(saved, 68), 3u);
  EXPECT_EQ(U32At(saved, 72), saved.size());

  TluBinarys loaded;
  std::istringstream in(saved, std::ios::binary);
  loaded.LoadFromStream(in);
  EXPECT_EQ(loaded.Description(), u"效果 sounds");
  ASSERT_EQ(loaded.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(loaded[i].Name(), entries[i].name) << i;
    EXPECT_EQ(loaded[i].Tag(), entries[i].tag) << i;
    EXPECT_EQ(loaded[i].Bytes(), Bytes(entries[i].data)) << i;
    // Loaded entries, and the list itself, count as unchanged, because loading is not an edit.
    EXPECT_FALSE(loaded[i].Changed()) << i;
  }
  EXPECT_FALSE(loaded.Changed());
}

TEST(BaseBinarys, EmptyEntryIsItsHeaderAlone) {
  TluBinarys list;
  list.Add().SetName(u"nothing");
  const std::string saved = Save(list);
  // 76 header bytes plus one 72-byte entry header and no data make 148 bytes, and the length field
  // at 76 + 68 = 144 reads 0.
  EXPECT_EQ(saved.size(), 76u + 72u);
  EXPECT_EQ(U32At(saved, 76 + 68), 0u);
}

TEST(BaseBinarys, LongTextsAreCutAtCharacterBoundaries) {
  struct Case {
    const char* name;
    std::u16string text;
    std::size_t descriptionBytes;
    std::size_t nameBytes;
  };
  // 70 one-byte characters; 23 three-byte characters (69 bytes): the description's cut at 64 falls inside
  // the 22nd (64 = 21*3 + 1); "ab" and 20 four-byte characters: both cuts fall inside a character.
  const Case cases[] = {
      {.name = "ascii", .text = std::u16string(70, u'a'), .descriptionBytes = 64, .nameBytes = 60},
      {.name = "three-byte", .text = std::u16string(23, u'磁'), .descriptionBytes = 63, .nameBytes = 60},
      {.name = "four-byte",
       .text =
           [] {
             // Two one-byte characters and then 20 four-byte ones give 82 bytes. The description
             // keeps 2 + 15 * 4 = 62 of its 64, and the name keeps 2 + 14 * 4 = 58 of its 60.
             std::u16string s = u"ab";
             for (int i = 0; i < 20; ++i)
               s += u"\U0001F600";
             return s;
           }(),
       .descriptionBytes = 62,
       .nameBytes = 58},
  };
  // For the three-byte text, the name's 60-byte limit ends exactly after the 20th character, so
  // only the description loses a byte to a split character.
  for (const auto& c : cases) {
    TluBinarys list;
    list.SetDescription(c.text);
    list.Add().SetName(c.text);
    const std::string saved = Save(list);
    // Byte 0 of the header and byte 0 of the first entry header hold the lengths as written.
    EXPECT_EQ(static_cast<std::uint8_t>(saved[0]), c.descriptionBytes) << c.name;
    EXPECT_EQ(static_cast<std::uint8_t>(saved[76]), c.nameBytes) << c.name;

    TluBinarys loaded;
    std::istringstream in(saved, std::ios::binary);
    loaded.LoadFromStream(in);
    EXPECT_TRUE(c.text.starts_with(loaded.Description())) << c.name;
    EXPECT_TRUE(c.text.starts_with(loaded[0].Name())) << c.name;
    // No replacement character after reloading shows that no half character was written.
    EXPECT_EQ(loaded.Description().find(u'\uFFFD'), std::u16string::npos) << c.name;
    EXPECT_EQ(loaded[0].Name().find(u'\uFFFD'), std::u16string::npos) << c.name;
  }
}

TEST(BaseBinarys, ReadsHandMadeContainers) {
  struct Case {
    const char* name;
    std::string data;
    int count;
    std::string lastName{};
    std::string lastBytes{};
    int forgedNameLength = -1; // overwrites the first entry's name length byte
  };
  const Case cases[] = {
      {.name = "header only", .data = TRawContainer("desc").Data, .count = 0},
      {.name = "count claims more than follow",
       .data = TRawContainer("d", 5).Entry("a", 1, 2, "xy").Data,
       .count = 1,
       .lastName = "a",
       .lastBytes = "xy"},
      {.name = "name length byte beyond field is capped",
       .data = TRawContainer("d").Entry(std::string(60, 'n'), 0, 1, "z").Data,
       .count = 1,
       .lastName = std::string(60, 'n'),
       .lastBytes = "z",
       .forgedNameLength = 200},
  };
  for (const auto& c : cases) {
    // Copied so the forged value can go into the first entry's name length byte at offset 76. A
    // value of 200 must still give back exactly the 60 characters written.
    std::string data = c.data;
    if (c.forgedNameLength >= 0)
      data[76] = static_cast<char>(c.forgedNameLength);
    TluBinarys list;
    std::istringstream in(data, std::ios::binary);
    // A count larger than the entries present ends the load quietly at the end of the stream
    // instead of throwing.
    ASSERT_NO_THROW(list.LoadFromStream(in)) << c.name;
    ASSERT_EQ(list.Count(), c.count) << c.name;
    if (c.count > 0) {
      EXPECT_EQ(list[c.count - 1].Name(), std::u16string(c.lastName.begin(), c.lastName.end())) << c.name;
      EXPECT_EQ(list[c.count - 1].Bytes(), Bytes(c.lastBytes)) << c.name;
    }
  }
  // A header with no entries still yields its description.
  TluBinarys list;
  std::istringstream in(TRawContainer("desc").Data, std::ios::binary);
  list.LoadFromStream(in);
  EXPECT_EQ(list.Description(), u"desc");
}

TEST(BaseBinarys, DamagedStreamsFailAndKeepWhatWasComplete) {
  struct Case {
    const char* name;
    std::string data;
    bool rangeError; // else a stream read error
  };
  // A complete container with one entry. Every damaged case starts with it, so this entry and the
  // description must survive the failure.
  const std::string good = TRawContainer("kept").Entry("one", 1, 3, "abc").Data;
  // A header cut after 40 of its 72 bytes, data 5 bytes short of the 10 it claims, and a huge
  // length with no data all end as stream read errors. Only a negative length is a range error.
  const Case cases[] = {
      {.name = "cut inside entry header", .data = good + std::string(40, '\0'), .rangeError = false},
      {.name = "cut inside data",
       .data = TRawContainer("kept").Entry("one", 1, 3, "abc").Entry("two", 2, 10, "12345").Data,
       .rangeError = false},
      {.name = "length far beyond stream",
       .data = TRawContainer("kept").Entry("one", 1, 3, "abc").Entry("big", 2, 0x7FFFFFF0, "").Data,
       .rangeError = false},
      {.name = "negative length",
       .data = TRawContainer("kept").Entry("one", 1, 3, "abc").Entry("neg", 2, -5, "").Data,
       .rangeError = true},
  };
  for (const auto& c : cases) {
    TluBinarys list;
    std::istringstream in(c.data, std::ios::binary);
    if (c.rangeError)
      EXPECT_THROW(list.LoadFromStream(in), std::range_error) << c.name;
    else
      EXPECT_THROW(list.LoadFromStream(in), EluStreamRead) << c.name;
    EXPECT_EQ(list.Description(), u"kept") << c.name;
    ASSERT_EQ(list.Count(), 1) << c.name;
    EXPECT_EQ(list[0].Bytes(), Bytes("abc")) << c.name;
  }

  TluBinarys list;
  // One byte short of the 76-byte header, so the load fails before any entry appears.
  std::istringstream shortHeader(std::string(75, '\0'), std::ios::binary);
  EXPECT_THROW(list.LoadFromStream(shortHeader), EluStreamRead);
  EXPECT_EQ(list.Count(), 0);
}

TEST(BaseBinarys, ReadErrorNamesBytePosition) {
  TluBinarys list;
  // The data starts after 76 + 72 = 148 bytes and claims 9 bytes but holds 4, so the error names
  // the byte where the short read began.
  std::istringstream in(TRawContainer("").Entry("a", 0, 9, "1234").Data, std::ios::binary);
  try {
    list.LoadFromStream(in);
    FAIL() << "no error";
  } catch (const EluStreamRead& e) {
    EXPECT_NE(std::string(e.what()).find("byte 148"), std::string::npos) << e.what();
  }
}

// A stream that cannot seek, so the reader cannot ask how much is left and must not trust the length.
class TForwardOnlyBuf : public std::streambuf {
public:
  // setg exposes the whole string for reading. Seeking is not overridden, so the base streambuf
  // reports every seek as failed.
  explicit TForwardOnlyBuf(std::string data) : FData(std::move(data)) {
    setg(FData.data(), FData.data(), FData.data() + FData.size());
  }

private:
  std::string FData;
};

TEST(BaseBinarys, ForwardOnlyStreamWithLyingLengthFailsCleanly) {
  // The second entry claims 0x7FFFFFFF bytes but holds four, and the reader cannot measure what is
  // left. The load must still end in a stream read error and keep the first entry.
  TForwardOnlyBuf buf(TRawContainer("").Entry("a", 0, 3, "abc").Entry("b", 0, 0x7FFFFFFF, "tiny").Data);
  std::istream in(&buf);
  TluBinarys list;
  EXPECT_THROW(list.LoadFromStream(in), EluStreamRead);
  EXPECT_EQ(list.Count(), 1);
}

TEST(BaseBinarys, CheckDescriptionFalseStopsBeforeEntries) {
  struct TPicky : TluBinarys {
    int FLoaded = 0;
    // Accepts only the description "mine"; for any other, the load returns without error and
    // without entries.
    bool CheckDescription(const std::u16string& d) override { return d == u"mine"; }
    void AfterLoadItem(TluBinary& item) override {
      ++FLoaded;
      EXPECT_EQ(IndexOf(&item), -1) << "called before the entry joins the list";
    }
  };
  // "mine" loads its one entry and calls the hook once, while "other" loads nothing and never
  // calls the hook.
  for (const auto& [description, expected] : {std::pair{"mine", 1}, std::pair{"other", 0}}) {
    TPicky list;
    std::istringstream in(TRawContainer(description).Entry("a", 0, 1, "x").Data, std::ios::binary);
    list.LoadFromStream(in);
    EXPECT_EQ(list.Count(), expected) << description;
    EXPECT_EQ(list.FLoaded, expected) << description;
  }
}

TEST(BaseBinarys, SaveCallsHookPerEntryAndReportsAFailingStream) {
  struct TWatched : TluBinarys {
    std::vector<std::u16string> FSeen;
    // Records names in the order the entries are written.
    void BeforeSaveItem(TluBinary& item) override { FSeen.push_back(item.Name()); }
  };
  TWatched list;
  list.Add().SetName(u"a");
  list.Add().SetName(u"b");
  (void)Save(list);
  EXPECT_EQ(list.FSeen, (std::vector<std::u16string>{u"a", u"b"}));

  std::ostringstream broken;
  // badbit makes every write fail, so the save must raise std::ios_base::failure instead of
  // returning normally.
  broken.setstate(std::ios::badbit);
  EXPECT_THROW(list.SaveToStream(broken), std::ios_base::failure) << "a lost write is not a success";
}

TEST(BaseBinarys, ListOperationsAndOwnership) {
  TluBinarys list;
  TluBinary& first = list.Add();
  first.SetName(u"first");
  auto second = std::make_unique<TluBinary>();
  second->SetName(u"second");
  TluBinary* secondRaw = second.get();
  // Adding an owned entry returns its new index.
  EXPECT_EQ(list.Add(std::move(second)), 1);
  EXPECT_EQ(list.IndexOf(secondRaw), 1);

  list.Delete(0);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].Name(), u"second");

  std::unique_ptr<TluBinary> taken;
  // Remove returns the index the entry had and moves ownership into taken; a second try finds
  // nothing and returns -1.
  EXPECT_EQ(list.Remove(secondRaw, taken), 0);
  EXPECT_EQ(taken.get(), secondRaw);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Remove(secondRaw, taken), -1);

  // Inserting at index Count, here 0 on an empty list, is allowed, and the next insert at 0 pushes
  // this entry to index 1.
  list.Insert(0, std::move(taken));
  list.Insert(0, std::make_unique<TluBinary>(Bytes("zz")));
  EXPECT_EQ(list.IndexOf(secondRaw), 1);
  auto replaced = list.SetItem(1, std::make_unique<TluBinary>());
  EXPECT_EQ(replaced.get(), secondRaw) << "the replaced entry is handed back, not destroyed";
  auto extracted = list.Extract(&list[0]);
  EXPECT_EQ(extracted->Bytes(), Bytes("zz"));
  // Extract gives null for an entry no longer in the list; SetItem swapped it out above.
  EXPECT_EQ(list.Extract(secondRaw), nullptr);

  struct Case {
    const char* name;
    std::function<void()> call;
  };
  // With one entry left, index 1 is past the end for reading, deleting and replacing, while Insert
  // fails only at 2, because 1 would append.
  const Case errors[] = {
      {.name = "Items past end", .call = [&] { (void)list.Items(1); }},
      {.name = "Items negative", .call = [&] { (void)list.Items(-1); }},
      {.name = "Delete past end", .call = [&] { list.Delete(1); }},
      {.name = "Insert past end", .call = [&] { list.Insert(2, std::make_unique<TluBinary>()); }},
      {.name = "SetItem past end", .call = [&] { (void)list.SetItem(1, std::make_unique<TluBinary>()); }},
  };
  for (const auto& c : errors)
    EXPECT_THROW(c.call(), std::out_of_range) << c.name;
  // None of the failing calls altered the list.
  EXPECT_EQ(list.Count(), 1);
}

TEST(BaseBinarys, SizeCountsHeadersAndData) {
  TluBinarys list;
  EXPECT_EQ(list.Size(), 76);
  list.Add().Add("abcd", 4);
  list.Add();
  // 76 + 2 * 72 + 4 = 224, since each entry costs its header even with no data.
  EXPECT_EQ(list.Size(), 76 + 2 * 72 + 4);
}

TEST_F(BaseBinaryFiles, FileRoundTripAppendsToHeldEntries) {
  TluBinarys source;
  source.SetDescription(u"d");
  source.Add().Add("one", 3);
  source.Add().Add("two", 3);
  const auto file = FDir / "Sound.dat";
  source.SaveToFile(file);
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(file)), source.Size());

  TluBinarys target;
  target.Add().Add("held", 4);
  // Loading appends after the held entry, giving 1 + 2 = 3 entries with the file's last one at
  // index 2.
  target.LoadFromFile(file);
  ASSERT_EQ(target.Count(), 3);
  EXPECT_EQ(target[0].Bytes(), Bytes("held"));
  EXPECT_EQ(target[2].Bytes(), Bytes("two"));
}

TEST_F(BaseBinaryFiles, EmptyListAndEmptyEntryWriteNoFile) {
  const auto file = FDir / "existing.dat";
  std::ofstream(file) << "keep me";
  TluBinarys empty;
  // An empty list writes nothing, not even the header, so the file keeps its old content.
  empty.SaveToFile(file);
  std::ifstream in(file);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "keep me");

  TluBinary nothing;
  // An entry with no bytes creates no file.
  nothing.SaveToFile(FDir / "none.bin");
  EXPECT_FALSE(std::filesystem::exists(FDir / "none.bin"));
}

TEST_F(BaseBinaryFiles, MissingFileFailsNamingItAndChangesNothing) {
  TluBinarys list;
  list.SetDescription(u"before");
  const auto missing = FDir / "missing.dat";
  try {
    // The error names the file, and the description set before it stays as it was.
    list.LoadFromFile(missing);
    FAIL() << "no error";
  } catch (const EluFileOpen& e) {
    EXPECT_NE(std::string(e.what()).find("missing.dat"), std::string::npos) << e.what();
  }
  EXPECT_EQ(list.Description(), u"before");

  TluBinary item;
  EXPECT_THROW(item.LoadFromFile(missing), EluFileOpen);
  EXPECT_FALSE(item.Changed());
}

// What cannot be read as a file is an error naming it, as a missing file is, never an empty list.
TEST_F(BaseBinaryFiles, FolderOrFifoFailsNamingItAndChangesNothing) {
  // A folder and a FIFO both sit under names a file could have.
  Sandbox.MakeFolder("folder.dat");
  ASSERT_EQ(::mkfifo((FDir / "fifo.dat").c_str(), 0600), 0);
  for (const char* name : {"folder.dat", "fifo.dat"}) {
    SCOPED_TRACE(name);
    TluBinarys list;
    list.SetDescription(u"before");
    list.Add().Add("held", 4);
    try {
      list.LoadFromFile(FDir / name);
      ADD_FAILURE() << "no error";
    } catch (const EluFileOpen& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
    // The failure leaves the description and the held entry in place.
    EXPECT_EQ(list.Description(), u"before");
    EXPECT_EQ(list.Count(), 1);

    TluBinary item;
    EXPECT_THROW(item.LoadFromFile(FDir / name), EluFileOpen);
    EXPECT_FALSE(item.Changed());
  }
}

TEST_F(BaseBinaryFiles, EmptyFileLoadsNothing) {
  const auto file = FDir / "empty.dat";
  std::ofstream(file).close();
  TluBinarys list;
  // An empty file is not a damaged container: unlike the 75-byte stream above, it loads no entries
  // and raises nothing.
  EXPECT_NO_THROW(list.LoadFromFile(file));
  EXPECT_EQ(list.Count(), 0);
  TluBinary item;
  item.LoadFromFile(file);
  EXPECT_FALSE(item.Changed());

  std::ofstream(FDir / "raw.bin", std::ios::binary) << "raw";
  // A single TluBinary loads a file's raw bytes with no container layout, and it saves them back
  // at the same length.
  item.LoadFromFile(FDir / "raw.bin");
  EXPECT_EQ(item.Bytes(), Bytes("raw"));
  item.SaveToFile(FDir / "copy.bin");
  EXPECT_EQ(std::filesystem::file_size(FDir / "copy.bin"), 3u);
}

} // namespace
