#pragma once
// quillon-cli search: one result page of one engine, run through the engine registry exactly as the
// program runs a search.

#include "CliCommands.h"

#include <string>
#include <vector>

namespace cli {

/// search [--engine NAME|INDEX | --all] [--page N] [--json] PHRASE: loads the modules of ProgramDir +
/// "Engines/", calls the chosen entry (function name or registry index, default 0) with a filled search
/// parameter (the phrase cut to 32 bytes at a character boundary, the page text to 8 digits) and prints
/// every hit the engine delivers, in order: one tab-separated line (name, magnet link, date, size,
/// popularity), or with --json one object per line. Then on Err one line with the status and the
/// completion, and the engine's status line as the search dialog shows it ("Ostrel磁力引擎: 3 条, 0.2
/// 秒", "... 站点无法访问 (HTTP 404)"). --all searches every search entry side by side, prints the hits
/// as they come and then one status line per engine in registry order. 0 when at least one hit was
/// delivered, 1 otherwise, 2 usage error.
int RunSearch(const std::vector<std::string>& args, TCliContext& context);

} // namespace cli
