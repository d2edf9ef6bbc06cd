/*
 * Implements the text object over one UTF-16 string, FValue. Reading operations look at it
 * directly, while each editing operation builds its result as a new string and passes it through
 * Keep, which stores that result only when asked. The byte-based cuts work on a UTF-8 copy and
 * convert back. The Add overloads append to FValue in place and return the object so calls chain,
 * turning numbers into text with std::to_string or with the snprintf-based float formatter below.
 */
#include "LuStringHelper.h"

#include "LuAsciiCase.h"

#include "LuURLCoding.h"
#include "LuUtf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Both the number of significant digits printed and the exponent from which scientific form
// starts, so 1E15, which needs 16 digits before the separator, prints as "1E15".
constexpr int kFloatDigits = 15;

// Widens each byte to one code unit, which is correct only for ASCII input such as the digits and
// sign from std::to_string.
std::u16string AsciiText(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

/// `value` with 15 significant digits: fixed-point while the magnitude is at least 0.00001 and has at most
/// 15 digits before the separator, otherwise scientific ("1.5E20", "1E-7"); trailing zeros dropped.
std::u16string FloatToText(double value) {
  if (std::isnan(value))
    return u"NAN";
  if (std::isinf(value))
    return value < 0 ? u"-INF" : u"INF";
  if (value == 0)
    return u"0";
  // "%.*e" gives the rounded digits, the locale's decimal separator and the exponent in one go:
  // [-]d<separator>dddddddddddddde[+-]xx
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*e", kFloatDigits - 1, value);
  // A zero or negative result means snprintf failed, and one at least the buffer size means the
  // output was cut; either way an empty text is returned.
  if (length <= 0 || length >= static_cast<int>(sizeof buffer))
    return {};
  const std::string_view printed(buffer, static_cast<std::size_t>(length));
  const bool negative = printed.front() == '-';
  const std::size_t first = negative ? 1 : 0;
  const std::size_t ePos = printed.find_first_of("eE");
  if (ePos == std::string_view::npos)
    return {};
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // The digit string starts with the single digit before the separator. The scan then skips every
  // non-digit byte after it, so a separator of more than one byte is kept whole in `separator`.
  std::string digits(1, printed[first]);
  std::size_t fraction = first + 1;
  while (fraction < ePos && !isDigit(printed[fraction]))
    ++fraction;
  const std::string separator(printed.substr(first + 1, fraction - first - 1));
  digits.append(printed.substr(fraction, ePos - fraction));
  // atoi accepts the sign, so "+20" gives 20 and "-03" gives -3.
  const int exponent = std::atoi(std::string(printed.substr(ePos + 1)).c_str());
  // At least one digit is kept. For 1.5e20, "150000000000000" becomes "15".
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();

  std::string out = negative ? "-" : "";
  // 1.5e20 has exponent 20, so it takes this branch: "1", separator, "5", "E20". 0.00001 has
  // exponent -5 and stays in fixed form.
  if (exponent < -5 || exponent >= kFloatDigits) {
    out += digits.front();
    if (digits.size() > 1)
      out += separator + digits.substr(1);
    out += 'E' + std::to_string(exponent);
  } else if (exponent < 0) {
    // For 0.00123, the exponent is -3 and the digits are "123", giving "0" + separator + "00" +
    // "123".
    out += '0' + separator + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    // For 1200, the digits are "12" and whole is 4, so two zeros are padded on: "1200". For
    // 123.45, the digits are "12345" and whole is 3, giving "123" + separator + "45".
    if (digits.size() <= whole) {
      out += digits + std::string(whole - digits.size(), '0');
    } else {
      out += digits.substr(0, whole) + separator + digits.substr(whole);
    }
  }
  // FromUtf8 is used rather than AsciiText because the separator copied from snprintf output need
  // not be ASCII.
  return lu::FromUtf8(out);
}

template <typename T> std::u16string DecimalText(T value) {
  return AsciiText(std::to_string(value));
}

// UTF-8 continuation bytes have the bit pattern 10xxxxxx.
bool IsUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

TluStringHelper::TluStringHelper(std::u16string Value) : FValue(std::move(Value)) {}

// Takes the result by value so it can be stored in FValue and returned as well. With Updtate
// false, FValue is left untouched.
std::u16string TluStringHelper::Keep(std::u16string result, bool Updtate) {
  if (Updtate)
    FValue = result;
  return result;
}

int32_t TluStringHelper::Count() const {
  return static_cast<int32_t>(FValue.size());
}

std::u16string TluStringHelper::ToString() const {
  return FValue;
}

std::string TluStringHelper::ToAnsiString() const {
  return lu::ToUtf8(FValue);
}

std::u16string TluStringHelper::RightStr(int32_t Length, bool Updtate) {
  if (Length <= 0)
    return Keep({}, Updtate);
  const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(Length), FValue.size());
  return Keep(FValue.substr(FValue.size() - take), Updtate);
}

std::u16string TluStringHelper::LeftStr(int32_t Length, bool Updtate) {
  if (Length <= 0)
    return Keep({}, Updtate);
  // substr clamps a count past the end, so an over-long Length returns the whole text.
  return Keep(FValue.substr(0, static_cast<std::size_t>(Length)), Updtate);
}

std::u16string TluStringHelper::RightBStr(int32_t Length, bool Updtate) {
  if (Length <= 0)
    return Keep({}, Updtate);
  const std::string bytes = lu::ToUtf8(FValue);
  // For "aé" (bytes 61 C3 A9) and Length 1, start is 2. That byte is a continuation byte, so start
  // moves to 3 and the result is empty.
  std::size_t start = bytes.size() - std::min<std::size_t>(static_cast<std::size_t>(Length), bytes.size());
  // ToUtf8 always gives well-formed UTF-8, so a continuation byte marks a character cut by the bound.
  while (start < bytes.size() && IsUtf8Continuation(bytes[start]))
    ++start;
  return Keep(lu::FromUtf8(std::string_view(bytes).substr(start)), Updtate);
}

std::u16string TluStringHelper::LeftBStr(int32_t Length, bool Updtate) {
  if (Length <= 0)
    return Keep({}, Updtate);
  const std::string bytes = lu::ToUtf8(FValue);
  return Keep(lu::FromUtf8(lu::Utf8Cut(bytes, static_cast<std::size_t>(Length))), Updtate);
}

std::u16string TluStringHelper::LowerCaseStr(bool Updtate) {
  std::u16string result = FValue;
  for (auto& c : result)
    c = lu::AsciiLower(c);
  return Keep(std::move(result), Updtate);
}

std::u16string TluStringHelper::UpperCaseStr(bool Updtate) {
  std::u16string result = FValue;
  for (auto& c : result)
    c = lu::AsciiUpper(c);
  return Keep(std::move(result), Updtate);
}

int32_t TluStringHelper::Pos(std::u16string_view SubStr) const {
  return PosEx(SubStr, 1);
}

int32_t TluStringHelper::PosEx(std::u16string_view SubStr, int32_t Offset) const {
  // An Offset past the last code unit gives 0 before any search. The 1-based Offset becomes a
  // 0-based start, so "abcabc" with PosEx("c", 4) searches from index 3, finds index 5 and returns
  // 6.
  if (SubStr.empty() || Offset < 1 || static_cast<std::size_t>(Offset) > FValue.size())
    return 0;
  const auto at = FValue.find(SubStr, static_cast<std::size_t>(Offset) - 1);
  return at == std::u16string::npos ? 0 : static_cast<int32_t>(at) + 1;
}

std::u16string TluStringHelper::Replace(std::u16string_view OldPattern, std::u16string_view NewPattern,
                                        bool Updtate) {
  // Without this guard, find would match the empty pattern at `from` every time and the loop would
  // never advance.
  if (OldPattern.empty())
    return Keep(FValue, Updtate);
  std::u16string result;
  result.reserve(FValue.size());
  std::size_t from = 0;
  // Each search resumes after the previous match, so matches never overlap and inserted text is
  // never searched again. "aaa" with "aa" replaced by "b" gives "ba".
  for (auto at = FValue.find(OldPattern); at != std::u16string::npos; at = FValue.find(OldPattern, from)) {
    result.append(FValue, from, at - from);
    result.append(NewPattern);
    from = at + OldPattern.size();
  }
  result.append(FValue, from);
  return Keep(std::move(result), Updtate);
}

std::u16string TluStringHelper::Delete(int32_t index, int32_t Count, bool Updtate) {
  std::u16string result = FValue;
  // erase stops at the end of the string, so a Count past the end removes only the tail.
  if (index >= 1 && static_cast<std::size_t>(index) <= result.size() && Count > 0)
    result.erase(static_cast<std::size_t>(index) - 1, static_cast<std::size_t>(Count));
  return Keep(std::move(result), Updtate);
}

IluStringHelper& TluStringHelper::Clear() {
  FValue.clear();
  return *this;
}

std::u16string TluStringHelper::Split(std::u16string_view Deliminator, int32_t Index, bool Updtate) {
  return Keep(GetSplitStr(FValue, Deliminator, Index), Updtate);
}

TStringArray TluStringHelper::SplitToStringArray(std::u16string_view Deliminator) const {
  return SplitStr(FValue, Deliminator);
}

std::u16string TluStringHelper::ToUTF8Decode() const {
  return URLDecode(FValue);
}

std::u16string TluStringHelper::ToUTF8Encode() const {
  return URLEncode(FValue);
}

std::u16string TluStringHelper::ProvisionStr(std::u16string_view BeginStr, std::u16string_view EndStr,
                                             bool Updtate) {
  return Keep(GetBetweenStr(FValue, BeginStr, EndStr), Updtate);
}

IluStringHelper& TluStringHelper::Add(std::u16string_view Value) {
  FValue.append(Value);
  return *this;
}

IluStringHelper& TluStringHelper::Add(int32_t Value) {
  // Each integer Add converts through std::to_string, so negative values keep their '-'.
  return Add(std::u16string_view(DecimalText(Value)));
}

IluStringHelper& TluStringHelper::Add(int64_t Value) {
  return Add(std::u16string_view(DecimalText(Value)));
}

IluStringHelper& TluStringHelper::Add(uint16_t Value) {
  return Add(std::u16string_view(DecimalText(Value)));
}

IluStringHelper& TluStringHelper::Add(uint32_t Value) {
  return Add(std::u16string_view(DecimalText(Value)));
}

IluStringHelper& TluStringHelper::Add(float Value) {
  // The float is widened before formatting, so 0.1f appends "0.100000001490116".
  return Add(std::u16string_view(FloatToText(static_cast<double>(Value))));
}

IluStringHelper& TluStringHelper::Add(double Value) {
  return Add(std::u16string_view(FloatToText(Value)));
}

IluStringHelper& TluStringHelper::Add(std::span<const std::u16string> Value) {
  for (const auto& item : Value)
    Add(std::u16string_view(item));
  return *this;
}

IluStringHelper& TluStringHelper::Add(std::span<const int32_t> Value) {
  // Each element goes through the scalar Add, so {1, -2} appends "1-2".
  for (const auto item : Value)
    Add(item);
  return *this;
}

IluStringHelper& TluStringHelper::Add(std::span<const int64_t> Value) {
  for (const auto item : Value)
    Add(item);
  return *this;
}

IluStringHelper& TluStringHelper::Add(std::span<const uint16_t> Value) {
  for (const auto item : Value)
    Add(item);
  return *this;
}

IluStringHelper& TluStringHelper::Add(std::span<const uint32_t> Value) {
  for (const auto item : Value)
    Add(item);
  return *this;
}

IluStringHelper& TluStringHelper::Add(std::span<const float> Value) {
  for (const auto item : Value)
    Add(item);
  return *this;
}

IluStringHelper& TluStringHelper::Add(std::span<const double> Value) {
  for (const auto item : Value)
    Add(item);
  return *this;
}

std::shared_ptr<IluStringHelper> MakeStringHelper(std::u16string Text) {
  return std::make_shared<TluStringHelper>(std::move(Text));
}
