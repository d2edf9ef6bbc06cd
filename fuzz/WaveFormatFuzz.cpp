// The wave player's format reader: the RIFF chunk walk and the MPEG frame-header search over any bytes.
#include "LuWaveFormat.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto size64 = static_cast<std::int64_t>(size);
  if (const auto wave = ReadWaveFormat(bytes)) {
    // The data range must lie inside the bytes, and the extra bytes must be what cbSize says.
    if (wave->DataStart < 0 || wave->DataStart > wave->DataEnd || wave->DataEnd > size64)
      __builtin_trap();
    if (wave->Extra.size() != wave->Format.cbSize)
      __builtin_trap();
  }
  if (const auto mpeg = ReadMpegFormat(bytes)) {
    if (mpeg->DataStart < 0 || mpeg->DataStart + 4 > size64 || mpeg->DataEnd != size64)
      __builtin_trap();
    if (bytes[mpeg->DataStart] != 0xFF || mpeg->Extra.size() != 10)
      __builtin_trap();
  }
  return 0;
}
