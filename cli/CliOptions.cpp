/*
 * Walks a command's arguments once, left to right, handing options and operands to callbacks. The
 * walk stops at the first problem, whether it finds the problem itself or a callback reports it.
 * OneOperand supplies the operand callback for commands that take exactly one operand.
 */
#include "CliOptions.h"

#include "CliText.h"

#include <algorithm>
#include <utility>

namespace cli {

namespace {

bool Holds(std::initializer_list<std::string_view> names, std::string_view arg) {
  return std::find(names.begin(), names.end(), arg) != names.end();
}

} // namespace

std::string
WalkArguments(const std::vector<std::string>& args, const TOptionNames& names,
              const std::function<std::string(const std::string& option, const std::string& value)>& onOption,
              const std::function<std::string(const std::string& operand)>& onOperand) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string wrong;
    // Options that take a value are checked before flags, and the next argument is taken as the
    // value even when it starts with '-', as in "--dir -x".
    if (!optionsEnded && Holds(names.WithValue, arg)) {
      if (i + 1 >= args.size())
        return arg + " needs a value";
      wrong = onOption(arg, args[++i]);
    } else if (!optionsEnded && Holds(names.Flags, arg)) {
      wrong = onOption(arg, {});
    } else if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return "unknown option \"" + TextField(arg) + "\"";
    } else {
      wrong = onOperand(arg);
    }
    if (!wrong.empty())
      return wrong;
  }
  return {};
}

std::function<std::string(const std::string& operand)> OneOperand(std::optional<std::string>& slot,
                                                                  std::string tooMany) {
  return [&slot, tooMany = std::move(tooMany)](const std::string& operand) -> std::string {
    if (slot)
      return tooMany;
    slot = operand;
    return {};
  };
}

} // namespace cli
