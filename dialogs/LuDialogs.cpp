/*
 * Builds modal boxes from component properties and shows them through LuBoxRunner, and builds,
 * sizes and shows the about window. TluMessageBox turns its caption, text, icon, button type,
 * default button and language into a TBoxSpec; Buttons and Button map a box type to result codes
 * with texts and roles, and Say picks the language. The shorthand boxes either rewrite the
 * properties and go through Execute, or build their own spec and leave the properties alone.
 * TluAboutDialog keeps a picture together with its saved bytes, creates its window and controls on
 * the first Show, reuses them later, and resizes once the window is on screen.
 */
#include "LuDialogs.h"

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

namespace {

using LuBoxRunner::TBoxButton;
using LuBoxRunner::TBoxSpec;

// The texts of the boxes, in the two languages the component speaks.
struct TText {
  const char* English;
  const char* Chinese;
};

constexpr TText kOkText{"OK", "确定"};
constexpr TText kCancelText{"Cancel", "取消"};
constexpr TText kYesText{"Yes", "是"};
constexpr TText kNoText{"No", "否"};
constexpr TText kAbortText{"Abort", "中止"};
constexpr TText kRetryText{"Retry", "重试"};
constexpr TText kIgnoreText{"Ignore", "忽略"};
constexpr TText kHelpText{"Help", "帮助"};

constexpr TText kInformationBoxCaption{"Information", "信息"};
constexpr TText kErrorBoxCaption{"Error", "错误"};
constexpr TText kWarningBoxCaption{"Warning", "警告"};
constexpr TText kQuestionBoxCaption{"Question", "询问"};
// The standard notices of the shorthands.
constexpr TText kInformationDlgCaption{"Information", "信息"};
constexpr TText kErrorDlgCaption{"Error", "错误"};
constexpr TText kWarningDlgCaption{"Warning", "警告"};
constexpr TText kConfirmDlgCaption{"Confirm", "确认"};

// Any language value other than MlChinese gets the English text.
QString Say(TMessageLanguage language, const TText& text) {
  return QString::fromUtf8(language == TMessageLanguage::MlChinese ? text.Chinese : text.English);
}

// Maps a result code to a button: the code returned when it is pressed, its text and its
// QMessageBox role. Abort takes the reject role like Cancel, while Retry and Ignore accept. A code
// outside 1..7 yields a value-initialized button.
TBoxButton Button(TMessageLanguage language, int code) {
  switch (code) {
  case TluBoxResult::kOk:
    return {code, Say(language, kOkText), QMessageBox::AcceptRole};
  case TluBoxResult::kCancel:
    return {code, Say(language, kCancelText), QMessageBox::RejectRole};
  case TluBoxResult::kAbort:
    return {code, Say(language, kAbortText), QMessageBox::RejectRole};
  case TluBoxResult::kRetry:
    return {code, Say(language, kRetryText), QMessageBox::AcceptRole};
  case TluBoxResult::kIgnore:
    return {code, Say(language, kIgnoreText), QMessageBox::AcceptRole};
  case TluBoxResult::kYes:
    return {code, Say(language, kYesText), QMessageBox::YesRole};
  case TluBoxResult::kNo:
    return {code, Say(language, kNoText), QMessageBox::NoRole};
  default:
    break;
  }
  return {};
}

// The order of the codes is the order of the buttons, and TMessageDefButton indexes into it: for
// mbtYesNoCancel, mdbButton2 selects No.
std::vector<TBoxButton> Buttons(TMessageLanguage language, TMessageBoxType type) {
  std::vector<int> codes;
  switch (type) {
  case TMessageBoxType::mbtOk:
    codes = {TluBoxResult::kOk};
    break;
  case TMessageBoxType::mbtYesNo:
    codes = {TluBoxResult::kYes, TluBoxResult::kNo};
    break;
  case TMessageBoxType::mbtOkCancel:
    codes = {TluBoxResult::kOk, TluBoxResult::kCancel};
    break;
  case TMessageBoxType::mbtAbortRetryIgnore:
    codes = {TluBoxResult::kAbort, TluBoxResult::kRetry, TluBoxResult::kIgnore};
    break;
  case TMessageBoxType::mbtYesNoCancel:
    codes = {TluBoxResult::kYes, TluBoxResult::kNo, TluBoxResult::kCancel};
    break;
  case TMessageBoxType::mbtRetryCancel:
    codes = {TluBoxResult::kRetry, TluBoxResult::kCancel};
    break;
  }
  std::vector<TBoxButton> buttons;
  for (int code : codes)
    buttons.push_back(Button(language, code));
  return buttons;
}

/// The icon of a custom box: a picture from the program's Qt resources, at the size of the standard
/// icons; null when there is none under that name.
QPixmap ResourceIcon(const QString& name) {
  // An empty name means no custom icon, so no resource lookup is attempted.
  if (name.isEmpty())
    return {};
  // Only resources: a name must not reach into the file system.
  const QString path = name.startsWith(QLatin1String(":/")) ? name : QStringLiteral(":/") + name;
  if (!QFile::exists(path))
    return {};
  QPixmap picture(path);
  if (picture.isNull())
    return {};
  // Only larger pictures are scaled, keeping their aspect ratio: with a 32-pixel metric a 64x48
  // picture becomes 32x24. Smaller ones keep their size and are not enlarged.
  const int size = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
  if (picture.width() > size || picture.height() > size)
    picture = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return picture;
}

} // namespace

// ---- TluMessageBox ----

TluMessageBox::TluMessageBox(QWidget* owner, QObject* parent)
    : QObject(parent), FAbout(QStringLiteral("关于.")), FHandle(owner) {}

TluMessageBox::~TluMessageBox() = default;

// Takes effect at the next box; Handle keeps its older value until the next information, error or
// warning box.
void TluMessageBox::SetOwner(QWidget* owner) {
  FHandle = owner;
}

QWidget* TluMessageBox::Owner() const {
  return FHandle;
}

// Reads every property at call time, so each setter takes effect at the next call. The order
// matters: the sound starts before the box runs and stops after it returns, and only then does
// AfterExecute see the same number the caller gets, including 0.
int TluMessageBox::Execute() {
  TBoxSpec spec;
  spec.Kind = QStringLiteral("box");
  spec.Caption = FMessageCaption;
  spec.Text = FMessageText;
  spec.Icon = FMessageBoxIcon;
  spec.Buttons = Buttons(FMessageLanguage, FMessageBoxType);
  // The enum ordinal is the zero-based button index. With mbtOk there is one button, so without
  // help mdbButton3 gives index 2, which is not below the count of 1 and becomes 0; on a Yes/No
  // box with the help button the count is 3 and index 2 is kept.
  spec.DefaultIndex = static_cast<std::size_t>(FMessageDefButton);
  const std::size_t buttonCount = spec.Buttons.size() + (FShowHelpButton ? 1 : 0);
  // A default past the last button falls back to the first one, as the system box does.
  if (spec.DefaultIndex >= buttonCount)
    spec.DefaultIndex = 0;
  if (FShowHelpButton) {
    spec.HelpText = Say(FMessageLanguage, kHelpText);
    // Captures this; the runner can only call it while Execute is still on the stack, which keeps
    // the component alive for it.
    spec.OnHelp = [this] {
      if (FOnHelpButtonClick)
        FOnHelpButtonClick(this);
    };
  }
  spec.Owner = FHandle;

  // A name missing from the resources leaves CustomIcon null while the spec still carries the
  // mbCustom icon kind.
  const bool custom = FMessageBoxIcon == TMessageBoxIcon::mbCustom;
  if (custom)
    spec.CustomIcon = ResourceIcon(FResIcon);
  const bool sound = custom && WaveHoldsSound();
  if (sound) {
    FWave.Play();
    // Lets the runner ask whether the wave is still playing while the box is open.
    spec.SoundPlaying = [this] { return FWave.WavePlayer().State() == wpPlaying; };
  }
  const int result = LuBoxRunner::RunMessageBox(spec);
  if (sound)
    FWave.Stop();
  if (FAfterExecute)
    FAfterExecute(this, result);
  return result;
}

// The result of Execute is dropped here, though AfterExecute still receives it.
void TluMessageBox::OkBox(TMessageBoxIcon icon, const QString& caption, const QString& text) {
  FMessageBoxIcon = icon;
  FMessageBoxType = TMessageBoxType::mbtOk;
  FMessageHandle = FHandle;
  FMessageText = text;
  FMessageCaption = caption;
  Execute();
}

void TluMessageBox::InformationBox(const QString& text) {
  OkBox(TMessageBoxIcon::mbiInformation, Say(FMessageLanguage, kInformationBoxCaption), text);
}

void TluMessageBox::ErrorBox(const QString& text) {
  OkBox(TMessageBoxIcon::mbiError, Say(FMessageLanguage, kErrorBoxCaption), text);
}

void TluMessageBox::WarningBox(const QString& text) {
  OkBox(TMessageBoxIcon::mbiWarning, Say(FMessageLanguage, kWarningBoxCaption), text);
}

// Builds its own spec, so no help button, default button, custom icon, sound or AfterExecute
// applies. Any result other than Yes, including 0 from a box that could not be shown, gives false.
bool TluMessageBox::QuestionBox(const QString& text) {
  TBoxSpec spec;
  spec.Kind = QStringLiteral("question");
  spec.Caption = Say(FMessageLanguage, kQuestionBoxCaption);
  spec.Text = text;
  spec.Icon = TMessageBoxIcon::mbiQuestion;
  spec.Buttons = Buttons(FMessageLanguage, TMessageBoxType::mbtYesNo);
  spec.Owner = FHandle;
  return LuBoxRunner::RunMessageBox(spec) == TluBoxResult::kYes;
}

// Callers set BoxCaption and BoxText first, since they become the caption and prompt; the button
// texts follow MessageLanguage. `text` carries both the starting text and the entered one.
bool TluMessageBox::RunInput(QString& text) {
  return LuBoxRunner::RunInputBox({.Caption = FMessageCaption,
                                   .Prompt = FMessageText,
                                   .OkText = Say(FMessageLanguage, kOkText),
                                   .CancelText = Say(FMessageLanguage, kCancelText),
                                   .Owner = FHandle},
                                  text);
}

// Works on a copy so a cancelled box cannot touch `s`. If s is "abc" and the user clears the field
// and confirms, s becomes empty and the result is false; cancelling keeps "abc" and also returns
// false. The handler receives s after this step.
bool TluMessageBox::InputBox(QString& s) {
  QString text = s;
  const bool confirmed = RunInput(text);
  if (confirmed)
    s = text;
  const bool result = confirmed && !s.isEmpty();
  if (FOnInputdlg)
    FOnInputdlg(s, result);
  return result;
}

// The handler runs whether or not the box was confirmed.
bool TluMessageBox::InputBox() {
  QString text;
  const bool confirmed = RunInput(text);
  if (FOnInputdlg)
    FOnInputdlg(text, confirmed);
  return confirmed;
}

namespace {

// Shared by the *Dlg shorthands: no help button, default index, custom icon or sound, and no
// AfterExecute call. The kind string goes to the runner unchanged.
int StandardDialog(const QString& kind, TMessageBoxIcon icon, const QString& caption,
                   std::vector<TBoxButton> buttons, const QString& text, QWidget* owner) {
  TBoxSpec spec;
  spec.Kind = kind;
  spec.Caption = caption;
  spec.Text = text;
  spec.Icon = icon;
  spec.Buttons = std::move(buttons);
  spec.Owner = owner;
  return LuBoxRunner::RunMessageBox(spec);
}

} // namespace

void TluMessageBox::InformationDlg(const QString& text) {
  StandardDialog(QStringLiteral("information"), TMessageBoxIcon::mbiInformation,
                 Say(FMessageLanguage, kInformationDlgCaption),
                 Buttons(FMessageLanguage, TMessageBoxType::mbtOk), text, FHandle);
}

void TluMessageBox::ErrorDlg(const QString& text) {
  StandardDialog(QStringLiteral("error"), TMessageBoxIcon::mbiError, Say(FMessageLanguage, kErrorDlgCaption),
                 Buttons(FMessageLanguage, TMessageBoxType::mbtOk), text, FHandle);
}

void TluMessageBox::WarningDlg(const QString& text) {
  StandardDialog(QStringLiteral("warning"), TMessageBoxIcon::mbiWarning,
                 Say(FMessageLanguage, kWarningDlgCaption), Buttons(FMessageLanguage, TMessageBoxType::mbtOk),
                 text, FHandle);
}

// Same as QuestionBox except for the Confirm caption and the kind string.
bool TluMessageBox::QuestionDlg(const QString& text) {
  return StandardDialog(QStringLiteral("question"), TMessageBoxIcon::mbiQuestion,
                        Say(FMessageLanguage, kConfirmDlgCaption),
                        Buttons(FMessageLanguage, TMessageBoxType::mbtYesNo), text,
                        FHandle) == TluBoxResult::kYes;
}

// ---- TluAboutDialog ----

TluPictureKind PictureKindOf(const QByteArray& savedForm) {
  // Two bytes are enough to tell the four formats apart: "GI" begins a GIF header, "BM" a bitmap,
  // 0x89 0x50 the PNG signature and 0xFF 0xD8 a JPEG start-of-image marker. Fewer than two bytes,
  // including an empty array, gives Unknown.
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

constexpr std::uint32_t kDefaultAboutLinkFontColor = 0xFF9224;
constexpr std::uint32_t kDefaultAboutLinkEnterFontColor = 0x8C1AFF;

} // namespace

// FText holds the label prefixes of the about lines; FColor is the default palette's button colour
// as it stands at construction.
TluAboutDialog::TluAboutDialog(QObject* parent)
    : QObject(parent), FAbout(QStringLiteral("关于.")), FLinkTitle(QString::fromUtf8(kDefaultLinkTitle)),
      FLinkWeb(QString::fromUtf8(kDefaultLinkWeb)), FCaption(QStringLiteral("关于.")),
      FText({QStringLiteral("软件: "), QStringLiteral("版本: "), QStringLiteral("作者: "),
             QStringLiteral("版权所有(C): "), QStringLiteral("QQ: "), QStringLiteral("E-Mail: "),
             QStringLiteral("网站: ")}),
      FColor(QPalette().color(QPalette::Button)), FLinkFontColor(ColorFromBgr(kDefaultAboutLinkFontColor)),
      FLinkEnterFontColor(ColorFromBgr(kDefaultAboutLinkEnterFontColor)) {}

// When the window was already destroyed, for example with its parent widget, the QPointer yields
// null and the delete does nothing; the controls go with the window as its children.
TluAboutDialog::~TluAboutDialog() {
  delete FAboutDlg.data();
}

// Re-encodes the pixmap as PNG into FImageData, so a picture set this way never animates:
// PictureKindOf then reports Png. A null pixmap leaves the saved form empty.
void TluAboutDialog::SetImage(const QPixmap& value) {
  FImage = value;
  FImageData.clear();
  if (FImage.isNull())
    return;
  QBuffer buffer(&FImageData);
  buffer.open(QIODevice::WriteOnly);
  FImage.save(&buffer, "PNG");
}

// Keeps the original bytes instead of re-encoding them, which is what lets a GIF loaded here
// animate. A failed load also drops the previous picture and its bytes.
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

// Show calls this after setting up the picture label; before that there is no label and only the
// flag is stored.
void TluAboutDialog::SetGifImage(bool value) {
  FGifImage = value;
  if (!FAboutImage || !value || PictureKindOf(FImageData) != TluPictureKind::Gif)
    return;
  // A running movie is kept, so repeated calls do not restart the animation.
  if (FAboutImage->movie() && FAboutImage->movie()->state() == QMovie::Running)
    return;
  // Movies left behind by an earlier show no longer belong to the label.
  for (QMovie* old : FAboutImage->findChildren<QMovie*>(Qt::FindDirectChildrenOnly))
    if (old != FAboutImage->movie())
      delete old;
  // The movie is a child of the label and the buffer a child of the movie, so both are deleted
  // with the label.
  auto* movie = new QMovie(FAboutImage);
  auto* buffer = new QBuffer(movie);
  buffer->setData(FImageData);
  buffer->open(QIODevice::ReadOnly);
  movie->setDevice(buffer);
  FAboutImage->setMovie(movie);
  movie->start();
}

// With a picture, Width and Height are added to the picture size plus 16 pixels of margin: a
// 100x80 picture with the default Width 318 and Height 0 gives a fixed 434x96 client area.
void TluAboutDialog::ApplySize() {
  QDialog* dlg = FAboutDlg.data();
  QSize client;
  if (FPictureSize.isValid()) {
    client = QSize(FPictureSize.width() + FWidth + 16, FPictureSize.height() + FHeight + 16);
  } else {
    // Without a picture Width x Height is the size of the whole window, frame included; the frame is
    // known once the window has been on screen.
    const QSize frame = dlg->isVisible() ? dlg->frameGeometry().size() - dlg->geometry().size() : QSize(0, 0);
    client = QSize(FWidth, FHeight) - frame;
  }
  // Keeps the size at least 1x1: with no picture and Height 0 the window is 318x1 until Height is
  // set.
  client = client.expandedTo(QSize(1, 1));
  dlg->setFixedSize(client);
  // Pins the link 15 pixels from the right edge and 50 from the bottom, recomputed after every
  // resize so it follows the new size.
  if (FAboutLinkLab && FAboutLinkLab->isVisibleTo(dlg))
    FAboutLinkLab->move(dlg->width() - FAboutLinkLab->width() - 15, dlg->height() - 50);
}

// A call while the window is open returns at once instead of nesting another exec. The window gets
// the parent as its owner only when that parent is a widget.
void TluAboutDialog::Show() {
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
  // The title, icon, colours and controls are applied again on every call, so property changes
  // between shows reach the reused window.
  dlg->setResult(0);
  dlg->setModal(true);
  QPalette palette = dlg->palette();
  palette.setColor(QPalette::Window, FColor);
  dlg->setPalette(palette);
  dlg->setAutoFillBackground(true);

  // The picture needs both the aoImage option and a non-null image; FPictureSize records the
  // outcome for ApplySize.
  const bool picture = FOptions.Contains(TAboutOption::aoImage) && !FImage.isNull();
  FPictureSize = picture ? FImage.size() : QSize();
  if (picture) {
    if (!FAboutImage) {
      FAboutImage = new QLabel(dlg);
      // Installed once, with the label; the filter routes its mouse releases to eventFilter, which
      // raises OnImageClick.
      FAboutImage->installEventFilter(this);
    }
    FAboutImage->setGeometry(8, 8, FImage.width(), FImage.height());
    FAboutImage->setPixmap(FImage);
    // Runs after setPixmap, so for GIF bytes the movie takes the place of the still picture.
    SetGifImage(FGifImage);
    FAboutImage->setVisible(true);
  } else if (FAboutImage) {
    FAboutImage->setVisible(false);
  }

  // The text starts at the picture width plus 20, leaving 12 pixels after a picture placed at x 8,
  // or at the 8-pixel margin when there is no picture.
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
    // Must come before ApplySize, which places the link by its width.
    FAboutLinkLab->adjustSize();
    FAboutLinkLab->setVisible(true);
  } else if (FAboutLinkLab) {
    FAboutLinkLab->setVisible(false);
  }

  ApplySize();
  // Centres on the primary screen's available area; without a primary screen the window keeps its
  // position.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    dlg->move(screen->availableGeometry().center() - dlg->rect().center());
  // Once the window is on screen its frame is known; without a picture the frame counts in Width x Height.
  QTimer::singleShot(0, dlg, [this] { ApplySize(); });

  if (FOnShow)
    FOnShow(dlg);
  // The sound needs both WavePlay and data; it plays for exactly as long as exec runs.
  const bool sound = FWavePlay && FWave.FileSize() > 0;
  if (sound)
    FWave.Play();
  // Blocks in the dialog's own event loop, which is where the queued ApplySize runs.
  dlg->exec();
  if (sound)
    FWave.Stop();
  if (FOnHide)
    FOnHide(dlg);
}

// Only a left-button release still inside the label counts, so a press dragged off the picture
// does not. The event is always passed on, never consumed.
bool TluAboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FAboutImage && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && FAboutImage->rect().contains(mouse->position().toPoint()) &&
        FImageOnClick)
      FImageOnClick(FAboutImage);
  }
  return QObject::eventFilter(watched, event);
}
