#include "FeedEngineSearch.h"

#include "LuURLCoding.h"
#include "LuWebPage.h"

#include <charconv>

namespace {

constexpr int kMaxLimit = 10000;

std::uint64_t PageNumber(std::string_view page) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(page.data(), page.data() + page.size(), number);
  if (error != std::errc() || end != page.data() + page.size() || number == 0 || number > 100'000'000)
    return 1;
  return number;
}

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
  const std::string limit = SourceValue(file, name, u"Limit");
  int value = 0;
  if (const auto [end, error] = std::from_chars(limit.data(), limit.data() + limit.size(), value);
      error == std::errc() && end == limit.data() + limit.size() && value > 0)
    source.Limit = std::min(value, kMaxLimit);
  return source;
}

std::string FeedSourceProblem(const TFeedSource& source) {
  if (source.Url.empty())
    return "no Url= for \"" + source.Name + "\" in FeedEngine.ini";
  if (!IsWebAddress(source.Url))
    return "Url= of \"" + source.Name + "\" is not an http(s) address";
  if (source.Url.find("{query}") == std::string::npos)
    return "Url= of \"" + source.Name + "\" has no {query}";
  return {};
}

std::string FeedPageUrl(const TFeedSource& source, std::string_view phrase, std::string_view page) {
  const std::uint64_t number = PageNumber(page);
  std::string url = source.Url;
  ReplaceAll(url, "{query}", lu::ToUtf8(URLEncode(lu::FromUtf8(phrase))));
  ReplaceAll(url, "{page}", std::to_string(number));
  ReplaceAll(url, "{offset}", std::to_string((number - 1) * static_cast<std::uint64_t>(source.Limit)));
  return url;
}

TFeedEngineSearch::TFeedEngineSearch(const TOnSearchResult& onSearchResult,
                                     const TOnSearchComplete& onSearchComplete, std::string name)
    : TFeedSearch(onSearchResult, onSearchComplete), FName(std::move(name)) {
  if (const std::filesystem::path module = ModuleFileName(); !module.empty())
    FSource = ReadFeedSource(EngineSettingsFile(module), FName);
}

TFeedEngineSearch::TFeedEngineSearch(const TOnSearchResult& onSearchResult,
                                     const TOnSearchComplete& onSearchComplete, TFeedSource source)
    : TFeedSearch(onSearchResult, onSearchComplete), FName(source.Name), FSource(std::move(source)) {}

bool TFeedEngineSearch::Execute(TNodeHandle node, const std::u16string& name, const std::u16string& index) {
  if (!FSource) {
    SetLastFetchError("no feed \"" + FName + "\" in FeedEngine.ini");
    return false;
  }
  if (std::string problem = FeedSourceProblem(*FSource); !problem.empty()) {
    SetLastFetchError(std::move(problem));
    return false;
  }
  return SearchFeed(node, FeedPageUrl(*FSource, lu::ToUtf8(name), lu::ToUtf8(index)), &FeedHit, FSource->Name,
                    SourceHome(FSource->Url), {});
}
