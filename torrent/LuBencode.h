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

/// Where the top-level "info" value is, and what the reader needs to know of it.
struct TBencodeInfo {
  enum class TStatus {
    Found,        // Begin/End hold the info dictionary
    Absent,       // the top-level dictionary is well formed up to its end and has no "info"
    TopMalformed, // the top level broke before an "info" key was reached
    InfoMalformed // "info" was reached but its value is not a well-formed dictionary
  };
  TStatus Status = TStatus::Absent;
  std::size_t Begin = 0;
  std::size_t End = 0;
  bool HasFiles = false;        // the info dictionary has a "files" key
  bool HasLength = false;       // the info dictionary has an integer "length" key
  bool HasPieces = false;       // the info dictionary has a "pieces" key (the v1 piece hashes)
  std::int64_t MetaVersion = 0; // its integer "meta version", 0 when absent
  std::size_t FileTree = 0;     // offset of its "file tree" dictionary (v2), 0 when it has none
  std::size_t FileCount = 0;    // members of the "files" list
  std::string Error;            // for the malformed statuses: what broke, with its byte position
};

/// Walks the top-level dictionary from its first byte to its first "info" key and checks that value.
/// Nothing after the info value is looked at.
[[nodiscard]] TBencodeInfo FindBencodeInfo(std::string_view data);

/// Calls `onFile` for every file of the v2 "file tree" dictionary at `pos`, in the tree's order, with the
/// names leading to it (folders, then the file's own name) and its "length" (0 when it has none). A file
/// is a dictionary member whose key is the empty string and whose value is a dictionary. The tree must be
/// well formed within kBencodeMaxDepth; throws EBencode otherwise.
void ForEachFileTreeFile(
    std::string_view data, std::size_t pos,
    const std::function<void(std::span<const std::string_view> names, std::int64_t length)>& onFile);
