/*
 * Draws one oscilloscope view from packed stereo samples: each column picks a frame, averages its
 * two channels and plots the level around the middle line, as points or as one joined line.
 */
#include "OcilloScope.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

void TOcilloScope::Draw(QPainter& canvas, int x, int y, const TWaveData& data,
                        const TBassVisSettings& s) const {
  DrawVisBackground(canvas, x, y, s);
  if (s.PaintWidth <= 0 || s.PaintHeight <= 0)
    return;
  const double half = s.PaintHeight / 2.0;
  const int step = std::max(1, s.fpRes);
  QPolygonF line;
  for (int px = 0; px < s.PaintWidth; px += step) {
    // px stays below PaintWidth, so frame stays below kWaveFrames; with 400 pixels and 2048
    // frames, px 200 reads frame 1024.
    const int frame = px * kWaveFrames / s.PaintWidth;
    // Each 32-bit frame holds the left sample in its low 16 bits and the right in its high 16;
    // their mean over 32768 gives a level from -1 to about 1.
    const auto left = static_cast<std::int16_t>(data[frame] & 0xFFFF);
    const auto right = static_cast<std::int16_t>(data[frame] >> 16);
    const double level = (double(left) + double(right)) / 2.0 / 32768.0;
    const double py = std::clamp(half - level * half, 0.0, double(s.PaintHeight - 1));
    line << QPointF(x + px, y + py);
  }
  canvas.setPen(s.PenColor);
  if (s.fpMode == 1)
    canvas.drawPoints(line);
  else
    canvas.drawPolyline(line);
}
