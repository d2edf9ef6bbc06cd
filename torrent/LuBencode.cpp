#include "LuBencode.h"

#include <cstdint>
#include <limits>

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Offset just past the byte string at `pos`; `text` receives its bytes. Inlined: the walk calls it for
// every key and name, and the call cost more than the few digits it reads.
[[gnu::always_inline]] inline std::size_t StringEnd(std::string_view data, std::size_t pos,
                                                    std::string_view* text = nullptr) {
  const std::size_t start = pos;
  std::uint64_t length = 0;
  while (pos < data.size() && IsDigit(data[pos])) {
    // Checked before multiplying: a length that cannot be there is refused, however many digits it has.
    length = length * 10 + static_cast<std::uint64_t>(data[pos] - '0');
    if (length > data.size())
      throw EBencode("string length runs past the end", start);
    ++pos;
  }
  if (pos == start)
    throw EBencode("expected a string length", start);
  if (pos >= data.size() || data[pos] != ':')
    throw EBencode("expected ':' after a string length", pos);
  ++pos;
  if (length > data.size() - pos)
    throw EBencode("string runs past the end", start);
  if (text != nullptr)
    *text = data.substr(pos, length);
  return pos + length;
}

[[gnu::always_inline]] inline std::size_t IntegerEnd(std::string_view data, std::size_t pos) {
  const std::size_t start = pos++;
  bool negative = false;
  if (pos < data.size() && data[pos] == '-') {
    negative = true;
    ++pos;
  }
  const std::size_t digits = pos;
  // Eighteen digits cannot leave 63 bits, so only a longer run needs its value checked as it grows.
  while (pos < data.size() && IsDigit(data[pos]))
    ++pos;
  if (pos - digits > 18)
    pos = digits;
  std::uint64_t value = 0;
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::numeric_limits<std::int64_t>::max();
  while (pos < data.size() && IsDigit(data[pos])) {
    const auto digit = static_cast<std::uint64_t>(data[pos] - '0');
    if (value > (limit - digit) / 10)
      throw EBencode("integer does not fit in 64 bits", start);
    value = value * 10 + digit;
    ++pos;
  }
  if (pos == digits)
    throw EBencode("integer without digits", start);
  if (pos >= data.size() || data[pos] != 'e')
    throw EBencode("unterminated integer", start);
  return pos + 1;
}

} // namespace

std::size_t BencodeValueEnd(std::string_view data, std::size_t pos) {
  // One entry per open container: 'l', or 'd' while a key is due, or 'v' while a dictionary value is due.
  char open[kBencodeMaxDepth];
  int depth = 0;
  for (;;) {
    if (pos >= data.size())
      throw EBencode("value runs past the end", pos);
    const char c = data[pos];
    if (depth > 0 && open[depth - 1] == 'd') {
      if (c == 'e') {
        --depth;
        ++pos;
      } else {
        if (!IsDigit(c))
          throw EBencode("dictionary key is not a string", pos);
        pos = StringEnd(data, pos);
        open[depth - 1] = 'v';
        continue;
      }
    } else if (c == 'i') {
      pos = IntegerEnd(data, pos);
    } else if (IsDigit(c)) {
      pos = StringEnd(data, pos);
    } else if (c == 'l' || c == 'd') {
      if (depth == kBencodeMaxDepth)
        throw EBencode("nesting too deep", pos);
      open[depth++] = c;
      ++pos;
      continue;
    } else if (c == 'e' && depth > 0 && open[depth - 1] == 'l') {
      --depth;
      ++pos;
    } else {
      throw EBencode("unexpected byte", pos);
    }
    // A value is complete here.
    if (depth == 0)
      return pos;
    if (open[depth - 1] == 'v')
      open[depth - 1] = 'd';
  }
}

TBencodeInfo FindBencodeInfo(std::string_view data) {
  using TStatus = TBencodeInfo::TStatus;
  TBencodeInfo result;
  std::size_t pos = 1;
  try {
    if (data.empty() || data[0] != 'd')
      throw EBencode("not a dictionary", 0);
    for (;;) {
      if (pos >= data.size())
        throw EBencode("dictionary runs past the end", pos);
      if (data[pos] == 'e') {
        result.Status = TStatus::Absent;
        return result;
      }
      std::string_view key;
      pos = StringEnd(data, pos, &key);
      if (key == "info")
        break;
      pos = BencodeValueEnd(data, pos);
    }
  } catch (const EBencode&) {
    result.Status = TStatus::TopMalformed;
    return result;
  }

  result.Status = TStatus::InfoMalformed;
  result.Begin = pos;
  if (pos >= data.size() || data[pos] != 'd')
    return result;
  ++pos;
  try {
    // Each member is checked on its own, so the info dictionary is walked once.
    while (pos < data.size() && data[pos] != 'e') {
      std::string_view key;
      pos = StringEnd(data, pos, &key);
      if (key == "files" && pos < data.size() && data[pos] == 'l') {
        result.HasFiles = true;
        // Counted member by member, so the list is still walked only once.
        ++pos;
        for (; pos < data.size() && data[pos] != 'e'; ++result.FileCount)
          pos = BencodeValueEnd(data, pos);
        if (pos >= data.size())
          return result;
        ++pos;
        continue;
      }
      const std::size_t valueBegin = pos;
      pos = BencodeValueEnd(data, pos);
      if (key == "files")
        result.HasFiles = true;
      else if (key == "length" && data[valueBegin] == 'i')
        result.HasLength = true;
    }
  } catch (const EBencode&) {
    return result;
  }
  if (pos >= data.size())
    return result;
  result.End = pos + 1;
  result.Status = TStatus::Found;
  return result;
}
