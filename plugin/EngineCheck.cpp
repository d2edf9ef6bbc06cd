#include "EngineCheck.h"

#include "LuPluginSystem.h"
#include "LuUtf8.h"
#include "MethodPointer.h"
#include "SearchCall.h"

namespace {

// The check's search needs somewhere to deliver its hits; nothing is kept.
struct TDiscard {
  void OnResult(TNodeHandle, const TSearchResultTag&, const char*, const char*) {}
  void OnComplete(TNodeHandle, bool) {}
};

} // namespace

TEngineCheck CheckEngineEntry(TPluginItem& entry) {
  TEngineCheck check;
  try {
    if (TluPluginSystem* module = entry.PluginSystem(); module != nullptr) {
      if (const auto answer = module->CheckEngine(lu::ToUtf8(entry.FunctionName()))) {
        check.Ok = answer->Result == 1;
        check.Text = answer->Text;
        return check;
      }
    }
    TDiscard discard;
    TPluginParameter parameter{};
    parameter.Name.Assign(kCheckPhrase);
    parameter.Index.Assign("1");
    parameter.Node = 1;
    parameter.OnSearchResult = MethodOf<&TDiscard::OnResult>(&discard);
    parameter.OnSearchComplete = MethodOf<&TDiscard::OnComplete>(&discard);
    const TSearchOutcome outcome = CallSearchEntry(entry, parameter);
    check.Ok = outcome.End == TSearchEnd::Hits || outcome.End == TSearchEnd::NoHits;
    check.Text = SearchOutcomeText(outcome);
    if (!outcome.Reason.empty())
      check.Text += " (" + outcome.Reason + ")";
  } catch (const std::exception& error) {
    check.Ok = false;
    check.Text = error.what();
  }
  return check;
}
