#include "OstrelSearch.h"

#include <algorithm>
#include <vector>

#include "HtmlParserUnits.h"
#include "LabelValues.h"
#include "LuReadHTMLElement.h"
#include "LuUtf8.h"
#include "LuWebPage.h"

std::u16string TOstrelSearch::GetResultPage(const std::u16string& url) const {
  TWebLimits limits;
  limits.MaxBodyBytes = kMaxPageBytes;
  std::u16string page = FetchResultPage(url, limits);
  if (page.empty())
    return {};
  try {
    TluReadHTMLElement document;
    document.SetHTML(page);
    // The document keeps its own copy; the page's text need not stay beside the document's tree.
    page = std::u16string();
    return document.GetElementHtml(u"wall");
  } catch (const std::exception&) {
    // No wall element, or a page the reader refuses: there is no result region.
    return {};
  }
}

TSearchResultTags TOstrelSearch::ReadHits(std::u16string_view region) {
  TSearchResultTags results;
  std::vector<std::size_t> magnetAt; // position of each record's link, ascending
  ForEachHtmlLink(region, [&](const std::u16string& value, std::size_t position) {
    if (value.find(kMagnetPrefix) == std::u16string::npos)
      return;
    results.emplace_back();
    results.back().Magnet.AssignUtf16(value);
    magnetAt.push_back(position);
  });
  if (results.empty())
    return results;
  ParseHtmlTagTexts(results, region, u"LI", true, nullptr);
  ForEachTagText(region, u"SPAN", [&](const std::u16string& text, std::size_t position) {
    const auto hit = std::lower_bound(magnetAt.begin(), magnetAt.end(), position);
    if (hit != magnetAt.end())
      AddLabelValue(results[static_cast<std::size_t>(hit - magnetAt.begin())], text);
  });
  return results;
}

TSearchResultTags TOstrelSearch::PageHits(const std::u16string& url) const {
  return ReadHits(GetResultPage(url));
}
