#pragma once
// The search worker both engines build on: one object per engine call, holding the call's two callbacks
// and the module's site root. A concrete engine implements Execute (one result page: address, fetch,
// region, parse passes), fetches through FetchResultPage and hands its records to Deliver, which apply
// the rules every engine shares.

#include "LuWebPage.h"
#include "Persistent.h"
#include "PublicConstTypeUnits.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class TEngineSearch : public TPersistent {
public:
  /// Searches `siteRoot`; when it is empty, the root configured beside the module (ModuleSiteRoot, which
  /// falls back to `builtInRoot`). `moduleName` is the module's file name without ".so".
  TEngineSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete,
                std::u16string siteRoot = {}, std::u16string_view builtInRoot = {},
                std::string_view moduleName = {});

  /// One search page: `name` is the phrase, `index` the page number as decimal text. True when the
  /// page was fetched and gave at least one hit (then the completion callback has been called); false
  /// with no callback at all otherwise.
  [[nodiscard]] virtual bool Execute(TNodeHandle node, const std::u16string& name,
                                     const std::u16string& index) = 0;

  /// The root this search uses (scheme and host, no final '/').
  [[nodiscard]] const std::u16string& SiteRoot() const { return FSiteRoot; }

protected:
  /// The page at `url` (GetWebPage, decoded as UTF-8, within `limits`), or "". While the site root is
  /// still the built-in placeholder nothing is fetched: a placeholder never answers, and the user needs
  /// to hear what to do, so LastFetchError() then reads "no site root set: put Root= in
  /// Engines/<moduleName>.ini, see README" (installed: the full path of the engines' settings folder).
  [[nodiscard]] std::u16string FetchResultPage(const std::u16string& url,
                                               const TWebLimits& limits = {}) const;

  /// All five fields are non-empty.
  [[nodiscard]] static bool IsComplete(const TSearchResultTag& record);

  /// The record's link is a magnet link: it starts with "magnet:?" in any case.
  [[nodiscard]] static bool IsMagnetLink(const TSearchResultTag& record);

  /// Builds record i (0 <= i < count) with `build` and hands it to the result callback, in order, up to
  /// the first record that is not complete: that one and all after it are not delivered. A record whose
  /// link is no magnet link is left out and the others go on. Then calls the
  /// completion callback (when set) with the success: true when every record was delivered. Without a
  /// result callback nothing is delivered and the success is false. Returns the success.
  bool Deliver(TNodeHandle node, std::size_t count, const std::function<TSearchResultTag(std::size_t)>& build,
               const std::string& engine, const std::string& home);

  TOnSearchResult FOnSearchResult;
  TOnSearchComplete FOnSearchComplete;

private:
  std::u16string FSiteRoot;
  std::u16string_view FBuiltInRoot;
  std::string_view FModuleName;
};
