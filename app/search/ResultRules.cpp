#include "ResultRules.h"

#include "LuAsciiCase.h"
#include "ResultFields.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

namespace {

/// What a hit sorts by in one column: a number (size, date, popularity) or a text lowered in ASCII.
struct TSortKey {
  bool Read = true; // false: the text did not read as the column's kind, and sorts last
  double Number = 0;
  std::string Text;
};

TSortKey SortKeyOf(const TSearchResultTag& tag, int column) {
  TSortKey key;
  const auto number = [&key](auto value) {
    key.Read = value.has_value();
    key.Number = value ? static_cast<double>(*value) : 0;
  };
  switch (column) {
  case TResultColumns::kColumnDate:
    number(ParseDateKey(tag.Date.View()));
    break;
  case TResultColumns::kColumnSize:
    number(ParseSizeBytes(tag.Size.View()));
    break;
  case TResultColumns::kColumnNumber:
    number(ParseNumberKey(tag.Number.View()));
    break;
  default:
    key.Text = column == TResultColumns::kColumnMagnet ? tag.Magnet.Str() : tag.Video.Str();
    for (char& c : key.Text)
      c = lu::AsciiLower(c);
    break;
  }
  return key;
}

/// True when `a` goes before `b`; what did not read goes last whichever the order.
bool SortsBefore(const TSortKey& a, const TSortKey& b, Qt::SortOrder order) {
  if (a.Read != b.Read)
    return a.Read;
  if (order == Qt::AscendingOrder)
    return a.Text != b.Text ? a.Text < b.Text : a.Number < b.Number;
  return a.Text != b.Text ? a.Text > b.Text : a.Number > b.Number;
}

using TInfoHash = std::array<std::uint8_t, 20>;

struct TInfoHashHasher {
  std::size_t operator()(const TInfoHash& hash) const noexcept {
    // SHA-1 bytes are spread evenly already.
    std::size_t value;
    std::memcpy(&value, hash.data(), sizeof value);
    return value;
  }
};

/// Asks for a hit's name a few rows before the filter reads it: rows are 448 bytes apart, and testing a
/// name is quicker than waiting for it.
constexpr int kPrefetchRows = 6;

void PrefetchName(const THit& hit) {
  const std::string_view name = hit.Record.ResultTag.Video.View();
  __builtin_prefetch(name.data());
  __builtin_prefetch(name.data() + decltype(TSearchResultTag::Video)::kCapacity - 1);
}

} // namespace

/// The rows of each info hash while duplicates are merged: the first row added, and the later ones in
/// the order they were added. Hits without a readable hash are in no entry.
struct TResultRules::TSameHashes {
  struct TRows {
    TNodeHandle First = 0;
    std::unique_ptr<std::vector<TNodeHandle>> Later; // most hashes have none, and pay no vector
  };
  std::unordered_map<TInfoHash, TRows, TInfoHashHasher> Rows;
};

TResultRules::TResultRules() : FSameHashes(std::make_unique<TSameHashes>()) {}

TResultRules::~TResultRules() = default;

bool TResultRules::SetFilter(const TResultFilter& filter, TRefresh& refresh, TResultFilter& rest) {
  if (filter == FFilter)
    return false;
  // Narrowed: the hits shown already meet the old filter, so only what it did not ask is tested.
  const bool narrowing = filter.Within(FFilter);
  rest = narrowing ? filter.Rest(FFilter) : TResultFilter();
  refresh = narrowing ? TRefresh::Narrow : TRefresh::Rebuild;
  FFilter = filter;
  return true;
}

bool TResultRules::SetSort(int column, int columnCount, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount)
    column = -1;
  if (column == FSortColumn && (column < 0 || order == FSortOrder))
    return false;
  FSortColumn = column;
  FSortOrder = order;
  return true;
}

bool TResultRules::SetMergeDuplicates(bool on, const std::vector<THitRows*>& groups) {
  if (on == FMergeDuplicates)
    return false;
  FMergeDuplicates = on;
  if (on)
    RebuildHashes(groups);
  else
    FSameHashes->Rows.clear();
  return true;
}

bool TResultRules::UpdateActive() {
  const bool wasActive = FActive;
  FActive = !FFilter.IsEmpty() || FSortColumn >= 0 || FMergeDuplicates;
  return wasActive;
}

bool TResultRules::Shows(const THit& hit) const {
  if (FMergeDuplicates && (hit.Flags & kHitFlagDuplicate) != 0)
    return false;
  return FFilter.Matches(hit.Record.ResultTag);
}

void TResultRules::Refresh(const THitRows& hits, std::vector<int>& shown, TRefresh refresh,
                           const TResultFilter& rest) const {
  if (!FActive)
    shown = {};
  else if (refresh == TRefresh::Narrow)
    NarrowShown(hits, shown, rest);
  else if (refresh == TRefresh::Resort)
    SortShown(hits, shown);
  else
    RebuildShown(hits, shown);
}

void TResultRules::RebuildShown(const THitRows& hits, std::vector<int>& shown) const {
  shown.clear();
  for (int i = 0; i < hits.Size(); ++i) {
    if (i + kPrefetchRows < hits.Size())
      PrefetchName(hits[i + kPrefetchRows]);
    if (Shows(hits[i]))
      shown.push_back(i);
  }
  shown.shrink_to_fit();
  if (FSortColumn >= 0)
    SortShown(hits, shown);
}

void TResultRules::NarrowShown(const THitRows& hits, std::vector<int>& shown,
                               const TResultFilter& rest) const {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i + kPrefetchRows < shown.size())
      PrefetchName(hits[shown[i + kPrefetchRows]]);
    if (rest.Matches(hits[shown[i]].Record.ResultTag))
      shown[kept++] = shown[i];
  }
  shown.resize(kept);
}

void TResultRules::SortShown(const THitRows& hits, std::vector<int>& shown) const {
  // From page order, so that equal keys keep it.
  std::sort(shown.begin(), shown.end());
  if (FSortColumn < 0)
    return;
  std::vector<std::pair<TSortKey, int>> keyed;
  keyed.reserve(shown.size());
  for (const int stored : shown)
    keyed.emplace_back(SortKeyOf(hits[stored].Record.ResultTag, FSortColumn), stored);
  std::stable_sort(keyed.begin(), keyed.end(), [order = FSortOrder](const auto& a, const auto& b) {
    return SortsBefore(a.first, b.first, order);
  });
  for (std::size_t i = 0; i < keyed.size(); ++i)
    shown[i] = keyed[i].second;
}

int TResultRules::ShownPosition(const THitRows& hits, const std::vector<int>& shown, int stored) const {
  if (FSortColumn < 0) {
    // Page order: the shown positions are ascending.
    return static_cast<int>(std::lower_bound(shown.begin(), shown.end(), stored) - shown.begin());
  }
  const TSortKey key = SortKeyOf(hits[stored].Record.ResultTag, FSortColumn);
  const auto after = std::upper_bound(shown.begin(), shown.end(), key, [&](const TSortKey& k, int other) {
    return SortsBefore(k, SortKeyOf(hits[other].Record.ResultTag, FSortColumn), FSortOrder);
  });
  return static_cast<int>(after - shown.begin());
}

void TResultRules::NoteHash(THit& hit) {
  hit.Flags = static_cast<std::uint8_t>(hit.Flags & ~kHitFlagDuplicate);
  const std::optional<TInfoHash> hash = MagnetInfoHash(hit.Record.ResultTag.Magnet.View());
  if (!hash)
    return;
  auto [entry, added] = FSameHashes->Rows.try_emplace(*hash);
  TSameHashes::TRows& rows = entry->second;
  TNodeHandle handle = hit.Handle;
  if (added) {
    rows.First = handle;
    return;
  }
  if (!rows.Later)
    rows.Later = std::make_unique<std::vector<TNodeHandle>>();
  // Handles grow as rows are added, so a new row goes last; a rebuild may enter them in any order.
  const bool first = handle < rows.First;
  if (first)
    std::swap(handle, rows.First);
  rows.Later->insert(std::upper_bound(rows.Later->begin(), rows.Later->end(), handle), handle);
  if (!first)
    hit.Flags = static_cast<std::uint8_t>(hit.Flags | kHitFlagDuplicate);
}

TNodeHandle TResultRules::ForgetHash(const THit& hit) {
  const std::optional<TInfoHash> hash = MagnetInfoHash(hit.Record.ResultTag.Magnet.View());
  if (!hash)
    return 0;
  const auto entry = FSameHashes->Rows.find(*hash);
  if (entry == FSameHashes->Rows.end())
    return 0;
  TSameHashes::TRows& rows = entry->second;
  if (rows.First != hit.Handle) {
    if (rows.Later)
      std::erase(*rows.Later, hit.Handle);
    return 0;
  }
  if (!rows.Later || rows.Later->empty()) {
    FSameHashes->Rows.erase(entry);
    return 0;
  }
  rows.First = rows.Later->front();
  rows.Later->erase(rows.Later->begin());
  return rows.First;
}

void TResultRules::ClearHashes() {
  FSameHashes->Rows.clear();
}

void TResultRules::RebuildHashes(const std::vector<THitRows*>& groups) {
  FSameHashes->Rows.clear();
  for (THitRows* hits : groups) {
    for (int i = 0; i < hits->Size(); ++i)
      NoteHash((*hits)[i]);
  }
  // Entered in list order, not in the order the rows came: mark again from the entries.
  for (THitRows* hits : groups) {
    for (int i = 0; i < hits->Size(); ++i) {
      THit& hit = (*hits)[i];
      const std::optional<TInfoHash> hash = MagnetInfoHash(hit.Record.ResultTag.Magnet.View());
      const bool later = hash && FSameHashes->Rows.at(*hash).First != hit.Handle;
      hit.Flags =
          static_cast<std::uint8_t>(later ? hit.Flags | kHitFlagDuplicate : hit.Flags & ~kHitFlagDuplicate);
    }
  }
}

const std::vector<TNodeHandle>* TResultRules::LaterRows(const THit& hit) const {
  const std::optional<TInfoHash> hash = MagnetInfoHash(hit.Record.ResultTag.Magnet.View());
  if (!hash)
    return nullptr;
  const auto entry = FSameHashes->Rows.find(*hash);
  if (entry == FSameHashes->Rows.end() || entry->second.First != hit.Handle || !entry->second.Later ||
      entry->second.Later->empty())
    return nullptr;
  return entry->second.Later.get();
}
