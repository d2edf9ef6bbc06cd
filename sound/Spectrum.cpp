#include "Spectrum.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

void TSpectrum::Draw(QPainter& canvas, int x, int y, const TFFTData& data, const TBassVisSettings& s) {
  DrawVisBackground(canvas, x, y, s);
  const int barWidth = std::max(1, s.SpectrumWidth);
  const int bars = std::max(0, s.PaintWidth / barWidth);
  const int full = std::clamp(s.SpectrumHeight > 0 ? s.SpectrumHeight : s.PaintHeight, 0, s.PaintHeight);
  if (static_cast<int>(FBars.size()) != bars) {
    FBars.assign(bars, 0);
    FPeaks.assign(bars, 0);
  }
  const int step = std::max(1, s.fpRes);
  const int bottom = y + s.PaintHeight;
  for (int b = 0; b < bars; ++b) {
    const int bin = std::min(1 + b * step, static_cast<int>(data.size()) - 1);
    // The square root lifts the quiet bins so that more than the bass is visible.
    const double level = std::sqrt(std::max(0.0f, data[bin])) * 3.0;
    // One row stays free above a full bar for its peak mark, so nothing is drawn outside the view.
    const int h = static_cast<int>(std::clamp(level * full, 0.0, double(std::max(0, full - 1))));
    FBars[b] = std::max(h, FBars[b] - std::max(0, s.SpectrumLinefalloff));
    FPeaks[b] = h > FPeaks[b] ? h : std::max(0, FPeaks[b] - std::max(0, s.SpetrumPeakfalloff));
    FPeaks[b] = std::max(FPeaks[b], FBars[b]);
    const int left = x + b * barWidth;
    const int w = std::max(1, barWidth - 1);
    if (FBars[b] > 0) {
      if (s.fpMode == 1)
        canvas.fillRect(left, bottom - FBars[b], w, 1, s.PenColor);
      else
        canvas.fillRect(left, bottom - FBars[b], w, FBars[b], s.PenColor);
    }
    if (FPeaks[b] > 0)
      canvas.fillRect(left, bottom - FPeaks[b] - 1, w, 1, s.PeackColor);
  }
}

void TSpectrum::Reset() {
  FBars.clear();
  FPeaks.clear();
}
