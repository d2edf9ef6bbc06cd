#pragma once
// The search worker of the "DHT 索引" engine: one page of the local DHT index (DhtIndexStore.h), found
// by full-text search of the torrents' names and file names. No web site: it works offline, and a
// search only reads the file that quillon-cli index writes.

#include "EngineSearch.h"

#include <filesystem>
#include <string>

struct TIndexRecord;

class TDhtIndexSearch : public TEngineSearch {
public:
  /// The module's file name without ".so", also its plug-in's name.
  static constexpr const char* kModuleName = "DhtIndexEngine";
  /// The search function the module registers.
  static constexpr const char* kFunctionName = "DHT 索引";
  /// Engine text handed with every hit.
  static constexpr const char* kEngineName = "DHT";

  /// Searches `indexFile`; when it is empty, the index of the program whose Engines folder holds this
  /// module (DefaultIndexPath).
  TDhtIndexSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete,
                  std::filesystem::path indexFile = {});

  /// Delivers page `index` of the torrents matching `name`, best first. False with no callback when
  /// there is no index (LastFetchError says where it was looked for), it cannot be read, or nothing
  /// matches.
  [[nodiscard]] bool Execute(TNodeHandle node, const std::u16string& name,
                             const std::u16string& index) override;

  /// The hit of one torrent: its magnet link (the upper-case hexadecimal hash), name, the day it was first
  /// seen ("2026-12-13", UTC), size as the program writes sizes, and how often it was seen.
  [[nodiscard]] static TSearchResultTag HitOf(const TIndexRecord& record);

  /// The index this search reads.
  [[nodiscard]] const std::filesystem::path& IndexFile() const { return FIndexFile; }

private:
  std::filesystem::path FIndexFile;
};
