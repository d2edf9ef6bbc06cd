#include "DhtIndexSearch.h"

#include "DhtIndexStore.h"
#include "EngineModule.h"
#include "LuBasisUnits.h"
#include "LuIndexPath.h"
#include "LuUtf8.h"

#include <chrono>
#include <cstdio>

namespace {

std::filesystem::path ModuleIndexFile() {
  const std::filesystem::path module = ModuleFileName();
  // The module lives in <program folder>/Engines/.
  return DefaultIndexPath(module.empty() ? std::filesystem::path() : module.parent_path().parent_path());
}

std::int64_t PageNumber(const std::u16string& index) {
  std::int64_t page = 0;
  for (char16_t c : index) {
    if (c < u'0' || c > u'9' || page > 100'000'000)
      return 1;
    page = page * 10 + (c - u'0');
  }
  return page < 1 ? 1 : page;
}

} // namespace

TDhtIndexSearch::TDhtIndexSearch(const TOnSearchResult& onSearchResult,
                                 const TOnSearchComplete& onSearchComplete, std::filesystem::path indexFile)
    : TEngineSearch(onSearchResult, onSearchComplete),
      FIndexFile(indexFile.empty() ? ModuleIndexFile() : std::move(indexFile)) {}

TSearchResultTag TDhtIndexSearch::HitOf(const TIndexRecord& record) {
  TSearchResultTag hit{};
  hit.Magnet.Assign("magnet:?xt=urn:btih:" + InfoHashText(record.InfoHash));
  hit.Video.Assign(record.Name);
  const std::chrono::sys_days day =
      std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds(std::chrono::seconds(record.FirstSeen)));
  const std::chrono::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  hit.Date.Assign(text);
  hit.Size.AssignUtf16(FormatFileSize(record.Size));
  hit.Number.Assign(std::to_string(record.Seen));
  return hit;
}

bool TDhtIndexSearch::Execute(TNodeHandle node, const std::u16string& name, const std::u16string& index) {
  std::vector<TIndexRecord> records;
  try {
    const TDhtIndexStore store(FIndexFile, TDhtIndexStore::TAccess::ReadOnly);
    records = store.Search(lu::ToUtf8(name), PageNumber(index));
  } catch (const EDhtIndex& error) {
    SetLastFetchError(error.what());
    return false;
  }
  if (records.empty())
    return false;
  // A name that is empty once cleaned would make an incomplete hit and end the page there.
  for (TIndexRecord& record : records)
    if (record.Name.empty())
      record.Name = InfoHashText(record.InfoHash);
  Deliver(
      node, records.size(), [&](std::size_t i) { return HitOf(records[i]); }, kEngineName, "");
  return true;
}
