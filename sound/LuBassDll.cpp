/*
 * Stores the library image as a 4-byte little-endian length followed by the bytes, and reads that
 * form back into Stream after checking the length against the bytes present.
 */
#include "LuBassDll.h"

#include <stdexcept>

std::vector<std::uint8_t> TluBassDll::WriteData() const {
  std::vector<std::uint8_t> out;
  if (Stream.empty())
    return out;
  if (Stream.size() > UINT32_MAX)
    throw std::length_error("library image too large to store");
  const auto n = static_cast<std::uint32_t>(Stream.size());
  out.reserve(4 + Stream.size());
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  out.insert(out.end(), Stream.begin(), Stream.end());
  return out;
}

void TluBassDll::ReadData(std::span<const std::uint8_t> data) {
  if (data.size() < 4)
    throw std::runtime_error("Stream read error");
  const std::uint32_t n = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                          std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24;
  // The length comes from stored data: never trust it beyond the bytes that are really there.
  if (n > data.size() - 4)
    throw std::runtime_error("Stream read error");
  Stream.assign(data.begin() + 4, data.begin() + 4 + n);
}
