#pragma once
// The one place where texts change encoding. The base library and the engines hold texts as UTF-16
// (std::u16string, positions from 1); files, the engine boundary and the "ANSI" side hold UTF-8 bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace lu {

/// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD, so the result is always valid UTF-8.
[[nodiscard]] std::string ToUtf8(std::u16string_view text);

/// UTF-8 to UTF-16. Each byte that does not start a well-formed sequence (overlong forms, surrogates and
/// code points above U+10FFFF included) becomes one U+FFFD.
[[nodiscard]] std::u16string FromUtf8(std::string_view text);

/// A file name's bytes as UTF-16 that keeps every byte, for names that need not be UTF-8 (Linux names
/// are bytes): well-formed UTF-8 decodes as FromUtf8 does, and each byte that starts no well-formed
/// sequence becomes the lone surrogate U+DC80..U+DCFF (for 0x80..0xFF), as other runtimes escape them.
/// PathToBytes gives the very bytes back; ToUtf8 shows such a name with U+FFFD in their place.
[[nodiscard]] std::u16string PathFromBytes(std::string_view bytes);

/// The bytes of a file name held as UTF-16 (see PathFromBytes): as ToUtf8, except that a lone surrogate
/// U+DC80..U+DCFF becomes the byte 0x80..0xFF again.
[[nodiscard]] std::string PathToBytes(std::u16string_view path);

/// Appends code point `cp` (at most U+10FFFF, not a surrogate) to `out`, as a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& out, char32_t cp);

/// Length in bytes of the longest prefix of `text` that is at most `maxBytes` long and does not end inside
/// a multi-byte character. Bytes that are not part of a well-formed sequence count as one character each.
[[nodiscard]] std::size_t Utf8FitLength(std::string_view text, std::size_t maxBytes);

/// `text` cut to at most `maxBytes` bytes at a character boundary (see Utf8FitLength).
[[nodiscard]] inline std::string_view Utf8Cut(std::string_view text, std::size_t maxBytes) {
  return text.substr(0, Utf8FitLength(text, maxBytes));
}

/// Length of the well-formed UTF-8 sequence starting at text[pos], or 0 when none starts there.
[[nodiscard]] std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);

} // namespace lu
