/*
 * Checks the icon-directory reader three ways: on an icon made by the project's own encoder, on a
 * hand-built icon whose image is PNG data, and on fifteen ways of breaking a good file. Each
 * broken file must throw EInvalidIcon naming the byte position where reading stopped.
 */
#include "IconDirectory.h"
#include "MakeIcon.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Writes value little-endian, the way the icon format stores its fields. at must leave four bytes
// inside the vector.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(Plugin, IconDirectoryReadsAGoodIcon) {
  const std::vector<std::uint8_t> icon = EncodeIcon(DrawIcon("lens"));
  const std::vector<TIconImage> images = ReadIconDirectory(icon);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].Width, 16);
  EXPECT_EQ(images[0].Height, 16);
  EXPECT_EQ(images[0].BitCount, 32);
  EXPECT_FALSE(images[0].Png);
  // 22 is the 6-byte file header plus one 16-byte directory entry. 1128 is a 40-byte bitmap
  // header, 16×16×4 colour bytes and a 16-row mask of 4 bytes per row.
  EXPECT_EQ(images[0].Offset, 22u);
  EXPECT_EQ(images[0].Size, 1128u);
}

TEST(Plugin, IconDirectoryAcceptsPngImages) {
  // The header is reserved 0, type 1 and one image. The entry has width and height 0, planes 1, 32
  // bits, size 0 for now and offset 22, right after the entry.
  std::vector<std::uint8_t> icon = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 22, 0, 0, 0};
  const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
  icon.insert(icon.end(), std::begin(png), std::end(png));
  // Bytes 14..17 of the file are the entry's size field.
  Put32(icon, 14, sizeof(png));
  const std::vector<TIconImage> images = ReadIconDirectory(icon);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_TRUE(images[0].Png);
  EXPECT_EQ(images[0].Width, 256) << "0 in the directory means 256";
}

TEST(Plugin, IconDirectoryRejectsBrokenFiles) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> breakIt;
    std::size_t position;
  };
  // Positions follow the same layout: the entry's size is at 14 and its offset at 18, the bitmap
  // header starts at 22, with width at 26, height at 30, planes at 34, bits at 36 and compression
  // at 38. With 200 entries the directory would need 6 + 200×16 bytes, so the error names the
  // file's end, 1150.
  const Case cases[] = {
      {"cut inside the header", [](auto& b) { b.resize(5); }, 5},
      {"reserved field set", [](auto& b) { b[0] = 1; }, 0},
      {"a cursor file", [](auto& b) { b[2] = 2; }, 2},
      {"no images", [](auto& b) { b[4] = 0; }, 4},
      {"directory longer than the file", [](auto& b) { b[4] = 200; }, 1150},
      {"image offset past the end", [](auto& b) { Put32(b, 18, 1200); }, 14},
      {"image size past the end", [](auto& b) { Put32(b, 14, 1129); }, 14},
      {"offset plus size wraps", [](auto& b) { Put32(b, 14, 0xFFFFFFF0u); }, 14},
      {"bitmap header size", [](auto& b) { b[22] = 12; }, 22},
      {"height not doubled", [](auto& b) { b[30] = 16; }, 26},
      {"width differs", [](auto& b) { b[26] = 32; }, 26},
      {"planes", [](auto& b) { b[34] = 2; }, 34},
      {"bits per pixel", [](auto& b) { b[36] = 7; }, 36},
      {"compressed", [](auto& b) { b[38] = 1; }, 38},
      {"rows cut short",
       [](auto& b) {
         // 22 + 1078 ends exactly at the new file end, so the entry itself is consistent, and only
         // the pixel rows, which need 1128 bytes, run short.
         b.resize(1100);
         Put32(b, 14, 1078);
       },
       1100},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> icon = EncodeIcon(DrawIcon("disc"));
    c.breakIt(icon);
    try {
      (void)ReadIconDirectory(icon);
      ADD_FAILURE() << c.name << " accepted";
    } catch (const EInvalidIcon& error) {
      EXPECT_EQ(error.Position(), c.position) << c.name << ": " << error.what();
    }
  }
}

} // namespace
