#pragma once
// Checks that a module's "EngineIcon" bytes are an .ico file before anything shows it, and lists its
// images. The bytes come from a module file in the Engines folder, so every count, offset and size is
// checked against the data before it is used.
//
//   0  reserved (u16, 0) | 2 type (u16, 1 = icon) | 4 count (u16)
//   6  count x 16-byte entries: width, height (0 = 256), colours, reserved, planes (u16),
//      bits (u16), image bytes (u32), image offset (u32)
//   each image: a PNG stream, or a 40-byte BITMAPINFOHEADER (height doubled for the mask),
//   palette, colour rows and 1-bit mask rows (rows padded to 4 bytes)

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

/// Bytes that are not an icon file; the message names the byte position of the fault.
class EInvalidIcon : public std::runtime_error {
public:
  EInvalidIcon(const std::string& message, std::size_t position)
      : std::runtime_error(message + " at byte " + std::to_string(position)), FPosition(position) {}
  [[nodiscard]] std::size_t Position() const { return FPosition; }

private:
  std::size_t FPosition;
};

struct TIconImage {
  int Width = 0;
  int Height = 0;
  int BitCount = 0; // 0 for PNG images whose header is not read
  bool Png = false;
  std::uint32_t Offset = 0;
  std::uint32_t Size = 0;
};

/// The images of the icon file `bytes`. Throws EInvalidIcon for anything that is not a complete icon
/// file with at least one image.
[[nodiscard]] std::vector<TIconImage> ReadIconDirectory(std::span<const std::uint8_t> bytes);
