#pragma once
// Where the local DHT index lives. Both the crawler (quillon-cli index) and the engine module that
// searches the index ask here, so they always meet at the same file.

#include <filesystem>

/// The index database of the program whose folder is `programDir`, as TluProgramPaths decides it:
/// "data/index.db" beside the program when that folder is portable (it holds a file named "portable"),
/// else "quillon/index.db" under the user's data folder ($XDG_DATA_HOME, default ~/.local/share). Neither
/// the file nor its folder is made here (the index store makes the folder).
[[nodiscard]] std::filesystem::path DefaultIndexPath(const std::filesystem::path& programDir);
