/*
 * Copies text byte by byte and turns each control character into a space: "a\tb" becomes "a b",
 * and the two bytes C2 9B become a single space.
 */
#include "CliText.h"

namespace cli {

std::string TextField(std::string_view text) {
  std::string field;
  field.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      field += ' ';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      field += ' '; // U+0080..U+009F, among them the one-character CSI
      ++i;
    } else {
      field += static_cast<char>(c);
    }
  }
  return field;
}

} // namespace cli
