#pragma once
// quillon-cli engines: the engine entries of the Engines folder beside the program.

#include "CliCommands.h"

#include <string>
#include <vector>

namespace cli {

/// engines [--json]: loads every module of ProgramDir + "Engines/" and prints one line per engine entry
/// in registry order. Each module that fails to load is named on Err, one line each. 0 when every
/// module loaded, 1 when any failed, 2 usage error.
int RunEngines(const std::vector<std::string>& args, TCliContext& context);

} // namespace cli
