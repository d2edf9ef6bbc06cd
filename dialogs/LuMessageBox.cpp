/*
 * Implements the message box component: its properties become a TBoxSpec or an input spec handed
 * to LuBoxRunner, with captions and button texts chosen by MessageLanguage. Execute is the one
 * path that reads all box properties, adds the help button, the custom resource icon and the
 * sound, and reports to AfterExecute; the information, error and warning boxes rewrite the
 * properties and go through it. QuestionBox and the *Dlg shorthands build fixed specs and leave
 * the properties alone, and the two InputBox forms share RunInput.
 */
#include "LuMessageBox.h"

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

QString Say(TMessageLanguage language, const TText& text) {
  // Only MlChinese selects the Chinese text; every other value falls back to English.
  return QString::fromUtf8(language == TMessageLanguage::MlChinese ? text.Chinese : text.English);
}

// Returns the code, the text and the role in one button. Cancel and Abort reject, OK, Retry and
// Ignore accept, and Yes and No carry their own roles; an unknown code gives an empty button.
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

// Button order follows the code list, which is what the default-button ordinal indexes: mdbButton3
// on mbtAbortRetryIgnore picks Ignore.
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
  // Without a name there is nothing to load and the custom box shows no picture.
  if (name.isEmpty())
    return {};
  // Only resources: a name must not reach into the file system.
  const QString path = name.startsWith(QLatin1String(":/")) ? name : QStringLiteral(":/") + name;
  if (!QFile::exists(path))
    return {};
  QPixmap picture(path);
  if (picture.isNull())
    return {};
  // Shrinks only: a 48x96 picture under a 32-pixel metric becomes 16x32, and a 16x16 one stays as
  // it is.
  const int size = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
  if (picture.width() > size || picture.height() > size)
    picture = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return picture;
}

} // namespace

TluMessageBox::TluMessageBox(QWidget* owner, QObject* parent)
    : QObject(parent), FAbout(QStringLiteral("关于.")), FHandle(owner) {}

TluMessageBox::~TluMessageBox() = default;

void TluMessageBox::SetOwner(QWidget* owner) {
  FHandle = owner;
}

QWidget* TluMessageBox::Owner() const {
  return FHandle;
}

// All properties are read here, at the moment of the call; sound, box, sound stop and AfterExecute
// follow in that order, and a result of 0 still reaches the handler.
int TluMessageBox::Execute() {
  TBoxSpec spec;
  spec.Kind = QStringLiteral("box");
  spec.Caption = FMessageCaption;
  spec.Text = FMessageText;
  spec.Icon = FMessageBoxIcon;
  spec.Buttons = Buttons(FMessageLanguage, FMessageBoxType);
  // Ordinal as index, checked against the buttons plus help: mdbButton4 on an OK box without help,
  // index 3 against a count of 1, falls back to 0.
  spec.DefaultIndex = static_cast<std::size_t>(FMessageDefButton);
  const std::size_t buttonCount = spec.Buttons.size() + (FShowHelpButton ? 1 : 0);
  // A default past the last button falls back to the first one, as the system box does.
  if (spec.DefaultIndex >= buttonCount)
    spec.DefaultIndex = 0;
  if (FShowHelpButton) {
    spec.HelpText = Say(FMessageLanguage, kHelpText);
    // Runs for each help press while Execute waits in the runner, so the captured this stays
    // valid.
    spec.OnHelp = [this] {
      if (FOnHelpButtonClick)
        FOnHelpButtonClick(this);
    };
  }
  spec.Owner = FHandle;

  const bool custom = FMessageBoxIcon == TMessageBoxIcon::mbCustom;
  if (custom)
    spec.CustomIcon = ResourceIcon(FResIcon);
  const bool sound = custom && WaveHoldsSound();
  if (sound) {
    FWave.Play();
    // The runner polls this to learn whether the wave is still playing.
    spec.SoundPlaying = [this] { return FWave.WavePlayer().State() == wpPlaying; };
  }
  const int result = LuBoxRunner::RunMessageBox(spec);
  if (sound)
    FWave.Stop();
  if (FAfterExecute)
    FAfterExecute(this, result);
  return result;
}

// The order of assignments does not matter, since Execute reads them only afterwards; its return
// value is dropped.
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

// Takes no help button, default button, sound or AfterExecute from the properties; only Yes
// returns true.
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

// BoxCaption is the caption and BoxText the prompt, so both are set before an input box is shown.
bool TluMessageBox::RunInput(QString& text) {
  return LuBoxRunner::RunInputBox({.Caption = FMessageCaption,
                                   .Prompt = FMessageText,
                                   .OkText = Say(FMessageLanguage, kOkText),
                                   .CancelText = Say(FMessageLanguage, kCancelText),
                                   .Owner = FHandle},
                                  text);
}

// A confirmed empty text still overwrites `s` but gives false; a cancelled box leaves `s`
// untouched. The handler gets `s` and the same result that is returned.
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

// Starts empty, and the handler is called on both confirm and cancel.
bool TluMessageBox::InputBox() {
  QString text;
  const bool confirmed = RunInput(text);
  if (FOnInputdlg)
    FOnInputdlg(text, confirmed);
  return confirmed;
}

namespace {

// Every *Dlg shorthand comes here; it reads no component state, and the owner comes in as an
// argument.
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

// Its caption differs from QuestionBox's; No, closing or a box that could not be shown all give
// false.
bool TluMessageBox::QuestionDlg(const QString& text) {
  return StandardDialog(QStringLiteral("question"), TMessageBoxIcon::mbiQuestion,
                        Say(FMessageLanguage, kConfirmDlgCaption),
                        Buttons(FMessageLanguage, TMessageBoxType::mbtYesNo), text,
                        FHandle) == TluBoxResult::kYes;
}
