#pragma once
// Path operations, most importantly the program folder that every file beside the program is found from.
//
// Paths use '/' as their only delimiter. The folder part of a file name is everything up to and including
// its last '/'; the name part is everything after it. All operations are class-level and keep no state.

#include "LuSystemDirectory.h"

#include <cstdint>
#include <string>
#include <string_view>

class TluPath {
public:
  /// The folder of the running program's file, ending in '/'. Empty when the system cannot say where the
  /// program lives.
  [[nodiscard]] static std::u16string Current();

  /// `HeadPath` followed by the folder part of `Filename`.
  [[nodiscard]] static std::u16string ExtractFilePath(std::u16string_view Filename,
                                                      std::u16string_view HeadPath);

  /// `Path` (with a '/' added when it has none at its end) followed by the name part of `Filename`.
  [[nodiscard]] static std::u16string ChangeFilePath(std::u16string_view Filename, std::u16string_view Path);

  /// The parent folder of `Path` (one final '/' ignored), ending in '/'; empty for a path of one segment,
  /// such as the root "/" or a bare name.
  [[nodiscard]] static std::u16string Parent(std::u16string_view Path);

  /// The segments of `Path` (one final '/' ignored, split at every '/'), each followed by '/'. With
  /// `Rindex` -1 all of them, joined by CR LF; otherwise the `Rindex`-th from the right (1 is the last).
  /// Throws std::out_of_range for any other `Rindex` outside 1..segments.
  [[nodiscard]] static std::u16string PathSplit(std::u16string_view Path, int32_t Rindex);

  /// The drive roots of GetDriveList: with `Lindex` -1 all of them joined by CR LF, otherwise the one at
  /// 0-based `Lindex`. Empty when there are no drives; throws std::out_of_range for an `Lindex` outside the
  /// list otherwise.
  [[nodiscard]] static std::u16string Drive(int32_t Lindex);

  /// A handle on the system folder operations.
  [[nodiscard]] static TluSystemDirectory SystemDirectory() { return {}; }
};
