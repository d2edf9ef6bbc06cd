#pragma once
// Draws the small engine icons: 16 x 16 pixels of 32 bits, written as a one-image .ico file of 1150
// bytes:
//
//   0    ICONDIR        reserved 0, type 1 (icon), count 1                               6 bytes
//   6    ICONDIRENTRY   16, 16, 0 colours, 0, 1 plane, 32 bits, 1128 bytes, offset 22   16 bytes
//   22   BITMAPINFOHEADER  size 40, width 16, height 32 (colour + mask), 1 plane, 32 bits 40 bytes
//   62   colour rows, bottom row first, 4 bytes a pixel: blue, green, red, alpha      1024 bytes
//   1086 mask rows, bottom row first, 1 bit a pixel (1 = transparent), rows of 4 bytes  64 bytes
//   1150

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr int kIconSide = 16;
inline constexpr std::size_t kIconFileSize = 1150;

/// One pixel, straight (not premultiplied) alpha.
struct TIconPixel {
  std::uint8_t R = 0, G = 0, B = 0, A = 0;
  bool operator==(const TIconPixel&) const = default;
};

/// Pixels row by row from the top-left.
using TIconPixels = std::array<TIconPixel, kIconSide * kIconSide>;

/// The names of the pictures DrawIcon knows.
[[nodiscard]] const std::vector<std::string_view>& IconPictures();

/// The picture `name` (one of IconPictures()). Throws std::invalid_argument for an unknown name.
[[nodiscard]] TIconPixels DrawIcon(std::string_view name);

/// The .ico bytes of `pixels` (layout above).
[[nodiscard]] std::vector<std::uint8_t> EncodeIcon(const TIconPixels& pixels);
