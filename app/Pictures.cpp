/*
 * Draws every icon of the program in code instead of loading bitmaps. Each drawing function paints
 * in a 32 x 32 box, and Painted wraps one in a TPaintedEngine. That engine maps the box onto
 * whatever rectangle QIcon asks for, so one picture serves the tool bar, the list rows and any
 * pixel ratio. ToolBarPicture and SmallPicture pick a drawing per enumerator, and several pictures
 * share the helpers Stroke, DrawOutline, DrawLens and DrawMagnet. A disabled icon is the same
 * drawing at 40% opacity.
 */
#include "Pictures.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace {

using TDraw = std::function<void(QPainter&)>; // draws in a 32 x 32 box

// The shared palette; the pictures take their colours from here so that they match one another.
const QColor kInk(0x33, 0x3d, 0x4a);
const QColor kBlue(0x1f, 0x7a, 0xd6);
const QColor kRed(0xd6, 0x3a, 0x2f);
const QColor kGreen(0x2e, 0x9e, 0x4f);
const QColor kAmber(0xe8, 0xa3, 0x17);

// Paints `draw` scaled from its 32 x 32 box into any rectangle; QIcon asks for every size and pixel
// ratio it needs, so no size is ever scaled from a bitmap.
class TPaintedEngine : public QIconEngine {
public:
  explicit TPaintedEngine(TDraw draw) : FDraw(std::move(draw)) {}
  // Saves and restores the painter, so the caller's state is untouched. The translate and scale
  // map the 32 box onto rect: for a 16 x 16 rect at (4, 4) the scale is 0.5, and the box's corner
  // (32, 32) lands at (20, 20).
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.topLeft());
    painter->scale(rect.width() / 32.0, rect.height() / 32.0);
    if (mode == QIcon::Disabled)
      painter->setOpacity(0.4);
    FDraw(*painter);
    painter->restore();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // The pixmap holds physical pixels. For 16 x 16 at scale 2 it is 32 x 32, filled transparent
    // so only the drawing shows. It is then marked with ratio 2, so it lays out as 16 x 16 again.
    QPixmap pixmap(size * scale);
    pixmap.fill(Qt::transparent);
    {
      QPainter painter(&pixmap);
      paint(&painter, QRect(QPoint(0, 0), size * scale), mode, state);
    }
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
  }
  QIconEngine* clone() const override { return new TPaintedEngine(FDraw); }

private:
  TDraw FDraw;
};

QIcon Painted(TDraw draw) {
  // The QIcon takes ownership of the engine.
  return QIcon(new TPaintedEngine(std::move(draw)));
}

QPen Stroke(const QColor& color, qreal width) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Fills and outlines the closed shape through `corners`, in order.
void DrawOutline(QPainter& p, std::initializer_list<QPointF> corners) {
  // Uses the pen and brush the caller set; closeSubpath joins the last corner back to the first.
  QPainterPath path;
  path.moveTo(*corners.begin());
  for (auto corner = corners.begin() + 1; corner != corners.end(); ++corner)
    path.lineTo(*corner);
  path.closeSubpath();
  p.drawPath(path);
}

void DrawLens(QPainter& p, const QColor& rim) {
  p.setPen(Stroke(kInk, 3.2));
  // The handle is drawn first, so the filled lens covers its inner end. The rim has radius 9 and a
  // 3-wide stroke, so it reaches 10.5 from (13, 13), past the handle's start about 9.2 away.
  p.drawLine(QPointF(19.5, 19.5), QPointF(28, 28));
  p.setPen(Stroke(rim, 3));
  p.setBrush(QColor(0xe6, 0xf1, 0xfc));
  p.drawEllipse(QPointF(13, 13), 9, 9);
  p.setPen(Stroke(Qt::white, 1.6));
  p.setBrush(Qt::NoBrush);
  // Angles are in sixteenths of a degree: a 70 degree highlight starting at 100 degrees, on the
  // upper left of the glass. The brush is left empty when this returns.
  p.drawArc(QRectF(8, 8, 10, 10), 100 * 16, 70 * 16);
}

void DrawMagnet(QPainter& p, qreal x, qreal y, qreal s) {
  // A horseshoe magnet: a thick arc with two tips.
  p.save();
  p.translate(x, y);
  p.scale(s, s);
  QPainterPath arc;
  arc.moveTo(6, 4);
  arc.lineTo(6, 16);
  // From the left point (6, 16), the half circle sweeps 180 degrees through the bottom to (26,
  // 16), making a U that opens upward.
  arc.arcTo(QRectF(6, 6, 20, 20), 180, 180);
  arc.lineTo(26, 4);
  p.setPen(Stroke(kRed, 7));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arc);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xc8, 0xcd, 0xd3));
  // The tips are centred on the legs: 2.5 + 7 / 2 = 6 and 22.5 + 7 / 2 = 26.
  p.drawRect(QRectF(2.5, 2, 7, 5));
  p.drawRect(QRectF(22.5, 2, 7, 5));
  p.restore();
}

void DrawSearch(QPainter& p) {
  DrawLens(p, kBlue);
}

void DrawSave(QPainter& p) {
  p.setPen(Stroke(kInk, 2));
  p.setBrush(kBlue);
  DrawOutline(p, {{4, 4}, {24, 4}, {28, 8}, {28, 28}, {4, 28}});
  p.setBrush(Qt::white);
  p.drawRect(QRectF(9, 4, 13, 8));
  p.setBrush(QColor(0xf4, 0xf6, 0xf8));
  p.drawRect(QRectF(8, 17, 16, 11));
  p.setPen(Stroke(kInk, 1.4));
  p.drawLine(QPointF(11, 21), QPointF(21, 21));
  p.drawLine(QPointF(11, 24.5), QPointF(21, 24.5));
}

void DrawOpenResults(QPainter& p) {
  // An open folder with a list sheet rising out of it.
  p.setPen(Stroke(kInk, 1.6));
  p.setBrush(QColor(0xf4, 0xf6, 0xf8));
  p.drawRect(QRectF(9, 3, 16, 17));
  p.setPen(Stroke(kBlue, 1.6));
  for (const qreal y : {8.0, 12.0, 16.0})
    p.drawLine(QPointF(12, y), QPointF(22, y));
  p.setPen(Stroke(kInk, 2));
  p.setBrush(kAmber);
  // The folder's back with its tab comes first, then the front flap, which covers the bottom of
  // the sheet drawn above.
  DrawOutline(p, {{3, 28}, {3, 9}, {9, 9}, {11, 12}, {7, 12}, {7, 28}});
  DrawOutline(p, {{3, 28}, {8, 16}, {30, 16}, {25, 28}});
}

void DrawClear(QPainter& p) {
  // A list sheet with a red cross over it.
  p.setPen(Stroke(kInk, 2));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(4, 3, 20, 26), 2, 2);
  p.setPen(Stroke(QColor(0x8a, 0x95, 0xa3), 2));
  for (qreal y : {9.0, 14.0, 19.0})
    p.drawLine(QPointF(8, y), QPointF(20, y));
  p.setPen(Qt::NoPen);
  p.setBrush(kRed);
  // The circle overlaps the sheet's lower right corner; the cross's lines run 3 units each way
  // from (23, 23).
  p.drawEllipse(QPointF(23, 23), 7.5, 7.5);
  p.setPen(Stroke(Qt::white, 2.4));
  p.drawLine(QPointF(20, 20), QPointF(26, 26));
  p.drawLine(QPointF(26, 20), QPointF(20, 26));
}

void DrawOptions(QPainter& p) {
  // A gear: eight teeth around a ring.
  p.save();
  p.translate(16, 16);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  // Eight turns of 45 degrees make a full circle. Each tooth spans -14.5 to -6.5 from the centre
  // and the ring's radius is 10.5, so about 4 units of each tooth stand out.
  for (int i = 0; i < 8; ++i) {
    p.drawRoundedRect(QRectF(-3, -14.5, 6, 8), 1.2, 1.2);
    p.rotate(45);
  }
  p.drawEllipse(QPointF(0, 0), 10.5, 10.5);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(0, 0), 4.5, 4.5);
  p.restore();
}

void DrawDeleteTorrents(QPainter& p) {
  p.setPen(Stroke(kInk, 2));
  p.setBrush(QColor(0xdd, 0xe2, 0xe8));
  DrawOutline(p, {{7, 9}, {25, 9}, {23, 29}, {9, 29}});
  p.drawLine(QPointF(4, 8), QPointF(28, 8));
  p.drawLine(QPointF(12, 8), QPointF(13, 4));
  p.drawLine(QPointF(13, 4), QPointF(19, 4));
  p.drawLine(QPointF(19, 4), QPointF(20, 8));
  p.setPen(Stroke(kInk, 1.6));
  for (qreal x : {12.5, 16.0, 19.5})
    p.drawLine(QPointF(x, 13), QPointF(x, 25));
}

void DrawAbout(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawEllipse(QPointF(16, 16), 13.5, 13.5);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 9.5), 2.3, 2.3);
  p.drawRoundedRect(QRectF(13.8, 13.5, 4.4, 11.5), 1.5, 1.5);
}

void DrawTorrentToMagnet(QPainter& p) {
  // A file with a magnet beside it.
  p.setPen(Stroke(kInk, 1.8));
  p.setBrush(Qt::white);
  DrawOutline(p, {{3, 3}, {13, 3}, {18, 8}, {18, 24}, {3, 24}});
  p.setPen(Stroke(kGreen, 2));
  p.drawLine(QPointF(6.5, 13), QPointF(14.5, 13));
  p.drawLine(QPointF(11.5, 10), QPointF(14.5, 13));
  p.drawLine(QPointF(11.5, 16), QPointF(14.5, 13));
  // At scale 0.62 the magnet's box spans 12 to about 31.8, so it is drawn over the page's lower
  // right.
  DrawMagnet(p, 12, 12, 0.62);
}

void DrawNotDownloaded(QPainter& p) {
  p.setPen(Stroke(QColor(0x8a, 0x95, 0xa3), 3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(16, 16), 11, 11);
  p.drawLine(QPointF(16, 9), QPointF(16, 21));
  p.drawLine(QPointF(11, 16.5), QPointF(16, 21.5));
  p.drawLine(QPointF(21, 16.5), QPointF(16, 21.5));
}

void DrawDownloaded(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  p.drawEllipse(QPointF(16, 16), 13, 13);
  p.setPen(Stroke(Qt::white, 4));
  p.drawLine(QPointF(9.5, 16.5), QPointF(14, 21));
  p.drawLine(QPointF(14, 21), QPointF(22.5, 11));
}

void DrawDownloadFailed(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kRed);
  p.drawEllipse(QPointF(16, 16), 13, 13);
  p.setPen(Stroke(Qt::white, 4));
  p.drawLine(QPointF(11, 11), QPointF(21, 21));
  p.drawLine(QPointF(21, 11), QPointF(11, 21));
}

void DrawHome(QPainter& p) {
  p.setPen(Stroke(kInk, 2.6));
  p.setBrush(kAmber);
  // The outline runs from the roof's peak at (16, 4) out to eaves at x 3 and 29, then down the
  // walls; the door is filled white over it.
  DrawOutline(p, {{16, 4}, {29, 16}, {25, 16}, {25, 28}, {7, 28}, {7, 16}, {3, 16}});
  p.setBrush(Qt::white);
  p.drawRect(QRectF(13, 19, 6, 9));
}

void DrawWeb(QPainter& p) {
  p.setPen(Stroke(kBlue, 2.4));
  p.setBrush(QColor(0xe6, 0xf1, 0xfc));
  p.drawEllipse(QPointF(16, 16), 13, 13);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(16, 16), 6, 13);
  p.drawLine(QPointF(3, 16), QPointF(29, 16));
  p.drawLine(QPointF(16, 3), QPointF(16, 29));
  p.drawArc(QRectF(5, 2, 22, 12), 200 * 16, 140 * 16);
  p.drawArc(QRectF(5, 18, 22, 12), 20 * 16, 140 * 16);
}

} // namespace

QIcon ToolBarPicture(TToolPicture picture) {
  // A new enumerator needs a case here, or it gets a null icon; Count is not a picture and gets
  // one too.
  switch (picture) {
  case TToolPicture::Search:
    return Painted(DrawSearch);
  case TToolPicture::Save:
    return Painted(DrawSave);
  case TToolPicture::Clear:
    return Painted(DrawClear);
  case TToolPicture::Options:
    return Painted(DrawOptions);
  case TToolPicture::DeleteTorrents:
    return Painted(DrawDeleteTorrents);
  case TToolPicture::About:
    return Painted(DrawAbout);
  case TToolPicture::TorrentToMagnet:
    return Painted(DrawTorrentToMagnet);
  case TToolPicture::OpenResults:
    return Painted(DrawOpenResults);
  case TToolPicture::Count:
    break;
  }
  return {};
}

QIcon SmallPicture(TSmallPicture picture) {
  switch (picture) {
  case TSmallPicture::NotDownloaded:
    return Painted(DrawNotDownloaded);
  case TSmallPicture::Downloaded:
    return Painted(DrawDownloaded);
  case TSmallPicture::DownloadFailed:
    return Painted(DrawDownloadFailed);
  case TSmallPicture::Home:
    return Painted(DrawHome);
  case TSmallPicture::Web:
    return Painted(DrawWeb);
  case TSmallPicture::Count:
    break;
  }
  return {};
}

QIcon AllEnginesPicture() {
  return Painted([](QPainter& p) {
    // Three sheets fanned out behind a lens: every engine's page at once.
    p.setPen(Stroke(kInk, 1.6));
    // The sheets are drawn back to front at offsets 0, 5 and 10, so the white one ends on top. The
    // lens, scaled by 0.72 from (9, 9), is centred at 9 + 13 x 0.72 ≈ 18.4.
    for (const auto& [offset, colour] :
         {std::pair{0.0, QColor(kAmber)}, std::pair{5.0, QColor(0x8a, 0x95, 0xa3)},
          std::pair{10.0, QColor(Qt::white)}}) {
      p.setBrush(colour);
      p.drawRoundedRect(QRectF(2 + offset, 2 + offset, 18, 18), 2, 2);
    }
    p.save();
    p.translate(9, 9);
    p.scale(0.72, 0.72);
    DrawLens(p, kBlue);
    p.restore();
  });
}

QIcon ProgramPicture() {
  return Painted([](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1b, 0x2a, 0x3a));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    // The magnet is drawn at scale 0.75 from (4, 5), then the lens over it, centred at 11 + 13 x
    // 0.62 ≈ 19.1.
    DrawMagnet(p, 4, 5, 0.75);
    p.save();
    p.translate(11, 11);
    p.scale(0.62, 0.62);
    DrawLens(p, kAmber);
    p.restore();
  });
}
