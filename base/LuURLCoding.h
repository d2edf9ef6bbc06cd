#pragma once
// URL percent-encoding of texts, shared by the program and the engine modules: the search phrase in a
// result page's address, and the string helper's UTF-8 encode and decode.

#include <stdexcept>
#include <string>
#include <string_view>

/// "%" and two upper-case hexadecimal digits for every UTF-8 byte of `text`; no character is left as is
/// ("a b" -> "%61%20%62").
[[nodiscard]] std::u16string URLEncode(std::u16string_view text);

/// Raised by URLDecode for a piece that is not a hexadecimal number.
class EluConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// The text whose UTF-8 bytes the percent-escapes of `text` give. `text` is split at every "%", CR and LF;
/// empty pieces are dropped; every other piece is a hexadecimal number (digits, A-F in either case) whose
/// low eight bits are one byte. Malformed UTF-8 becomes U+FFFD. Throws EluConvertError naming the first
/// piece that is not a hexadecimal number and its position (UTF-16 units from 1).
[[nodiscard]] std::u16string URLDecode(std::u16string_view text);
