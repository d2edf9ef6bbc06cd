#pragma once
// Texts from outside (torrents, sites, modules) made safe for quillon-cli's line-based text output.

#include <string>
#include <string_view>

namespace cli {

/// `text` as one field of an output line: every control character (C0, DEL and the C1 range, written as
/// UTF-8) becomes a space, so tabs and line breaks keep separating fields and lines, and no escape
/// sequence from a crafted name reaches the terminal. Other bytes are kept as they are.
[[nodiscard]] std::string TextField(std::string_view text);

} // namespace cli
