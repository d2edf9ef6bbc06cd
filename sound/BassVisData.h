#pragma once
// Shared data and settings of the three views of a playing stream.

#include <QColor>
#include <QImage>

#include <array>
#include <cstdint>

/// Raw sample data: each value one stereo frame of 16-bit samples (left in the low half, right in the
/// high half). A request for 2048 bytes fills the first 512.
using TWaveData = std::array<std::uint32_t, 2049>;
/// 1024-point FFT magnitudes: bin 0 is the DC part, bins 1..512 rise in frequency.
using TFFTData = std::array<float, 513>;

/// Number of frames a raw-sample request of 2048 bytes fills.
inline constexpr int kWaveFrames = 512;
/// Bytes asked for raw samples, and the flag value that asks for a 1024-point FFT instead.
inline constexpr std::uint32_t kWaveDataRequest = 2048;
inline constexpr std::uint32_t kFFTDataRequest = 0x80000002u;

/// Drawing settings shared by the three views (the published settings of the visualisation).
struct TBassVisSettings {
  QColor PeackColor = Qt::red;  ///< falling peak marks of the spectrum
  QColor PenColor = Qt::blue;   ///< lines, points and bars
  QColor BackColor = Qt::white; ///< fill when there is no background picture
  int SpectrumWidth = 7;        ///< pixels per spectrum bar, one of them the gap
  int PaintWidth = 158;         ///< size of the drawn area
  int PaintHeight = 88;
  int fpRes = 2;               ///< step: frames between scope points, FFT bins between bars
  int fpOffset = 28;           ///< base radius of the circle view in pixels
  int SpectrumLinefalloff = 3; ///< pixels a spectrum bar sinks per frame at most
  int SpetrumPeakfalloff = 1;  ///< pixels a peak mark sinks per frame
  int fpDraw = 0;              ///< 0 circle, 1 oscilloscope, 2 spectrum
  int fpMode = 0;              ///< 0 lines or filled bars, 1 points or bar tops only
  int SpectrumHeight = 0;      ///< bar height for full scale; 0 means PaintHeight
  QImage Background;           ///< drawn instead of BackColor when not null
};

/// Fills the view's area with the background picture or the back colour; shared by all three views.
class QPainter;
void DrawVisBackground(QPainter& canvas, int x, int y, const TBassVisSettings& s);
