/*
 * Draws the engine pictures by sampling shape functions and encodes one picture as a single-image
 * 32-bit .ico. Each picture maps a point in the 16 × 16 square to a straight-alpha colour.
 * DrawIcon finds the name in kPictures, samples every pixel 16 times and averages the samples into
 * TIconPixels. EncodeIcon then writes the directory, the entry, the bitmap header, the bottom-up
 * BGRA rows and the transparency mask in the layout MakeIcon.h describes.
 */
#include "MakeIcon.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

struct TColour {
  float R, G, B, A;
};

constexpr TColour kClear{0, 0, 0, 0};

// Turns 0–255 channels into 0–1 floats and is always fully opaque.
TColour Rgb(int r, int g, int b) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

float Distance(float x, float y, float cx, float cy) {
  return std::hypot(x - cx, y - cy);
}

// Distance from (x, y) to the segment a-b.
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  // t is the projection of the point onto the line a-b as a fraction of the segment; clamping it
  // to 0..1 measures points beyond either end to that end. Example with a=(10.5,10.5),
  // b=(14.5,14.5) and the point (16,16): t = 44/32 = 1.375, which clamps to 1, giving a distance
  // of hypot(1.5,1.5) ≈ 2.12.
  float t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return Distance(x, y, ax + t * dx, ay + t * dy);
}

// Each picture maps a point of the 16 x 16 square (y downwards) to a colour.
TColour Lens(float x, float y) {
  // Glass, then rim, then handle are tested in that order, so the rim covers the handle where they
  // overlap. The handle begins hypot(4,4) ≈ 5.66 from the centre, just outside the rim's 5.6.
  const float r = Distance(x, y, 6.5f, 6.5f);
  if (r <= 3.6f)
    return Rgb(190, 225, 255);
  if (r <= 5.6f)
    return Rgb(30, 90, 200);
  if (SegmentDistance(x, y, 10.5f, 10.5f, 14.5f, 14.5f) <= 1.6f)
    return Rgb(90, 60, 30);
  return kClear;
}

TColour Cloud(float x, float y) {
  // Everything outside a disc of radius 7.8 is transparent; inside it, a point is white if it
  // falls in one of three circles or the flat band under them, and green otherwise.
  if (Distance(x, y, 8, 8) > 7.8f)
    return kClear;
  const bool puff = Distance(x, y, 5.5f, 9.5f) <= 2.8f || Distance(x, y, 9, 7.5f) <= 3.5f ||
                    Distance(x, y, 11.5f, 10) <= 2.5f || (y >= 9.5f && y <= 12.3f && x >= 5.5f && x <= 11.5f);
  return puff ? Rgb(250, 250, 255) : Rgb(40, 150, 120);
}

TColour Magnet(float x, float y) {
  // A horseshoe: the lower half of a ring plus two straight arms, with light tips.
  const float r = Distance(x, y, 8, 8);
  // The arc's radii 2.5 and 6.5 meet the arms' x edges at y = 8 (8 − 6.5 = 1.5 and 8 − 2.5 = 5.5),
  // so the arms join the ring without a step.
  const bool arc = y >= 8 && r >= 2.5f && r <= 6.5f;
  const bool arm = y >= 1.5f && y < 8 && ((x >= 1.5f && x <= 5.5f) || (x >= 10.5f && x <= 14.5f));
  // The top three units of each arm are grey, tested before red.
  if (arm && y < 4.5f)
    return Rgb(220, 220, 220);
  if (arc || arm)
    return Rgb(210, 30, 40);
  return kClear;
}

TColour Disc(float x, float y) {
  const float r = Distance(x, y, 8, 8);
  if (r > 7.5f)
    return kClear;
  // The centre hole is transparent, a dark ring reaches to radius 3, and gold fills the rest.
  if (r <= 1.5f)
    return kClear;
  return r <= 3.0f ? Rgb(60, 60, 60) : Rgb(240, 180, 20);
}

using TPicture = TColour (*)(float, float);

struct TPictureEntry {
  std::string_view Name;
  TPicture Draw;
};

// The order here is the order in which IconPictures lists the names.
const TPictureEntry kPictures[] = {
    {"lens", Lens},
    {"cloud", Cloud},
    {"magnet", Magnet},
    {"disc", Disc},
};

// Little-endian: the low byte goes first, and only the low 16 bits of value are kept.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

} // namespace

const std::vector<std::string_view>& IconPictures() {
  // The list is built once, on the first call.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list;
    for (const TPictureEntry& entry : kPictures)
      list.push_back(entry.Name);
    return list;
  }();
  return names;
}

TIconPixels DrawIcon(std::string_view name) {
  TPicture draw = nullptr;
  // Names must match exactly, so "Lens" and "" are unknown.
  for (const TPictureEntry& entry : kPictures) {
    if (entry.Name == name)
      draw = entry.Draw;
  }
  if (draw == nullptr)
    throw std::invalid_argument("unknown picture \"" + std::string(name) + "\"");

  // 4 x 4 samples a pixel smooth the edges; colours are averaged weighted by their coverage.
  constexpr int kSamples = 4;
  TIconPixels pixels{};
  for (int py = 0; py < kIconSide; ++py) {
    for (int px = 0; px < kIconSide; ++px) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at the centres of a 4 × 4 grid; for pixel (3,5), the first sample is at
          // (3.125, 5.125).
          const TColour c = draw(px + (sx + 0.5f) / kSamples, py + (sy + 0.5f) / kSamples);
          // Colour is weighted by alpha, so transparent samples add nothing to the averaged
          // colour.
          r += c.R * c.A;
          g += c.G * c.A;
          b += c.B * c.A;
          a += c.A;
        }
      }
      TIconPixel& pixel = pixels[static_cast<std::size_t>(py * kIconSide + px)];
      // With no coverage, the pixel stays all zero.
      if (a > 0) {
        pixel.R = static_cast<std::uint8_t>(std::lround(255 * r / a));
        pixel.G = static_cast<std::uint8_t>(std::lround(255 * g / a));
        pixel.B = static_cast<std::uint8_t>(std::lround(255 * b / a));
        // Alpha is the covered share of the pixel; for example, 8 of 16 opaque samples give 255 ×
        // 8 / 16 = 127.5, which rounds to 128.
        pixel.A = static_cast<std::uint8_t>(std::lround(255 * a / (kSamples * kSamples)));
      }
    }
  }
  return pixels;
}

std::vector<std::uint8_t> EncodeIcon(const TIconPixels& pixels) {
  // The colour rows take 16 × 16 × 4 = 1024 bytes and the mask takes 16 × 4 = 64, so the image is
  // 40 + 1024 + 64 = 1128 bytes.
  constexpr std::uint32_t kColourBytes = kIconSide * kIconSide * 4;
  constexpr std::uint32_t kMaskRowBytes = 4; // 16 bits padded to a 32-bit row
  constexpr std::uint32_t kMaskBytes = kIconSide * kMaskRowBytes;
  constexpr std::uint32_t kImageBytes = 40 + kColourBytes + kMaskBytes;
  std::vector<std::uint8_t> out;
  out.reserve(kIconFileSize);
  Put16(out, 0); // reserved
  Put16(out, 1); // icon
  Put16(out, 1); // one image
  out.push_back(kIconSide);
  out.push_back(kIconSide);
  out.push_back(0); // no palette
  out.push_back(0);
  Put16(out, 1);  // planes
  Put16(out, 32); // bits per pixel
  Put32(out, kImageBytes);
  // The image starts after the 6-byte directory and its single 16-byte entry, at offset 22.
  Put32(out, 6 + 16);
  Put32(out, 40);
  Put32(out, kIconSide);
  Put32(out, kIconSide * 2); // colour and mask stacked
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0); // no compression
  // This is the bitmap data without its header: 1024 + 64 = 1088 bytes.
  Put32(out, kColourBytes + kMaskBytes);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  // Rows are written bottom row first, in blue, green, red, alpha order.
  for (int y = kIconSide - 1; y >= 0; --y) {
    for (int x = 0; x < kIconSide; ++x) {
      const TIconPixel& p = pixels[static_cast<std::size_t>(y * kIconSide + x)];
      out.insert(out.end(), {p.B, p.G, p.R, p.A});
    }
  }
  for (int y = kIconSide - 1; y >= 0; --y) {
    std::uint8_t row[kMaskRowBytes] = {};
    for (int x = 0; x < kIconSide; ++x) {
      if (pixels[static_cast<std::size_t>(y * kIconSide + x)].A == 0)
        row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row, row + kMaskRowBytes);
  }
  return out;
}
