/*
 * Draws the view chosen by fpDraw from samples or FFT magnitudes fetched through DataSource. It
 * also swaps the background picture in and out, keeping the pen colour that was active before the
 * first one.
 */
#include "LuBassFFT.h"

#include <QPainter>

void TluBassFFT::fpRender(QPainter& canvas, int x, int y) {
  switch (fpDraw) {
  case 0:
  case 1: {
    TWaveData wave{};
    // A missing source or its 0xFFFFFFFF failure value zero-fills the buffer, so the view draws
    // silence.
    if (!DataSource || DataSource(wave.data(), kWaveDataRequest) == 0xFFFFFFFFu)
      wave.fill(0);
    if (fpDraw == 0)
      CircleScope.Draw(canvas, x, y, wave, *this);
    else
      OcilloScope.Draw(canvas, x, y, wave, *this);
    break;
  }
  case 2: {
    TFFTData fft{};
    if (!DataSource || DataSource(fft.data(), kFFTDataRequest) == 0xFFFFFFFFu)
      fft.fill(0.0f);
    Spectrum.Draw(canvas, x, y, fft, *this);
    break;
  }
  // Any other fpDraw draws nothing, not even the background.
  default:
    break;
  }
}

void TluBassFFT::fpRender(QImage& canvas, int x, int y) {
  // The painter ends when it leaves scope, finishing the drawing on canvas.
  QPainter painter(&canvas);
  fpRender(painter, x, y);
}

bool TluBassFFT::SetBackground(const QString& filename) {
  QImage picture;
  // When OnSetBackground is set, it supplies the picture instead of the file, and that picture is
  // not scaled to the area.
  if (OnSetBackground)
    OnSetBackground(picture);
  else if (picture.load(filename))
    picture = picture.scaled(PaintWidth, PaintHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (picture.isNull())
    return false;
  // The pen colour is saved only at the first background, so repeated calls keep the original for
  // Nobackg to restore.
  if (!FHasSavedPen) {
    FSavedPen = PenColor;
    FHasSavedPen = true;
  }
  Background = picture;
  return true;
}

void TluBassFFT::Nobackg() {
  Background = QImage();
  if (FHasSavedPen)
    PenColor = FSavedPen;
  FHasSavedPen = false;
}
