#pragma once
// The search worker both engines build on: one object per engine call, holding the call's two callbacks.
// A concrete engine implements Execute (one result page: address, fetch, region, parse passes) and hands
// its records to Deliver, which applies the rules every engine shares.

#include "Persistent.h"
#include "PublicConstTypeUnits.h"

#include <cstddef>
#include <functional>
#include <string>

class TEngineSearch : public TPersistent {
public:
  TEngineSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete)
      : FOnSearchResult(onSearchResult), FOnSearchComplete(onSearchComplete) {}

  /// One search page: `name` is the phrase, `index` the page number as decimal text. True when the
  /// page was fetched and gave at least one hit (then the completion callback has been called); false
  /// with no callback at all otherwise.
  [[nodiscard]] virtual bool Execute(TNodeHandle node, const std::u16string& name,
                                     const std::u16string& index) = 0;

protected:
  /// All five fields are non-empty.
  [[nodiscard]] static bool IsComplete(const TSearchResultTag& record);

  /// Builds record i (0 <= i < count) with `build` and hands it to the result callback, in order, up to
  /// the first record that is not complete: that one and all after it are not delivered. Then calls the
  /// completion callback (when set) with the success: true when every record was delivered. Without a
  /// result callback nothing is delivered and the success is false. Returns the success.
  bool Deliver(TNodeHandle node, std::size_t count, const std::function<TSearchResultTag(std::size_t)>& build,
               const std::string& engine, const std::string& home);

  TOnSearchResult FOnSearchResult;
  TOnSearchComplete FOnSearchComplete;
};
