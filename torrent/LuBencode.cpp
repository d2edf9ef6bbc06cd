#include "LuBencode.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

} // namespace

std::int64_t BencodeInteger(std::string_view data, std::size_t pos, std::size_t& end) {
  // The value is taken in the same pass that checks the digits: every file entry has one.
  const std::size_t start = pos++;
  bool negative = false;
  if (pos < data.size() && data[pos] == '-') {
    negative = true;
    ++pos;
  }
  const std::size_t digits = pos;
  std::uint64_t value = 0;
  while (pos < data.size() && IsDigit(data[pos]) && pos - digits < 18) {
    value = value * 10 + static_cast<std::uint64_t>(data[pos] - '0');
    ++pos;
  }
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::numeric_limits<std::int64_t>::max();
  while (pos < data.size() && IsDigit(data[pos])) {
    const auto digit = static_cast<std::uint64_t>(data[pos] - '0');
    if (value > (limit - digit) / 10)
      throw EBencode("integer does not fit in 64 bits", start);
    value = value * 10 + digit;
    ++pos;
  }
  if (pos == digits)
    throw EBencode("not an integer", start);
  if (pos >= data.size() || data[pos] != 'e')
    throw EBencode("unterminated integer", start);
  end = pos + 1;
  // Two's complement turns the magnitude 2^63 into the least value.
  return static_cast<std::int64_t>(negative ? 0 - value : value);
}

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
        pos = BencodeStringEnd(data, pos);
        open[depth - 1] = 'v';
        continue;
      }
    } else if (c == 'i') {
      (void)BencodeInteger(data, pos, pos);
    } else if (IsDigit(c)) {
      pos = BencodeStringEnd(data, pos);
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
    at = BencodeStringEnd(data, at, &key);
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
        member = BencodeStringEnd(data, member, &name);
        if (name == "length" && data[member] == 'i')
          length = BencodeInteger(data, member, member);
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
