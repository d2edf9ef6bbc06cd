#pragma once
// Identity of a plug-in: 16 bytes as the engine boundary lays them out (32-bit D1, 16-bit D2 and D3,
// then 8 bytes D4), made from a random source.

#include <cstdint>
#include <string>

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::uint8_t D4[8] = {};

  /// All 16 bytes.
  [[nodiscard]] bool operator==(const TGUID& other) const = default;
};

static_assert(sizeof(TGUID) == 16);

/// A new version-4 GUID from the system's random source. Throws std::system_error when the system
/// cannot give random bytes.
[[nodiscard]] TGUID NewGuid();

/// "{D1-D2-D3-D4[0..1]-D4[2..7]}" in upper-case hexadecimal, e.g. "{6F9619FF-8B86-D011-B42D-00C04FC964FF}".
[[nodiscard]] std::string GuidToString(const TGUID& guid);
