/*
 * Turns one feed section of FeedEngine.ini into a search address and runs it. A search built with
 * a name hands ReadFeedSource to TSourceSearch, while one built with a source takes it as given.
 * Execute asks UsableSource for the source, checked with FeedSourceProblem, fills its template
 * with FeedPageUrl and passes the address to SearchFeed, with FeedHit as the item reader.
 */
#include "FeedEngineSearch.h"

#include "LuURLCoding.h"
#include "LuWebPage.h"

namespace {

// Searching resumes after the inserted value, so a value that itself holds the placeholder is not
// replaced again and the loop ends.
void ReplaceAll(std::string& text, std::string_view placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

} // namespace

std::optional<TFeedSource> ReadFeedSource(const std::filesystem::path& ini, std::string_view name) {
  const TluIniFile file(ini);
  if (!file.SectionExists(lu::FromUtf8(name)))
    return std::nullopt;
  TFeedSource source;
  source.Name = std::string(name);
  source.Url = SourceValue(file, name, u"Url");
  // The default of 50 is passed as the fallback, so a section without Limit keeps it.
  source.Limit = SourceLimit(file, name, source.Limit);
  return source;
}

std::string FeedSourceProblem(const TFeedSource& source) {
  // Checks run in this order and the first failing one is reported; {page} and {offset} are
  // optional.
  if (source.Url.empty())
    return "no Url= for \"" + source.Name + "\" in FeedEngine.ini";
  if (!IsWebAddress(source.Url))
    return "Url= of \"" + source.Name + "\" is not an http(s) address";
  if (source.Url.find("{query}") == std::string::npos)
    return "Url= of \"" + source.Name + "\" has no {query}";
  return {};
}

std::string FeedPageUrl(const TFeedSource& source, std::string_view phrase, std::string_view page) {
  const std::uint64_t number = SourcePageNumber(page);
  std::string url = source.Url;
  ReplaceAll(url, "{query}", lu::ToUtf8(URLEncode(lu::FromUtf8(phrase))));
  ReplaceAll(url, "{page}", std::to_string(number));
  // Page 3 with Limit 25 gives offset (3 - 1) * 25 = 50.
  ReplaceAll(url, "{offset}", std::to_string((number - 1) * static_cast<std::uint64_t>(source.Limit)));
  return url;
}

TFeedEngineSearch::TFeedEngineSearch(const TOnSearchResult& onSearchResult,
                                     const TOnSearchComplete& onSearchComplete, std::string name)
    : TSourceSearch(onSearchResult, onSearchComplete, std::move(name), &ReadFeedSource) {}

TFeedEngineSearch::TFeedEngineSearch(const TOnSearchResult& onSearchResult,
                                     const TOnSearchComplete& onSearchComplete, TFeedSource source)
    : TSourceSearch(onSearchResult, onSearchComplete, std::move(source)) {}

bool TFeedEngineSearch::Execute(TNodeHandle node, const std::u16string& name, const std::u16string& index) {
  const TFeedSource* source = UsableSource("no feed", "in FeedEngine.ini", &FeedSourceProblem);
  if (source == nullptr)
    return false;
  return SearchFeed(node, FeedPageUrl(*source, lu::ToUtf8(name), lu::ToUtf8(index)), &FeedHit, source->Name,
                    SourceHome(source->Url), {});
}
