#pragma once
// Structural bencode checks for the torrent reader: where a value ends, and where the top-level "info"
// value lies. Nothing is copied or allocated; every length is checked against the bytes that are there
// before it is used.
//
//   value := 'i' ['-'] digits 'e'          integer, at most 64 bits
//          | digits ':' bytes              byte string, the digits give the number of bytes
//          | 'l' value* 'e'                list
//          | 'd' (string value)* 'e'       dictionary, keys are byte strings

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

/// A bencode value that is not well formed; `Position` is the offset of the offending byte.
class EBencode : public std::runtime_error {
public:
  EBencode(const std::string& message, std::size_t position)
      : std::runtime_error(message + " at byte " + std::to_string(position)), Position(position) {}
  std::size_t Position;
};

/// Deepest nesting of lists and dictionaries a value may have.
constexpr int kBencodeMaxDepth = 100;

/// Offset just past the well-formed value that starts at `pos`. Throws EBencode.
[[nodiscard]] std::size_t BencodeValueEnd(std::string_view data, std::size_t pos);

/// Offset just past the byte string at `pos`; `text` receives its bytes. Throws EBencode. Inlined: a reader
/// calls it for every key and name, and the call cost more than the few digits it reads.
[[gnu::always_inline]] inline std::size_t BencodeStringEnd(std::string_view data, std::size_t pos,
                                                           std::string_view* text = nullptr) {
  const std::size_t start = pos;
  std::uint64_t length = 0;
  while (pos < data.size() && data[pos] >= '0' && data[pos] <= '9') {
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

/// The value of the integer at `pos` (its 'i'); `end` receives the offset just past it. Throws EBencode
/// for an integer that is malformed or does not fit in 64 bits.
[[nodiscard]] std::int64_t BencodeInteger(std::string_view data, std::size_t pos, std::size_t& end);

/// Calls `onFile` for every file of the v2 "file tree" dictionary at `pos`, in the tree's order, with the
/// names leading to it (folders, then the file's own name) and its "length" (0 when it has none). A file
/// is a dictionary member whose key is the empty string and whose value is a dictionary. The tree must be
/// well formed within kBencodeMaxDepth; throws EBencode otherwise.
void ForEachFileTreeFile(
    std::string_view data, std::size_t pos,
    const std::function<void(std::span<const std::string_view> names, std::int64_t length)>& onFile);
