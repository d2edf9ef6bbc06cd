#include "SearchCommand.h"

#include "CliJson.h"
#include "CliOptions.h"
#include "CliText.h"
#include "EngineScanner.h"
#include "HitFieldKeys.h"
#include "IconDirectory.h"
#include "LuUtf8.h"
#include "MethodPointer.h"
#include "SearchCall.h"
#include "SearchRun.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>

namespace cli {

namespace {

constexpr const char* kUsage = "usage: search [--engine NAME|INDEX | --all] [--page N] [--json] PHRASE";
// The registry's group row handle for this one search; any non-zero value serves.
constexpr TNodeHandle kSearchNode = 1;

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Receives the engine's callbacks; the hit record and texts are valid only during the call, so each
// hit is written out at once, a whole line at a time however many engines write.
class TSearchPrinter {
public:
  TSearchPrinter(std::ostream& out, bool json, std::mutex& outLock)
      : FOut(out), FJson(json), FOutLock(outLock) {}

  void OnSearchResult(TNodeHandle, const TSearchResultTag& hit, const char* engine, const char* home) {
    const std::lock_guard lock(FOutLock);
    if (FJson) {
      TJsonObject line;
      line.Add(HitFieldKey(THitField::Name), hit.Video.View())
          .Add(HitFieldKey(THitField::Magnet), hit.Magnet.View())
          .Add(HitFieldKey(THitField::Date), hit.Date.View())
          .Add(HitFieldKey(THitField::Size), hit.Size.View())
          .Add(HitFieldKey(THitField::Popularity), hit.Number.View())
          .Add(HitFieldKey(THitField::Engine), engine == nullptr ? "" : engine)
          .Add(HitFieldKey(THitField::Home), home == nullptr ? "" : home);
      FOut << line.Str() << "\n";
    } else {
      FOut << TextField(hit.Video.View()) << '\t' << TextField(hit.Magnet.View()) << '\t'
           << TextField(hit.Date.View()) << '\t' << TextField(hit.Size.View()) << '\t'
           << TextField(hit.Number.View()) << "\n";
    }
  }
  void OnSearchComplete(TNodeHandle, bool) {}

private:
  std::ostream& FOut;
  bool FJson;
  std::mutex& FOutLock;
};

struct TOptions {
  std::string Engine;
  bool All = false;
  std::string Page = "1";
  bool Json = false;
  std::string Phrase;
};

// Empty text on success, else what is wrong.
std::string ParseOptions(const std::vector<std::string>& args, TOptions& options) {
  std::optional<std::string> phrase;
  const auto option = [&](const std::string& name, const std::string& value) -> std::string {
    if (name == "--engine" || name == "--page")
      (name == "--engine" ? options.Engine : options.Page) = value;
    else
      (name == "--json" ? options.Json : options.All) = true;
    return {};
  };
  const TOptionNames names{.WithValue = {"--engine", "--page"}, .Flags = {"--json", "--all"}};
  if (std::string wrong = WalkArguments(
          args, names, option, OneOperand(phrase, "more than one phrase (quote a phrase of several words)"));
      !wrong.empty())
    return wrong;
  if (!phrase || phrase->empty())
    return "no phrase";
  options.Phrase = *phrase;
  if (!AllDigits(options.Page))
    return "the page must be a number";
  if (options.Page.find_first_not_of('0') == std::string::npos)
    return "the first page is 1";
  const bool engineGiven = std::find(args.begin(), args.end(), "--engine") != args.end();
  if (options.Engine.empty() && engineGiven)
    return "--engine needs a name or an index";
  if (options.All && engineGiven)
    return "--all searches every engine: give no --engine";
  return {};
}

// One engine's line on Err: the dialog's status line, with why in the module's own words.
void PrintStatusLine(std::ostream& err, const TPluginItem& entry, const TSearchOutcome& outcome) {
  err << TextField(SearchStatusLine(entry.FunctionName(), outcome)) << "\n";
}

// The run of `entries`, hits going to `printer`; the registry's group row handle is the same for every
// engine (each line names nothing of it).
std::vector<TSearchOutcome> RunEntries(TPluginItems& items, const std::vector<int>& entries,
                                       const TOptions& options, TSearchPrinter& printer) {
  std::vector<TSearchJob> jobs;
  for (const int index : entries)
    jobs.push_back({.Engine = &items[index], .Node = kSearchNode});
  TSearchRun run({.Phrase = options.Phrase, .Page = options.Page}, std::move(jobs));
  run.OnSearchResult = MethodOf<&TSearchPrinter::OnSearchResult>(&printer);
  run.OnSearchComplete = MethodOf<&TSearchPrinter::OnSearchComplete>(&printer);
  return run.Run();
}

// --all: every search entry side by side (entries of one module take turns). Hits are printed as they
// come; then one status line per engine, in registry order.
int SearchAll(TPluginItems& items, const TOptions& options, TCliContext& context) {
  const std::vector<int> engines = SearchEntries(items);
  if (engines.empty()) {
    context.Err << "quillon-cli: search: no search engine in " << context.EngineFoldersText() << "\n";
    return 1;
  }
  std::mutex outLock;
  TSearchPrinter printer(context.Out, options.Json, outLock);
  const std::vector<TSearchOutcome> outcomes = RunEntries(items, engines, options, printer);
  context.Out.flush();
  int hits = 0;
  for (std::size_t i = 0; i < engines.size(); ++i) {
    PrintStatusLine(context.Err, items[engines[i]], outcomes[i]);
    hits += outcomes[i].Hits;
  }
  context.Err.flush();
  return hits > 0 ? 0 : 1;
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
    context.Err << "quillon-cli: search: " << problem << " (" << kUsage << ")\n";
    return 2;
  }

  TluPluginTools tools;
  TPluginItems items;
  int icons = 0;
  TEngineScanner scanner(tools, items,
                         [&icons](std::span<const std::uint8_t> icon) { return CountIcon(icon, icons); });
  for (const std::string& folder : context.Paths().EngineFolders())
    scanner.LoadEngines(lu::PathFromBytes(folder));
  for (const TEngineLoadError& error : scanner.Errors()) {
    context.Err << "quillon-cli: search: " << lu::ToUtf8(error.FileName) << ": " << error.Message;
    if (!error.Detail.empty())
      context.Err << " (" << error.Detail << ")";
    context.Err << "\n";
  }
  if (items.Count() == 0) {
    context.Err << "quillon-cli: search: no engine in " << context.EngineFoldersText() << "\n";
    return 1;
  }

  if (options.All)
    return SearchAll(items, options, context);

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
    context.Err << "quillon-cli: search: no engine \"" << options.Engine << "\" (see quillon-cli engines)\n";
    return 2;
  }

  std::mutex outLock;
  TSearchPrinter printer(context.Out, options.Json, outLock);
  const TSearchOutcome outcome = RunEntries(items, {index}, options, printer).front();
  context.Out.flush();
  if (outcome.End == TSearchEnd::Failed) {
    context.Err << "quillon-cli: search: " << lu::ToUtf8(items[index].FunctionName())
                << " failed: " << outcome.Reason << "\n";
    context.Err.flush();
    return 1;
  }
  const std::optional<bool> completion = outcome.Completion;
  context.Err << "status " << outcome.Status << ", completion "
              << (!completion ? "none" : (*completion ? "success" : "failure")) << ", " << outcome.Hits
              << (outcome.Hits == 1 ? " hit" : " hits");
  // Status 0 says only that no page was read; the module keeps why (read on the calling thread, at once).
  if (outcome.Status == 0 && !outcome.Reason.empty())
    context.Err << ": " << TextField(outcome.Reason);
  context.Err << "\n";
  PrintStatusLine(context.Err, items[index], outcome);
  // Everything is out before the plug-in systems go, whatever their modules do then.
  context.Err.flush();
  return outcome.Hits > 0 ? 0 : 1;
}

} // namespace cli
