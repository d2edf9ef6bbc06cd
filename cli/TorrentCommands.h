#pragma once
// quillon-cli commands that read .torrent files.

#include "CliCommands.h"

#include <string>
#include <vector>

namespace cli {

/// magnet [--hash-only] FILE...: one magnet link per loaded file on Out (TorrentMagnetLink: the whole link,
/// or only the v1 hash with --hash-only); a file that does not load or cannot be opened is reported on Err.
/// 0 when every file gave a link, 1 otherwise, 2 without a file or with an unknown option.
int RunMagnet(const std::vector<std::string>& args, TCliContext& context);

/// info [--json] FILE: what the torrent says of itself and its files. 0 loaded, 1 not, 2 usage error.
int RunInfo(const std::vector<std::string>& args, TCliContext& context);

} // namespace cli
