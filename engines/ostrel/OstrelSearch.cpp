#include "OstrelSearch.h"

#include "EngineModule.h"
#include "HtmlParserUnits.h"
#include "LabelValues.h"
#include "LuReadHTMLElement.h"
#include "LuURLCoding.h"
#include "LuUtf8.h"
#include "LuWebPage.h"

TOstrelSearch::TOstrelSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete,
                             std::u16string siteRoot)
    : TEngineSearch(onSearchResult, onSearchComplete),
      FSiteRoot(siteRoot.empty() ? ModuleSiteRoot(kDefaultRoot) : std::move(siteRoot)) {}

std::u16string TOstrelSearch::PageUrl(const std::u16string& name, const std::u16string& index) const {
  return FSiteRoot + u"/search/" + URLEncode(name) + u"/" + index + u"-1.html";
}

std::u16string TOstrelSearch::GetResultPage(const std::u16string& url) const {
  const std::u16string page = GetWebPage(url, true);
  if (page.empty())
    return {};
  try {
    return MakeReadHTMLElement(page)->GetElementHtml(u"wall");
  } catch (const std::exception&) {
    // No wall element, or a page the reader refuses: there is no result region.
    return {};
  }
}

bool TOstrelSearch::Execute(TNodeHandle node, const std::u16string& name, const std::u16string& index) {
  const std::u16string page = GetResultPage(PageUrl(name, index));
  if (page.empty())
    return false;

  TSearchResultTags results;
  ParseHtmlLinks(
      page,
      [](TSearchResultTags& records, const std::u16string& value) {
        if (value.find(kMagnetPrefix) == std::u16string::npos)
          return;
        records.emplace_back();
        records.back().Magnet.AssignUtf16(value);
      },
      results);
  if (results.empty())
    return false;

  ParseHtmlTagTexts(results, page, u"LI", true, nullptr);
  // The labelled values belong to this page alone: what one page leaves unmatched cannot shift the
  // records of the next search.
  TLabelValues labels;
  int labelIndex = -1;
  ParseHtmlTagTexts(results, page, u"SPAN", false,
                    [&](TSearchResultTags& records, const std::u16string& text, int& recordIndex) {
                      labels.Add(records, text, labelIndex);
                      recordIndex = labelIndex;
                    });
  labels.Flush(results, labelIndex);

  const std::string home = lu::ToUtf8(FSiteRoot);
  Deliver(
      node, results.size(), [&](std::size_t i) { return results[i]; }, kEngineName, home);
  return true;
}
