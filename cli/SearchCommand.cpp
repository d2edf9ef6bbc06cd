#include "SearchCommand.h"

#include "CliJson.h"
#include "CliText.h"
#include "EngineScanner.h"
#include "IconDirectory.h"
#include "LuUtf8.h"
#include "MethodPointer.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <ostream>
#include <span>

namespace cli {

namespace {

constexpr const char* kUsage = "usage: search [--engine NAME|INDEX] [--page N] [--json] PHRASE";
// The program writes at most 8 digits of the page number.
constexpr std::size_t kMaxPageDigits = 8;
// The registry's group row handle for this one search; any non-zero value serves.
constexpr TNodeHandle kSearchNode = 1;

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Receives the engine's callbacks; the hit record and texts are valid only during the call, so each
// hit is written out at once.
class TSearchPrinter {
public:
  TSearchPrinter(std::ostream& out, bool json) : FOut(out), FJson(json) {}

  void OnSearchResult(TNodeHandle, const TSearchResultTag& hit, const char* engine, const char* home) {
    ++FHits;
    if (FJson) {
      TJsonObject line;
      line.Add("name", hit.Video.View())
          .Add("magnet", hit.Magnet.View())
          .Add("date", hit.Date.View())
          .Add("size", hit.Size.View())
          .Add("popularity", hit.Number.View())
          .Add("engine", engine == nullptr ? "" : engine)
          .Add("home", home == nullptr ? "" : home);
      FOut << line.Str() << "\n";
    } else {
      FOut << TextField(hit.Video.View()) << '\t' << TextField(hit.Magnet.View()) << '\t'
           << TextField(hit.Date.View()) << '\t' << TextField(hit.Size.View()) << '\t'
           << TextField(hit.Number.View()) << "\n";
    }
  }
  void OnSearchComplete(TNodeHandle, bool success) { FCompletion = success; }

  [[nodiscard]] int Hits() const { return FHits; }
  [[nodiscard]] std::optional<bool> Completion() const { return FCompletion; }

private:
  std::ostream& FOut;
  bool FJson;
  int FHits = 0;
  std::optional<bool> FCompletion;
};

struct TOptions {
  std::string Engine;
  std::string Page = "1";
  bool Json = false;
  std::string Phrase;
};

// Empty text on success, else what is wrong.
std::string ParseOptions(const std::vector<std::string>& args, TOptions& options) {
  bool phraseSeen = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && (arg == "--engine" || arg == "--page")) {
      if (i + 1 >= args.size())
        return arg + " needs a value";
      (arg == "--engine" ? options.Engine : options.Page) = args[++i];
    } else if (!optionsEnded && arg == "--json") {
      options.Json = true;
    } else if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return "unknown option \"" + arg + "\"";
    } else if (phraseSeen) {
      return "more than one phrase (quote a phrase of several words)";
    } else {
      options.Phrase = arg;
      phraseSeen = true;
    }
  }
  if (!phraseSeen || options.Phrase.empty())
    return "no phrase";
  if (!AllDigits(options.Page))
    return "the page must be a number";
  if (options.Engine.empty() && std::find(args.begin(), args.end(), "--engine") != args.end())
    return "--engine needs a name or an index";
  return {};
}

// Stands in for the program's image list: an icon that would not load there fails its module here too.
int CountIcon(std::span<const std::uint8_t> icon, int& count) {
  try {
    (void)ReadIconDirectory(icon);
  } catch (const EInvalidIcon& error) {
    throw std::runtime_error(std::string("\"EngineIcon\" is not an icon: ") + error.what());
  }
  return count++;
}

} // namespace

int RunSearch(const std::vector<std::string>& args, TCliContext& context) {
  TOptions options;
  if (const std::string problem = ParseOptions(args, options); !problem.empty()) {
    context.Err << "quillon-cli search: " << problem << " (" << kUsage << ")\n";
    return 2;
  }

  TluPluginTools tools;
  TPluginItems items;
  int icons = 0;
  TEngineScanner scanner(tools, items,
                         [&icons](std::span<const std::uint8_t> icon) { return CountIcon(icon, icons); });
  scanner.LoadEngines(lu::PathFromBytes(context.ProgramDir + "Engines/"));
  for (const TEngineLoadError& error : scanner.Errors()) {
    context.Err << "quillon-cli search: " << lu::ToUtf8(error.FileName) << ": " << error.Message;
    if (!error.Detail.empty())
      context.Err << " (" << error.Detail << ")";
    context.Err << "\n";
  }
  if (items.Count() == 0) {
    context.Err << "quillon-cli search: no engine in " << context.ProgramDir << "Engines/\n";
    return 1;
  }

  int index = -1;
  if (options.Engine.empty()) {
    index = 0;
  } else if (AllDigits(options.Engine)) {
    if (options.Engine.size() <= 3 && std::stoi(options.Engine) < items.Count())
      index = std::stoi(options.Engine);
  } else {
    const std::u16string wanted = lu::FromUtf8(options.Engine);
    for (int i = 0; i < items.Count() && index < 0; ++i)
      if (items[i].FunctionName() == wanted)
        index = i;
  }
  if (index < 0) {
    context.Err << "quillon-cli search: no engine \"" << options.Engine << "\" (see quillon-cli engines)\n";
    return 2;
  }

  TSearchPrinter printer(context.Out, options.Json);
  TPluginParameter parameter{};
  parameter.Name.Assign(options.Phrase); // cut to 32 bytes, never inside a character
  parameter.Index.Assign(std::string_view(options.Page).substr(0, kMaxPageDigits));
  parameter.Node = kSearchNode;
  parameter.OnSearchResult = MethodOf<&TSearchPrinter::OnSearchResult>(&printer);
  parameter.OnSearchComplete = MethodOf<&TSearchPrinter::OnSearchComplete>(&printer);

  std::uint32_t status = 0;
  try {
    status = items[index].Execute(parameter);
  } catch (const std::exception& error) {
    context.Out.flush();
    context.Err << "quillon-cli search: " << lu::ToUtf8(items[index].FunctionName())
                << " failed: " << error.what() << "\n";
    return 1;
  }
  context.Out.flush();
  const std::optional<bool> completion = printer.Completion();
  context.Err << "status " << status << ", completion "
              << (!completion ? "none" : (*completion ? "success" : "failure")) << ", " << printer.Hits()
              << (printer.Hits() == 1 ? " hit" : " hits");
  // Status 0 says only that no page was read; the module keeps why (read on this thread, at once).
  if (status == 0) {
    const std::string reason = items[index].PluginSystem()->LastFetchError();
    if (!reason.empty())
      context.Err << ": " << TextField(reason);
  }
  context.Err << "\n";
  // Everything is out before the plug-in systems go, whatever their modules do then.
  context.Err.flush();
  return printer.Hits() > 0 ? 0 : 1;
}

} // namespace cli
