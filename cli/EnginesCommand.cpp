/*
 * Lists the engine entries found by scanning each engine folder of the program, either as
 * tab-separated text or as one JSON object per line, and then names each module that failed on
 * Err. The scanner fills a shared item registry and hands each icon to a counter that only
 * validates and numbers it. The exit code follows the errors the scanner collected.
 */
#include "EnginesCommand.h"

#include "CliJson.h"
#include "CliText.h"
#include "EngineScanner.h"
#include "IconDirectory.h"
#include "LuPlugin.h"
#include "LuUtf8.h"

#include <charconv>
#include <ostream>
#include <stdexcept>

namespace cli {

namespace {

std::string EffectText(TPluginEffect effect) {
  switch (effect) {
  case TPluginEffect::peNone:
    return "peNone";
  case TPluginEffect::peSearch:
    return "peSearch";
  case TPluginEffect::peLoad:
    return "peLoad";
  }
  // A value outside the three named effects is printed as its number.
  return std::to_string(static_cast<int>(effect));
}

// Shortest text that reads back as the same double ("0", "1.5").
std::string VersionText(double version) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof(text), version);
  // The result is written raw at the "version" key, so it stays a JSON number; 2.0 gives "2".
  return std::string(text, result.ptr);
}

// Stands in for the program's image list: an icon that would not load there fails the module here
// too, and each accepted icon gets the next index.
class TIconCounter {
public:
  int Add(std::span<const std::uint8_t> icon) {
    try {
      (void)ReadIconDirectory(icon);
    } catch (const EInvalidIcon& error) {
      throw std::runtime_error(std::string("\"EngineIcon\" is not an icon: ") + error.what());
    }
    // An icon that throws never reaches the increment, so the indices stay gapless: two good icons
    // around a bad one get 0 and 1.
    return FCount++;
  }

private:
  int FCount = 0;
};

} // namespace

int RunEngines(const std::vector<std::string>& args, TCliContext& context) {
  bool json = false;
  // Only --json is accepted; any other argument, an operand included, is a usage error.
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else {
      context.Err << "quillon-cli engines: unexpected argument \"" << arg << "\" (usage: engines [--json])\n";
      return 2;
    }
  }

  TluPluginTools tools;
  TPluginItems items;
  TIconCounter icons;
  TEngineScanner scanner(tools, items,
                         [&icons](std::span<const std::uint8_t> icon) { return icons.Add(icon); });
  // Every folder is scanned even when an earlier one produced errors; the errors accumulate in the
  // scanner.
  for (const std::string& folder : context.Paths().EngineFolders())
    scanner.LoadEngines(lu::PathFromBytes(folder));

  for (int i = 0; i < items.Count(); ++i) {
    const TPluginItem& item = items[i];
    const TluPluginSystem& pluginSystem = *item.PluginSystem();
    const TluPlugin& plugin = *pluginSystem.GetPluginByID(item.PluginID());
    const std::string function = lu::ToUtf8(item.FunctionName());
    const std::string module = lu::ToUtf8(pluginSystem.FileName());
    if (json) {
      TJsonObject line;
      line.Add("index", i)
          .Add("function", function)
          .Add("plugin", plugin.Name().View())
          .Add("guid", GuidToString(plugin.GUID()))
          .AddRaw("version", VersionText(plugin.Version()))
          .Add("effect", EffectText(item.Effect()))
          .Add("icon", item.IconIndex())
          .Add("module", module);
      context.Out << line.Str() << "\n";
    } else {
      context.Out << i << '\t' << TextField(function) << '\t' << TextField(plugin.Name().Str()) << '\t'
                  << GuidToString(plugin.GUID()) << '\t' << VersionText(plugin.Version()) << '\t'
                  << EffectText(item.Effect()) << '\t' << item.IconIndex() << '\t' << TextField(module)
                  << "\n";
    }
  }

  for (const TEngineLoadError& error : scanner.Errors()) {
    context.Err << "quillon-cli engines: " << lu::ToUtf8(error.FileName) << ": " << error.Message;
    if (!error.Detail.empty())
      context.Err << " (" << error.Detail << ")";
    context.Err << "\n";
  }
  // Everything is out before the plug-in systems go, whatever their modules do then.
  context.Out.flush();
  context.Err.flush();
  // Any module that failed makes the exit code 1, even when other entries were printed.
  return scanner.Errors().empty() ? 0 : 1;
}

} // namespace cli
