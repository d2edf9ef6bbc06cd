#pragma once
// quillon-cli search: one result page of one engine, run through the engine registry exactly as the
// program runs a search.

#include "CliCommands.h"

#include <string>
#include <vector>

namespace cli {

/// search [--engine NAME|INDEX] [--page N] [--json] PHRASE: loads the modules of ProgramDir +
/// "Engines/", calls the chosen entry (function name or registry index, default 0) with a filled search
/// parameter (the phrase cut to 32 bytes at a character boundary, the page text to 8 digits) and prints
/// every hit the engine delivers, in order: one tab-separated line (name, magnet link, date, size,
/// popularity), or with --json one object per line. Then one line on Err with the status and the
/// completion. 0 when at least one hit was delivered, 1 otherwise, 2 usage error.
int RunSearch(const std::vector<std::string>& args, TCliContext& context);

} // namespace cli
