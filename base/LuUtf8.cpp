/*
 * Converts between UTF-16 and UTF-8 by hand, with one encoder and one decoder, each run in two
 * modes. The plain mode turns each lone surrogate or ill-formed byte into U+FFFD. The path mode
 * maps each stray byte 0x80..0xFF to the lone surrogate U+DC80..U+DCFF and back.
 * Utf8SequenceLength is the one validity check that both decoding and Utf8FitLength rely on.
 */
#include "LuUtf8.h"

namespace lu {

namespace {

// Callers pass at most U+10FFFF and no surrogate: ToUtf8 replaces lone surrogates first, so the
// four-byte branch only sees code points built from pairs.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

} // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size())
    return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char c = byte(0);
  if (c < 0x80)
    return 1;
  std::size_t len;
  // For E0 the second byte must be A0..BF, so E0 9F BF (an overlong U+07FF) fails. ED allows only
  // 80..9F, which bars U+D800..U+DFFF, and F4 allows only 80..8F, which caps the result at
  // U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte (rules out overlong and surrogates)
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0)
      lo = 0xA0;
    else if (c == 0xED)
      hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0)
      lo = 0x90;
    else if (c == 0xF4)
      hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as none, so each of its bytes is then handled
  // on its own.
  if (pos + len > text.size())
    return 0;
  if (byte(1) < lo || byte(1) > hi)
    return 0;
  for (std::size_t i = 2; i < len; ++i)
    if (!IsContinuation(byte(i)))
      return 0;
  return len;
}

namespace {

// `escapedBytes`: a lone surrogate U+DC80..U+DCFF stands for the byte 0x80..0xFF (PathFromBytes).
std::string ToUtf8(std::u16string_view text, bool escapedBytes) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // The pair test comes before the escape test, so a DC80..DCFF unit that follows a high
    // surrogate joins the pair rather than becoming a byte.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (escapedBytes && c >= 0xDC80 && c <= 0xDCFF) {
      out += static_cast<char>(c - 0xDC00);
      continue;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

} // namespace

std::string ToUtf8(std::u16string_view text) {
  return ToUtf8(text, false);
}

std::string PathToBytes(std::u16string_view path) {
  return ToUtf8(path, true);
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    // Example: 0x1F600 minus 0x10000 is 0xF600, giving D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

namespace {

std::u16string FromUtf8(std::string_view text, bool escapeBytes) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t len = Utf8SequenceLength(text, i);
    if (len == 0) {
      // A byte below 0x80 always forms a sequence of its own, so only 0x80..0xFF get here.
      out += escapeBytes ? static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(text[i])) : u'\uFFFD';
      ++i;
      continue;
    }
    const auto b = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<unsigned char>(text[i + k]));
    };
    char32_t cp;
    switch (len) {
    case 1:
      cp = b(0);
      break;
    case 2:
      cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
      break;
    case 3:
      // Example: E2 82 AC gives (0x02 << 12) | (0x02 << 6) | 0x2C = 0x20AC.
      cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
      break;
    default:
      cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
      break;
    }
    AppendUtf16(out, cp);
    i += len;
  }
  return out;
}

} // namespace

std::u16string FromUtf8(std::string_view text) {
  return FromUtf8(text, false);
}

std::u16string PathFromBytes(std::string_view bytes) {
  return FromUtf8(bytes, true);
}

std::size_t Utf8FitLength(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes)
    return text.size();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len = Utf8SequenceLength(text, i);
    // A stray byte counts as a one-byte character, so the loop always advances.
    if (len == 0)
      len = 1;
    // Example: "a€" is 61 E2 82 AC; with maxBytes 2 the euro sign would end at byte 4, so the
    // result is 1.
    if (i + len > maxBytes)
      break;
    i += len;
  }
  return i;
}

} // namespace lu
