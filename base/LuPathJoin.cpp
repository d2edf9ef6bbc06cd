/*
 * Trailing-slash trimming and folder/name joining, written once as templates over the character
 * type and offered as UTF-8 and UTF-16 overloads.
 */
#include "LuPathJoin.h"

namespace lu {

namespace {

template <typename TChar>
std::basic_string_view<TChar> TrimFinalSlashes(std::basic_string_view<TChar> path, std::size_t keep) {
  while (path.size() > keep && path.back() == TChar('/'))
    path.remove_suffix(1);
  return path;
}

template <typename TChar>
std::basic_string<TChar> Join(std::basic_string_view<TChar> folder, std::basic_string_view<TChar> name) {
  // Trimmed all the way, so the root "/" becomes empty and the one '/' added next restores it:
  // ("/", "b") gives "/b".
  std::basic_string<TChar> path(TrimFinalSlashes(folder, 0));
  path += TChar('/');
  path += name;
  return path;
}

} // namespace

std::string_view WithoutFinalSlashes(std::string_view path, std::size_t keep) {
  return TrimFinalSlashes(path, keep);
}

std::u16string_view WithoutFinalSlashes(std::u16string_view path, std::size_t keep) {
  return TrimFinalSlashes(path, keep);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  return Join(folder, name);
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
  return Join(folder, name);
}

std::string WithFinalSlash(std::string_view path) {
  // Keep 1 leaves a lone "/" intact: "///" trims to "/" and needs nothing more, while "a//" trims
  // to "a" and gains one '/'.
  std::string folder(TrimFinalSlashes(path, 1));
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  return folder;
}

} // namespace lu
