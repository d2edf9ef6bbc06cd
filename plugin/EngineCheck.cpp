/*
 * Turns an engine's check into a yes-or-no answer and a UTF-8 message. CheckEngineEntry first asks
 * the entry's plugin system module for check facts by the entry's function name, and
 * EngineCheckText translates those facts into text. When there is no module, or the module gives
 * no facts, the entry instead runs a trial search whose hits are thrown away, and the search's
 * outcome decides the answer. Any std::exception along the way ends in a failed check that carries
 * the exception's message.
 */
#include "EngineCheck.h"

#include "LuErrorText.h"
#include "LuPluginSystem.h"
#include "LuText.h"
#include "LuUtf8.h"
#include "MethodPointer.h"
#include "SearchCall.h"

#include <cstring>

namespace {

// The check's search needs somewhere to deliver its hits; nothing is kept.
struct TDiscard {
  void OnResult(TNodeHandle, const TSearchResultTag&, const char*, const char*) {}
  void OnComplete(TNodeHandle, bool) {}
};

// A module's field, read no further than the field reaches, terminated or not.
template <std::size_t N> std::u16string Text(const char (&field)[N]) {
  // strnlen stops at N, so an unterminated char[8] field yields all 8 bytes and no read goes past
  // the array.
  return lu::FromUtf8(std::string_view(field, strnlen(field, N)));
}

} // namespace

std::string EngineCheckText(const TluEngineCheckFacts& facts) {
  const std::u16string title = Text(facts.Title);
  const std::u16string detail = Text(facts.Detail);
  std::u16string text;
  switch (facts.State) {
  case lcsSearchAvailable:
    text = title.empty() ? LU_TR("EngineCheck", "服务器可以搜索.")
                         : lu::FormatText(LU_TR("EngineCheck", "服务器 \"%1\": 可以搜索."), {title});
    break;
  case lcsNoSearch:
    text = title.empty() ? LU_TR("EngineCheck", "服务器不提供搜索.")
                         : lu::FormatText(LU_TR("EngineCheck", "服务器 \"%1\": 不提供搜索."), {title});
    break;
  case lcsNoSource:
    text = LU_TR("EngineCheck", "设置中没有这个来源.");
    break;
  case lcsNoUrl:
    text = LU_TR("EngineCheck", "没有填写地址.");
    break;
  case lcsNotWebAddress:
    text = LU_TR("EngineCheck", "地址不是 http(s) 地址.");
    break;
  case lcsNoAnswer:
    // The transfer code is passed negated; when that gives no text, the generic message is used,
    // with the detail only if there is one.
    text = TransferErrorText(-facts.TransferCode, lu::ToUtf8(detail));
    if (text.empty())
      text = detail.empty() ? LU_TR("EngineCheck", "站点无法访问.")
                            : lu::FormatText(LU_TR("EngineCheck", "站点无法访问 (%1)."), {detail});
    break;
  case lcsHttpError:
    text = lu::FormatText(LU_TR("EngineCheck", "服务器回答 HTTP %1."),
                          {lu::FromUtf8(std::to_string(facts.HttpStatus))});
    break;
  case lcsErrorAnswer:
    text = lu::FormatText(LU_TR("EngineCheck", "服务器回答错误: %1"), {detail});
    break;
  case lcsMalformed:
    text = lu::FormatText(LU_TR("EngineCheck", "页面不完整 (%1)."), {detail});
    break;
  case lcsNotCapabilities:
    text = LU_TR("EngineCheck", "回答不是 Torznab 能力文档.");
    break;
  default:
    text = LU_TR("EngineCheck", "引擎的检查结果无法识别.");
    break;
  }
  return lu::ToUtf8(text);
}

TEngineCheck CheckEngineEntry(TPluginItem& entry) {
  TEngineCheck check;
  try {
    if (TluPluginSystem* module = entry.PluginSystem(); module != nullptr) {
      const TModuleCall call(module);
      // A module that cannot be entered is reported as a failed search, without asking it for
      // facts or running the search.
      if (!call.Entered()) {
        TSearchOutcome refused;
        refused.End = TSearchEnd::Failed;
        check.Text = SearchOutcomeText(refused);
        return check;
      }
      // With no facts, control falls through to the trial search below.
      if (const auto facts = module->CheckEngine(lu::ToUtf8(entry.FunctionName()))) {
        check.Ok = facts->State == lcsSearchAvailable;
        check.Text = EngineCheckText(*facts);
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
    // Both hits and no hits count as a working engine; every other end counts as a failure.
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
