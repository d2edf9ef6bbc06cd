#pragma once
// quillon-cli engines: the engine entries of the Engines folder beside the program.

#include "CliCommands.h"

#include <string>
#include <vector>

namespace cli {

/// engines [--json]: loads every module of ProgramDir + "Engines/" and prints one line per engine entry
/// in registry order. Each module that fails to load is named on Err, one line each. 0 when every
/// module loaded, 1 when any failed, 2 usage error.
/// engines --test NAME|INDEX: runs the settings window's check of that entry (CheckEngineEntry: a Torznab
/// indexer's capabilities, one search for any other engine) and prints "NAME: outcome", on Out and 0 when
/// the source works, on Err and 1 when it does not; 2 for an unknown engine.
int RunEngines(const std::vector<std::string>& args, TCliContext& context);

} // namespace cli
