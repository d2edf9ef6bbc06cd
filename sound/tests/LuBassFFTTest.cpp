/*
 * Tests TluBassFFT's three views, chosen by fpDraw: 0 a ring, 1 an oscilloscope, 2 spectrum bars
 * with peak marks. The component reads samples and FFT bins through DataSource, here
 * PatternSource, and draws into a 158 x 88 area that Render places at (10, 5) on a larger black
 * canvas so stray pixels show. The last test feeds it instead through TluBass over FakeBass.
 */
#include "LuBassFFT.h"
#include "FakeBass.h"
#include "LuBass.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>

namespace {

/// A stereo sine of a few periods for the scopes, and a falling spectrum.
std::uint32_t PatternSource(void* buffer, std::uint32_t request, float loudness) {
  if (request == kFFTDataRequest) {
    auto* bins = static_cast<float*>(buffer);
    // Bins fall per group of four: bins 0 to 3 hold loudness, 4 to 7 half of it; the answer is 512
    // floats, 2048 bytes.
    for (int i = 0; i < 512; ++i)
      bins[i] = loudness / float(1 + i / 4);
    return 512 * 4;
  }
  auto* frames = static_cast<std::uint32_t*>(buffer);
  for (std::uint32_t i = 0; i < request / 4; ++i) {
    // 0.05 radians per frame at a peak of loudness x 30000, the same value on both channels.
    const auto s = static_cast<std::uint16_t>(std::int16_t(loudness * 30000 * std::sin(i * 0.05)));
    frames[i] = s | std::uint32_t(s) << 16;
  }
  return request;
}

QImage Render(TluBassFFT& fft, int view) {
  // Each call starts from a fresh black canvas, but the component keeps its spectrum state, so
  // consecutive Renders show the bars falling.
  QImage image(200, 120, QImage::Format_RGB32);
  image.fill(Qt::black);
  fft.fpDraw = view;
  fft.fpRender(image, 10, 5);
  return image;
}

int CountColour(const QImage& image, QColor colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      n += image.pixelColor(x, y) == colour;
  return n;
}

/// Height in pixels of the pen-coloured run in one column, counted up from the bottom of the view.
int BarHeight(const QImage& image, int x, int bottom, QColor colour) {
  int h = 0;
  // Stops at the first pixel of another colour or at the top of the image.
  while (h < bottom && image.pixelColor(x, bottom - 1 - h) == colour)
    ++h;
  return h;
}

TEST(BassFFT, DefaultsAreTheStoredSettings) {
  const TluBassFFT fft;
  EXPECT_EQ(fft.PeackColor, QColor(Qt::red));
  EXPECT_EQ(fft.PenColor, QColor(Qt::blue));
  EXPECT_EQ(fft.BackColor, QColor(Qt::white));
  EXPECT_EQ(fft.SpectrumWidth, 7);
  EXPECT_EQ(fft.PaintWidth, 158);
  EXPECT_EQ(fft.PaintHeight, 88);
  EXPECT_EQ(fft.fpRes, 2);
  EXPECT_EQ(fft.fpOffset, 28);
  EXPECT_EQ(fft.SpectrumLinefalloff, 3);
  EXPECT_EQ(fft.SpetrumPeakfalloff, 1);
  EXPECT_EQ(fft.fpDraw, 0);
  EXPECT_EQ(fft.fpMode, 0);
  EXPECT_EQ(fft.SpectrumHeight, 0);
}

TEST(BassFFT, EachViewDrawsInsideItsAreaAndRepeatsExactly) {
  for (int view : {0, 1, 2}) {
    TluBassFFT first;
    TluBassFFT second;
    first.DataSource = second.DataSource = [](void* b, std::uint32_t r) { return PatternSource(b, r, 0.8f); };
    const QImage a = Render(first, view);
    const QImage b = Render(second, view);
    EXPECT_EQ(a, b) << "view " << view << " is not deterministic";
    EXPECT_GT(CountColour(a, Qt::blue), 40) << "view " << view << " drew nothing";
    // Outside the 158 x 88 area at (10, 5) the canvas is untouched.
    EXPECT_EQ(a.pixelColor(9, 50), QColor(Qt::black)) << view;
    // 168 = 10 + 158 is the first column right of the area, 93 = 5 + 88 the first row below it.
    EXPECT_EQ(a.pixelColor(168, 50), QColor(Qt::black)) << view;
    EXPECT_EQ(a.pixelColor(50, 93), QColor(Qt::black)) << view;
    EXPECT_EQ(a.pixelColor(50, 4), QColor(Qt::black)) << view;
  }
  TluBassFFT circle, scope;
  circle.DataSource = scope.DataSource = [](void* b, std::uint32_t r) { return PatternSource(b, r, 0.8f); };
  EXPECT_NE(Render(circle, 0), Render(scope, 1));
}

TEST(BassFFT, SilenceIsARingAndAFlatLine) {
  TluBassFFT fft;
  fft.DataSource = [](void* b, std::uint32_t r) { return PatternSource(b, r, 0.0f); };
  const QImage scope = Render(fft, 1);
  // The oscilloscope lies on the middle line of the view.
  EXPECT_EQ(scope.pixelColor(80, 5 + 44), QColor(Qt::blue));
  EXPECT_EQ(scope.pixelColor(80, 5 + 20), QColor(Qt::white));
  const QImage ring = Render(fft, 0);
  // The ring has the base radius (fpOffset 28) around the centre (89, 49); the centre stays empty.
  EXPECT_EQ(ring.pixelColor(89, 49), QColor(Qt::white));
  EXPECT_EQ(ring.pixelColor(89 + 28, 49), QColor(Qt::blue));
}

TEST(BassFFT, SpectrumBarsAndPeaksFallAtTheirOwnRates) {
  TluBassFFT fft;
  float loudness = 0.8f;
  fft.DataSource = [&](void* b, std::uint32_t r) { return PatternSource(b, r, loudness); };
  const int bottom = 5 + 88;
  const int firstBarX = 10 + 2;
  const QImage loud = Render(fft, 2);
  const int barHigh = BarHeight(loud, firstBarX, bottom, Qt::blue);
  ASSERT_GT(barHigh, 10);
  EXPECT_EQ(loud.pixelColor(firstBarX, bottom - barHigh - 1), QColor(Qt::red)) << "peak mark on top";
  loudness = 0;
  const QImage quiet = Render(fft, 2);
  // With loudness 0 the bar drops by SpectrumLinefalloff, 3, and the peak by SpetrumPeakfalloff,
  // 1: a bar of 40 becomes 37 while its peak moves from height 40 to 39.
  EXPECT_EQ(BarHeight(quiet, firstBarX, bottom, Qt::blue), barHigh - 3);
  EXPECT_EQ(quiet.pixelColor(firstBarX, bottom - (barHigh - 1) - 1), QColor(Qt::red)) << "peak fell by 1";
  // Reset clears the bars, so with loudness still 0 nothing is drawn.
  fft.Spectrum.Reset();
  EXPECT_EQ(BarHeight(Render(fft, 2), firstBarX, bottom, Qt::blue), 0);
}

TEST(BassFFT, BackgroundReplacesTheBackColourUntilSwitchedOff) {
  TluBassFFT fft;
  fft.OnSetBackground = [](QImage& picture) {
    picture = QImage(158, 88, QImage::Format_RGB32);
    picture.fill(Qt::green);
  };
  fft.PenColor = Qt::yellow;
  ASSERT_TRUE(fft.SetBackground(QString()));
  // The pen is changed after SetBackground; Nobackg brings back yellow, the colour in use when the
  // background was set.
  fft.PenColor = Qt::magenta;
  EXPECT_EQ(Render(fft, 2).pixelColor(100, 10), QColor(Qt::green));
  fft.Nobackg();
  EXPECT_EQ(fft.PenColor, QColor(Qt::yellow));
  EXPECT_EQ(Render(fft, 2).pixelColor(100, 10), QColor(Qt::white));
  TluBassFFT plain;
  // Without OnSetBackground a path that does not exist is refused.
  EXPECT_FALSE(plain.SetBackground(QStringLiteral("/nonexistent/picture.png")));
}

TEST(BassFFT, ComponentDrawsTheLibrarysData) {
  // Clears the shared state so counters and answers from earlier tests do not carry over.
  FakeBass_Reset();
  TluBass bass;
  bass.BassDll().Filename = u"" FAKE_BASS_PATH;
  QImage before(160, 90, QImage::Format_RGB32);
  before.fill(Qt::black);
  bass.BassFFT().fpDraw = 1;
  bass.fpRender(before, 0, 0); // no stream: silence
  ASSERT_TRUE(bass.LoadBass());
  const std::uint8_t bytes[] = {1};
  // One byte is enough: the library's data answers do not depend on the stream's contents.
  bass.LoadFromStream(bytes);
  QImage after(160, 90, QImage::Format_RGB32);
  after.fill(Qt::black);
  bass.fpRender(after, 0, 0);
  EXPECT_NE(before, after) << "the ramp of the stand-in library did not reach the view";
}

} // namespace
