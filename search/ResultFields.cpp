/*
 * Turns a hit's free-text fields into sort keys and a hash: a size in bytes, a date packed as a
 * decimal number, a popularity figure and a magnet link's 20-byte info hash. Each reader trims
 * blanks and tabs, then advances a string_view cursor through Take helpers that move it only on
 * success. TakeNumber serves both size and popularity, and the date reader chains TakeDigits and
 * TakePrefix. Unread leftovers or out-of-range values yield nullopt, and no state is kept between
 * calls.
 */
#include "ResultFields.h"

#include "LuAsciiCase.h"
#include "LuTorrentCache.h"
#include "LuUtf8.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

/// Reads a decimal number at the start of `text` (digits, thousands commas between digit groups, one
/// decimal point) and moves `text` past it. Nothing when `text` does not start with a digit.
std::optional<double> TakeNumber(std::string_view& text) {
  // In "1,024 KB" the comma at index 1 has three digits and then a blank after it, so digits
  // becomes "1024"; in "1,0245" the fourth digit after the comma stops the number at "1".
  std::string digits; // without the commas, for from_chars
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsDigit(text[i])) {
      digits += text[i++];
    } else if (text[i] == ',' && !digits.empty() && i + 3 < text.size() && IsDigit(text[i + 1]) &&
               IsDigit(text[i + 2]) && IsDigit(text[i + 3]) &&
               (i + 4 == text.size() || !IsDigit(text[i + 4]))) {
      // A comma only before a group of three digits: "1,024", never "1," or "1,5".
      ++i;
    } else {
      break;
    }
  }
  if (digits.empty())
    return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    digits += text[i++];
    while (i < text.size() && IsDigit(text[i]))
      digits += text[i++];
  }
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars must use every collected byte, or nothing is returned and text stays unmoved.
  if (error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  text.remove_prefix(i);
  return value;
}

/// Reads 1 to `maxDigits` digits at the start of `text` and moves past them.
std::optional<int> TakeDigits(std::string_view& text, std::size_t maxDigits) {
  std::size_t i = 0;
  int value = 0;
  while (i < text.size() && i < maxDigits && IsDigit(text[i])) {
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  // A digit right after the limit rejects rather than splits: "20245" with a limit of 4 gives
  // nothing, not 2024.
  if (i == 0 || (i < text.size() && IsDigit(text[i])))
    return std::nullopt;
  text.remove_prefix(i);
  return value;
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix))
    return false;
  text.remove_prefix(prefix.size());
  return true;
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12; ParseDateKey checks that before it calls here. 1900 gets 28 days in
  // February, 2000 gets 29.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

std::optional<std::int64_t> ParseSizeBytes(std::string_view text) {
  text = Trimmed(text);
  const std::optional<double> number = TakeNumber(text);
  if (!number)
    return std::nullopt;
  const std::string_view unit = Trimmed(text);
  struct TUnit {
    std::string_view Names[3];
    int Power;
  };
  static constexpr TUnit kUnits[] = {
      {{"b", "byte", "bytes"}, 0}, {{"k", "kb", "kib"}, 1}, {{"m", "mb", "mib"}, 2},
      {{"g", "gb", "gib"}, 3},     {{"t", "tb", "tib"}, 4}, {{"p", "pb", "pib"}, 5},
  };
  int power = -1;
  // A bare number counts as bytes; a unit matching no name leaves power at -1 and rejects the
  // text.
  if (unit.empty()) {
    power = 0;
  } else {
    for (const TUnit& candidate : kUnits) {
      for (std::string_view name : candidate.Names) {
        if (lu::SameIgnoringAsciiCase(unit, name))
          power = candidate.Power;
      }
    }
  }
  if (power < 0)
    return std::nullopt;
  // "1.50KB" gives 1.5 × 1024 = 1536; "3.4 GB" gives 3650722201.6, rounded to 3650722202. A
  // leading minus never gets here, since TakeNumber needs a digit first.
  const double bytes = *number * std::pow(1024.0, power);
  // Past 2^62 no site's size is meant; it also keeps the sums and bounds below far from overflow.
  if (!(bytes < 4611686018427387904.0))
    return std::nullopt;
  return static_cast<std::int64_t>(std::llround(bytes));
}

std::optional<std::int64_t> ParseDateKey(std::string_view text) {
  text = Trimmed(text);
  std::string_view rest = text;
  const std::optional<int> year = TakeDigits(rest, 4);
  // The year must be exactly four digits: "24-01-02" consumes only two and is rejected.
  if (!year || text.size() - rest.size() != 4)
    return std::nullopt;
  // The separators: "-", "/" or "." throughout, or 年 月 日.
  std::optional<int> month;
  std::optional<int> day;
  if (TakePrefix(rest, "年")) {
    month = TakeDigits(rest, 2);
    if (!month || !TakePrefix(rest, "月"))
      return std::nullopt;
    day = TakeDigits(rest, 2);
    if (!day || !TakePrefix(rest, "日"))
      return std::nullopt;
  } else {
    if (rest.empty() || (rest.front() != '-' && rest.front() != '/' && rest.front() != '.'))
      return std::nullopt;
    // The same separator must follow the month, so "2024-01/02" is rejected.
    const char separator = rest.front();
    rest.remove_prefix(1);
    month = TakeDigits(rest, 2);
    if (!month || rest.empty() || rest.front() != separator)
      return std::nullopt;
    rest.remove_prefix(1);
    day = TakeDigits(rest, 2);
    if (!day)
      return std::nullopt;
  }
  if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month))
    return std::nullopt;
  int hour = 0;
  int minute = 0;
  int second = 0;
  // Either date form may be followed by a time after one blank or a "T"; extra blanks after it are
  // trimmed away.
  if (!rest.empty()) {
    if (rest.front() != ' ' && rest.front() != 'T')
      return std::nullopt;
    rest = Trimmed(rest.substr(1));
    const std::optional<int> h = TakeDigits(rest, 2);
    if (!h || !TakePrefix(rest, ":"))
      return std::nullopt;
    const std::optional<int> m = TakeDigits(rest, 2);
    if (!m)
      return std::nullopt;
    // Seconds default to 0; a colon after the minutes must be followed by digits.
    std::optional<int> s = 0;
    if (TakePrefix(rest, ":"))
      s = TakeDigits(rest, 2);
    // Anything still left, such as a zone suffix, rejects the whole text.
    if (!s || !rest.empty() || *h > 23 || *m > 59 || *s > 59)
      return std::nullopt;
    hour = *h;
    minute = *m;
    second = *s;
  }
  // Packs the parts as YYYYMMDDhhmmss in decimal: "2024-01-02 12:34" becomes 20240102123400, so
  // numeric order is date order.
  return ((((std::int64_t{*year} * 100 + *month) * 100 + *day) * 100 + hour) * 100 + minute) * 100 + second;
}

std::optional<double> ParseNumberKey(std::string_view text) {
  text = Trimmed(text);
  std::optional<double> number = TakeNumber(text);
  if (!number)
    return std::nullopt;
  text = Trimmed(text);
  if (text.empty())
    return number;
  // The suffix must be the whole remainder: "1.5万" gives 15000, "2K" gives 2000.
  if (text == "万")
    return *number * 10000;
  if (text == "k" || text == "K")
    return *number * 1000;
  return std::nullopt;
}

std::optional<std::array<std::uint8_t, 20>> MagnetInfoHash(std::string_view magnet) {
  const TMagnetHash hash = MagnetHashText(lu::FromUtf8(magnet));
  // Any problem MagnetHashText reports gives nothing; otherwise the result is InfoHashBytes
  // applied to the hash.
  if (hash.Problem != TMagnetHash::TProblem::None)
    return std::nullopt;
  return InfoHashBytes(hash.Hash);
}
