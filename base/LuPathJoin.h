#pragma once
// Joining a folder and a name, and the final '/'s of a folder text: one spelling for every place that
// builds paths, in UTF-8 (the system's own paths) and UTF-16 (paths the user chose).

#include <cstddef>
#include <string>
#include <string_view>

namespace lu {

/// `path` without its final '/'s, never cut below `keep` characters (1 keeps the root "/" as it is; 0 turns
/// it into the empty text). A view into `path`.
[[nodiscard]] std::string_view WithoutFinalSlashes(std::string_view path, std::size_t keep = 0);
[[nodiscard]] std::u16string_view WithoutFinalSlashes(std::u16string_view path, std::size_t keep = 0);

/// `folder` without its final '/'s, one '/', then `name`: ("/a//", "b") gives "/a/b", ("/", "b") "/b".
[[nodiscard]] std::string JoinPath(std::string_view folder, std::string_view name);
[[nodiscard]] std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

/// `path` ending in exactly one '/': several final '/'s become one, none gets one; "" gives "/".
[[nodiscard]] std::string WithFinalSlash(std::string_view path);

} // namespace lu
