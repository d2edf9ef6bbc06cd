/*
 * Builds a one-line display copy of outside text in one pass over its UTF-16 units, turning each
 * into a blank, kHiddenCharMark or itself, then optionally caps the length.
 */
#include "ShownText.h"

namespace {

bool IsBidiControl(char16_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
         c == 0x061C;
}

bool IsLineBreak(char16_t c) {
  return c == u'\r' || c == u'\n' || c == u'\t' || c == 0x2028 || c == 0x2029 || c == 0x0B || c == 0x0C ||
         c == 0x85;
}

} // namespace

QString ShownLine(const QString& text, qsizetype maxChars) {
  QString shown;
  shown.reserve(text.size());
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    // Tested first because CR, LF, tab, VT, FF and U+0085 are control characters too, and would
    // otherwise become marks.
    if (IsLineBreak(unit))
      shown.append(u' ');
    else if (IsBidiControl(unit) || c.category() == QChar::Other_Control)
      shown.append(QChar(kHiddenCharMark));
    else
      shown.append(c);
  }
  if (maxChars >= 0 && shown.size() > maxChars) {
    qsizetype cut = maxChars;
    // The ellipsis comes on top, so the result has maxChars + 1 units. For "abcd😀x" with cap 5,
    // unit 4 is the high half of the emoji, so the cut moves back to 4.
    if (cut > 0 && shown.at(cut - 1).isHighSurrogate())
      --cut;
    shown.truncate(cut);
    shown.append(u'\u2026');
  }
  return shown;
}
