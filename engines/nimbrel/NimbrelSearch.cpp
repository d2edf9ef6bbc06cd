/*
 * Turns one result page of the Nimbrel site into hit records. PageHits fetches the page through
 * GetResultPage, which keeps the region between the markers, finds one raw result per link, and
 * fills titles from div texts and labelled lines from dt texts. It then hands each raw result to
 * BuildRecord. The static helpers read only their arguments, so they can be tested alone.
 */
#include "NimbrelSearch.h"

#include "LuBasisUnits.h"
#include "LuUtf8.h"
#include "LuWebPage.h"

#include <chrono>
#include <thread>

namespace {

constexpr std::u16string_view kMagnetPrefix = u"magnet:?xt=urn:btih:";
constexpr std::u16string_view kStartMarker = u"class=\"mlist\"";
constexpr std::u16string_view kEndMarker = u"</ul>";
// The full-width colon that separates a label from its value.
constexpr std::u16string_view kColon = u"：";

} // namespace

std::u16string TNimbrelSearch::MagnetFromLink(std::u16string_view link) {
  // A link ending in /d/abc.html?x keeps only abc.html here and below, which upper-cases to
  // ABC.HTML and ends as ABC.
  std::u16string_view path = link.substr(0, link.find_first_of(u"?#"));
  const std::size_t scheme = path.find(u"://");
  if (scheme != std::u16string_view::npos) {
    const std::size_t slash = path.find(u'/', scheme + 3);
    // A host with no path leaves nothing, so the result is empty.
    path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash);
  }
  const std::size_t last = path.rfind(u'/');
  if (last != std::u16string_view::npos)
    path.remove_prefix(last + 1);
  std::u16string hash;
  // Only ASCII letters are raised, by subtracting 32.
  for (char16_t c : path)
    hash += (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  // Upper-casing first lets this one search remove .html in any letter case; the search resumes
  // where the erased text was.
  for (std::size_t pos = hash.find(u".HTML"); pos != std::u16string::npos; pos = hash.find(u".HTML", pos))
    hash.erase(pos, 5);
  if (hash.empty())
    return {};
  return std::u16string(kMagnetPrefix) + hash;
}

std::u16string TNimbrelSearch::LabelValue(std::u16string_view line, bool dropQuestionMarks) {
  std::u16string value = GetSplitStr(line, kColon, 2);
  // Only the date and size drop question marks; the popularity count keeps them.
  if (dropQuestionMarks)
    std::erase(value, u'?');
  return value;
}

TSearchResultTag TNimbrelSearch::BuildRecord(const TRawSearchResult& raw) {
  TSearchResultTag record{};
  record.Magnet.AssignUtf16(MagnetFromLink(raw.Magnet));
  record.Video.AssignUtf16(raw.Video);
  record.Date.AssignUtf16(LabelValue(raw.Date, true));
  record.Size.AssignUtf16(LabelValue(raw.Size, true));
  record.Number.AssignUtf16(LabelValue(raw.Number, false));
  return record;
}

std::u16string TNimbrelSearch::GetResultPage(const std::u16string& url) const {
  std::u16string page = FetchResultPage(url);
  // Nothing fetched gives an empty page, which PageHits takes as no hits.
  if (page.empty())
    return {};
  if (const std::optional<TStringArray> lines = GetLinesBetween(page, kStartMarker, kEndMarker)) {
    std::u16string region;
    for (const std::u16string& line : *lines) {
      region += line;
      region += u"\r\n";
    }
    page = TrimControl(region);
  }
  return page;
}

TSearchResultTags TNimbrelSearch::PageHits(const std::u16string& url) const {
  const std::u16string page = GetResultPage(url);
  if (page.empty())
    return {};

  // The records hold the page's texts whole between the passes; only the delivered record is cut.
  TRawSearchResults results;
  ParseHtmlLinks(page, nullptr, results);
  // A page without links yields no records, so the text passes are skipped.
  if (results.empty())
    return {};
  ParseHtmlTagTexts(results, page, u"div", true, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ParseHtmlTagTexts(results, page, u"dt", false, nullptr);

  TSearchResultTags records;
  records.reserve(results.size());
  for (const TRawSearchResult& raw : results)
    records.push_back(BuildRecord(raw));
  return records;
}
