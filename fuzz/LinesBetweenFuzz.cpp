// Feeds arbitrary pages and markers to GetLinesBetween, the second engine's cut of its result region.
// Besides crashes and sanitizer reports, a broken promise is a finding: no list only for an empty page,
// no kept line holds a line break or the end marker, and the kept lines stand in the page in order.

#include "FuzzSupport.h"
#include "HtmlParserUnits.h"
#include "LuUtf8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using fuzz::Check;
using fuzz::NextField;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::u16string startMarker = NextField(input);
  const std::u16string endMarker = NextField(input);
  const std::u16string page = lu::FromUtf8(input);

  const std::optional<TStringArray> lines = GetLinesBetween(page, startMarker, endMarker);
  Check(lines.has_value() == !page.empty());
  if (!lines)
    return 0;
  std::size_t from = 0;
  for (const std::u16string& line : *lines) {
    Check(line.find_first_of(u"\r\n") == std::u16string::npos);
    Check(line.find(endMarker) == std::u16string::npos);
    const std::size_t at = page.find(line, from);
    Check(at != std::u16string::npos);
    from = at + line.size();
  }
  return 0;
}
