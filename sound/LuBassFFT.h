#pragma once
// Drawing settings and the three views of the playing stream. Drawing needs only QtGui (QPainter on a
// QImage or any other paint device), never widgets.

#include "BassVisData.h"
#include "CircleScope.h"
#include "OcilloScope.h"
#include "Spectrum.h"

#include <QString>

#include <cstdint>
#include <functional>

class TluBassFFT : public TBassVisSettings {
public:
  /// Fills `buffer` with the stream's data for a request (kWaveDataRequest or kFFTDataRequest) and
  /// returns the bytes written, or 0xFFFFFFFF on failure. Unset, or failing, the views draw silence.
  using TDataSource = std::function<std::uint32_t(void* buffer, std::uint32_t request)>;
  /// Fills the background picture itself; when unset, SetBackground loads the picture file.
  using TOnSetBackground = std::function<void(QImage& picture)>;

  TDataSource DataSource;
  TOnSetBackground OnSetBackground;

  TCircleScope CircleScope;
  TOcilloScope OcilloScope;
  TSpectrum Spectrum;

  /// Draws the view chosen by fpDraw (0 circle, 1 oscilloscope, 2 spectrum) with its top-left corner at
  /// x, y. Other fpDraw values draw nothing.
  void fpRender(QPainter& canvas, int x, int y);
  void fpRender(QImage& canvas, int x, int y);

  /// Gives the views a background picture: filled by OnSetBackground when set, else read from the file
  /// and stretched to PaintWidth x PaintHeight. Returns false when no picture came of it.
  bool SetBackground(const QString& filename);
  /// Switches the background picture off and gives the pen back the colour it had before SetBackground.
  void Nobackg();

private:
  QColor FSavedPen;
  bool FHasSavedPen = false;
};
