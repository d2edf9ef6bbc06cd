#pragma once

#include "BassVisData.h"

class QPainter;

/// Raw samples drawn as an oscilloscope line across the view, silence on the middle line.
class TOcilloScope {
public:
  void Draw(QPainter& canvas, int x, int y, const TWaveData& data, const TBassVisSettings& s) const;
};
