// Feeds arbitrary texts to the split, between-marker, path and string-helper operations that read web
// pages and paths. Besides crashes and sanitizer reports, a broken relation between the operations is a
// finding: the pieces of a split join back to the text, every piece picked by number equals the split's,
// text cut from a text is part of it, and byte cuts stay within their byte count on whole characters.

#include "FuzzSupport.h"
#include "LuBasisUnits.h"
#include "LuPath.h"
#include "LuStringHelper.h"
#include "LuUtf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using fuzz::Check;
using fuzz::NextField;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int64_t number = 0;
  if (size >= sizeof number)
    std::memcpy(&number, data, sizeof number);
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::u16string text = NextField(input);
  const std::u16string first = NextField(input);
  const std::u16string second = NextField(input);
  const auto small = static_cast<int32_t>(number % 64);

  const TStringArray pieces = SplitStr(text, first);
  Check(!pieces.empty());
  std::u16string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    joined += (i > 0 ? first : u"") + pieces[i];
  Check(joined == text);
  if (!first.empty()) {
    for (std::size_t i = 0; i < pieces.size() && i < 64; ++i)
      Check(GetSplitStr(text, first, static_cast<int32_t>(i) + 1) == pieces[i]);
    Check(GetSplitStr(text, first, static_cast<int32_t>(pieces.size()) + 1).empty());
  }

  const std::u16string between = GetBetweenStr(text, first, second);
  Check(text.find(between) != std::u16string::npos);
  (void)IsNumeric(text);
  (void)FormatFileSize(number);
  (void)TrimPathDelimiter(text);
  (void)TluPath::Parent(text);
  (void)TluPath::PathSplit(text, -1);

  const auto helper = MakeStringHelper(text);
  const std::string bytes = helper->ToAnsiString();
  const std::string left = lu::ToUtf8(helper->LeftBStr(small));
  const std::string right = lu::ToUtf8(helper->RightBStr(small));
  Check(left.size() <= static_cast<std::size_t>(small < 0 ? 0 : small) && bytes.starts_with(left));
  Check(right.size() <= static_cast<std::size_t>(small < 0 ? 0 : small) && bytes.ends_with(right));
  Check(helper->Delete(small, static_cast<int32_t>(number >> 32), false).size() <= text.size());
  const int32_t at = helper->PosEx(first, small);
  Check(at == 0 || text.compare(static_cast<std::size_t>(at) - 1, first.size(), first) == 0);
  (void)helper->Replace(first, second, false);
  helper->Add(static_cast<double>(number) / 3).Add(number);
  Check(helper->ToString().starts_with(text));
  return 0;
}
