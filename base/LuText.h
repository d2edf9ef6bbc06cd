#pragma once
// Texts a user sees, from libraries that know no Qt. They are written in Chinese, the program's source
// language, and marked with LU_TR (or LU_TR_NOOP) so that Qt's lupdate finds them (lupdate runs with
// `-tr-function-alias translate+=LU_TR,QT_TRANSLATE_NOOP+=LU_TR_NOOP`). The program installs a translator
// once at start; without one (quillon-cli, the tests of these libraries) every text stays as written.

#include <initializer_list>
#include <string>
#include <string_view>

namespace lu {

/// Gives the translation of UTF-8 `source` in `context`, or an empty string when there is none.
using TTextTranslator = std::u16string (*)(const char* context, const char* source);

/// Makes `translator` the one every later TranslateText call asks; nullptr goes back to the source texts.
/// Set it before threads that show texts start: it is read without a lock.
void SetTextTranslator(TTextTranslator translator);

/// `source` (UTF-8, a literal) in the user's language, as UTF-16.
[[nodiscard]] std::u16string TranslateText(const char* context, const char* source);

/// `pattern` with %1..%9 replaced by `args` in one pass, so a replacement that itself holds "%2" (a file
/// or site name from outside) is never read as a place holder. A place holder without an argument stays.
[[nodiscard]] std::u16string FormatText(std::u16string_view pattern,
                                        std::initializer_list<std::u16string_view> args);

} // namespace lu

// A user-visible text of a Qt-free library. Context and source must be literals for lupdate to read.
#define LU_TR(context, source) ::lu::TranslateText(context, source)
// Marks a text kept in a table for TranslateText(context, text) when it is shown: the source as it is
// (lupdate reads it with `-tr-function-alias QT_TRANSLATE_NOOP+=LU_TR_NOOP`).
#define LU_TR_NOOP(context, source) source
