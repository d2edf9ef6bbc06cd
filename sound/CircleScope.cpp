/*
 * Draws a ring around the view's centre whose radius follows the averaged stereo level of
 * successive sample frames. It is drawn as one polygon or as points, always over the background
 * from DrawVisBackground.
 */
#include "CircleScope.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Averages the two signed 16-bit halves and scales the result to about -1..1: left 16384 and right
// 0 give 0.25.
double FrameLevel(std::uint32_t frame) {
  const auto left = static_cast<std::int16_t>(frame & 0xFFFF);
  const auto right = static_cast<std::int16_t>(frame >> 16);
  return (double(left) + double(right)) / 2.0 / 32768.0;
}

} // namespace

void TCircleScope::Draw(QPainter& canvas, int x, int y, const TWaveData& data,
                        const TBassVisSettings& s) const {
  DrawVisBackground(canvas, x, y, s);
  const double cx = x + s.PaintWidth / 2.0;
  const double cy = y + s.PaintHeight / 2.0;
  // With the default 158 by 88 area, outer is 44 and the default fpOffset of 28 gives base 28. A
  // level of 0.5 then reaches 28 + 0.5 × 16 = 36 pixels; negative levels pull the ring inside
  // base, down to 0.
  const double outer = std::min(s.PaintWidth, s.PaintHeight) / 2.0;
  const double base = std::clamp(double(s.fpOffset), 0.0, outer);
  // A step below 1 would never advance the loop; with fpRes 2 the ring has 256 points.
  const int step = std::max(1, s.fpRes);
  QPolygonF ring;
  for (int i = 0; i < kWaveFrames; i += step) {
    const double angle = 2.0 * std::numbers::pi * i / kWaveFrames;
    const double r = std::clamp(base + FrameLevel(data[i]) * (outer - base), 0.0, outer);
    ring << QPointF(cx + r * std::cos(angle), cy + r * std::sin(angle));
  }
  canvas.setPen(s.PenColor);
  if (s.fpMode == 1)
    canvas.drawPoints(ring);
  else
    canvas.drawPolygon(ring);
}
