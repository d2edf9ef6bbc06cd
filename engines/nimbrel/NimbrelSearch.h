#pragma once
// The search worker of the Nimbrel engine: one result page of the second search site. The hits are the
// lines between the line holding class="mlist" and the next line holding </ul>; each hit links to a
// detail page named after its info hash (the magnet link is built from that name, the detail page is
// never opened), shows its title in a div and its creation time, size and popularity as the labelled
// lines of a dt.

#include "HtmlParserUnits.h"
#include "SiteSearch.h"

#include <string>
#include <string_view>

class TNimbrelSearch : public TSiteSearch<TSite::Nimbrel> {
public:
  using TSiteSearch::TSiteSearch;

  /// The magnet link of a detail-page link: the last segment of the link's path (scheme, host, query
  /// and fragment left aside), without ".html" in any letter case, in upper case, after
  /// "magnet:?xt=urn:btih:". Absolute (http or https), relative and bare links alike. Empty when the
  /// path has no last segment, so such a record is never delivered.
  [[nodiscard]] static std::u16string MagnetFromLink(std::u16string_view link);

  /// The value of one labelled line: its text after the first full-width colon up to a second one
  /// (empty without a colon), without any "?" when `dropQuestionMarks`.
  [[nodiscard]] static std::u16string LabelValue(std::u16string_view line, bool dropQuestionMarks);

  /// The record delivered for the raw hit `raw`; texts are cut only here, to their fields.
  [[nodiscard]] static TSearchResultTag BuildRecord(const TRawSearchResult& raw);

protected:
  [[nodiscard]] TSearchResultTags PageHits(const std::u16string& url) const override;

private:
  /// The result region, its lines joined by CR LF and trimmed; empty when the page cannot be fetched
  /// or has no region.
  [[nodiscard]] std::u16string GetResultPage(const std::u16string& url) const;
};
