#pragma once
// quillon-cli index: the crawler that fills the local DHT index, which the "DHT 索引" engine searches.

#include "CliCommands.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace cli {

/// index [--db FILE] [--listen ADDR:PORT] [--bootstrap HOST:PORT[,HOST:PORT...]] [--for SECONDS] [--max N]:
/// joins the DHT and indexes the torrents it finds into FILE (default: DefaultIndexPath of ProgramDir)
/// until --for has passed (seconds, or with the suffix s, m or h), --max torrents were added, or SIGINT or
/// SIGTERM asks it to stop; the last batch is committed either way. Progress goes to Err: a line redrawn
/// in place when ErrIsTerminal, else one every ten seconds, and always a last one. The index's path goes
/// to Out. 0 when the run ended as asked, 1 when it could not run (index, listen address), 2 usage error.
int RunIndex(const std::vector<std::string>& args, TCliContext& context);

/// "60", "60s", "2m", "1h" as a duration; nothing for anything else (0 included).
[[nodiscard]] std::optional<std::chrono::seconds> ParseDuration(const std::string& text);

} // namespace cli
