#pragma once
// The message box component and the about box component: non-visual objects that build and show modal
// windows from their properties.
//
// Every text handed to a box is shown as plain text: notices can carry text from the network, which must
// never turn into markup. Captions and button texts come from this library in both languages, never from
// Qt's translations. Tests answer the boxes through TluMessageBoxSeam (MessageBoxSeam.h).

#include "LuWave.h"

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class QLabel;
class QWidget;
class TluLabelLink;
class TluLabelText;

enum class TMessageBoxIcon : std::uint8_t {
  mbiNone,
  mbiInformation,
  mbiQuestion,
  mbiWarning,
  mbiError,
  mbCustom
};
enum class TMessageBoxType : std::uint8_t {
  mbtOk,
  mbtYesNo,
  mbtOkCancel,
  mbtAbortRetryIgnore,
  mbtYesNoCancel,
  mbtRetryCancel
};
enum class TMessageDefButton : std::uint8_t { mdbButton1, mdbButton2, mdbButton3, mdbButton4 };
enum class TMessageLanguage : std::uint8_t { MlEnglish, MlChinese };
/// Names for results; Execute and AfterExecute hand on the button numbers below, not these ordinals.
enum class TMessageExecResult : std::uint8_t {
  merNone,
  merCancel,
  merAbort,
  merRetry,
  merIgnore,
  merYes,
  merNo,
  merClose,
  merTryAgain,
  merContinue
};

/// The button numbers Execute returns; 0 when no box could be shown.
namespace TluBoxResult {
inline constexpr int kNone = 0;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
} // namespace TluBoxResult

class TluMessageBox : public QObject {
  Q_OBJECT
public:
  /// Sender is the component; the result is the number Execute returns.
  using TAfterExecuteEvent = std::function<void(TluMessageBox* sender, int executionResult)>;
  /// The entered text and the InputBox result.
  using TOnInputDlgExecute = std::function<void(const QString& put, bool result)>;
  /// Sender is the component.
  using TNotifyEvent = std::function<void(TluMessageBox* sender)>;

  /// `owner` is the window every box is modal to (none: modal to the whole program).
  explicit TluMessageBox(QWidget* owner = nullptr, QObject* parent = nullptr);
  ~TluMessageBox() override;

  void SetOwner(QWidget* owner);
  [[nodiscard]] QWidget* Owner() const;

  [[nodiscard]] TMessageBoxIcon BoxIcon() const { return FMessageBoxIcon; }
  void SetBoxIcon(TMessageBoxIcon value) { FMessageBoxIcon = value; }
  /// A Qt resource path (":/icons/x.png"; a name without the leading ":/" gets it) shown with mbCustom.
  [[nodiscard]] const QString& BoxResIcon() const { return FResIcon; }
  void SetBoxResIcon(const QString& value) { FResIcon = value; }
  [[nodiscard]] const QString& About() const { return FAbout; }
  void SetAbout(const QString& value) { FAbout = value; }
  [[nodiscard]] const QString& BoxCaption() const { return FMessageCaption; }
  void SetBoxCaption(const QString& value) { FMessageCaption = value; }
  [[nodiscard]] const QString& BoxText() const { return FMessageText; }
  void SetBoxText(const QString& value) { FMessageText = value; }
  [[nodiscard]] TMessageDefButton BoxButton() const { return FMessageDefButton; }
  void SetBoxButton(TMessageDefButton value) { FMessageDefButton = value; }
  [[nodiscard]] TMessageBoxType BoxType() const { return FMessageBoxType; }
  void SetBoxType(TMessageBoxType value) { FMessageBoxType = value; }
  /// The owner in force at the latest information, error or warning box; it does not choose the owner.
  [[nodiscard]] QWidget* Handle() const { return FMessageHandle; }
  void SetHandle(QWidget* value) { FMessageHandle = value; }
  [[nodiscard]] bool ShowHelpButton() const { return FShowHelpButton; }
  void SetShowHelpButton(bool value) { FShowHelpButton = value; }
  [[nodiscard]] TMessageLanguage MessageLanguage() const { return FMessageLanguage; }
  void SetMessageLanguage(TMessageLanguage value) { FMessageLanguage = value; }
  /// Played while a box with mbCustom is open, when it holds data.
  [[nodiscard]] TluWave& Wave() { return FWave; }

  void SetAfterExecute(TAfterExecuteEvent handler) { FAfterExecute = std::move(handler); }
  /// Called for each press of the help button; the box stays open.
  void SetOnHelpButtonClick(TNotifyEvent handler) { FOnHelpButtonClick = std::move(handler); }
  void SetOnInputDlgExecute(TOnInputDlgExecute handler) { FOnInputdlg = std::move(handler); }

  /// Shows a box from the properties. Returns the button chosen: 1 OK, 2 Cancel (also Esc or closing a
  /// box with Cancel), 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No; 0 when the box could not be shown.
  int Execute();
  /// Set BoxIcon, BoxType (OK), Handle, BoxText and BoxCaption, then Execute.
  void InformationBox(const QString& text);
  void ErrorBox(const QString& text);
  void WarningBox(const QString& text);
  /// A Yes/No question box; changes no property. True for Yes.
  bool QuestionBox(const QString& text);
  /// Asks for a text with BoxCaption and the prompt BoxText, starting from `s`. True when confirmed with
  /// a non-empty text, which then replaces `s`; cancelling leaves `s` as it was.
  bool InputBox(QString& s);
  /// The same from an empty text; true when confirmed, even empty. The text reaches OnInputDlgExecute.
  bool InputBox();
  /// Standard notices that use no property but MessageLanguage.
  void InformationDlg(const QString& text);
  void ErrorDlg(const QString& text);
  void WarningDlg(const QString& text);
  /// True only for Yes.
  bool QuestionDlg(const QString& text);

private:
  [[nodiscard]] bool WaveHoldsSound() const { return FWave.FileSize() > 0; }
  /// Sets BoxIcon to `icon`, BoxType to OK, Handle, BoxText and BoxCaption, then runs Execute.
  void OkBox(TMessageBoxIcon icon, const QString& caption, const QString& text);
  /// The input box with BoxCaption and the prompt BoxText, starting from `text`; true when confirmed.
  bool RunInput(QString& text);

  TMessageBoxIcon FMessageBoxIcon = TMessageBoxIcon::mbiNone;
  QString FResIcon;
  QString FAbout;
  QString FMessageCaption;
  QString FMessageText;
  TAfterExecuteEvent FAfterExecute;
  TMessageDefButton FMessageDefButton = TMessageDefButton::mdbButton1;
  TMessageBoxType FMessageBoxType = TMessageBoxType::mbtOk;
  QPointer<QWidget> FMessageHandle;
  TNotifyEvent FOnHelpButtonClick;
  bool FShowHelpButton = false;
  TMessageLanguage FMessageLanguage = TMessageLanguage::MlChinese;
  TOnInputDlgExecute FOnInputdlg;
  TluWave FWave;
  QPointer<QWidget> FHandle;
};

enum class TAboutOption : std::uint8_t { aoImage = 1, aoWebLink = 2 };
/// A set of TAboutOption values.
class TAboutOptions {
public:
  constexpr TAboutOptions() = default;
  constexpr TAboutOptions(std::initializer_list<TAboutOption> options) {
    for (auto o : options)
      FBits |= static_cast<std::uint8_t>(o);
  }
  [[nodiscard]] constexpr bool Contains(TAboutOption o) const {
    return (FBits & static_cast<std::uint8_t>(o)) != 0;
  }
  [[nodiscard]] constexpr bool Empty() const { return FBits == 0; }
  friend constexpr bool operator==(TAboutOptions, TAboutOptions) = default;

private:
  std::uint8_t FBits = 0;
};

/// What the first bytes of a picture's saved form say it is.
enum class TluPictureKind : std::uint8_t { Unknown, Gif, Bitmap, Png, Jpeg };
[[nodiscard]] TluPictureKind PictureKindOf(const QByteArray& savedForm);

class TluAboutDialog : public QObject {
  Q_OBJECT
public:
  /// Sender is the about window (OnShow, OnHide) or the picture control (OnImageClick).
  using TNotifyEvent = std::function<void(QObject* sender)>;

  explicit TluAboutDialog(QObject* parent = nullptr);
  ~TluAboutDialog() override;

  [[nodiscard]] const QString& About() const { return FAbout; }
  void SetAbout(const QString& value) { FAbout = value; }
  [[nodiscard]] const QString& LinkTitle() const { return FLinkTitle; }
  void SetLinkTitle(const QString& value) { FLinkTitle = value; }
  /// Opened by the link; only an http:// or https:// address takes effect.
  [[nodiscard]] const QString& LinkWeb() const { return FLinkWeb; }
  void SetLinkWeb(const QString& value) { FLinkWeb = value; }
  [[nodiscard]] const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& value) { FCaption = value; }
  /// The picture; its saved form (the bytes it was loaded from) decides whether it can animate.
  [[nodiscard]] const QPixmap& Image() const { return FImage; }
  [[nodiscard]] const QByteArray& ImageData() const { return FImageData; }
  /// Keeps a copy; the saved form becomes PNG.
  void SetImage(const QPixmap& value);
  /// Decodes `savedForm` (GIF, BMP, PNG, JPEG); false, and an empty picture, when it cannot be read.
  bool LoadImage(const QByteArray& savedForm);
  [[nodiscard]] int Height() const { return FHeight; }
  void SetHeight(int value) { FHeight = value; }
  [[nodiscard]] int Width() const { return FWidth; }
  void SetWidth(int value) { FWidth = value; }
  [[nodiscard]] const QStringList& Text() const { return FText; }
  void SetText(const QStringList& value) { FText = value; }
  [[nodiscard]] const QColor& Color() const { return FColor; }
  void SetColor(const QColor& value) { FColor = value; }
  [[nodiscard]] const QColor& LinkFontColor() const { return FLinkFontColor; }
  void SetLinkFontColor(const QColor& value) { FLinkFontColor = value; }
  [[nodiscard]] const QColor& LinkEnterFontColor() const { return FLinkEnterFontColor; }
  void SetLinkEnterFontColor(const QColor& value) { FLinkEnterFontColor = value; }
  void SetOnImageClick(TNotifyEvent handler) { FImageOnClick = std::move(handler); }
  void SetOnHide(TNotifyEvent handler) { FOnHide = std::move(handler); }
  void SetOnShow(TNotifyEvent handler) { FOnShow = std::move(handler); }
  [[nodiscard]] const QIcon& Icon() const { return FIcon; }
  void SetIcon(const QIcon& value) { FIcon = value; }
  [[nodiscard]] const QFont& TextFont() const { return FTextFont; }
  void SetTextFont(const QFont& value) { FTextFont = value; }
  /// Played while the window is open when WavePlay is true and it holds data.
  [[nodiscard]] TluWave& Wave() { return FWave; }
  [[nodiscard]] bool GifImage() const { return FGifImage; }
  /// True starts the animation of a GIF picture already on the window; the value is kept either way.
  void SetGifImage(bool value);
  [[nodiscard]] bool WavePlay() const { return FWavePlay; }
  void SetWavePlay(bool value) { FWavePlay = value; }
  [[nodiscard]] TAboutOptions Options() const { return FOptions; }
  void SetOptions(TAboutOptions value) { FOptions = value; }

  /// Builds the window from the settings (once; later calls reuse it) and shows it modally; returns when
  /// the user closes it.
  void Show();

  /// The window and its controls, for tests and for handlers; null until the first Show (the picture
  /// and link until they are needed).
  [[nodiscard]] QDialog* AboutDlg() const { return FAboutDlg.data(); }
  [[nodiscard]] QLabel* AboutImage() const { return FAboutImage; }
  [[nodiscard]] TluLabelText* AboutText() const { return FAboutText; }
  [[nodiscard]] TluLabelLink* AboutLinkLab() const { return FAboutLinkLab; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ApplySize();

  QString FAbout;
  QString FLinkTitle;
  QString FLinkWeb;
  QString FCaption;
  QPixmap FImage;
  QByteArray FImageData;
  int FHeight = 0;
  int FWidth = 318;
  QStringList FText;
  QColor FColor;
  QColor FLinkFontColor;
  QColor FLinkEnterFontColor;
  TNotifyEvent FImageOnClick;
  TNotifyEvent FOnHide;
  TNotifyEvent FOnShow;
  QIcon FIcon;
  QFont FTextFont;
  TluWave FWave;
  bool FGifImage = false;
  bool FWavePlay = false;
  TAboutOptions FOptions;
  // The window is ours; the controls are its children.
  // A child of the owner window when the component has one (so it stays on top of it and goes with it),
  // else a window of its own; the component deletes it in either case.
  QPointer<QDialog> FAboutDlg;
  QLabel* FAboutImage = nullptr;
  TluLabelText* FAboutText = nullptr;
  TluLabelLink* FAboutLinkLab = nullptr;
  /// The picture's size while one is shown, else invalid.
  QSize FPictureSize;
};
