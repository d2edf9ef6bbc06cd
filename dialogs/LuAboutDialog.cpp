/*
 * Builds the about window on the first Show and reuses it afterwards, applying the current
 * properties on each call: picture, text lines, web link, colours, size and sound, then running it
 * modally. The picture's saved bytes are kept next to the pixmap so that SetGifImage can play a
 * GIF through a QMovie. Sizing runs twice, once before the window shows and once queued after it,
 * because the window frame is only known once the window is on screen.
 */
#include "LuAboutDialog.h"

#include "BoxRunner.h"
#include "LuStdCtrls.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

// Compares the first two bytes with the start of each format's file signature; anything shorter
// than two bytes is Unknown. Only the Gif result is acted on in this file.
TluPictureKind PictureKindOf(const QByteArray& savedForm) {
  if (savedForm.size() < 2)
    return TluPictureKind::Unknown;
  const auto b0 = static_cast<unsigned char>(savedForm[0]);
  const auto b1 = static_cast<unsigned char>(savedForm[1]);
  if (b0 == 'G' && b1 == 'I')
    return TluPictureKind::Gif;
  if (b0 == 'B' && b1 == 'M')
    return TluPictureKind::Bitmap;
  if (b0 == 0x89 && b1 == 0x50)
    return TluPictureKind::Png;
  if (b0 == 0xFF && b1 == 0xD8)
    return TluPictureKind::Jpeg;
  return TluPictureKind::Unknown;
}

namespace {

// Where the about box's link leads until the program sets its own.
const char* const kDefaultLinkTitle = "访问主页";
const char* const kDefaultLinkWeb = "https://quillon.invalid/";

// Both colours are BGR numbers converted by ColorFromBgr in the constructor.
constexpr std::uint32_t kDefaultAboutLinkFontColor = 0xFF9224;
constexpr std::uint32_t kDefaultAboutLinkEnterFontColor = 0x8C1AFF;

} // namespace

TluAboutDialog::TluAboutDialog(QObject* parent)
    : QObject(parent), FAbout(QStringLiteral("关于.")), FLinkTitle(QString::fromUtf8(kDefaultLinkTitle)),
      FLinkWeb(QString::fromUtf8(kDefaultLinkWeb)), FCaption(QStringLiteral("关于.")),
      FText({QStringLiteral("软件: "), QStringLiteral("版本: "), QStringLiteral("作者: "),
             QStringLiteral("版权所有(C): "), QStringLiteral("QQ: "), QStringLiteral("E-Mail: "),
             QStringLiteral("网站: ")}),
      FColor(QPalette().color(QPalette::Button)), FLinkFontColor(ColorFromBgr(kDefaultAboutLinkFontColor)),
      FLinkEnterFontColor(ColorFromBgr(kDefaultAboutLinkEnterFontColor)) {}

TluAboutDialog::~TluAboutDialog() {
  // data() is null when the dialog has already been destroyed elsewhere, and deleting null does
  // nothing.
  delete FAboutDlg.data();
}

// The pixmap is re-encoded as PNG, so a GIF set here cannot animate later. A null pixmap leaves
// the saved form empty.
void TluAboutDialog::SetImage(const QPixmap& value) {
  FImage = value;
  FImageData.clear();
  if (FImage.isNull())
    return;
  QBuffer buffer(&FImageData);
  buffer.open(QIODevice::WriteOnly);
  FImage.save(&buffer, "PNG");
}

// Keeps the caller's original bytes, so a loaded GIF can still animate; on failure both the
// picture and its bytes are cleared.
bool TluAboutDialog::LoadImage(const QByteArray& savedForm) {
  QPixmap picture;
  if (savedForm.isEmpty() || !picture.loadFromData(savedForm)) {
    FImage = QPixmap();
    FImageData.clear();
    return false;
  }
  FImage = picture;
  FImageData = savedForm;
  return true;
}

void TluAboutDialog::SetGifImage(bool value) {
  FGifImage = value;
  // Does nothing before the first Show creates the label, or when the value is false or the
  // picture is not a GIF; Show calls this again with the kept value.
  if (!FAboutImage || !value || PictureKindOf(FImageData) != TluPictureKind::Gif)
    return;
  // A movie that is already running is not restarted.
  if (FAboutImage->movie() && FAboutImage->movie()->state() == QMovie::Running)
    return;
  // Movies left behind by an earlier show no longer belong to the label.
  for (QMovie* old : FAboutImage->findChildren<QMovie*>(Qt::FindDirectChildrenOnly))
    if (old != FAboutImage->movie())
      delete old;
  // The movie is a child of the label and the buffer a child of the movie, so deleting the movie
  // also frees the buffer holding its copy of the bytes.
  auto* movie = new QMovie(FAboutImage);
  auto* buffer = new QBuffer(movie);
  buffer->setData(FImageData);
  buffer->open(QIODevice::ReadOnly);
  movie->setDevice(buffer);
  FAboutImage->setMovie(movie);
  movie->start();
}

void TluAboutDialog::ApplySize() {
  QDialog* dlg = FAboutDlg.data();
  QSize client;
  if (FPictureSize.isValid()) {
    // With a 100x80 picture, Width 318 and Height 0, the client area is 434x96 (the extra 16 is
    // margin).
    client = QSize(FPictureSize.width() + FWidth + 16, FPictureSize.height() + FHeight + 16);
  } else {
    // Without a picture Width x Height is the size of the whole window, frame included; the frame is
    // known once the window has been on screen.
    const QSize frame = dlg->isVisible() ? dlg->frameGeometry().size() - dlg->geometry().size() : QSize(0, 0);
    client = QSize(FWidth, FHeight) - frame;
  }
  // Keeps the size at least 1x1, even when the frame is larger than Width x Height.
  client = client.expandedTo(QSize(1, 1));
  dlg->setFixedSize(client);
  // The link sits 15 px from the right edge and 50 px from the bottom, and only when it is shown.
  if (FAboutLinkLab && FAboutLinkLab->isVisibleTo(dlg))
    FAboutLinkLab->move(dlg->width() - FAboutLinkLab->width() - 15, dlg->height() - 50);
}

void TluAboutDialog::Show() {
  // exec is modal, so a call made while the window is up would re-enter it; that call returns at
  // once.
  if (FAboutDlg && FAboutDlg->isVisible())
    return;
  if (!FAboutDlg) {
    FAboutDlg =
        new QDialog(qobject_cast<QWidget*>(parent()),
                    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    FAboutText = new TluLabelText(FAboutDlg.data());
  }
  QDialog* dlg = FAboutDlg.data();
  dlg->setWindowTitle(FCaption);
  dlg->setWindowIcon(FIcon);
  // Clears the result left over from an earlier showing.
  dlg->setResult(0);
  dlg->setModal(true);
  QPalette palette = dlg->palette();
  palette.setColor(QPalette::Window, FColor);
  dlg->setPalette(palette);
  dlg->setAutoFillBackground(true);

  // A picture needs both the aoImage option and a non-null image.
  const bool picture = FOptions.Contains(TAboutOption::aoImage) && !FImage.isNull();
  FPictureSize = picture ? FImage.size() : QSize();
  if (picture) {
    if (!FAboutImage) {
      FAboutImage = new QLabel(dlg);
      FAboutImage->installEventFilter(this);
    }
    FAboutImage->setGeometry(8, 8, FImage.width(), FImage.height());
    FAboutImage->setPixmap(FImage);
    SetGifImage(FGifImage);
    FAboutImage->setVisible(true);
  } else if (FAboutImage) {
    FAboutImage->setVisible(false);
  }

  // Text starts 12 px to the right of the picture (8 + width + 12).
  FAboutText->move(picture ? FImage.width() + 20 : 8, 8);
  FAboutText->setFont(FTextFont);
  FAboutText->SetLines(FText);
  FAboutText->setVisible(true);

  if (FOptions.Contains(TAboutOption::aoWebLink)) {
    if (!FAboutLinkLab)
      FAboutLinkLab = new TluLabelLink(dlg);
    FAboutLinkLab->setText(FLinkTitle);
    FAboutLinkLab->SetLinkType(TluLinkType::TyURL);
    FAboutLinkLab->SetLink(FLinkWeb);
    FAboutLinkLab->SetEnterFontColor(FLinkEnterFontColor);
    FAboutLinkLab->SetFontColor(FLinkFontColor);
    QPalette linkPalette = FAboutLinkLab->palette();
    linkPalette.setColor(QPalette::Window, FColor);
    FAboutLinkLab->setPalette(linkPalette);
    FAboutLinkLab->setAutoFillBackground(true);
    FAboutLinkLab->adjustSize();
    FAboutLinkLab->setVisible(true);
  } else if (FAboutLinkLab) {
    FAboutLinkLab->setVisible(false);
  }

  ApplySize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    dlg->move(screen->availableGeometry().center() - dlg->rect().center());
  // Once the window is on screen its frame is known; without a picture the frame counts in Width x Height.
  QTimer::singleShot(0, dlg, [this] { ApplySize(); });

  if (FOnShow)
    FOnShow(dlg);
  // Sound plays only when WavePlay is set and the wave holds data, and it stops when exec returns.
  const bool sound = FWavePlay && FWave.FileSize() > 0;
  if (sound)
    FWave.Play();
  dlg->exec();
  if (sound)
    FWave.Stop();
  if (FOnHide)
    FOnHide(dlg);
}

bool TluAboutDialog::eventFilter(QObject* watched, QEvent* event) {
  // A click fires only on a left-button release inside the label, so pressing and then dragging
  // outside does nothing. The event is always passed on.
  if (watched == FAboutImage && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && FAboutImage->rect().contains(mouse->position().toPoint()) &&
        FImageOnClick)
      FImageOnClick(FAboutImage);
  }
  return QObject::eventFilter(watched, event);
}
