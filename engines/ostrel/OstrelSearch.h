#pragma once
// The search worker of the Ostrel engine: one result page of the first search site. The page carries
// each hit's magnet link directly; the hits stand in the element with the id "wall": titles in li
// elements, creation time, size and popularity as labelled texts in span elements.

#include "HtmlParserUnits.h"
#include "SiteSearch.h"

#include <cstddef>
#include <string>
#include <string_view>

class TOstrelSearch : public TSiteSearch<TSite::Ostrel> {
public:
  /// Every link target holding this (case-sensitive) is a hit's magnet link.
  static constexpr std::u16string_view kMagnetPrefix = u"magnet:?xt=urn:btih:";
  /// Largest result page read (a larger one ends the fetch: "page over 8 MiB"). Cutting the result region
  /// out of a page builds the page's whole HTML5 document tree, which takes about twenty times the page's
  /// size at its peak (a 64 MiB page took 1.3 GB); a real result page is well under 1 MiB, so the cap
  /// leaves ample room and bounds what one search can take.
  static constexpr std::size_t kMaxPageBytes = std::size_t{8} << 20;

  using TSiteSearch::TSiteSearch;

  /// The hits of a result region: one record per link whose target holds kMagnetPrefix, in page order;
  /// the text of the n-th li element as the title of record n; every labelled span's values in the record
  /// of the hit whose block holds the span, that is of the first magnet link at or after it (each hit's
  /// block ends with its magnet link). Spans after the last magnet link belong to no hit.
  [[nodiscard]] static TSearchResultTags ReadHits(std::u16string_view region);

protected:
  [[nodiscard]] TSearchResultTags PageHits(const std::u16string& url) const override;

private:
  /// The inner HTML of the page's "wall" element; empty when the page cannot be fetched or has none.
  [[nodiscard]] std::u16string GetResultPage(const std::u16string& url) const;
};
