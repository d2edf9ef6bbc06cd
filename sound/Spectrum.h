#pragma once

#include "BassVisData.h"

#include <vector>

class QPainter;

/// FFT data drawn as bars with peak marks. Bars sink by at most SpectrumLinefalloff pixels per frame and
/// peaks by SpetrumPeakfalloff, so the view keeps the heights of the previous frame.
class TSpectrum {
public:
  void Draw(QPainter& canvas, int x, int y, const TFFTData& data, const TBassVisSettings& s);
  /// Forgets the heights of earlier frames.
  void Reset();

private:
  std::vector<int> FBars;
  std::vector<int> FPeaks;
};
