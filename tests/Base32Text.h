#pragma once
// Base32 hash texts for tests: a magnet link may name its info hash in 32 base32 characters instead of
// 40 hexadecimal digits, and the tests build such links from known hashes.

#include <cstdint>
#include <span>
#include <string>

namespace testkit {

/// `bytes` in RFC 4648 base32, upper case, without padding.
inline std::string Base32(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string text;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const std::uint8_t byte : bytes) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      text += kAlphabet[(buffer >> bits) & 31];
    }
  }
  return text;
}

} // namespace testkit
