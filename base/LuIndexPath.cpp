#include "LuIndexPath.h"

#include "LuProgramPaths.h"

std::filesystem::path DefaultIndexPath(const std::filesystem::path& programDir) {
  // The program's folder decides the mode; with none, the index is the user's own.
  const TluProgramPaths paths =
      programDir.empty() ? TluProgramPaths::Installed("/") : TluProgramPaths::ForFolder(programDir.string());
  return paths.IndexDatabase();
}
