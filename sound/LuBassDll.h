#pragma once
// Where the audio library comes from: the library file beside the program, or an image carried in the
// component's own stored data and mapped from memory.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TluBassDll {
public:
  /// The library image mapped when EnabledStream is set.
  std::vector<std::uint8_t> Stream;
  /// Map the library from Stream instead of loading Filename.
  bool EnabledStream = false;
  /// The library file loaded with the system loader.
  std::u16string Filename;

  /// The stored "Data" property: a 32-bit little-endian length followed by that many bytes, the image.
  /// Empty when Stream holds nothing, because the property is then not written at all.
  [[nodiscard]] std::vector<std::uint8_t> WriteData() const;
  /// Replaces Stream with the image of a stored "Data" property. Throws std::runtime_error when the
  /// length field is missing or promises more bytes than follow.
  void ReadData(std::span<const std::uint8_t> data);
};
