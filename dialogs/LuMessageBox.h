#pragma once
// The message box component: a non-visual object that builds and shows modal message and input boxes from
// its properties.
//
// Every text handed to a box is shown as plain text: notices can carry text from the network, which must
// never turn into markup. Captions and button texts come from this library in both languages, never from
// Qt's translations. Tests answer the boxes through TluMessageBoxSeam (MessageBoxSeam.h).

#include "LuWave.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QWidget;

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
