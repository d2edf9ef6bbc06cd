#pragma once
// quillon-cli download: the download dialog's work without a window.

#include "CliCommands.h"

#include <string>
#include <vector>

namespace cli {

/// download [--service N] [--dir DIR] MAGNET: fetches the torrent of MAGNET from cache service N (0 to 4,
/// default 0; hosts from Config.ini [Hosts] Cache0..Cache4 in ProgramDir, else the built-in ones), or with
/// N = 5 from the swarm's peers (time limit and DHT switch from Config.ini [Options] SwarmTimeout and
/// SwarmDht), into DIR
/// (default ProgramDir + "Torrent/", which must exist) as <hash>.torrent, with the checks of the dialog.
/// Progress goes to Err (a bar redrawn in place when ErrIsTerminal, else the statistics line about once a
/// second and at the end); the saved path to Out. SIGINT and SIGTERM cancel the transfer and remove its
/// temporary file. 0 saved, 1 refused or failed or cancelled, 2 usage error.
int RunDownload(const std::vector<std::string>& args, TCliContext& context);

} // namespace cli
