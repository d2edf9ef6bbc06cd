#pragma once
// The search worker of the feed engine: one page of a torrent search feed (RSS 2.0 or Atom), as its
// section of FeedEngine.ini describes it:
//
//   [Some site]
//   Url=https://example.org/rss?q={query}&p={page}
//   Limit=50                  (optional: items per page, for {offset})
//
// {query} is the phrase percent-encoded as UTF-8, {page} the page number from 1, {offset} the number of
// items on the pages before (page - 1) * Limit.

#include "FeedSearch.h"

#include <optional>
#include <string>

struct TFeedSource {
  std::string Name;
  std::string Url; ///< the address template
  int Limit = 50;
};

/// The feed `name` of the settings file `ini`; nothing when it has no such section.
[[nodiscard]] std::optional<TFeedSource> ReadFeedSource(const std::filesystem::path& ini,
                                                        std::string_view name);

/// What is wrong with `source` before anything is fetched, or "".
[[nodiscard]] std::string FeedSourceProblem(const TFeedSource& source);

/// The template with its placeholders filled; a page text that is no number above 0 counts as page 1.
[[nodiscard]] std::string FeedPageUrl(const TFeedSource& source, std::string_view phrase,
                                      std::string_view page);

class TFeedEngineSearch : public TSourceSearch<TFeedSource> {
public:
  static constexpr const char* kModuleName = "FeedEngine";

  /// Searches the feed of the module's settings file called `name`.
  TFeedEngineSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete,
                    std::string name);
  /// Searches `source` as given.
  TFeedEngineSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete,
                    TFeedSource source);

  [[nodiscard]] bool Execute(TNodeHandle node, const std::u16string& name,
                             const std::u16string& index) override;
};
