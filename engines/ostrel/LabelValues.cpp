#include "LabelValues.h"

#include <algorithm>
#include <vector>

void TLabelValues::Add(TSearchResultTags& results, std::u16string_view text, int& index) {
  struct TFound {
    std::size_t Pos;
    int Label;
  };
  std::vector<TFound> found;
  for (int k = 0; k < static_cast<int>(kLabels.size()); ++k) {
    const std::size_t pos = text.find(kLabels[static_cast<std::size_t>(k)]);
    if (pos != std::u16string_view::npos)
      found.push_back({pos, k});
  }
  std::sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) { return a.Pos < b.Pos; });
  for (std::size_t i = 0; i < found.size(); ++i) {
    const std::size_t begin = found[i].Pos + kLabels[static_cast<std::size_t>(found[i].Label)].size();
    const std::size_t end = i + 1 < found.size() ? found[i + 1].Pos : text.size();
    const std::u16string_view span = text.substr(begin, end - begin);
    const std::size_t colon = span.find(kColon);
    const std::u16string_view value = colon == std::u16string_view::npos
                                          ? std::u16string_view()
                                          : TrimControl(span.substr(colon + kColon.size()));
    auto known = std::find(FOrder.begin(), FOrder.end(), found[i].Label);
    if (known == FOrder.end())
      known = FOrder.insert(FOrder.end(), found[i].Label);
    const int rank = static_cast<int>(known - FOrder.begin());
    if (rank <= FLastRank)
      Flush(results, index);
    FValues[static_cast<std::size_t>(found[i].Label)] = std::u16string(value);
    FLastRank = rank;
    if (std::all_of(FValues.begin(), FValues.end(), [](const auto& v) { return v.has_value(); }))
      Flush(results, index);
  }
}

void TLabelValues::Flush(TSearchResultTags& results, int& index) {
  if (FLastRank < 0)
    return;
  ++index;
  if (index >= 0 && static_cast<std::size_t>(index) < results.size()) {
    TSearchResultTag& record = results[static_cast<std::size_t>(index)];
    if (FValues[0])
      record.Date.AssignUtf16(*FValues[0]);
    if (FValues[1])
      record.Size.AssignUtf16(*FValues[1]);
    if (FValues[2])
      record.Number.AssignUtf16(*FValues[2]);
  }
  FValues = {};
  FLastRank = -1;
}
