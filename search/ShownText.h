#pragma once
// Text from outside (torrent names, site text, the status notice) as a window shows it. A name may carry
// line breaks, which make labels overlap, and bidirectional controls, which reorder what follows them
// ("harmless\u202egpj.exe" reads as "harmlessexe.jpg"). Only the shown copy is changed: the stored and
// saved data keep the original.

#include <QString>

/// Marks a character that was left out of a shown text.
inline constexpr char16_t kHiddenCharMark = u'\uFFFD';

/// `text` as one line for a window: CR, LF, tab and the Unicode line and paragraph separators become
/// one blank; bidirectional controls (U+202A-U+202E, U+2066-U+2069, the marks U+200E, U+200F, U+061C)
/// and every other control character become kHiddenCharMark. With `maxChars` >= 0 a longer text is cut
/// there (never inside a surrogate pair) and ends in "…".
[[nodiscard]] QString ShownLine(const QString& text, qsizetype maxChars = -1);
