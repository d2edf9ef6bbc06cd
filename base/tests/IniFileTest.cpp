/*
 * Tests TluIniFile, which reads and writes an INI-style settings file whose section, key and value
 * names are UTF-16. No object keeps a cached copy: every call reads or rewrites the file itself,
 * so two objects on one path see each other's writes. Writes replace the file without leaving
 * temporary files behind, and they keep its permissions, symlinks and hand-written layout. The
 * cases cover lookup that ignores case, quoting of awkward phrases, integer parsing limits, a size
 * cap, and refusing FIFOs, folders and read-only files. They also cover the static Parse and
 * Format pair, which turns text into a TIniDocument of lines and back byte for byte.
 */
#include "LuIniFile.h"
#include "LuUtf8.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <thread>

namespace {

namespace fs = std::filesystem;

class BaseIniFile : public testkit::TSandboxedTest {
protected:
  // These helpers go straight to the bytes on disk without TluIniFile, so a test can check the
  // exact layout it wrote or change the file behind its back.
  std::string FileText() const { return Sandbox.Read(FFile); }
  void SetFileText(const std::string& text) const { Sandbox.Write(FFile, text); }
  // Lists the sandbox folder so a test can show that a write left no temporary file beside
  // Config.ini.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FDir))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // Members are initialised in declaration order, and FFile is built from FDir, so FDir must stay
  // first.
  const fs::path FDir = Sandbox.Path();
  const fs::path FFile = FDir / "Config.ini";
};

TEST_F(BaseIniFile, MissingFileReadsDefaultsAndIsCreatedByTheFirstWrite) {
  TluIniFile ini(FFile);
  EXPECT_EQ(ini.ReadString(u"Options", u"TorrentDownloadTool", u"none"), u"none");
  EXPECT_EQ(ini.ReadInteger(u"Options", u"SearchIndex", 0), 0);
  EXPECT_EQ(ini.ReadInteger(u"Options", u"EngineIndex", 5), 5);
  EXPECT_TRUE(ini.ReadBool(u"Options", u"DownloadOpen", true));
  EXPECT_TRUE(ini.ReadSection(u"SearchNames").empty());
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_FALSE(ini.SectionExists(u"Options"));
  EXPECT_FALSE(fs::exists(FFile)) << "reading must not create the file";

  ini.WriteString(u"SearchNames", u"磁力", u"磁力");
  // The first write creates the file with LF line ends and no byte-order mark, and the UTF-8 bytes
  // of the Chinese key and value go in unchanged.
  EXPECT_EQ(FileText(), "[SearchNames]\n磁力=磁力\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Config.ini"}) << "no temporary file may be left";
}

TEST_F(BaseIniFile, EveryReadAndWriteGoesToTheFile) {
  TluIniFile writer(FFile);
  TluIniFile reader(FFile);
  writer.WriteInteger(u"Options", u"SearchIndex", 3);
  EXPECT_EQ(reader.ReadInteger(u"Options", u"SearchIndex", 0), 3);
  // The file is changed by hand outside both objects; the next read must see 9, so no object reads
  // from a cached copy.
  SetFileText("[Options]\nSearchIndex=9\n");
  EXPECT_EQ(writer.ReadInteger(u"Options", u"SearchIndex", 0), 9);
  writer.WriteInteger(u"Options", u"EngineIndex", 1); // keeps what another writer put there
  // The write reads the file again first, so the hand-set SearchIndex=9 survives and the new key
  // follows it.
  EXPECT_EQ(FileText(), "[Options]\nSearchIndex=9\nEngineIndex=1\n");
}

// Case folding covers Latin with umlauts, Cyrillic and fullwidth letters, but a trailing blank or
// one changed letter still misses.
TEST_F(BaseIniFile, SectionsAndKeysCompareIgnoringCase) {
  TluIniFile ini(FFile);
  ini.WriteInteger(u"Options", u"SearchIndex", 3);
  ini.WriteString(u"Names", u"Ärger Жук Ｑ", u"x");
  struct Case {
    std::u16string section;
    std::u16string key;
    std::u16string expected;
  };
  const Case cases[] = {
      {.section = u"options", .key = u"searchindex", .expected = u"3"},
      {.section = u"OPTIONS", .key = u"SEARCHINDEX", .expected = u"3"},
      {.section = u"Options", .key = u"SearchIndex ", .expected = u"-"}, // a blank is no letter case
      {.section = u"names", .key = u"äRGER жУК ｑ", .expected = u"x"},
      {.section = u"Options", .key = u"SearchIndeks", .expected = u"-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, u"-"), c.expected) << lu::ToUtf8(c.key);

  // A write under another spelling replaces the key instead of adding one.
  ini.WriteInteger(u"OPTIONS", u"searchINDEX", 4);
  // The stored key takes the spelling of the latest write, while its place in the file stays.
  EXPECT_EQ(ini.ReadSection(u"Options"), TStringArray{u"searchINDEX"});
  EXPECT_EQ(ini.ReadInteger(u"Options", u"SearchIndex", 0), 4);
  // Only two sections are listed, although they were written under several spellings of Options.
  EXPECT_EQ(ini.ReadSections(), (TStringArray{u"Options", u"Names"}));
}

TEST_F(BaseIniFile, KeyNamesComeBackInFileOrder) {
  TluIniFile ini(FFile);
  for (const char16_t* name : {u"zeta", u"alpha", u"中文", u"beta"})
    ini.WriteString(u"SearchNames", name, name);
  ini.WriteString(u"SearchNames", u"alpha", u"changed"); // replaced in place, not moved
  EXPECT_EQ(ini.ReadSection(u"SearchNames"), (TStringArray{u"zeta", u"alpha", u"中文", u"beta"}));
  EXPECT_TRUE(ini.ReadSection(u"Missing").empty());
}

// A user's search phrase becomes a key and its value: no phrase may break the file's structure.
TEST_F(BaseIniFile, AnyPhraseRoundTripsAndNeverMakesAnotherKeyOrSection) {
  // Each phrase is a way a plain key=value line could break: brackets, equals signs, line breaks
  // of each kind, comment starters, edge blanks, backslashes, quotes, a character outside the BMP,
  // and the empty string. The embedded NUL is built with an explicit length of 10, because a plain
  // literal would end at it.
  const std::u16string phrases[] = {
      u"a]b",
      u"[Options]",
      u"]",
      u"[",
      u"x=y",
      u"=",
      u"==start",
      u"line\nbreak",
      u"evil\r\n[Options]\r\nSearchIndex=99",
      u"cr only\rtext",
      u";starts like a comment",
      u"#also a comment",
      u"  blanks around  ",
      u"\ttab\t",
      u" ",
      u"back\\slash",
      u"\\n is not a line break",
      u"ends with a backslash\\",
      u"\"quoted\"",
      u"\"",
      u"\"open",
      u"k=v ; comment",
      u"中文 磁力链接",
      u"emoji \U0001F600",
      std::u16string(u"nul\0inside", 10),
      u"",
  };
  TluIniFile ini(FFile);
  ini.WriteInteger(u"Options", u"SearchIndex", 1);
  for (const auto& p : phrases)
    ini.WriteString(u"SearchNames", p, p);

  const TStringArray names = ini.ReadSection(u"SearchNames");
  // Keys come back in write order, and no two phrases merged into one key.
  EXPECT_EQ(names, TStringArray(std::begin(phrases), std::end(phrases)));
  for (const auto& p : phrases)
    EXPECT_EQ(ini.ReadString(u"SearchNames", p, u"<missing>"), p) << lu::ToUtf8(p);
  EXPECT_EQ(ini.ReadSections(), (TStringArray{u"Options", u"SearchNames"}));
  EXPECT_EQ(ini.ReadSection(u"Options"), TStringArray{u"SearchIndex"});
  EXPECT_EQ(ini.ReadInteger(u"Options", u"SearchIndex", 0), 1);

  // One line per key: nothing spilled onto a line of its own.
  const std::string text = FileText();
  // Two lines for the Options header and its key, one for the SearchNames header and one per
  // phrase: with 26 phrases that is 29 line breaks, so every break inside a phrase was escaped.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 1 + static_cast<long>(std::size(phrases)))
      << text;
}

TEST_F(BaseIniFile, SectionNamesRoundTripToo) {
  TluIniFile ini(FFile);
  // Section names holding a bracket, a line break, edge blanks, quotes or a comment starter must
  // also survive as headers.
  const std::u16string sections[] = {u"a]b", u"x]\n[y", u" padded ", u"\"q\"", u"[[", u";semi"};
  for (const auto& s : sections)
    ini.WriteString(s, u"key", s);
  EXPECT_EQ(ini.ReadSections(), TStringArray(std::begin(sections), std::end(sections)));
  for (const auto& s : sections)
    EXPECT_EQ(ini.ReadString(s, u"key", u""), s) << lu::ToUtf8(s);
}

// Values are written by hand so each case tests parsing alone, read with 7 as the default.
TEST_F(BaseIniFile, IntegersAndBooleans) {
  struct Case {
    const char* stored;
    int expected; // read with the default 7
  };
  // A sign and surrounding blanks are accepted, hex may start with 0x or $, and the full 32-bit
  // range reads; out of range, trailing text, fractions, a bare prefix or sign and empty values
  // give 7. The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int
  // before negation.
  const Case cases[] = {
      {.stored = "42", .expected = 42},
      {.stored = "-5", .expected = -5},
      {.stored = "+3", .expected = 3},
      {.stored = "  12  ", .expected = 12},
      {.stored = "0x1F", .expected = 31},
      {.stored = "$10", .expected = 16},
      {.stored = "2147483647", .expected = 2147483647},
      {.stored = "-2147483648", .expected = -2147483647 - 1},
      {.stored = "2147483648", .expected = 7},
      {.stored = "99999999999999999999999", .expected = 7},
      {.stored = "12abc", .expected = 7},
      {.stored = "1.5", .expected = 7},
      {.stored = "0x", .expected = 7},
      {.stored = "-", .expected = 7},
      {.stored = "", .expected = 7},
  };
  std::string text = "[N]\n";
  for (std::size_t i = 0; i < std::size(cases); ++i)
    text += "k" + std::to_string(i) + "=" + cases[i].stored + "\n";
  SetFileText(text);
  TluIniFile ini(FFile);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ini.ReadInteger(u"N", lu::FromUtf8("k" + std::to_string(i)), 7), cases[i].expected)
        << cases[i].stored;

  // Booleans read as integers, so any non-zero number is true; text that is no number gives the
  // default, which is why yes reads false with false and true with true.
  SetFileText("[B]\nzero=0\none=1\ntwo=2\nword=yes\n");
  EXPECT_FALSE(ini.ReadBool(u"B", u"zero", true));
  EXPECT_TRUE(ini.ReadBool(u"B", u"one", false));
  EXPECT_TRUE(ini.ReadBool(u"B", u"two", false));
  EXPECT_FALSE(ini.ReadBool(u"B", u"word", false));
  EXPECT_TRUE(ini.ReadBool(u"B", u"word", true));

  // Writing to an empty file uses plain LF lines, and true is stored as 1.
  SetFileText("");
  ini.WriteInteger(u"Options", u"EngineIndex", -12);
  ini.WriteBool(u"Options", u"DeleteTorrentFile", true);
  EXPECT_EQ(FileText(), "[Options]\nEngineIndex=-12\nDeleteTorrentFile=1\n");
}

// A hand-written file with a byte-order mark, CRLF line ends, comments, a key before any section,
// padded names, a quoted value, a line without an equals sign, duplicate keys and sections, and an
// unclosed header.
TEST_F(BaseIniFile, HandWrittenFileReadsLikeAProfileAndKeepsItsLayout) {
  const std::string original = "\xEF\xBB\xBF"
                               "; settings\r\n"
                               "orphan=before any section\r\n"
                               "[ Options ]\r\n"
                               "  SearchIndex  =  2  \r\n"
                               "# a comment\r\n"
                               "TorrentDownloadTool = \"/usr/bin/transmission-gtk\"\r\n"
                               "Folder=C:\\new\\tool\r\n"
                               "no equals sign here\r\n"
                               "SearchIndex=5\r\n"
                               "\r\n"
                               "[SearchNames]\r\n"
                               "a=a\r\n"
                               "[options]\r\n"
                               "EngineIndex=9\r\n"
                               "[broken\r\n";
  SetFileText(original);
  TluIniFile ini(FFile);
  EXPECT_EQ(ini.ReadInteger(u"Options", u"SearchIndex", 0), 2) << "the first key of a name counts";
  EXPECT_EQ(ini.ReadString(u"Options", u"TorrentDownloadTool", u""), u"/usr/bin/transmission-gtk");
  EXPECT_EQ(ini.ReadString(u"Options", u"Folder", u""), u"C:\\new\\tool");
  EXPECT_EQ(ini.ReadInteger(u"Options", u"EngineIndex", 0), 0) << "only the first section of a name counts";
  // A key ahead of the first section is not reachable by any section name, not even the empty one.
  EXPECT_EQ(ini.ReadString(u"", u"orphan", u"-"), u"-");
  // Comments, the line without an equals sign and the second SearchIndex are not listed; the
  // duplicate is hidden, not removed.
  EXPECT_EQ(ini.ReadSection(u"Options"), (TStringArray{u"SearchIndex", u"TorrentDownloadTool", u"Folder"}));
  // [broken has no closing bracket, so it is no section, and [options] is folded into Options.
  EXPECT_EQ(ini.ReadSections(), (TStringArray{u"Options", u"SearchNames"}));

  ini.WriteString(u"SearchNames", u"b", u"b");
  ini.WriteInteger(u"Options", u"SearchIndex", 3);
  // Only the two touched lines may differ. The 21-character padded line becomes SearchIndex=3, and
  // the new key takes the file's CRLF ending. The mark, the comments and the second SearchIndex
  // all stay.
  std::string expected = original;
  expected.replace(expected.find("  SearchIndex  =  2  "), 21, "SearchIndex=3");
  expected.replace(expected.find("a=a\r\n"), 5, "a=a\r\nb=b\r\n");
  EXPECT_EQ(FileText(), expected);
}

TEST_F(BaseIniFile, NewKeyGoesAfterTheLastKeyOfItsSection) {
  // A new key goes after the section's last key rather than after the trailing comment and blank
  // line, which stay ahead of the next section; an unknown section is added at the end.
  SetFileText("[A]\nx=1\n; note about B\n\n[B]\ny=2\n");
  TluIniFile ini(FFile);
  ini.WriteString(u"A", u"z", u"3");
  ini.WriteString(u"C", u"w", u"4");
  EXPECT_EQ(FileText(), "[A]\nx=1\nz=3\n; note about B\n\n[B]\ny=2\n[C]\nw=4\n");
}

TEST_F(BaseIniFile, EraseSectionAndDeleteKey) {
  // Deleting x under a removes x=1 and X=2 from [A] and x=5 from [a], but not x=4 in [B]. Erasing
  // A then removes [A] with y=3 and the now empty [a].
  SetFileText("[A]\nx=1\nX=2\ny=3\n[B]\nx=4\n[a]\nx=5\n");
  TluIniFile ini(FFile);
  ini.DeleteKey(u"a", u"x");
  EXPECT_EQ(FileText(), "[A]\ny=3\n[B]\nx=4\n[a]\n");
  ini.EraseSection(u"A");
  EXPECT_EQ(FileText(), "[B]\nx=4\n");
  // Removing what is not there leaves the file byte for byte as it was.
  ini.DeleteKey(u"B", u"missing");
  ini.EraseSection(u"missing");
  EXPECT_EQ(FileText(), "[B]\nx=4\n");

  // With no file at all, removal calls return quietly and create nothing.
  fs::remove(FFile);
  ini.EraseSection(u"B");
  ini.DeleteKey(u"B", u"x");
  EXPECT_FALSE(fs::exists(FFile)) << "nothing to remove must not create the file";
}

// kMaxFileBytes comment characters after real content push the file over the limit. It then reads
// as empty, and writes and erasures throw rather than replace it.
TEST_F(BaseIniFile, FileOverTheLimitReadsAsDefaultsAndIsNeverOverwritten) {
  std::string big = "[Options]\nSearchIndex=4\n";
  big += std::string(TluIniFile::kMaxFileBytes, ';');
  SetFileText(big);
  TluIniFile ini(FFile);
  EXPECT_EQ(ini.ReadInteger(u"Options", u"SearchIndex", 0), 0);
  EXPECT_THROW(ini.WriteInteger(u"Options", u"SearchIndex", 1), EluIniFile);
  EXPECT_THROW(ini.EraseSection(u"Options"), EluIniFile);
  EXPECT_EQ(fs::file_size(FFile), big.size());
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Config.ini"});

  // Nor may a write make a file that could not be read back.
  fs::remove(FFile);
  // A value of kMaxFileBytes characters would make a file too big to read back, so the write
  // throws before anything is created.
  EXPECT_THROW(ini.WriteString(u"S", u"k", std::u16string(TluIniFile::kMaxFileBytes, u'x')), EluIniFile);
  EXPECT_FALSE(fs::exists(FFile));
  // Parse applies the same limit to text it is given.
  EXPECT_THROW((void)TluIniFile::Parse(big), EluIniFile);
}

// With the parent folder missing, a write throws while reads still give the defaults.
TEST_F(BaseIniFile, WriteToAnImpossiblePlaceRaises) {
  TluIniFile ini(FDir / "no such folder" / "Config.ini");
  EXPECT_THROW(ini.WriteString(u"Options", u"k", u"v"), EluIniFile);
  EXPECT_EQ(ini.ReadString(u"Options", u"k", u"default"), u"default");
  // A folder where the file should be cannot be read as settings nor replaced.
  fs::create_directory(FFile);
  TluIniFile onFolder(FFile);
  EXPECT_EQ(onFolder.ReadInteger(u"Options", u"SearchIndex", 6), 6);
  EXPECT_THROW(onFolder.WriteInteger(u"Options", u"SearchIndex", 1), EluIniFile);
  EXPECT_TRUE(fs::is_directory(FFile));
}

// The promise is to raise rather than lose the settings' protection: the rename that replaces the file
// would succeed however the file itself is marked.
TEST_F(BaseIniFile, ReadOnlyFileIsNeverReplaced) {
  SetFileText("[Options]\nSearchIndex=1\n");
  // 0444 is read-only for everyone; both the text and these exact mode bits must come out
  // unchanged.
  chmod(FFile.c_str(), 0444);
  TluIniFile ini(FFile);
  EXPECT_EQ(ini.ReadInteger(u"Options", u"SearchIndex", 0), 1) << "a read-only file still reads";
  EXPECT_THROW(ini.WriteInteger(u"Options", u"SearchIndex", 2), EluIniFile);
  EXPECT_THROW(ini.EraseSection(u"Options"), EluIniFile);
  EXPECT_THROW(ini.DeleteKey(u"Options", u"SearchIndex"), EluIniFile);
  EXPECT_EQ(FileText(), "[Options]\nSearchIndex=1\n");
  EXPECT_EQ(fs::status(FFile).permissions(),
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Config.ini"});
}

// A FIFO named as the settings file would block a plain open until some writer came; it is refused at
// once: reads see defaults, writes raise, and the FIFO stays.
TEST_F(BaseIniFile, FifoIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo(FFile.c_str(), 0600), 0);
  TluIniFile ini(FFile);
  // The read runs on its own thread, so a blocking open shows up as a timeout instead of hanging
  // the test run.
  auto read = std::async(std::launch::async, [&ini] { return ini.ReadString(u"Options", u"k", u"default"); });
  if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "reading the FIFO blocked";
    // Let the blocked reader go so the test can end.
    const int writer = open(FFile.c_str(), O_WRONLY);
    close(writer);
  }
  EXPECT_EQ(read.get(), u"default");
  EXPECT_THROW(ini.WriteString(u"Options", u"k", u"v"), EluIniFile);
  EXPECT_TRUE(fs::is_fifo(FFile));
}

// A write that replaces the file keeps its 0600 mode.
TEST_F(BaseIniFile, ReplacingKeepsPermissionsAndLinks) {
  SetFileText("[Options]\nSearchIndex=1\n");
  chmod(FFile.c_str(), 0600);
  TluIniFile ini(FFile);
  ini.WriteInteger(u"Options", u"SearchIndex", 2);
  EXPECT_EQ(fs::status(FFile).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  const fs::path link = FDir / "Link.ini";
  fs::create_symlink(FFile, link);
  TluIniFile viaLink(link);
  // Written through the symlink: the target's text changes while the link stays a link.
  viaLink.WriteInteger(u"Options", u"SearchIndex", 3);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(FileText(), "[Options]\nSearchIndex=3\n");
}

// A file that holds a secret ends up its owner's alone, whether it was new or open to everyone before.
TEST_F(BaseIniFile, PrivateFileIsWrittenForItsOwnerOnly) {
  const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  // A new file written with SetPrivate gets owner read and write only.
  TluIniFile fresh(FDir / "Torznab.ini");
  fresh.SetPrivate(true);
  fresh.WriteString(u"Jackett", u"ApiKey", u"secret");
  EXPECT_EQ(fs::status(FDir / "Torznab.ini").permissions(), ownerOnly);

  SetFileText("[Jackett]\nUrl=http://127.0.0.1:9117/api\n");
  // 0666 opens the file to everyone; SetPrivate must narrow it to the owner on the next write.
  chmod(FFile.c_str(), 0666);
  TluIniFile open(FFile);
  open.SetPrivate(true);
  open.WriteString(u"Jackett", u"ApiKey", u"secret");
  EXPECT_EQ(fs::status(FFile).permissions(), ownerOnly);
  EXPECT_EQ(FileText(), "[Jackett]\nUrl=http://127.0.0.1:9117/api\nApiKey=secret\n");

  // Without the flag a write keeps what the file had.
  chmod(FFile.c_str(), 0644);
  TluIniFile plain(FFile);
  plain.WriteString(u"Jackett", u"Limit", u"50");
  // Masked with perms::all so only the mode bits are compared: 0644 stays 0644.
  EXPECT_EQ(fs::status(FFile).permissions() & fs::perms::all,
            ownerOnly | fs::perms::group_read | fs::perms::others_read);
}

// Four threads each write 25 distinct keys through one object; 100 keys at the end shows that no
// read-modify-write dropped another thread's key.
TEST_F(BaseIniFile, ConcurrentWritersLoseNoKey) {
  TluIniFile ini(FFile);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&ini, t] {
      for (int i = 0; i < 25; ++i)
        ini.WriteInteger(u"SearchNames", lu::FromUtf8("t" + std::to_string(t) + "-" + std::to_string(i)), i);
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(ini.ReadSection(u"SearchNames").size(), 100u);
}

// Parse followed by Format must give back the exact text, including empty text, CRLF and lone CR
// line ends, blank lines, comments and malformed lines.
TEST(BaseIniText, ParseAndFormatKeepTheText) {
  const std::string texts[] = {
      "", "\n", "[A]\nk=v\n", "[A]\r\nk=v\r\n\r\n; c\r\n", "[A]\rk=v\r", "garbage\n[\n]\n=\n\"\n\"k\"\n",
  };
  for (const auto& text : texts)
    EXPECT_EQ(TluIniFile::Format(TluIniFile::Parse(text)), text);
  // A last line without a break gets one.
  EXPECT_EQ(TluIniFile::Format(TluIniFile::Parse("[A]\nk=v")), "[A]\nk=v\n");
  // Only the first byte-order mark is the file's; a second one belongs to the first line's key.
  const TIniDocument twoMarks = TluIniFile::Parse("\xEF\xBB\xBF\xEF\xBB\xBFk=v\n");
  EXPECT_EQ(TluIniFile::Format(twoMarks), "\xEF\xBB\xBF\xEF\xBB\xBFk=v\n");
  ASSERT_EQ(twoMarks.Lines.size(), 1u);
  // The second mark stays at the start of the key name as U+FEFF.
  EXPECT_EQ(twoMarks.Lines[0].Name, u"\uFEFFk");
}

TEST(BaseIniText, QuotedFormsAreReadBack) {
  struct Case {
    const char* line;
    std::u16string key;
    std::u16string value;
  };
  const Case cases[] = {
      {.line = "\"a=b\"=c", .key = u"a=b", .value = u"c"},
      {.line = "\"  k  \" = \"  v  \"", .key = u"  k  ", .value = u"  v  "},
      {.line = "k=\"line\\nbreak\\ttab\\\\\\\"\"", .key = u"k", .value = u"line\nbreak\ttab\\\""},
      {.line = "k=\"unknown \\q escape\"", .key = u"k", .value = u"unknown \\q escape"},
      {.line = "k=\"not\" closed at the end", .key = u"k", .value = u"\"not\" closed at the end"},
      {.line = "k=\"open", .key = u"k", .value = u"\"open"},
      {.line = "\"open=v", .key = u"\"open", .value = u"v"},
      {.line = "k=plain \\n stays", .key = u"k", .value = u"plain \\n stays"},
      {.line = "k=", .key = u"k", .value = u""},
  };
  for (const auto& c : cases) {
    // Lines[0] is the [S] header and Lines[1] is the entry under test.
    const TIniDocument doc = TluIniFile::Parse(std::string("[S]\n") + c.line + "\n");
    ASSERT_EQ(doc.Lines.size(), 2u) << c.line;
    EXPECT_EQ(doc.Lines[1].Kind, TIniLine::TKind::Entry) << c.line;
    EXPECT_EQ(doc.Lines[1].Name, c.key) << c.line;
    EXPECT_EQ(doc.Lines[1].Value, c.value) << c.line;
  }
}

} // namespace
