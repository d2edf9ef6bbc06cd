// Feeds arbitrary documents to the XML reader and both item readers (Torznab and feed rules), and the
// input's text to the date and size readers. Besides crashes and sanitizer reports, a broken promise is a
// finding: a refused or malformed document always has a reason and a line, every hit has a magnet link,
// and every record's fields fit their capacities without a cut escape.

#include "FeedItems.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using fuzz::Check;

namespace {

void CheckRecord(const TFeedHit& hit, const TSearchResultTag& record) {
  const std::string_view magnet = record.Magnet.View();
  Check(magnet.size() <= 72 && magnet.size() >= 8 && hit.Magnet.starts_with(magnet));
  // A cut never leaves the start of an escape behind (a link that fits is kept as the source wrote it).
  if (hit.Magnet.size() > 72)
    Check(magnet.back() != '%' && magnet[magnet.size() - 2] != '%');
  Check(!record.Video.Empty() && !record.Date.Empty() && !record.Size.Empty() && !record.Number.Empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const TFeedAnswer answer = ReadFeedAnswer(document);
  if (!answer.Read.Ok)
    Check(!answer.Read.Reason.empty() && answer.Read.Line >= 1);
  for (const TFeedItem& item : answer.Items) {
    for (const auto& rule : {&TorznabHit, &FeedHit}) {
      if (const auto hit = rule(item)) {
        Check(hit->Magnet.size() > 8);
        CheckRecord(*hit, FeedHitRecord(*hit));
      }
    }
  }
  if (const auto date = FeedDateText(document))
    Check(date->size() == 10);
  if (const auto bytes = FeedSizeBytes(document))
    Check(*bytes >= 0 && !FeedSizeText(*bytes).empty());
  return 0;
}
