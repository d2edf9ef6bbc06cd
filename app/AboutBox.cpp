/*
 * Builds the program's about box on the dialogs library's about-box component. The constructor
 * only configures the base through its setters: a picture painted here, lines of text filled from
 * the program name, the version constant and the maker's page, and a link to that same page. The
 * `opened` and `closed` callbacks are moved into show and hide handlers that ignore their QObject
 * argument.
 */
#include "AboutBox.h"

#include "LuVersion.h"
#include "Pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include <utility>

namespace {

// The about box's picture (98 x 139): the program's icon over a calm gradient.
QPixmap AboutPicture() {
  QPixmap picture(98, 139);
  // The transparent fill keeps the corners outside the 6-pixel rounded rectangle see-through.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, 0, 139);
  gradient.setColorAt(0, QColor(0x24, 0x3b, 0x55));
  gradient.setColorAt(1, QColor(0x12, 0x1d, 0x2a));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawRoundedRect(QRectF(0, 0, 98, 139), 6, 6);
  // The 64 x 64 icon sits at x 17, so it is centred across the 98-pixel width (17 + 64 + 17) and
  // ends at y 86, above the title band.
  ProgramPicture().paint(&painter, QRect(17, 22, 64, 64));
  painter.setPen(QColor(0xe8, 0xee, 0xf4));
  QFont font = painter.font();
  font.setPixelSize(15);
  font.setBold(true);
  painter.setFont(font);
  // The title band runs from y 96 to 118 and the smaller line below runs from 116 to 132, both
  // inside the 139-pixel height.
  painter.drawText(QRect(0, 96, 98, 22), Qt::AlignCenter, QStringLiteral("Tovik"));
  font.setPixelSize(10);
  font.setBold(false);
  painter.setFont(font);
  painter.drawText(QRect(0, 116, 98, 16), Qt::AlignCenter, TAboutBox::tr("磁力链接搜索"));
  return picture;
}

} // namespace

TAboutBox::TAboutBox(const QString& programName, const QString& makerPage, std::function<void()> opened,
                     std::function<void()> closed, QObject* parent)
    : TluAboutDialog(parent) {
  setObjectName(QStringLiteral("luAboutDialog"));
  SetCaption(tr("关于."));
  SetOptions({TAboutOption::aoImage, TAboutOption::aoWebLink});
  SetHeight(0);
  SetWidth(258);
  SetLinkFontColor(QColor(0x24, 0x92, 0xFF));      // 0xFF9224 as blue, green, red
  SetLinkEnterFontColor(QColor(0xFF, 0x1A, 0x8C)); // 0x8C1AFF
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  SetTextFont(font);
  SetWavePlay(false);
  SetGifImage(false);
  SetImage(AboutPicture());
  SetIcon(ProgramPicture());
  // The version comes from the compiled-in kProgramVersion, read as Latin-1.
  SetText({
      tr("软件: %1").arg(programName),
      tr("版本: %1").arg(QString::fromLatin1(kProgramVersion)),
      tr("作者: Quillon 开发组"),
      tr("版权所有(C): 2026 Quillon 开发组"),
      tr("QQ: 无"),
      QStringLiteral("E-Mail: team@quillon.app"),
      tr("网站: %1").arg(makerPage),
  });
  SetLinkTitle(tr("访问软件主页"));
  SetLinkWeb(makerPage);
  // Each callback is moved into its lambda, so it lives as long as the handler; calling an empty
  // std::function throws std::bad_function_call, so both callbacks must be set.
  SetOnShow([opened = std::move(opened)](QObject*) { opened(); });
  SetOnHide([closed = std::move(closed)](QObject*) { closed(); });
}
