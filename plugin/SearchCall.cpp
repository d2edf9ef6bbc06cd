#include "SearchCall.h"

#include "LuErrorText.h"
#include "LuPluginSystem.h"
#include "LuText.h"
#include "LuUtf8.h"
#include "MethodPointer.h"

#include <exception>
#include <map>
#include <memory>
#include <mutex>

namespace {

// One lock per module, made on first use. The table is never freed: a search that was let go may still
// hold its module's lock while the process ends.
std::mutex& ModuleLock(const TluPluginSystem* module) {
  static std::mutex tableLock;
  static auto* const table = new std::map<const TluPluginSystem*, std::unique_ptr<std::mutex>>;
  std::lock_guard guard(tableLock);
  std::unique_ptr<std::mutex>& lock = (*table)[module];
  if (lock == nullptr)
    lock = std::make_unique<std::mutex>();
  return *lock;
}

// Stands between the engine and the caller's callbacks for one call.
class TCallCounter {
public:
  explicit TCallCounter(const TPluginParameter& parameter)
      : FOnResult(parameter.OnSearchResult), FOnComplete(parameter.OnSearchComplete) {}

  void OnSearchResult(TNodeHandle node, const TSearchResultTag& value, const char* engine, const char* home) {
    ++Hits;
    FOnResult(node, value, engine, home);
  }
  void OnSearchComplete(TNodeHandle node, bool success) {
    Completion = success;
    FOnComplete(node, success);
  }

  int Hits = 0;
  std::optional<bool> Completion;

private:
  TOnSearchResult FOnResult;
  TOnSearchComplete FOnComplete;
};

// A transfer's failure in the user's language where we have words for it (the same as a download's),
// without their full stop: it stands in brackets after the outcome. The library's words otherwise.
std::string ReasonInOurWords(std::string reason, int transferCode) {
  if (transferCode == 0)
    return reason;
  std::string words = lu::ToUtf8(TransferErrorText(-transferCode, reason));
  if (words.empty())
    return reason;
  if (words.ends_with('.'))
    words.pop_back();
  return words;
}

// Tenths of a second, rounded, written with a point whatever the locale says.
std::string SecondsText(std::chrono::milliseconds time) {
  const long long tenths = (time.count() + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

} // namespace

TSearchOutcome CallSearchEntry(TPluginItem& entry, const TPluginParameter& parameter) {
  TSearchOutcome outcome;
  TCallCounter counter(parameter);
  TPluginParameter counted = parameter;
  // An unset callback stays unset: the engine acts on whether it has one.
  if (parameter.OnSearchResult.IsSet())
    counted.OnSearchResult = MethodOf<&TCallCounter::OnSearchResult>(&counter);
  if (parameter.OnSearchComplete.IsSet())
    counted.OnSearchComplete = MethodOf<&TCallCounter::OnSearchComplete>(&counter);

  TluPluginSystem* module = entry.PluginSystem();
  std::unique_lock<std::mutex> moduleLock;
  if (module != nullptr)
    moduleLock = std::unique_lock(ModuleLock(module));
  // Counted from here to the last read of the module, so that the program, closing meanwhile, keeps it.
  const TModuleCall call(module);
  if (module != nullptr && !call.Entered()) {
    outcome.End = TSearchEnd::Failed;
    return outcome;
  }
  const auto started = std::chrono::steady_clock::now();
  try {
    outcome.Status = entry.Execute(counted);
    // Read at once, on this thread and before the module is free for another call.
    if (module != nullptr) {
      outcome.Reason = module->LastFetchError();
      outcome.Reason = ReasonInOurWords(std::move(outcome.Reason), module->LastFetchCode());
    }
  } catch (const std::exception& error) {
    outcome.End = TSearchEnd::Failed;
    outcome.Reason = error.what();
  } catch (...) {
    outcome.End = TSearchEnd::Failed;
  }
  outcome.Time =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  outcome.Hits = counter.Hits;
  outcome.Completion = counter.Completion;
  if (outcome.End == TSearchEnd::Failed)
    return outcome;
  if (counter.Completion)
    outcome.End = *counter.Completion ? TSearchEnd::Hits : TSearchEnd::Incomplete;
  else
    outcome.End = outcome.Reason.empty() ? TSearchEnd::NoHits : TSearchEnd::NoPage;
  // A reason is kept for the ends it can explain: no page, a page cut short, or the hits of a page that
  // were left out.
  if (outcome.End == TSearchEnd::NoHits)
    outcome.Reason.clear();
  return outcome;
}

std::string SearchOutcomeText(const TSearchOutcome& outcome) {
  switch (outcome.End) {
  case TSearchEnd::Hits:
    return lu::ToUtf8(
        lu::FormatText(LU_TR("SearchCall", "%1 条, %2 秒"), {lu::FromUtf8(std::to_string(outcome.Hits)),
                                                             lu::FromUtf8(SecondsText(outcome.Time))}));
  case TSearchEnd::Incomplete:
    return lu::ToUtf8(LU_TR("SearchCall", "页面不完整"));
  case TSearchEnd::NoPage:
    return lu::ToUtf8(LU_TR("SearchCall", "站点无法访问"));
  case TSearchEnd::NoHits:
    return lu::ToUtf8(LU_TR("SearchCall", "页面无结果"));
  case TSearchEnd::Failed:
    break;
  }
  return lu::ToUtf8(LU_TR("SearchCall", "搜索出错"));
}

std::string SearchStatusLine(std::u16string_view engine, const TSearchOutcome& outcome) {
  std::string line = lu::ToUtf8(engine) + ": " + SearchOutcomeText(outcome);
  if (outcome.Reason.empty())
    return line;
  line += " (";
  // The module's words stay on their line: the window shows one line per engine.
  for (const char c : outcome.Reason)
    line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
  return line + ")";
}

std::string SearchRunningLine(std::u16string_view engine) {
  return lu::ToUtf8(lu::FormatText(LU_TR("SearchCall", "%1: 搜索中..."), {engine}));
}
