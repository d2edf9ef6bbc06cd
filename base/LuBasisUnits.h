#pragma once
// Small text, path and size helpers shared by the program and the engine modules.
//
// Texts are UTF-16; every position, index and length counts UTF-16 code units, and positions start at 1
// (0 means "not found"). Paths use '/' as their delimiter. None of these functions keeps state, so all of
// them may be called from any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// A growable array of texts, indexed from 0.
using TStringArray = std::vector<std::u16string>;

/// Called by EnumFiles once per matching file with its running number (from 1) and its full path.
/// May be empty.
using TEnumFileEvent = std::function<void(int32_t index, const std::u16string& fileName)>;

/// The pieces of `text` between occurrences of `separator` (exact, case-sensitive), in order. Always at
/// least one piece: an empty text gives one empty piece, a final separator gives an empty last piece, two
/// separators in a row give an empty piece between them, and an empty separator is never found.
[[nodiscard]] TStringArray SplitStr(std::u16string_view text, std::u16string_view separator);

/// The `index`-th piece (from 1) of `text` split at `separator`, as SplitStr would cut it. Empty when
/// `index` is below 1 or past the last piece, and for every index when `separator` is empty.
[[nodiscard]] std::u16string GetSplitStr(std::u16string_view text, std::u16string_view separator,
                                         int32_t index);

/// The characters of `text` from just after the first `beginStr` up to the first `endStr`, both markers
/// found ignoring the case of A-Z; the returned characters are those of `text`, unchanged. The end marker
/// is searched from the start of the text, so one standing before the begin marker gives an empty text,
/// as does a missing or empty end marker. A missing begin marker counts as found at position 0 (the copy
/// then starts at the marker's length; an empty begin marker gives the first characters of the text up to
/// and including the first character of the end marker).
[[nodiscard]] std::u16string GetBetweenStr(std::u16string_view text, std::u16string_view beginStr,
                                           std::u16string_view endStr);

/// True when `text` is not empty and every character is a digit 0-9 or a minus sign (anywhere, repeated).
[[nodiscard]] bool IsNumeric(std::u16string_view text);

/// Appends `text` as the new last element of `array`.
void AddToStringArray(TStringArray& array, std::u16string_view text);

/// A short size text: "1.50KB", "10.0MB", "100G", or a plain number below 1024 bytes (negative sizes
/// too). Two, one or no decimals as the value passes 10 and 100 of its unit; the decimal separator is the
/// one of the process's C locale (the user's, once the program has set it).
[[nodiscard]] std::u16string FormatFileSize(int64_t size);

/// Counts the files in the folder `path` whose extension (the name from its last full stop on, empty when
/// there is none) equals `ext` ignoring the case of A-Z, so `ext` includes the full stop (".so"). Each
/// match raises the count and calls `callback` (when set) with the count and the full path. `path` is
/// trimmed of blanks and control characters and gets a final '/' when it has none. Paths in and out are
/// file-name texts (lu::PathFromBytes): a name that is not UTF-8 is found, and handed on so that
/// lu::PathToBytes gives its very bytes back.
///
/// Non-recursive mode reports only regular files (symbolic links to them included), never folders.
/// Recursive mode also walks every subfolder with the same extension and callback; each nested walk counts
/// on its own from 1 and its count is not added to the caller's. Symbolic links to folders are not
/// walked, so a link pointing back up the tree cannot make the walk endless.
///
/// Returns 0 without any callback when the folder cannot be listed. Entries come in the order the file
/// system lists them, hidden ones included.
int32_t EnumFiles(std::u16string_view path, std::u16string_view ext, bool recursive,
                  const TEnumFileEvent& callback);

/// `path` without one final '/'; the root folder "/" stays as it is.
[[nodiscard]] std::u16string TrimPathDelimiter(std::u16string_view path);

/// The mount points of the real (disk-backed or network) file systems, each ending in '/', in the order
/// of /proc/self/mounts, each listed once. Pseudo file systems (proc, sysfs, tmpfs, cgroup and the like)
/// and mount points that are not folders are left out. Empty when the mount table cannot be read.
[[nodiscard]] TStringArray GetDriveList();

/// The drive list that GetDriveList makes of `mountTable`, text in the format of /proc/self/mounts.
[[nodiscard]] TStringArray DriveListFromMounts(std::string_view mountTable);
