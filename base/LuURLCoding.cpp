/*
 * Percent-encodes text as UTF-8 bytes and decodes it back. URLEncode escapes every byte. URLDecode
 * splits its input at "%", CR and LF, reads each remaining piece as one hexadecimal byte, and
 * decodes the collected bytes through lu::FromUtf8.
 */
#include "LuURLCoding.h"

#include "LuAsciiCase.h"
#include "LuUtf8.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

} // namespace

std::u16string URLEncode(std::u16string_view text) {
  const std::string bytes = lu::ToUtf8(text);
  std::u16string out;
  // Each byte becomes exactly three units, so this reservation is the final size.
  out.reserve(bytes.size() * 3);
  for (unsigned char byte : bytes) {
    out += u'%';
    out += static_cast<char16_t>(kHexDigits[byte >> 4]);
    out += static_cast<char16_t>(kHexDigits[byte & 0x0F]);
  }
  return out;
}

std::u16string URLDecode(std::u16string_view text) {
  std::string bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'%' || c == u'\r' || c == u'\n') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    unsigned value = 0;
    for (; i < text.size() && text[i] != u'%' && text[i] != u'\r' && text[i] != u'\n'; ++i) {
      const int digit = lu::AsciiHexValue(text[i]);
      if (digit < 0) {
        std::size_t end = text.find_first_of(u"%\r\n", start);
        std::u16string_view piece = text.substr(start, end == std::u16string_view::npos ? end : end - start);
        constexpr std::size_t kShown = 40;
        // The message shows at most 40 units of the bad piece, followed by "..." when it is
        // longer, and the position counts from 1: in "%61%zz" the piece "zz" starts at index 4 and
        // is reported as position 5.
        std::string shown = lu::ToUtf8(piece.substr(0, kShown)) + (piece.size() > kShown ? "..." : "");
        throw EluConvertError("URLDecode: \"" + shown + "\" at position " + std::to_string(start + 1) +
                              " is not a hexadecimal number");
      }
      // Only the low eight bits make the byte, so a long piece cannot overflow.
      value = ((value << 4) | static_cast<unsigned>(digit)) & 0xFFu;
    }
    bytes += static_cast<char>(value);
  }
  return lu::FromUtf8(bytes);
}
