#pragma once

#include "BassVisData.h"

class QPainter;

/// Raw samples drawn as a ring around the centre of the view: silence is a circle of fpOffset pixels,
/// louder frames push the ring out or pull it in.
class TCircleScope {
public:
  void Draw(QPainter& canvas, int x, int y, const TWaveData& data, const TBassVisSettings& s) const;
};
