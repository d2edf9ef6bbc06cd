#pragma once
// quillon-cli commands that read .torrent files.

#include "CliCommands.h"

#include <string>
#include <vector>

namespace cli {

/// magnet FILE...: one magnet link per loaded file on Out; a file that does not load or cannot be opened
/// is reported on Err. 0 when every file gave a link, 1 otherwise, 2 without a file.
int RunMagnet(const std::vector<std::string>& args, TCliContext& context);

/// info [--json] FILE: what the torrent says of itself and its files. 0 loaded, 1 not, 2 usage error.
int RunInfo(const std::vector<std::string>& args, TCliContext& context);

} // namespace cli
