/*
 * Shared helpers for UTF-16 text, size text and the POSIX file system. Pos and Copy give 1-based
 * find and cut, which GetBetweenStr applies to an uppercased copy of the same length; SplitStr and
 * GetSplitStr split on a separator. EnumFiles normalises a folder path and WalkFolder lists it
 * with opendir and readdir, classing entries with lstat and stat. GetDriveList reads
 * /proc/self/mounts, and DriveListFromMounts keeps the mount points that are real folders.
 */
#include "LuBasisUnits.h"

#include "LuAsciiCase.h"

#include "LuUtf8.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr char16_t kPathDelimiter = u'/';

// Only A-Z change, so the copy keeps the length and positions of `text`; GetBetweenStr cuts the
// original at positions found in the copy.
std::u16string UpperAscii(std::u16string_view text) {
  std::u16string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char16_t c) { return lu::AsciiUpper(c); });
  return out;
}

/// 1-based position of the first `sub` in `text`, 0 when absent or when `sub` is empty.
int64_t Pos(std::u16string_view sub, std::u16string_view text) {
  // Example: Pos(u"lo", u"hello") is 4.
  if (sub.empty())
    return 0;
  const auto at = text.find(sub);
  return at == std::u16string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

/// `count` characters of `text` from the 1-based `index`. An index below 1 starts at 1 and still takes
/// `count` characters; the copy stops at the end of the text; a count of 0 or less copies nothing.
std::u16string Copy(std::u16string_view text, int64_t index, int64_t count) {
  // Examples on "hello": index 0 with count 2 gives "he", index 4 with count 10 gives "lo", and
  // index 6 gives nothing.
  if (count <= 0)
    return {};
  if (index < 1)
    index = 1;
  const auto size = static_cast<int64_t>(text.size());
  if (index > size)
    return {};
  return std::u16string(text.substr(static_cast<std::size_t>(index - 1),
                                    static_cast<std::size_t>(std::min(count, size - index + 1))));
}

std::u16string_view TrimControls(std::u16string_view text) {
  while (!text.empty() && text.front() <= u' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ')
    text.remove_suffix(1);
  return text;
}

// The extension runs from the last dot, dot included, so `ext` must carry its dot: ".torrent"
// matches "a.TORRENT", "a.tar.gz" has ".gz", and a name without a dot matches only an empty `ext`.
bool ExtensionMatches(std::u16string_view name, std::u16string_view ext) {
  const auto dot = name.rfind(u'.');
  const std::u16string_view own = dot == std::u16string_view::npos ? std::u16string_view{} : name.substr(dot);
  return lu::SameIgnoringAsciiCase(own, ext);
}

enum class TEntryKind { Other, File, Folder, FolderLink };

TEntryKind KindOf(const std::string& fullPath) {
  // lstat comes first, so a link is seen as a link: a link to a folder is FolderLink, which
  // WalkFolder neither enters nor counts; a link to a regular file counts as a file; a broken link
  // is Other.
  struct stat own {};
  if (lstat(fullPath.c_str(), &own) != 0)
    return TEntryKind::Other;
  if (S_ISDIR(own.st_mode))
    return TEntryKind::Folder;
  if (S_ISREG(own.st_mode))
    return TEntryKind::File;
  if (!S_ISLNK(own.st_mode))
    return TEntryKind::Other;
  struct stat target {};
  if (stat(fullPath.c_str(), &target) != 0)
    return TEntryKind::Other;
  if (S_ISDIR(target.st_mode))
    return TEntryKind::FolderLink;
  return S_ISREG(target.st_mode) ? TEntryKind::File : TEntryKind::Other;
}

struct TDirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

/// The walk of one folder; `folder` ends in '/'.
int32_t WalkFolder(const std::u16string& folder, std::u16string_view ext, bool recursive,
                   const TEnumFileEvent& callback) {
  // A folder that cannot be opened yields 0 and no callback; entries come in readdir's order,
  // unsorted.
  const std::string folderBytes = lu::PathToBytes(folder);
  const std::unique_ptr<DIR, TDirCloser> dir(opendir(folderBytes.c_str()));
  if (!dir)
    return 0;
  int32_t count = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view rawName = entry->d_name;
    if (rawName == "." || rawName == "..")
      continue;
    // Reversibly: a name that is not UTF-8 must still be found again by what it is handed on as.
    const std::u16string name = lu::PathFromBytes(rawName);
    const std::u16string full = folder + name;
    const TEntryKind kind = KindOf(folderBytes + std::string(rawName));
    if (kind == TEntryKind::Folder) {
      // The returned count covers this folder's files only: a subfolder's result is dropped, and
      // its callback numbers start again at 1.
      if (recursive)
        WalkFolder(full + kPathDelimiter, ext, recursive, callback);
      continue;
    }
    if (kind != TEntryKind::File || !ExtensionMatches(name, ext))
      continue;
    ++count;
    if (callback)
      callback(count, full);
  }
  return count;
}

/// Undoes the octal escapes (\040 for a blank and the like) of a field of the mount table.
std::string UnescapeMountField(std::string_view field) {
  // Example: the field "/mnt/my\040disk/x" becomes "/mnt/my disk/x"; a backslash without three
  // octal digits after it is kept as it is.
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
      if (isOctal(field[i + 1]) && isOctal(field[i + 2]) && isOctal(field[i + 3])) {
        out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                 (field[i + 3] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool IsPseudoFileSystem(std::string_view type) {
  static constexpr std::string_view kPseudo[] = {
      "autofs", "binfmt_misc", "bpf",      "cgroup",  "cgroup2",    "configfs",   "debugfs",
      "devpts", "devtmpfs",    "efivarfs", "fusectl", "hugetlbfs",  "mqueue",     "nsfs",
      "proc",   "pstore",      "ramfs",    "rootfs",  "rpc_pipefs", "securityfs", "selinuxfs",
      "sockfs", "squashfs",    "sysfs",    "tmpfs",   "tracefs",    "pipefs",     "fuse.portal"};
  return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

} // namespace

// Empty pieces are kept, so "a,,b" on "," gives "a", "", "b"; an empty separator gives the whole
// text as the only piece.
TStringArray SplitStr(std::u16string_view text, std::u16string_view separator) {
  TStringArray pieces;
  std::size_t from = 0;
  for (;;) {
    const auto at = separator.empty() ? std::u16string_view::npos : text.find(separator, from);
    if (at == std::u16string_view::npos) {
      pieces.emplace_back(text.substr(from));
      return pieces;
    }
    pieces.emplace_back(text.substr(from, at - from));
    from = at + separator.size();
  }
}

// Pieces count from 1: on "a,b,c" with ",", index 3 is "c" (the rest after the last separator) and
// index 4 is empty.
std::u16string GetSplitStr(std::u16string_view text, std::u16string_view separator, int32_t index) {
  // An empty separator would match at every position without moving on: no piece is ever complete.
  if (index < 1 || separator.empty())
    return {};
  std::size_t from = 0;
  for (int32_t piece = 1;; ++piece) {
    const auto at = text.find(separator, from);
    if (at == std::u16string_view::npos)
      return piece == index ? std::u16string(text.substr(from)) : std::u16string{};
    if (piece == index)
      return std::u16string(text.substr(from, at - from));
    from = at + separator.size();
  }
}

// Both markers are found from the text's start, ignoring ASCII case. Trace for "<b>x</b>" between
// "<B>" and "</B>": start = 1 + 3 = 4, stop = 5, and Copy(text, 4, 1) gives "x". A missing end
// marker makes stop 0, so the count is not positive and the result is empty.
std::u16string GetBetweenStr(std::u16string_view text, std::u16string_view beginStr,
                             std::u16string_view endStr) {
  const std::u16string upperText = UpperAscii(text);
  const int64_t start = Pos(UpperAscii(beginStr), upperText) + static_cast<int64_t>(beginStr.size());
  const int64_t stop = Pos(UpperAscii(endStr), upperText);
  return Copy(text, start, stop - start);
}

// '-' is accepted anywhere, so "1-2" and "-" count as numeric; an empty text does not.
bool IsNumeric(std::u16string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char16_t c) { return (c >= u'0' && c <= u'9') || c == u'-'; });
}

void AddToStringArray(TStringArray& array, std::u16string_view text) {
  array.emplace_back(text);
}

// Thresholds step by powers of 1024, with fewer decimals as the value grows: 500 prints "500" with
// no unit, 1536 gives " 1.50KB", trimmed to "1.50KB", and 150 MiB gives "150MB". From 100 GiB the
// unit is "G" alone, so 200 GiB gives "200G". A negative size passes no threshold and prints as
// plain bytes.
std::u16string FormatFileSize(int64_t size) {
  constexpr double kKiB = 1024.0, kMiB = 1048576.0, kGiB = 1073741824.0;
  const double s = static_cast<double>(size);
  double shown = s;
  const char* format = "%5.0f ";
  if (s / 100 >= kGiB) {
    shown = s / kGiB, format = "%5.0fG";
  } else if (s / 10 >= kGiB) {
    shown = s / kGiB, format = "%5.1fGB";
  } else if (s >= kGiB) {
    shown = s / kGiB, format = "%5.2fGB";
  } else if (s >= 100 * kMiB) {
    shown = s / kMiB, format = "%5.0fMB";
  } else if (s >= 10 * kMiB) {
    shown = s / kMiB, format = "%5.1fMB";
  } else if (s >= kMiB) {
    shown = s / kMiB, format = "%5.2fMB";
  } else if (s >= 100 * kKiB) {
    shown = s / kKiB, format = "%5.0fKB";
  } else if (s >= 10 * kKiB) {
    shown = s / kKiB, format = "%5.1fKB";
  } else if (s >= kKiB) {
    shown = s / kKiB, format = "%5.2fKB";
  }
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, format, shown);
  if (length < 0)
    return {};
  const std::u16string text =
      lu::FromUtf8(std::string_view(buffer, std::min<std::size_t>(length, sizeof buffer - 1)));
  std::u16string_view trimmed = text;
  while (!trimmed.empty() && trimmed.front() == u' ')
    trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == u' ')
    trimmed.remove_suffix(1);
  return std::u16string(trimmed);
}

int32_t EnumFiles(std::u16string_view path, std::u16string_view ext, bool recursive,
                  const TEnumFileEvent& callback) {
  // Blanks and control characters around `path` go and a missing '/' is added, so WalkFolder
  // always gets a folder ending in '/'; an empty or all-blank path becomes "/".
  std::u16string folder(TrimControls(path));
  if (folder.empty() || folder.back() != kPathDelimiter)
    folder += kPathDelimiter;
  return WalkFolder(folder, ext, recursive, callback);
}

std::u16string TrimPathDelimiter(std::u16string_view path) {
  // Only one trailing '/' goes, and "/" itself stays: "a//" gives "a/".
  if (path.size() > 1 && path.back() == kPathDelimiter)
    path.remove_suffix(1);
  return std::u16string(path);
}

TStringArray DriveListFromMounts(std::string_view mountTable) {
  // Example: the line "/dev/sda1 /mnt/my\040disk ext4 rw 0 0" yields "/mnt/my disk/". A line with
  // fewer than three fields, a relative mount point, a listed pseudo type or a point that is no
  // existing folder is skipped, and a point mounted twice is listed once, in table order.
  TStringArray drives;
  while (!mountTable.empty()) {
    // A last line without '\n' gets npos from find, which min turns into the table's end.
    const auto lineEnd = std::min(mountTable.find('\n'), mountTable.size());
    const std::string_view line = mountTable.substr(0, lineEnd);
    mountTable.remove_prefix(std::min(lineEnd + 1, mountTable.size()));
    // Fields: source, mount point, type, options, dump, pass; blanks inside a field are escaped.
    const auto end1 = line.find(' ');
    const auto end2 = end1 == std::string_view::npos ? end1 : line.find(' ', end1 + 1);
    if (end2 == std::string_view::npos)
      continue;
    const auto end3 = std::min(line.find(' ', end2 + 1), line.size());
    const std::string mountPoint = UnescapeMountField(line.substr(end1 + 1, end2 - end1 - 1));
    const std::string_view type = line.substr(end2 + 1, end3 - end2 - 1);
    if (mountPoint.empty() || mountPoint.front() != '/' || IsPseudoFileSystem(type))
      continue;
    // Single files bind-mounted into containers (/etc/hosts and the like) are no drives.
    struct stat info {};
    if (stat(mountPoint.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      continue;
    std::u16string root = lu::FromUtf8(mountPoint);
    if (root.back() != kPathDelimiter)
      root += kPathDelimiter;
    if (std::find(drives.begin(), drives.end(), root) == drives.end())
      drives.push_back(std::move(root));
  }
  return drives;
}

TStringArray GetDriveList() {
  // A table that cannot be read leaves the string empty, which gives an empty list.
  std::ifstream mounts("/proc/self/mounts", std::ios::binary);
  const std::string table((std::istreambuf_iterator<char>(mounts)), std::istreambuf_iterator<char>());
  return DriveListFromMounts(table);
}
