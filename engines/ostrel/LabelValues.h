#pragma once
// The labelled values of the Ostrel result page: each hit shows its creation time, file size and
// download popularity as "label：value" texts in span elements. The values of one page are gathered
// here, in one object per search, and placed by their labels into the records.
//
// The values gathered for a record go into it once all three labels have come, or once a label arrives
// that does not follow the last one taken: it belongs to the next hit, and the record keeps the fields
// its hit left out empty. The order in which a hit shows its labels is learned from the page itself (the
// order in which the labels first appear), so a page that lists the size before the date is read as well.

#include "HtmlParserUnits.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TLabelValues {
public:
  /// The labels as the page writes them, in hit order, and the full-width colon after each.
  static constexpr std::array<std::u16string_view, 3> kLabels = {u"创建时间", u"文件大小", u"下载热度"};
  static constexpr std::u16string_view kColon = u"：";

  /// Takes the labels `text` holds (one span's text), in the order they stand; the value of each is
  /// the text after the colon that follows it, up to the next label or the end, trimmed of codes 0-32
  /// (empty when no colon comes before the next label). `index` is the record last filled (-1 before
  /// the first) and advances as records are filled; records past the end of `results` are not touched.
  void Add(TSearchResultTags& results, std::u16string_view text, int& index);

  /// Places the values still waiting into the next record; call once after the last span.
  void Flush(TSearchResultTags& results, int& index);

private:
  std::array<std::optional<std::u16string>, 3> FValues;
  std::vector<int> FOrder; // labels in the order the page first showed them
  int FLastRank = -1;      // rank in FOrder of the label last taken for the waiting record, -1: none waits
};
