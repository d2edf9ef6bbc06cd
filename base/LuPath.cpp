/*
 * Path text helpers over UTF-16 strings with '/' as the only separator: splitting a file name into
 * folder and name, rejoining them, parent folders, and segments counted from the right, all built
 * on the local Segments and JoinLines helpers. Current turns the executable's folder from
 * file-system bytes into UTF-16, and Drive picks from the list GetDriveList returns.
 */
#include "LuPath.h"

#include "LuBasisUnits.h"
#include "LuProgramPaths.h"
#include "LuUtf8.h"

#include <stdexcept>
#include <vector>

namespace {

constexpr char16_t kDelimiter = u'/';

/// The segments of `path` with one final delimiter ignored.
TStringArray Segments(std::u16string_view path) {
  // Only one trailing '/' is dropped before the split, so "a/b/" splits like "a/b".
  if (!path.empty() && path.back() == kDelimiter)
    path.remove_suffix(1);
  return SplitStr(path, u"/");
}

// Each line gets `suffix`, and lines are separated by CR LF with none after the last: {"a","b"}
// with suffix "/" gives "a/\r\nb/".
std::u16string JoinLines(const TStringArray& lines, std::u16string_view suffix) {
  std::u16string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0)
      out += u"\r\n";
    out += lines[i];
    out += suffix;
  }
  return out;
}

} // namespace

std::u16string TluPath::Current() {
  return lu::PathFromBytes(TluProgramPaths::ExecutableFolder());
}

std::u16string TluPath::ExtractFilePath(std::u16string_view Filename, std::u16string_view HeadPath) {
  const auto slash = Filename.rfind(kDelimiter);
  std::u16string out(HeadPath);
  if (slash != std::u16string_view::npos)
    out += Filename.substr(0, slash + 1);
  return out;
}

std::u16string TluPath::ChangeFilePath(std::u16string_view Filename, std::u16string_view Path) {
  std::u16string out(Path);
  // An empty `Path` also gets the '/', so ("a/b.txt", "") gives "/b.txt".
  if (out.empty() || out.back() != kDelimiter)
    out += kDelimiter;
  const auto slash = Filename.rfind(kDelimiter);
  out += slash == std::u16string_view::npos ? Filename : Filename.substr(slash + 1);
  return out;
}

std::u16string TluPath::Parent(std::u16string_view Path) {
  const TStringArray segments = Segments(Path);
  if (segments.size() <= 1)
    return {};
  std::u16string out;
  for (std::size_t i = 0; i + 1 < segments.size(); ++i)
    out += segments[i] + kDelimiter;
  return out;
}

std::u16string TluPath::PathSplit(std::u16string_view Path, int32_t Rindex) {
  const TStringArray segments = Segments(Path);
  if (Rindex == -1)
    return JoinLines(segments, u"/");
  // Rindex counts from the right: with three segments, 1 picks index 2 and 3 picks index 0, while
  // 0, -2 or 4 throw.
  if (Rindex < 1 || static_cast<std::size_t>(Rindex) > segments.size())
    throw std::out_of_range("PathSplit: segment " + std::to_string(Rindex) + " of " +
                            std::to_string(segments.size()));
  return segments[segments.size() - static_cast<std::size_t>(Rindex)] + kDelimiter;
}

std::u16string TluPath::Drive(int32_t Lindex) {
  const TStringArray drives = GetDriveList();
  if (drives.empty())
    return {};
  if (Lindex == -1)
    return JoinLines(drives, u"");
  if (Lindex < 0 || static_cast<std::size_t>(Lindex) >= drives.size())
    throw std::out_of_range("Drive: drive " + std::to_string(Lindex) + " of " +
                            std::to_string(drives.size()));
  return drives[static_cast<std::size_t>(Lindex)];
}
