/*
 * Checks that every picture encodes to a 1150-byte icon whose directory, bitmap header, colour
 * rows and mask agree with the drawn pixels. It also checks that the pictures differ from one
 * another, that drawing is repeatable, and that unknown names throw.
 */
#include "MakeIcon.h"
#include "IconDirectory.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is widened to 32 bits before the shift by 24, so the result is not formed in a
  // signed int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(MakeIcon, EveryPictureIsAnIcoOf1150Bytes) {
  ASSERT_GE(IconPictures().size(), 2u);
  for (std::string_view name : IconPictures()) {
    const TIconPixels pixels = DrawIcon(name);
    const std::vector<std::uint8_t> icon = EncodeIcon(pixels);
    ASSERT_EQ(icon.size(), kIconFileSize) << name;
    const std::vector<TIconImage> images = ReadIconDirectory(icon);
    ASSERT_EQ(images.size(), 1u) << name;
    EXPECT_EQ(images[0].Width, 16) << name;
    EXPECT_EQ(images[0].BitCount, 32) << name;
    // Offset 22 + 8 skips the header's size and width fields to reach its height.
    EXPECT_EQ(Read32(icon, 22 + 8), 32u) << name << ": height covers colour and mask";

    // Colour rows bottom-up in blue, green, red, alpha; mask bit set exactly where alpha is 0.
    int opaque = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const TIconPixel& p = pixels[static_cast<std::size_t>(y * 16 + x)];
        // Rows are reversed in the file, so the top-left pixel lands in the last row: 62 + 15 × 16
        // × 4 = 1022.
        const std::size_t at = 62 + static_cast<std::size_t>((15 - y) * 16 + x) * 4;
        EXPECT_EQ(icon[at], p.B);
        EXPECT_EQ(icon[at + 1], p.G);
        EXPECT_EQ(icon[at + 2], p.R);
        EXPECT_EQ(icon[at + 3], p.A);
        const std::uint8_t maskByte =
            icon[1086 + static_cast<std::size_t>(15 - y) * 4 + static_cast<std::size_t>(x / 8)];
        EXPECT_EQ((maskByte & (0x80 >> (x % 8))) != 0, p.A == 0) << name << " " << x << "," << y;
        opaque += p.A == 255;
      }
    }
    // Between 41 and 255 fully opaque pixels: something is drawn, and not the whole square.
    EXPECT_GT(opaque, 40) << name << ": the picture is visible";
    EXPECT_LT(opaque, 256) << name << ": and has a shape";
  }
}

TEST(MakeIcon, PicturesDifferAndUnknownNamesFail) {
  // Equal counts of distinct byte vectors and of names show that no two pictures encode alike.
  std::set<std::vector<std::uint8_t>> icons;
  for (std::string_view name : IconPictures())
    icons.insert(EncodeIcon(DrawIcon(name)));
  EXPECT_EQ(icons.size(), IconPictures().size());
  EXPECT_EQ(EncodeIcon(DrawIcon("lens")), EncodeIcon(DrawIcon("lens"))) << "the same every build";
  EXPECT_THROW((void)DrawIcon("Lens"), std::invalid_argument);
  EXPECT_THROW((void)DrawIcon(""), std::invalid_argument);
}

} // namespace
