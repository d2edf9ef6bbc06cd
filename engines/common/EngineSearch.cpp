#include "EngineSearch.h"

#include "EngineModule.h"
#include "LuAsciiCase.h"
#include "LuProgramPaths.h"

TEngineSearch::TEngineSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete,
                             std::u16string siteRoot, std::u16string_view builtInRoot,
                             std::string_view moduleName)
    : FOnSearchResult(onSearchResult), FOnSearchComplete(onSearchComplete),
      FSiteRoot(!siteRoot.empty() || builtInRoot.empty() ? std::move(siteRoot) : ModuleSiteRoot(builtInRoot)),
      FBuiltInRoot(builtInRoot), FModuleName(moduleName) {}

std::u16string TEngineSearch::FetchResultPage(const std::u16string& url, const TWebLimits& limits) const {
  if (!FBuiltInRoot.empty() && FSiteRoot == FBuiltInRoot) {
    // Where the user is to write it: the portable folder's Engines/, or the installed program's own
    // settings folder in full, since that one is not beside anything the user sees.
    const TluProgramPaths paths = TluProgramPaths::Running();
    const std::string folder = paths.IsPortable() ? std::string("Engines/") : paths.EngineSettingsFolder();
    SetLastFetchError("no site root set: put Root= in " + folder + std::string(FModuleName) +
                      ".ini, see README");
    return {};
  }
  return GetWebPage(url, true, limits);
}

bool TEngineSearch::IsComplete(const TSearchResultTag& record) {
  return !record.Magnet.Empty() && !record.Video.Empty() && !record.Date.Empty() && !record.Size.Empty() &&
         !record.Number.Empty();
}

bool TEngineSearch::IsMagnetLink(const TSearchResultTag& record) {
  return lu::StartsIgnoringAsciiCase(record.Magnet.View(), "magnet:?");
}

bool TEngineSearch::Deliver(TNodeHandle node, std::size_t count,
                            const std::function<TSearchResultTag(std::size_t)>& build,
                            const std::string& engine, const std::string& home) {
  bool success = false;
  if (FOnSearchResult.IsSet()) {
    success = true;
    for (std::size_t i = 0; i < count; ++i) {
      const TSearchResultTag record = build(i);
      // An address that merely carries a magnet link (a script, a file, a page with one in its query)
      // is no hit: copying or opening it would hand the page's own address on.
      if (!IsMagnetLink(record))
        continue;
      if (!IsComplete(record)) {
        success = false;
        break;
      }
      FOnSearchResult(node, record, engine.c_str(), home.c_str());
    }
  }
  if (FOnSearchComplete.IsSet())
    FOnSearchComplete(node, success);
  return success;
}
