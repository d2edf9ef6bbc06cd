#include "LuIndexPath.h"

#include "LuSystemDirectory.h"
#include "LuUtf8.h"

std::filesystem::path DefaultIndexPath(const std::filesystem::path& programDir) {
  std::error_code error;
  if (!programDir.empty() && std::filesystem::exists(programDir / "portable", error))
    return programDir / "data" / "index.db";
  return std::filesystem::path(lu::PathToBytes(TluSystemDirectory::AppData())) / "quillon" / "index.db";
}
