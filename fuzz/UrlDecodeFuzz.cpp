// Fuzzes URLDecode with any text: it may only return or raise EluConvertError. Checks on the way that
// a text made of escapes only always decodes and that decoding undoes encoding.

#include "LuURLCoding.h"
#include "LuUtf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool OnlyEscapeCharacters(std::u16string_view text) {
  for (char16_t c : text) {
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!hex && c != u'%' && c != u'\r' && c != u'\n')
      return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = lu::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    (void)URLDecode(text);
  } catch (const EluConvertError&) {
    if (OnlyEscapeCharacters(text))
      std::abort(); // every piece was a hexadecimal number
  }
  if (URLDecode(URLEncode(text)) != text)
    std::abort();
  return 0;
}
