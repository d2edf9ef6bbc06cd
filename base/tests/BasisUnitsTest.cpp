/*
 * Tests the base library's string, size-formatting, file-enumeration and mount-list helpers
 * through table-driven cases, each failure message naming its case. The file tests run in a fresh
 * sandbox folder per test and build their own files, folders and symbolic links. The mount test
 * feeds a hand-written table, so no real system state decides its outcome.
 */
#include "LuBasisUnits.h"
#include "LuUtf8.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Turns UTF-16 text into UTF-8 so that gtest failure messages can print it.
std::string Show(const std::u16string& text) {
  return lu::ToUtf8(text);
}

TEST(BaseBasis, SplitStrCutsAtEverySeparator) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string separator;
    TStringArray expected;
  };
  // Here n separators always give n+1 pieces, empty ones included, and an empty separator leaves
  // the text whole. The search resumes after each match: "aaa" split at "aa" gives "" and "a", not
  // three pieces.
  const Case cases[] = {
      {.name = "empty text", .text = u"", .separator = u",", .expected = {u""}},
      {.name = "final separator", .text = u"a,b,", .separator = u",", .expected = {u"a", u"b", u""}},
      {.name = "leading separator", .text = u",a", .separator = u",", .expected = {u"", u"a"}},
      {.name = "two in a row", .text = u"a,,b", .separator = u",", .expected = {u"a", u"", u"b"}},
      {.name = "two-character separator",
       .text = u"a::b::c",
       .separator = u"::",
       .expected = {u"a", u"b", u"c"}},
      {.name = "no separator", .text = u"abc", .separator = u";", .expected = {u"abc"}},
      {.name = "empty separator", .text = u"abc", .separator = u"", .expected = {u"abc"}},
      {.name = "overlapping match", .text = u"aaa", .separator = u"aa", .expected = {u"", u"a"}},
      {.name = "case-sensitive", .text = u"aXbxc", .separator = u"x", .expected = {u"aXb", u"c"}},
      {.name = "wide characters",
       .text = u"日期：2024：x",
       .separator = u"：",
       .expected = {u"日期", u"2024", u"x"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitStr(c.text, c.separator), c.expected) << c.name;
}

TEST(BaseBasis, GetSplitStrPicksOnePieceFromOne) {
  struct Case {
    std::u16string text;
    std::u16string separator;
    int32_t index;
    std::u16string expected;
  };
  // Indices count from 1, and 0, a negative index or one past the last piece gives "". An empty
  // separator also gives "", even at index 1, where SplitStr returns the whole text.
  const Case cases[] = {
      {.text = u"a,b,c", .separator = u",", .index = 1, .expected = u"a"},
      {.text = u"a,b,c", .separator = u",", .index = 2, .expected = u"b"},
      {.text = u"a,b,c", .separator = u",", .index = 3, .expected = u"c"},
      {.text = u"a,b,c", .separator = u",", .index = 4, .expected = u""},
      {.text = u"a,b,c", .separator = u",", .index = 0, .expected = u""},
      {.text = u"a,b,c", .separator = u",", .index = -1, .expected = u""},
      {.text = u"a,b,c", .separator = u"", .index = 1, .expected = u""},
      {.text = u"abc", .separator = u",", .index = 1, .expected = u"abc"},
      {.text = u"a::b", .separator = u"::", .index = 2, .expected = u"b"},
      {.text = u"大小：1.2 GB", .separator = u"：", .index = 2, .expected = u"1.2 GB"},
      {.text = u"no colon", .separator = u"：", .index = 2, .expected = u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetSplitStr(c.text, c.separator, c.index), c.expected) << Show(c.text) << " #" << c.index;
}

TEST(BaseBasis, GetSplitStrAgreesWithSplitStr) {
  // Only non-empty separators are used, because with an empty one the two functions differ (see
  // the cases above).
  const std::pair<std::u16string, std::u16string> inputs[] = {
      {u"", u","}, {u",,", u","}, {u"a,b,", u","}, {u"xxyxxyxx", u"xx"}, {u"a--b---c", u"--"}};
  for (const auto& [text, separator] : inputs) {
    const TStringArray pieces = SplitStr(text, separator);
    for (int32_t i = 1; i <= static_cast<int32_t>(pieces.size()); ++i)
      EXPECT_EQ(GetSplitStr(text, separator, i), pieces[i - 1]) << Show(text) << " #" << i;
    // One past the last piece must give "", not the final piece again.
    EXPECT_EQ(GetSplitStr(text, separator, static_cast<int32_t>(pieces.size()) + 1), u"") << Show(text);
  }
}

TEST(BaseBasis, GetBetweenStrFindsMarkersIgnoringCase) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string begin;
    std::u16string end;
    std::u16string expected;
  };
  // Markers match ignoring ASCII case while the copied text keeps its case. An end marker that
  // comes before the begin marker gives "", even though another one follows: "]a[b]" gives ""
  // rather than "b".
  const Case cases[] = {
      {.name = "plain", .text = u"<b>bold</b>", .begin = u"<b>", .end = u"</b>", .expected = u"bold"},
      {.name = "markers differ in case",
       .text = u"xxSTARTaBcEND",
       .begin = u"start",
       .end = u"end",
       .expected = u"aBc"},
      {.name = "end before begin", .text = u"]a[b]", .begin = u"[", .end = u"]", .expected = u""},
      {.name = "end missing", .text = u"[abc", .begin = u"[", .end = u"]", .expected = u""},
      {.name = "end empty", .text = u"[abc]", .begin = u"[", .end = u"", .expected = u""},
      {.name = "adjacent markers", .text = u"[]", .begin = u"[", .end = u"]", .expected = u""},
      {.name = "first of several", .text = u"[a][b]", .begin = u"[", .end = u"]", .expected = u"a"},
      // A missing begin marker counts as found at 0, so the copy starts at its length.
      {.name = "begin missing", .text = u"abcdef]", .begin = u"xyz", .end = u"]", .expected = u"cdef"},
      {.name = "begin empty", .text = u"abc]d", .begin = u"", .end = u"]", .expected = u"abc]"},
      {.name = "non-ASCII kept", .text = u"<I>é磁</i>", .begin = u"<i>", .end = u"</I>", .expected = u"é磁"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetBetweenStr(c.text, c.begin, c.end), c.expected) << c.name;
}

TEST(BaseBasis, IsNumericAcceptsDigitsAndMinusSigns) {
  struct Case {
    std::u16string text;
    bool expected;
  };
  // Only ASCII digits and '-' count, in any order and number, so "-" and "1-2--" pass. An empty
  // text fails, and there is no length limit (300 digits pass).
  const Case cases[] = {
      {.text = u"", .expected = false},
      {.text = u"-", .expected = true},
      {.text = u"0123", .expected = true},
      {.text = u"1-2--", .expected = true},
      {.text = u"12 3", .expected = false},
      {.text = u"12a", .expected = false},
      {.text = u"+1", .expected = false},
      {.text = u"1.5", .expected = false},
      {.text = u"١٢", .expected = false},
      {.text = std::u16string(300, u'7'), .expected = true},
      {.text = std::u16string(300, u'7') + u"x", .expected = false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsNumeric(c.text), c.expected) << Show(c.text);
}

TEST(BaseBasis, AddToStringArrayAppendsAtTheEnd) {
  // Empty strings are appended like any other, in the order of the calls.
  TStringArray array{u"a"};
  AddToStringArray(array, u"b");
  AddToStringArray(array, u"");
  EXPECT_EQ(array, (TStringArray{u"a", u"b", u""}));
}

TEST(BaseBasis, FormatFileSizePicksUnitAndDecimals) {
  constexpr int64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  struct Case {
    int64_t size;
    std::u16string expected;
  };
  // Below 1024 the plain number is shown. From 1 KB on, a value under 10 units gets two decimals,
  // under 100 one, and above that none. Rounding comes after that choice, so 10239 bytes (9.999
  // KB) shows as "10.00KB". From 100 GB on, the unit is "G" in whole units, and a negative size is
  // the plain number however large.
  const Case cases[] = {
      {.size = 0, .expected = u"0"},
      {.size = 1023, .expected = u"1023"},
      {.size = 1024, .expected = u"1.00KB"},
      {.size = 1536, .expected = u"1.50KB"},
      {.size = 10 * kKiB - 1, .expected = u"10.00KB"},
      {.size = 10 * kKiB, .expected = u"10.0KB"},
      {.size = 100 * kKiB, .expected = u"100KB"},
      {.size = kMiB, .expected = u"1.00MB"},
      {.size = 15 * kMiB / 2, .expected = u"7.50MB"},
      {.size = 10 * kMiB, .expected = u"10.0MB"},
      {.size = 700 * kMiB, .expected = u"700MB"},
      {.size = kGiB, .expected = u"1.00GB"},
      {.size = 10 * kGiB, .expected = u"10.0GB"},
      {.size = 100 * kGiB, .expected = u"100G"},
      {.size = 2048 * kGiB, .expected = u"2048G"},
      {.size = -5, .expected = u"-5"},
      {.size = -5 * kGiB, .expected = u"-5368709120"},
      {.size = INT64_MAX, .expected = u"8589934592G"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFileSize(c.size), c.expected) << c.size;
}

TEST(BaseBasis, TrimPathDelimiterDropsOneFinalSlash) {
  struct Case {
    std::u16string path;
    std::u16string expected;
  };
  // Only one final slash is dropped, and a lone "/" stays.
  const Case cases[] = {
      {.path = u"/home/user/Torrent/", .expected = u"/home/user/Torrent"},
      {.path = u"/home/user/Torrent", .expected = u"/home/user/Torrent"},
      {.path = u"/", .expected = u"/"},
      {.path = u"", .expected = u""},
      {.path = u"a//", .expected = u"a/"},
      {.path = u"ab/", .expected = u"ab"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrimPathDelimiter(c.path), c.expected) << Show(c.path);
}

// A fresh folder per test, removed afterwards.
class BaseBasisFiles : public testkit::TSandboxedTest {
protected:
  // Names may contain folders ("one/a.so"), which the recursive and folder-named tests rely on.
  void MakeFile(const std::string& relative) { Sandbox.Write(relative, "x"); }
  // The sandbox path with a slash appended, the prefix of the full paths EnumFiles reports.
  std::u16string Folder() const { return lu::FromUtf8(root_.string()) + u"/"; }

  /// The callback's arguments of one walk, by full path.
  struct TWalk {
    // Holds EnumFiles' return value. The seen map holds each reported full path with its index,
    // and the order list keeps the indices in the order the callback received them.
    int32_t result = 0;
    std::map<std::u16string, int32_t> seen;
    std::vector<int32_t> order;
  };
  static TWalk Walk(const std::u16string& path, const std::u16string& ext, bool recursive) {
    TWalk walk;
    walk.result = EnumFiles(path, ext, recursive, [&](int32_t index, const std::u16string& fileName) {
      walk.seen[fileName] = index;
      walk.order.push_back(index);
    });
    return walk;
  }

  // Declared in the derived class, so it is set from Sandbox after the base class has been
  // constructed.
  const fs::path root_ = Sandbox.Path();
};

TEST_F(BaseBasisFiles, EnumFilesReportsMatchingFilesOnly) {
  // Hidden files and any case of the extension count. A bare "so", a later extension ("d.so.bak")
  // and a folder named "sub.so" do not, nor does the file inside that folder, since the walk is
  // not recursive.
  for (const char* name : {"a.so", "b.SO", ".hidden.so", "c.txt", "so", "d.so.bak", "sub.so/inner.so"})
    MakeFile(name);
  const TWalk walk = Walk(Folder(), u".so", false);
  EXPECT_EQ(walk.result, 3);
  ASSERT_EQ(walk.seen.size(), 3u);
  for (const std::u16string name : {u"a.so", u"b.SO", u".hidden.so"})
    EXPECT_TRUE(walk.seen.contains(Folder() + name)) << Show(name);
  // Indices run from 1 without gaps, in the order of the calls.
  EXPECT_EQ(walk.order, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(BaseBasisFiles, EnumFilesMatchesExtensionIgnoringCase) {
  MakeFile("x.DLL");
  MakeFile("Y.Torrent");
  MakeFile("plain");
  struct Case {
    std::u16string ext;
    int32_t expected;
  };
  // The extension includes its dot, so "dll" matches nothing, while an empty extension matches
  // exactly one of the three files.
  const Case cases[] = {{.ext = u".dll", .expected = 1},
                        {.ext = u".TORRENT", .expected = 1},
                        {.ext = u"dll", .expected = 0},
                        {.ext = u"", .expected = 1},
                        {.ext = u".dl", .expected = 0}};
  for (const auto& c : cases)
    EXPECT_EQ(EnumFiles(Folder(), c.ext, false, {}), c.expected) << Show(c.ext);
}

TEST_F(BaseBasisFiles, EnumFilesTrimsThePathAndAddsTheSlash) {
  MakeFile("a.torrent");
  const std::u16string bare = lu::FromUtf8(root_.string());
  // Spaces, tabs, CR and LF around the path are dropped, and the missing slash is added before
  // names are joined.
  const TWalk walk = Walk(u" \t" + bare + u"\r\n ", u".torrent", false);
  EXPECT_EQ(walk.result, 1);
  EXPECT_TRUE(walk.seen.contains(bare + u"/a.torrent"));
}

TEST_F(BaseBasisFiles, EnumFilesOnAMissingFolderCallsNothing) {
  bool called = false;
  // A missing folder gives 0 without calling the callback, whether or not the walk is recursive.
  EXPECT_EQ(
      EnumFiles(Folder() + u"missing", u".so", false, [&](int32_t, const std::u16string&) { called = true; }),
      0);
  EXPECT_EQ(
      EnumFiles(Folder() + u"missing", u".so", true, [&](int32_t, const std::u16string&) { called = true; }),
      0);
  EXPECT_FALSE(called);
}

TEST_F(BaseBasisFiles, EnumFilesOnAFileCountsNothing) {
  MakeFile("a.so");
  // A path that names a file rather than a folder counts nothing.
  EXPECT_EQ(EnumFiles(Folder() + u"a.so", u".so", false, {}), 0);
}

TEST_F(BaseBasisFiles, EnumFilesRecursiveCountsEachFolderOnItsOwn) {
  for (const char* name : {"top.so", "one/a.so", "one/b.so", "one/two/c.so", "one/skip.txt"})
    MakeFile(name);
  // A link back up the tree must not make the walk endless.
  fs::create_directory_symlink(root_, root_ / "one" / "loop.so");
  const TWalk walk = Walk(Folder(), u".so", true);
  // The return is 1, not the total of 4, and indices start again at 1 in each folder, so a.so and
  // b.so get 1 and 2 in some order. The link loop.so is neither reported nor walked into.
  EXPECT_EQ(walk.result, 1);
  ASSERT_EQ(walk.seen.size(), 4u);
  EXPECT_EQ(walk.seen.at(Folder() + u"top.so"), 1);
  EXPECT_EQ(walk.seen.at(Folder() + u"one/two/c.so"), 1);
  const int32_t a = walk.seen.at(Folder() + u"one/a.so");
  const int32_t b = walk.seen.at(Folder() + u"one/b.so");
  EXPECT_EQ(std::min(a, b), 1);
  EXPECT_EQ(std::max(a, b), 2);
}

TEST_F(BaseBasisFiles, EnumFilesFollowsLinksToFilesOnly) {
  MakeFile("real.so");
  fs::create_symlink(root_ / "real.so", root_ / "link.so");
  fs::create_symlink(root_ / "gone", root_ / "dangling.so");
  const TWalk walk = Walk(Folder(), u".so", false);
  // The link to a file counts along with the file itself, giving 2, while a link to nothing is
  // skipped.
  EXPECT_EQ(walk.result, 2);
  EXPECT_TRUE(walk.seen.contains(Folder() + u"link.so"));
  EXPECT_FALSE(walk.seen.contains(Folder() + u"dangling.so"));
}

TEST_F(BaseBasisFiles, DriveListKeepsRealFolderMounts) {
  fs::create_directories(root_ / "with blank");
  fs::create_directories(root_ / "usb");
  MakeFile("hosts");
  const std::string base = root_.string();
  // Mount-table lines covering the root, pseudo mounts, a blank escaped as "\040", a mount on a
  // file, one folder with and without a final slash, a missing folder, and a line with too few
  // fields.
  const std::string table = "/dev/vda / ext4 rw 0 0\n"
                            "proc /proc proc rw 0 0\n"
                            "tmpfs /dev/shm tmpfs rw 0 0\n"
                            "/dev/sdb1 " +
                            base +
                            "/with\\040blank vfat rw 0 0\n"
                            "/dev/vda " +
                            base +
                            "/hosts ext4 rw 0 0\n"
                            "/dev/sdc1 " +
                            base +
                            "/usb/ ext4 rw 0 0\n"
                            "/dev/sdc1 " +
                            base +
                            "/usb ext4 rw 0 0\n"
                            "server:/share " +
                            base +
                            "/missing nfs4 rw 0 0\n"
                            "broken-line\n"
                            "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0";
  const std::u16string folder = lu::FromUtf8(base);
  // Only existing folders are kept, in table order, each listed once with a final slash and "\040"
  // turned back into a blank. The proc, tmpfs and cgroup2 lines, the file, the missing folder and
  // the broken line are all left out.
  EXPECT_EQ(DriveListFromMounts(table), (TStringArray{u"/", folder + u"/with blank/", folder + u"/usb/"}));
}

TEST(BaseBasis, DriveListOfThisSystemHoldsTheRoot) {
  const TStringArray drives = GetDriveList();
  EXPECT_NE(std::find(drives.begin(), drives.end(), u"/"), drives.end());
  for (const auto& drive : drives) {
    EXPECT_EQ(drive.back(), u'/') << Show(drive);
    // rfind at position 0 tests for a prefix, so no entry may lie under /proc/.
    EXPECT_NE(drive.rfind(u"/proc/", 0), 0u) << Show(drive);
  }
}

} // namespace
