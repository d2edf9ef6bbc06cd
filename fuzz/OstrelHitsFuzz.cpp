// Feeds arbitrary result regions to the Ostrel reader: one record per magnet link, the titles by li
// order, the labelled values into the hit whose block holds their span. Besides crashes and sanitizer
// reports, a broken promise is a finding: one record per link holding the magnet prefix, and every
// field within its capacity.

#include "FuzzSupport.h"
#include "HtmlParserUnits.h"
#include "OstrelSearch.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string region = lu::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const TSearchResultTags hits = TOstrelSearch::ReadHits(region);
  std::size_t links = 0;
  ForEachHtmlLink(region, [&](const std::u16string& value, std::size_t) {
    if (value.find(TOstrelSearch::kMagnetPrefix) != std::u16string::npos)
      ++links;
  });
  Check(hits.size() == links);
  for (const TSearchResultTag& r : hits)
    Check(!r.Magnet.Empty() && r.Magnet.Length() <= 72 && r.Video.Length() <= 72 && r.Date.Length() <= 24 &&
          r.Size.Length() <= 24 && r.Number.Length() <= 24);
  return 0;
}
