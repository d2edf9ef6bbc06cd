#include "LuBencode.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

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
      throw EBencode("declared length past the end", start);
    ++pos;
  }
  if (pos == start)
    throw EBencode("expected a string length", start);
  if (pos >= data.size() || data[pos] != ':')
    throw EBencode("expected ':' after a string length", pos);
  ++pos;
  if (length > data.size() - pos)
    throw EBencode("declared length past the end", start);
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

// The value of the well-formed integer at `pos`; `end` receives the offset just past it.
std::int64_t IntegerValue(std::string_view data, std::size_t pos, std::size_t& end) {
  end = IntegerEnd(data, pos);
  std::int64_t value = 0;
  std::from_chars(data.data() + pos + 1, data.data() + end - 1, value);
  return value;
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
  } catch (const EBencode& error) {
    result.Status = TStatus::TopMalformed;
    result.Error = error.what();
    return result;
  }

  result.Status = TStatus::InfoMalformed;
  result.Begin = pos;
  if (pos >= data.size() || data[pos] != 'd') {
    result.Error = EBencode("info is not a dictionary", pos).what();
    return result;
  }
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
          throw EBencode("list runs past the end", pos);
        ++pos;
        continue;
      }
      const std::size_t valueBegin = pos;
      pos = BencodeValueEnd(data, pos);
      if (key == "files") {
        result.HasFiles = true;
      } else if (key == "length" && data[valueBegin] == 'i') {
        result.HasLength = true;
      } else if (key == "pieces") {
        result.HasPieces = true;
      } else if (key == "meta version" && data[valueBegin] == 'i') {
        std::size_t end = 0;
        result.MetaVersion = IntegerValue(data, valueBegin, end);
      } else if (key == "file tree" && data[valueBegin] == 'd') {
        result.FileTree = valueBegin;
      }
    }
  } catch (const EBencode& error) {
    result.Error = error.what();
    return result;
  }
  if (pos >= data.size()) {
    result.Error = EBencode("info dictionary runs past the end", pos).what();
    return result;
  }
  result.End = pos + 1;
  result.Status = TStatus::Found;
  return result;
}

void ForEachFileTreeFile(std::string_view data, std::size_t pos,
                         const std::function<void(std::span<const std::string_view>, std::int64_t)>& onFile) {
  // One level per open dictionary: where its next member starts. `names` holds the key that led into
  // each level below the tree's own.
  std::vector<std::size_t> next;
  std::vector<std::string_view> names;
  if (pos >= data.size() || data[pos] != 'd')
    throw EBencode("file tree is not a dictionary", pos);
  next.push_back(pos + 1);
  while (!next.empty()) {
    std::size_t at = next.back();
    if (at >= data.size())
      throw EBencode("file tree runs past the end", at);
    if (data[at] == 'e') {
      next.pop_back();
      if (!names.empty())
        names.pop_back();
      continue;
    }
    std::string_view key;
    at = StringEnd(data, at, &key);
    if (at >= data.size())
      throw EBencode("file tree runs past the end", at);
    const std::size_t valueEnd = BencodeValueEnd(data, at);
    next.back() = valueEnd;
    if (data[at] != 'd')
      continue; // not a file or a folder: nothing to list
    if (key.empty()) {
      std::int64_t length = 0;
      // The file's own dictionary: only "length" matters here.
      for (std::size_t member = at + 1; member < valueEnd && data[member] != 'e';) {
        std::string_view name;
        member = StringEnd(data, member, &name);
        if (name == "length" && data[member] == 'i')
          length = IntegerValue(data, member, member);
        else
          member = BencodeValueEnd(data, member);
      }
      onFile(names, length);
      continue;
    }
    if (next.size() >= static_cast<std::size_t>(kBencodeMaxDepth))
      throw EBencode("nesting too deep", at);
    names.push_back(key);
    next.push_back(at + 1);
  }
}
