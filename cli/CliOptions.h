#pragma once
// The walk over a command's arguments that every command with options shares: options first-come, a
// value after the options that take one, "--" ending the options, and everything else an operand.

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

/// The options one command knows.
struct TOptionNames {
  std::initializer_list<std::string_view> WithValue = {}; ///< each takes the next argument as its value
  std::initializer_list<std::string_view> Flags = {};     ///< each stands alone
};

/// Hands each option of `names` to `onOption` (with its value; "" for a flag) and every other argument,
/// all of them after "--", to `onOperand`, in order. Returns "" when every argument was taken, else what
/// is wrong: "<option> needs a value", "unknown option \"<argument>\"" (made safe for one output line),
/// or the first non-empty text a callback returned (the walk stops there).
[[nodiscard]] std::string
WalkArguments(const std::vector<std::string>& args, const TOptionNames& names,
              const std::function<std::string(const std::string& option, const std::string& value)>& onOption,
              const std::function<std::string(const std::string& operand)>& onOperand);

/// The operand callback of a command that takes one operand: the first goes to `slot`, a second is refused
/// with `tooMany`. `slot` must outlive the callback.
[[nodiscard]] std::function<std::string(const std::string& operand)>
OneOperand(std::optional<std::string>& slot, std::string tooMany);

} // namespace cli
