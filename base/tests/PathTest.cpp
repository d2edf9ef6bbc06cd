/*
 * Unit tests for the path helpers. Each helper is driven through a table of inputs and expected
 * outputs, and a failing input is printed as UTF-8. They fix how a folder part is taken from or
 * replaced in a file name, and how a parent is found. They also cover how a path splits into
 * segments counted from the right, how the drive list is read and joined, and what the current
 * folder is. The last tests check how joins and trailing-slash trimming treat repeated and missing
 * delimiters.
 */
#include "LuBasisUnits.h"
#include "LuPath.h"
#include "LuPathJoin.h"
#include "LuUtf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

// Converts UTF-16 test text to UTF-8 so gtest failure messages show the input readably.
std::string Show(const std::u16string& text) {
  return lu::ToUtf8(text);
}

/// A path of `count` segments below the root: "/s/s/.../s".
std::u16string DeepPath(int count) {
  std::u16string path;
  // DeepPath(3) gives "/s/s/s", so DeepPath(299) + "/" is the expected parent of DeepPath(300).
  for (int i = 0; i < count; ++i)
    path += u"/s";
  return path;
}

TEST(BasePath, ExtractFilePathPrefixesTheFolderPart) {
  struct Case {
    std::u16string filename;
    std::u16string head;
    std::u16string expected;
  };
  // An empty head leaves the folder part alone, and a non-empty head is put in front of it, so
  // "x/y.so" under "/base/" gives "/base/x/". A name with no '/' has an empty folder part and
  // yields just the head.
  const Case cases[] = {
      {.filename = u"/a/b/c.txt", .head = u"", .expected = u"/a/b/"},
      {.filename = u"/a/b/", .head = u"", .expected = u"/a/b/"},
      {.filename = u"/c.txt", .head = u"", .expected = u"/"},
      {.filename = u"c.txt", .head = u"", .expected = u""},
      {.filename = u"c.txt", .head = u"/head/", .expected = u"/head/"},
      {.filename = u"x/y.so", .head = u"/base/", .expected = u"/base/x/"},
      {.filename = u"C:x", .head = u"", .expected = u""}, // a colon is an ordinary character here
  };
  for (const auto& c : cases)
    EXPECT_EQ(TluPath::ExtractFilePath(c.filename, c.head), c.expected) << Show(c.filename);
}

TEST(BasePath, ChangeFilePathMovesTheNameIntoAnotherFolder) {
  struct Case {
    std::u16string filename;
    std::u16string path;
    std::u16string expected;
  };
  // The folder argument gets a delimiter only when it lacks one, so "/dl" and "/dl/" give the same
  // result. A file name ending in '/' has an empty name part and yields only the folder with its
  // slash.
  const Case cases[] = {
      {.filename = u"/x/y/a.torrent", .path = u"/dl", .expected = u"/dl/a.torrent"},
      {.filename = u"/x/y/a.torrent", .path = u"/dl/", .expected = u"/dl/a.torrent"},
      {.filename = u"a.torrent", .path = u"rel", .expected = u"rel/a.torrent"},
      {.filename = u"/x/y/", .path = u"/dl", .expected = u"/dl/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TluPath::ChangeFilePath(c.filename, c.path), c.expected) << Show(c.filename);
}

TEST(BasePath, ParentDropsTheLastSegment) {
  struct Case {
    std::u16string path;
    std::u16string expected;
  };
  // The parent keeps its trailing slash. The root, the empty path and a bare name have no parent
  // and give an empty result. A trailing slash on the input is ignored, so "/home/user/" and
  // "/home/user" both give "/home/".
  const Case cases[] = {
      {.path = u"/", .expected = u""},
      {.path = u"", .expected = u""},
      {.path = u"name", .expected = u""},
      {.path = u"/home", .expected = u"/"},
      {.path = u"/home/user", .expected = u"/home/"},
      {.path = u"/home/user/", .expected = u"/home/"},
      {.path = u"a/b/c", .expected = u"a/b/"},
      {.path = DeepPath(300), .expected = DeepPath(299) + u"/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TluPath::Parent(c.path), c.expected) << Show(c.path);
}

TEST(BasePath, PathSplitCountsSegmentsFromTheRight) {
  struct Case {
    std::u16string path;
    int32_t rindex;
    std::u16string expected;
  };
  // Segments are numbered from the right starting at 1, and each comes back with a trailing '/'.
  // The root counts as a segment "/", so "/home/user/Torrent" has four and index 4 gives "/".
  // Index -1 returns all segments from the left, joined by CR LF.
  const Case cases[] = {
      {.path = u"/home/user/Torrent/", .rindex = -1, .expected = u"/\r\nhome/\r\nuser/\r\nTorrent/"},
      {.path = u"/home/user/Torrent", .rindex = 1, .expected = u"Torrent/"},
      {.path = u"/home/user/Torrent", .rindex = 3, .expected = u"home/"},
      {.path = u"/home/user/Torrent", .rindex = 4, .expected = u"/"},
      {.path = u"name", .rindex = -1, .expected = u"name/"},
      {.path = DeepPath(300), .rindex = 301, .expected = u"/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TluPath::PathSplit(c.path, c.rindex), c.expected) << Show(c.path) << " #" << c.rindex;
}

TEST(BasePath, PathSplitRejectsIndexesOutsideTheSegments) {
  // Zero, anything below -1 and anything above the segment count (four here) throw out_of_range
  // instead of returning empty text.
  for (const int32_t rindex : {0, 5, -2, 1000})
    EXPECT_THROW((void)TluPath::PathSplit(u"/home/user/Torrent", rindex), std::out_of_range) << rindex;
}

TEST(BasePath, DriveReadsTheDriveList) {
  // Drive mirrors GetDriveList. Index -1 joins all entries with CR LF, 0 to size-1 pick one entry,
  // and indexes past the end or below -1 throw.
  const TStringArray drives = GetDriveList();
  ASSERT_FALSE(drives.empty());
  std::u16string all;
  for (const auto& drive : drives)
    all += (all.empty() ? u"" : u"\r\n") + drive;
  EXPECT_EQ(TluPath::Drive(-1), all);
  EXPECT_EQ(TluPath::Drive(0), drives.front());
  EXPECT_EQ(TluPath::Drive(static_cast<int32_t>(drives.size()) - 1), drives.back());
  EXPECT_THROW((void)TluPath::Drive(static_cast<int32_t>(drives.size())), std::out_of_range);
  EXPECT_THROW((void)TluPath::Drive(-2), std::out_of_range);
}

TEST(BasePath, CurrentIsTheFolderOfThisProgram) {
  // The expected folder is canonicalised so symlinks in the build path cannot break the
  // comparison, and Current must end in '/'.
  const auto expected = std::filesystem::canonical(std::filesystem::path(QUILLON_BUILD_DIR) / "tests");
  EXPECT_EQ(TluPath::Current(), lu::FromUtf8(expected.string()) + u"/");
}

} // namespace

// Any run of final slashes on the folder collapses into one delimiter before the name. An empty
// name still leaves the trailing '/', and an empty folder is read as the root, giving "/.config".
TEST(BasePath, JoinPathAddsOneDelimiter) {
  EXPECT_EQ(lu::JoinPath(u"/home/u/Torrent", u""), u"/home/u/Torrent/");
  EXPECT_EQ(lu::JoinPath(u"/home/u/Torrent/", u""), u"/home/u/Torrent/");
  EXPECT_EQ(lu::JoinPath(u"/home/u/Torrent", u"a.torrent"), u"/home/u/Torrent/a.torrent");
  EXPECT_EQ(lu::JoinPath(u"/home/u/Torrent/", u"a.torrent"), u"/home/u/Torrent/a.torrent");
  EXPECT_EQ(lu::JoinPath(u"/", u"a.torrent"), u"/a.torrent");
  EXPECT_EQ(lu::JoinPath(u"/home/u//", u"a.torrent"), u"/home/u/a.torrent");
  EXPECT_EQ(lu::JoinPath("/home/u//", "x"), "/home/u/x");
  EXPECT_EQ(lu::JoinPath("", ".config"), "/.config") << "the root folder spelled without its '/'";
}

TEST(BasePath, FinalSlashesAreTrimmedOrMadeOne) {
  struct TCase {
    std::string_view Path;
    std::string_view Trimmed;     // keep 0
    std::string_view TrimmedRoot; // keep 1
    std::string_view OneSlash;
  };
  // With keep 1 a lone root slash stays, while keep 0 removes it. Inner double slashes are
  // untouched because only the final run is trimmed. WithFinalSlash turns the empty path into "/"
  // and reduces any final run to one slash.
  const TCase cases[] = {
      {.Path = "", .Trimmed = "", .TrimmedRoot = "", .OneSlash = "/"},
      {.Path = "/", .Trimmed = "", .TrimmedRoot = "/", .OneSlash = "/"},
      {.Path = "///", .Trimmed = "", .TrimmedRoot = "/", .OneSlash = "/"},
      {.Path = "/a", .Trimmed = "/a", .TrimmedRoot = "/a", .OneSlash = "/a/"},
      {.Path = "/a/", .Trimmed = "/a", .TrimmedRoot = "/a", .OneSlash = "/a/"},
      {.Path = "/a//b///", .Trimmed = "/a//b", .TrimmedRoot = "/a//b", .OneSlash = "/a//b/"},
      {.Path = "a", .Trimmed = "a", .TrimmedRoot = "a", .OneSlash = "a/"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(lu::WithoutFinalSlashes(c.Path), c.Trimmed) << c.Path;
    EXPECT_EQ(lu::WithoutFinalSlashes(c.Path, 1), c.TrimmedRoot) << c.Path;
    EXPECT_EQ(lu::WithFinalSlash(c.Path), c.OneSlash) << c.Path;
    // The UTF-16 overload is checked against the same UTF-8 table by converting the input in and
    // the result back out.
    const std::u16string wide = lu::FromUtf8(c.Path);
    EXPECT_EQ(lu::ToUtf8(std::u16string(lu::WithoutFinalSlashes(wide, 1))), c.TrimmedRoot) << c.Path;
  }
}
