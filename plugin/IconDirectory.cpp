/*
 * Validates an .ico file's header, its image directory and every image, throwing EInvalidIcon with
 * a byte position at the first fault, and returns one TIconImage per directory entry in directory
 * order. PNG images are accepted on their signature alone. Bitmap images must agree with the
 * directory and must hold all of their colour and mask rows.
 */
#include "IconDirectory.h"

#include <cstring>

namespace {

std::uint32_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Little-endian: bytes 0x34 0x12 give 0x1234. Every caller checks the bounds before reading.
  return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Read16(bytes, at) | (Read16(bytes, at + 2) << 16);
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Rows of `bits` bits a pixel padded to 32 bits, in bytes; all factors are small after the checks.
std::uint64_t RowBytes(std::uint64_t width, std::uint64_t bits) {
  // Width 5 at 4 bits is 20 bits, which rounds up to 32 bits, so each row takes 4 bytes.
  return (width * bits + 31) / 32 * 4;
}

} // namespace

std::vector<TIconImage> ReadIconDirectory(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 6)
    throw EInvalidIcon("icon header cut short", bytes.size());
  if (Read16(bytes, 0) != 0)
    throw EInvalidIcon("reserved field not 0", 0);
  if (Read16(bytes, 2) != 1)
    throw EInvalidIcon("not an icon (type field)", 2);
  const std::uint32_t count = Read16(bytes, 4);
  if (count == 0)
    throw EInvalidIcon("icon without images", 4);
  // count is at most 65535, so the product cannot overflow size_t.
  if (6 + std::size_t{16} * count > bytes.size())
    throw EInvalidIcon("image directory past the end", bytes.size());

  std::vector<TIconImage> images;
  images.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + std::size_t{16} * i;
    TIconImage image;
    image.Width = bytes[entry] == 0 ? 256 : bytes[entry];
    image.Height = bytes[entry + 1] == 0 ? 256 : bytes[entry + 1];
    image.Size = Read32(bytes, entry + 8);
    image.Offset = Read32(bytes, entry + 12);
    // The sum of Offset and Size is never formed, so large values cannot wrap around this check.
    if (image.Offset > bytes.size() || image.Size > bytes.size() - image.Offset)
      throw EInvalidIcon("image data past the end", entry + 8);
    const std::span<const std::uint8_t> data = bytes.subspan(image.Offset, image.Size);
    if (data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0) {
      image.Png = true;
      images.push_back(image);
      continue;
    }
    if (data.size() < 40 || Read32(data, 0) != 40)
      throw EInvalidIcon("image without a bitmap header", image.Offset);
    const std::uint32_t width = Read32(data, 4);
    const std::uint32_t height = Read32(data, 8);
    const std::uint32_t bits = Read16(data, 14);
    // The bitmap height covers the colour rows and the mask rows, so a 32 by 32 entry must declare
    // height 64.
    if (width != static_cast<std::uint32_t>(image.Width) ||
        height != 2 * static_cast<std::uint32_t>(image.Height))
      throw EInvalidIcon("bitmap size differs from the directory", image.Offset + 4);
    if (Read16(data, 12) != 1)
      throw EInvalidIcon("bitmap planes not 1", image.Offset + 12);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
      throw EInvalidIcon("unsupported bits per pixel", image.Offset + 14);
    if (Read32(data, 16) != 0)
      throw EInvalidIcon("compressed bitmap", image.Offset + 16);
    image.BitCount = static_cast<int>(bits);
    // Eight bits give 256 four-byte palette entries, 1024 bytes; 24 and 32 bits have no palette.
    const std::uint64_t palette = bits <= 8 ? (std::uint64_t{1} << bits) * 4 : 0;
    // For 32 by 32 at 32 bits, each colour row is 128 bytes and each mask row 4, so the image
    // needs 40 + (128 + 4) * 32 = 4264 bytes.
    const std::uint64_t need =
        40 + palette +
        (RowBytes(width, bits) + RowBytes(width, 1)) * static_cast<std::uint64_t>(image.Height);
    if (need > data.size())
      throw EInvalidIcon("bitmap rows past the image data", image.Offset + data.size());
    images.push_back(image);
  }
  return images;
}
