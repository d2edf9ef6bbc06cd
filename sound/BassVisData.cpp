/*
 * Paints a view's PaintWidth by PaintHeight area at (x, y): the picture stretched over it when
 * set, else BackColor.
 */
#include "BassVisData.h"

#include <QPainter>

void DrawVisBackground(QPainter& canvas, int x, int y, const TBassVisSettings& s) {
  const QRect area(x, y, s.PaintWidth, s.PaintHeight);
  if (!s.Background.isNull())
    canvas.drawImage(area, s.Background);
  else
    canvas.fillRect(area, s.BackColor);
}
