// Feeds arbitrary pages to the element reader that cuts the first engine's result region out of a page
// (nesting estimate, HTML5 parse, cut by source positions). Besides crashes and sanitizer reports, a
// broken promise is a finding: the inner HTML of an element is a piece of the page itself.

#include "FuzzSupport.h"
#include "LuReadHTMLElement.h"
#include "LuUtf8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Well-formed UTF-8 in, so the page's bytes and the parser's source positions agree.
  const std::u16string page = lu::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  TluReadHTMLElement reader;
  try {
    reader.SetHTML(page);
  } catch (const EluReadHTMLElement&) {
    return 0; // nested too deep: refused before parsing
  }
  for (const char16_t* name : {u"wall", u"a", u""}) {
    try {
      const std::u16string inner = reader.GetElementHtml(name);
      Check(page.find(inner) != std::u16string::npos);
    } catch (const EluReadHTMLElement&) {
    }
  }
  return 0;
}
