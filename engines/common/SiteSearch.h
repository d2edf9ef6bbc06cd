#pragma once
// The frame of an engine that reads one HTML search site: its names, the constructor and the run of one
// page are the same for every such engine; an engine writes only its page address and how it reads the
// hits of a page.

#include "EngineSearch.h"
#include "LuURLCoding.h"
#include "LuUtf8.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

/// The HTML search sites with an engine of their own.
enum class TSite { Ostrel, Nimbrel };

/// What tells one site engine from another.
struct TSiteNames {
  const char* Module;   ///< the module's file name without ".so", also its plug-in's name
  const char* Function; ///< the search function the module registers
  /// Built-in site root, a placeholder that never answers: a search with it fetches nothing and says how
  /// to set a real root in "<Module>.ini" beside the module.
  std::u16string_view DefaultRoot;
  const char* Engine; ///< engine text handed with every hit
  /// A result page's address is root + "/search/" + URLEncode(phrase) + PageJoin + page index + PageEnd.
  std::u16string_view PageJoin;
  std::u16string_view PageEnd;
};

/// One row per TSite, in its order.
inline constexpr TSiteNames kSiteNames[] = {
    {"OstrelEngine", "Ostrel磁力引擎", u"http://ostrel.invalid", "Ostrel", u"/", u"-1.html"},
    {"NimbrelEngine", "Nimbrel磁力引擎", u"http://nimbrel.invalid", "Nimbrel", u"_ctime_", u".html"},
};

template <TSite Site> class TSiteSearch : public TEngineSearch {
  static constexpr const TSiteNames& Names = kSiteNames[static_cast<std::size_t>(Site)];

public:
  static constexpr const char* kModuleName = Names.Module;
  static constexpr const char* kFunctionName = Names.Function;
  static constexpr std::u16string_view kDefaultRoot = Names.DefaultRoot;
  static constexpr const char* kEngineName = Names.Engine;

  /// The site root is the module's configured one unless `siteRoot` is given.
  TSiteSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete,
              std::u16string siteRoot = {})
      : TEngineSearch(onSearchResult, onSearchComplete, std::move(siteRoot), kDefaultRoot, kModuleName) {}

  /// Fetches PageUrl(name, index) and delivers the hits PageHits reads from it.
  [[nodiscard]] bool Execute(TNodeHandle node, const std::u16string& name,
                             const std::u16string& index) final {
    const TSearchResultTags hits = PageHits(PageUrl(name, index));
    if (hits.empty())
      return false;
    const std::string home = lu::ToUtf8(SiteRoot());
    Deliver(
        node, hits.size(), [&](std::size_t i) { return hits[i]; }, kEngineName, home);
    return true;
  }

  /// The address of result page `index` for the phrase `name` (see TSiteNames::PageJoin).
  [[nodiscard]] std::u16string PageUrl(const std::u16string& name, const std::u16string& index) const {
    std::u16string url = SiteRoot() + u"/search/" + URLEncode(name);
    url.append(Names.PageJoin).append(index).append(Names.PageEnd);
    return url;
  }

protected:
  /// The records of the hits on the result page at `url`, in page order; none when the page cannot be
  /// fetched or holds no hit.
  [[nodiscard]] virtual TSearchResultTags PageHits(const std::u16string& url) const = 0;
};
