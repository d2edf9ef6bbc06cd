#pragma once
// Test seam of the message boxes: every box of every TluMessageBox goes through here, so a GUI test can
// answer the boxes of any window without reaching the component that shows them.
//
// Three modes:
// - Off (the program): boxes are shown and wait for the user.
// - Enable(true): no box is shown. Each one is recorded as a TluShownBox and returns the next queued
//   answer, or, with none queued, its default button's number. An input box takes QueueInput answers
//   (text and confirm/cancel); a QueueAnswer(1) confirms its initial text, any other number cancels.
//   A queued number that is not one of the box's buttons is used up and the default button answers.
// - SetLiveHandler(handler): boxes are shown for real, and `handler` receives each live box (a
//   QMessageBox or QInputDialog) once it is on screen, inside its modal loop. The handler must see to it
//   that the box closes (a click on a button, done()), or the test waits forever. This mode wins over
//   Enable and is meant for what only the real window shows (a help button that keeps the box open).
//
// In every mode the boxes are recorded; TakeShown() hands the records over and forgets them. Reset()
// returns to Off with nothing queued or recorded. GUI thread only.
//
//   TluMessageBoxSeam::Enable(true);
//   TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
//   form.DeleteAll();                                  // asks a question, gets Yes
//   auto shown = TluMessageBoxSeam::TakeShown();       // what the user would have seen

#include "LuMessageBox.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QDialog;
class QWidget;

struct TluShownBox {
  /// "information", "error", "warning", "question" (the shorthands and QuestionBox), "box" (Execute and
  /// the boxes built on it), "input" (both InputBox forms).
  QString Kind;
  QString Caption;
  /// The message, or an input box's prompt.
  QString Text;
  TMessageBoxIcon Icon = TMessageBoxIcon::mbiNone;
  /// Button texts in the box's order, the help button last when shown.
  QStringList Buttons;
  /// Number of the default button (TluBoxResult), the help button never.
  int DefaultButton = 0;
  /// Number returned for the box; for an input box 1 confirmed, 2 cancelled.
  int Result = 0;
  /// An input box's initial text and, when confirmed, the text it returned.
  QString Input;
  QString InputResult;
  /// The window the box was modal to.
  QPointer<QWidget> Owner;
  /// Whether the component's wave was playing while the box was up.
  bool SoundPlaying = false;
};

class TluMessageBoxSeam {
public:
  using TLiveHandler = std::function<void(QDialog* box)>;

  static void Enable(bool on);
  [[nodiscard]] static bool Enabled();
  static void QueueAnswer(int code);
  static void QueueInput(const QString& text, bool ok);
  /// The records since the last call, oldest first.
  [[nodiscard]] static std::vector<TluShownBox> TakeShown();
  /// A null handler ends the live mode.
  static void SetLiveHandler(TLiveHandler handler);
  static void Reset();
};
