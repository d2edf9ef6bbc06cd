#include "DhtIndexSearch.h"

#include "DhtIndexStore.h"
#include "EngineModule.h"
#include "LuBasisUnits.h"
#include "LuIndexPath.h"
#include "LuUtf8.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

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

// The index stays open between searches: opening it (the schema read, the statements prepared) would
// cost more than a search of a small index. It is opened again when the file at the path changes (a new
// index in its place) and dropped when it is gone or fails.
class TOpenIndex {
public:
  // Runs `use` on the open index of `file`; throws EDhtIndex.
  template <class TUse> auto With(const std::filesystem::path& file, TUse use) {
    const std::lock_guard lock(FLock);
    struct stat now {};
    if (::stat(file.c_str(), &now) != 0 || !FStore || FFile != file || now.st_ino != FIdentity.st_ino ||
        now.st_dev != FIdentity.st_dev) {
      FStore.reset();
      FStore = std::make_unique<TDhtIndexStore>(file, TDhtIndexStore::TAccess::ReadOnly);
      FFile = file;
      FIdentity = now;
    }
    try {
      return use(*FStore);
    } catch (const EDhtIndex&) {
      FStore.reset();
      throw;
    }
  }

private:
  std::mutex FLock;
  std::unique_ptr<TDhtIndexStore> FStore;
  std::filesystem::path FFile;
  struct stat FIdentity {};
};

TOpenIndex& OpenIndex() {
  static TOpenIndex index;
  return index;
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
    const std::string phrase = lu::ToUtf8(name);
    records = OpenIndex().With(
        FIndexFile, [&](const TDhtIndexStore& store) { return store.Search(phrase, PageNumber(index)); });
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
