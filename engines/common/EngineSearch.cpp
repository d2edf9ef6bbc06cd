#include "EngineSearch.h"

bool TEngineSearch::IsComplete(const TSearchResultTag& record) {
  return !record.Magnet.Empty() && !record.Video.Empty() && !record.Date.Empty() && !record.Size.Empty() &&
         !record.Number.Empty();
}

bool TEngineSearch::Deliver(TNodeHandle node, std::size_t count,
                            const std::function<TSearchResultTag(std::size_t)>& build,
                            const std::string& engine, const std::string& home) {
  bool success = false;
  if (FOnSearchResult.IsSet()) {
    success = true;
    for (std::size_t i = 0; i < count; ++i) {
      const TSearchResultTag record = build(i);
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
