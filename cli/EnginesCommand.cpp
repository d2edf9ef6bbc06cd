#include "EnginesCommand.h"

#include "CliJson.h"
#include "CliText.h"
#include "EngineCheck.h"
#include "EngineScanner.h"
#include "IconDirectory.h"
#include "LuPlugin.h"
#include "LuUtf8.h"

#include <charconv>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace cli {

namespace {

constexpr const char* kUsage = "usage: engines [--json] | engines --test NAME|INDEX";

std::string EffectText(TPluginEffect effect) {
  switch (effect) {
  case TPluginEffect::peNone:
    return "peNone";
  case TPluginEffect::peSearch:
    return "peSearch";
  case TPluginEffect::peLoad:
    return "peLoad";
  }
  return std::to_string(static_cast<int>(effect));
}

// Shortest text that reads back as the same double ("0", "1.5").
std::string VersionText(double version) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof(text), version);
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
    return FCount++;
  }

private:
  int FCount = 0;
};

void PrintLoadErrors(const TEngineScanner& scanner, std::ostream& err) {
  for (const TEngineLoadError& error : scanner.Errors()) {
    err << "quillon-cli: engines: " << lu::ToUtf8(error.FileName) << ": " << error.Message;
    if (!error.Detail.empty())
      err << " (" << error.Detail << ")";
    err << "\n";
  }
}

// --test NAME: the settings window's check of one engine entry, by function name or registry index.
int TestEngine(const std::string& name, TPluginItems& items, const TEngineScanner& scanner,
               TCliContext& context) {
  PrintLoadErrors(scanner, context.Err);
  int index = -1;
  const std::u16string wanted = lu::FromUtf8(name);
  for (int i = 0; i < items.Count() && index < 0; ++i)
    if (items[i].FunctionName() == wanted)
      index = i;
  if (index < 0 && !name.empty() && name.size() <= 3 &&
      name.find_first_not_of("0123456789") == std::string::npos && std::stoi(name) < items.Count())
    index = std::stoi(name);
  if (index < 0) {
    context.Err << "quillon-cli: engines: no engine \"" << name << "\" (see quillon-cli engines)\n";
    context.Err.flush();
    return 2;
  }
  const TEngineCheck check = CheckEngineEntry(items[index]);
  std::ostream& out = check.Ok ? context.Out : context.Err;
  if (!check.Ok)
    out << "quillon-cli: engines: ";
  out << TextField(lu::ToUtf8(items[index].FunctionName())) << ": " << TextField(check.Text) << "\n";
  // Everything is out before the plug-in systems go, whatever their modules do then.
  context.Out.flush();
  context.Err.flush();
  return check.Ok ? 0 : 1;
}

} // namespace

int RunEngines(const std::vector<std::string>& args, TCliContext& context) {
  bool json = false;
  std::optional<std::string> test;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--test" && i + 1 < args.size() && !test) {
      test = args[++i];
    } else {
      context.Err << "quillon-cli: engines: unexpected argument \"" << arg << "\" (" << kUsage << ")\n";
      return 2;
    }
  }
  if (test && json) {
    context.Err << "quillon-cli: engines: --test prints no JSON (" << kUsage << ")\n";
    return 2;
  }

  TluPluginTools tools;
  TPluginItems items;
  TIconCounter icons;
  TEngineScanner scanner(tools, items,
                         [&icons](std::span<const std::uint8_t> icon) { return icons.Add(icon); });
  for (const std::string& folder : context.Paths().EngineFolders())
    scanner.LoadEngines(lu::PathFromBytes(folder));

  if (test)
    return TestEngine(*test, items, scanner, context);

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

  PrintLoadErrors(scanner, context.Err);
  // Everything is out before the plug-in systems go, whatever their modules do then.
  context.Out.flush();
  context.Err.flush();
  return scanner.Errors().empty() ? 0 : 1;
}

} // namespace cli
