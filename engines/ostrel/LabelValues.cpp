/*
 * Splits one span's text into label values. It finds where each of the three labels first occurs,
 * orders those finds by position, and gives each label the text up to the next label, keeping only
 * what follows its colon.
 */
#include "LabelValues.h"

#include <algorithm>

void AddLabelValue(TSearchResultTag& record, std::u16string_view text) {
  struct TFound {
    std::size_t Pos;
    std::size_t Label;
  };
  std::array<TFound, kLabels.size()> found{};
  std::size_t count = 0;
  // Only the first occurrence of each label is found. For '文件大小：s1 创建时间：d1' the size sorts first,
  // so its span ends where the date label begins.
  for (std::size_t k = 0; k < kLabels.size(); ++k) {
    const std::size_t pos = text.find(kLabels[k]);
    if (pos != std::u16string_view::npos)
      found[count++] = {pos, k};
  }
  std::sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count),
            [](const TFound& a, const TFound& b) { return a.Pos < b.Pos; });
  TShortString<24>* const fields[] = {&record.Date, &record.Size, &record.Number};
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t begin = found[i].Pos + kLabels[found[i].Label].size();
    const std::size_t end = i + 1 < count ? found[i + 1].Pos : text.size();
    const std::u16string_view span = text.substr(begin, end - begin);
    const std::size_t colon = span.find(kLabelColon);
    const std::u16string_view value = colon == std::u16string_view::npos
                                          ? std::u16string_view()
                                          : TrimControl(span.substr(colon + kLabelColon.size()));
    TShortString<24>& field = *fields[found[i].Label];
    // A field that already holds a value keeps it, so a repeated label in a later span of the same
    // hit is ignored.
    if (field.Empty())
      field.AssignUtf16(value);
  }
}
