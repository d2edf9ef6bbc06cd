/*
 * Runs every message and input box for LuBoxRunner and lets tests answer in place of the user.
 * RunMessageBox and RunInputBox record each box as a TluShownBox in one process-wide TSeamState.
 * They then either take the reply from the queue filled by QueueAnswer and QueueInput, when the
 * seam is enabled and no live handler is set, or show a real QMessageBox or QInputDialog. A live
 * handler lets the real box appear and receives it once its modal loop runs. TakeShown hands the
 * records over and empties them, and Reset clears the whole state.
 */
#include "MessageBoxSeam.h"

#include "BoxRunner.h"

#include <QAbstractButton>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <deque>
#include <optional>

namespace {

// One queued reply. Code is a TluBoxResult number, and QueueInput turns its ok flag into kOk or
// kCancel.
struct TAnswer {
  int Code = 0;
  /// Only answers of QueueInput carry a text.
  bool HasText = false;
  QString Text;
};

// Shared by every component in the process, so answers left queued by one test are consumed by the
// next unless Reset runs in between.
struct TSeamState {
  bool Enabled = false;
  std::deque<TAnswer> Answers;
  std::vector<TluShownBox> Shown;
  TluMessageBoxSeam::TLiveHandler Live;
};

TSeamState& State() {
  static TSeamState state;
  return state;
}

// Answers are used first in, first out, one per box, whether the box is a message box or an input
// box.
std::optional<TAnswer> NextAnswer() {
  auto& answers = State().Answers;
  if (answers.empty())
    return std::nullopt;
  TAnswer a = answers.front();
  answers.pop_front();
  return a;
}

/// Hands a live box to the test's handler once its modal loop runs.
void ScheduleLive(QDialog& box) {
  if (!State().Live)
    return;
  // The zero timer runs the handler from inside exec's event loop, after the box is shown. The box
  // is the context object, so the call is dropped if the box goes first. The handler is copied, so
  // a later SetLiveHandler does not affect a box already scheduled.
  QTimer::singleShot(0, &box, [handler = State().Live, &box] { handler(&box); });
}

// An index past the spec's buttons gives 0; a default on the help button lands there, at index
// Buttons.size().
int DefaultCode(const LuBoxRunner::TBoxSpec& spec) {
  if (spec.DefaultIndex < spec.Buttons.size())
    return spec.Buttons[spec.DefaultIndex].Code;
  return 0;
}

// The help button is listed last, as it is added to a real box. SoundPlaying is asked once, before
// the box runs.
TluShownBox Record(const LuBoxRunner::TBoxSpec& spec) {
  TluShownBox shown;
  shown.Kind = spec.Kind;
  shown.Caption = spec.Caption;
  shown.Text = spec.Text;
  shown.Icon = spec.Icon;
  for (const auto& b : spec.Buttons)
    shown.Buttons << b.Text;
  if (!spec.HelpText.isEmpty())
    shown.Buttons << spec.HelpText;
  shown.DefaultButton = DefaultCode(spec);
  shown.Owner = spec.Owner;
  shown.SoundPlaying = spec.SoundPlaying && spec.SoundPlaying();
  return shown;
}

int AnswerFromQueue(const LuBoxRunner::TBoxSpec& spec) {
  // A default on the help button would keep a real box open; the seam answers with the first button.
  const int fallback = DefaultCode(spec) != 0 ? DefaultCode(spec) : spec.Buttons.front().Code;
  const auto answer = NextAnswer();
  if (!answer)
    return fallback;
  // A reply counts only if it names a button of this box: a queued kYes for an OK box is warned
  // about, consumed and replaced by the fallback.
  const bool isButton = std::any_of(spec.Buttons.begin(), spec.Buttons.end(),
                                    [&](const auto& b) { return b.Code == answer->Code; });
  if (!isButton) {
    qWarning("TluMessageBoxSeam: queued answer %d is not a button of this box", answer->Code);
    return fallback;
  }
  return answer->Code;
}

QMessageBox::Icon StandardIcon(TMessageBoxIcon icon) {
  switch (icon) {
  case TMessageBoxIcon::mbiInformation:
    return QMessageBox::Information;
  case TMessageBoxIcon::mbiQuestion:
    return QMessageBox::Question;
  case TMessageBoxIcon::mbiWarning:
    return QMessageBox::Warning;
  case TMessageBoxIcon::mbiError:
    return QMessageBox::Critical;
  case TMessageBoxIcon::mbiNone:
  // A custom icon without a pixmap shows no icon.
  case TMessageBoxIcon::mbCustom:
    break;
  }
  return QMessageBox::NoIcon;
}

int ShowMessageBox(const LuBoxRunner::TBoxSpec& spec) {
  QMessageBox box(spec.Owner);
  box.setWindowTitle(spec.Caption);
  // Text from the network reaches these boxes: never let it become markup or a link.
  box.setTextFormat(Qt::PlainText);
  box.setText(spec.Text);
  if (!spec.CustomIcon.isNull())
    box.setIconPixmap(spec.CustomIcon);
  else
    box.setIcon(StandardIcon(spec.Icon));

  std::vector<QPushButton*> pushButtons;
  QPushButton* cancel = nullptr;
  for (const auto& b : spec.Buttons) {
    // Buttons are added in spec order, so pushButtons[i] matches spec.Buttons[i].
    QPushButton* push = box.addButton(b.Text, b.Role);
    pushButtons.push_back(push);
    if (b.Code == TluBoxResult::kCancel)
      cancel = push;
  }
  if (!spec.HelpText.isEmpty()) {
    QPushButton* help = box.addButton(spec.HelpText, QMessageBox::HelpRole);
    // The box closes on any button of its button box; cutting the help button loose from it keeps
    // the box open while the handler runs, as a help request should.
    QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
    // Capturing spec by reference holds because the box lives only within this call.
    QObject::connect(help, &QAbstractButton::clicked, &box, [&spec] {
      if (spec.OnHelp)
        spec.OnHelp();
    });
    pushButtons.push_back(help);
  }
  // pushButtons includes the help button, so a default on it takes effect here, unlike in
  // DefaultCode.
  if (spec.DefaultIndex < pushButtons.size())
    box.setDefaultButton(pushButtons[spec.DefaultIndex]);
  if (cancel)
    box.setEscapeButton(cancel);

  ScheduleLive(box);
  box.exec();

  QAbstractButton* clicked = box.clickedButton();
  // Only the spec's buttons are searched, so a help click never becomes the result.
  for (std::size_t i = 0; i < spec.Buttons.size(); ++i)
    if (clicked == pushButtons[i])
      return spec.Buttons[i].Code;
  // Closed without a button (the window's close box, or done() from outside).
  if (cancel)
    return TluBoxResult::kCancel;
  // With no Cancel button, a lone button such as OK still counts as chosen; a box with several
  // buttons returns 0.
  return spec.Buttons.size() == 1 ? spec.Buttons.front().Code : TluBoxResult::kNone;
}

bool ShowInputBox(const LuBoxRunner::TInputSpec& spec, QString& text) {
  QInputDialog dlg(spec.Owner);
  dlg.setInputMode(QInputDialog::TextInput);
  dlg.setWindowTitle(spec.Caption);
  dlg.setLabelText(spec.Prompt);
  dlg.setTextValue(text);
  dlg.setOkButtonText(spec.OkText);
  dlg.setCancelButtonText(spec.CancelText);
  // The prompt can carry network text like the message boxes, so every label is switched to plain
  // text.
  for (QLabel* label : dlg.findChildren<QLabel*>())
    label->setTextFormat(Qt::PlainText);
  ScheduleLive(dlg);
  // A rejected dialog leaves the caller's text untouched.
  if (dlg.exec() != QDialog::Accepted)
    return false;
  text = dlg.textValue();
  return true;
}

} // namespace

void TluMessageBoxSeam::Enable(bool on) {
  State().Enabled = on;
}

bool TluMessageBoxSeam::Enabled() {
  return State().Enabled;
}

void TluMessageBoxSeam::QueueAnswer(int code) {
  // Codes are not checked here; each message box checks its reply against its own buttons, and an
  // input box takes any code other than kOk as Cancel.
  State().Answers.push_back({.Code = code, .HasText = false, .Text = {}});
}

void TluMessageBoxSeam::QueueInput(const QString& text, bool ok) {
  State().Answers.push_back(
      {.Code = ok ? TluBoxResult::kOk : TluBoxResult::kCancel, .HasText = true, .Text = text});
}

std::vector<TluShownBox> TluMessageBoxSeam::TakeShown() {
  return std::exchange(State().Shown, {});
}

void TluMessageBoxSeam::SetLiveHandler(TLiveHandler handler) {
  State().Live = std::move(handler);
}

// Replacing the whole state also sets Enabled back to false and drops the live handler.
void TluMessageBoxSeam::Reset() {
  State() = TSeamState{};
}

int LuBoxRunner::RunMessageBox(const TBoxSpec& spec) {
  // The record is made before the box runs but stored afterwards, so a box opened from the help or
  // live handler lands in Shown before the box that opened it.
  TluShownBox shown = Record(spec);
  // A live handler takes precedence over the queue: the real box is shown even when the seam is
  // enabled.
  const bool seamAnswers = State().Enabled && !State().Live;
  shown.Result = seamAnswers ? AnswerFromQueue(spec) : ShowMessageBox(spec);
  const int result = shown.Result;
  State().Shown.push_back(std::move(shown));
  return result;
}

bool LuBoxRunner::RunInputBox(const TInputSpec& spec, QString& text) {
  TluShownBox shown;
  shown.Kind = QStringLiteral("input");
  shown.Caption = spec.Caption;
  shown.Text = spec.Prompt;
  shown.Icon = TMessageBoxIcon::mbiNone;
  shown.Buttons = {spec.OkText, spec.CancelText};
  shown.DefaultButton = TluBoxResult::kOk;
  shown.Owner = spec.Owner;
  shown.Input = text;

  bool confirmed = false;
  if (State().Enabled && !State().Live) {
    const auto answer = NextAnswer();
    // An empty queue confirms and keeps the starting text. QueueAnswer(kOk) confirms without
    // changing the text, and any other code cancels.
    confirmed = !answer || answer->Code == TluBoxResult::kOk;
    if (confirmed && answer && answer->HasText)
      text = answer->Text;
  } else {
    confirmed = ShowInputBox(spec, text);
  }
  shown.Result = confirmed ? TluBoxResult::kOk : TluBoxResult::kCancel;
  // InputResult is filled only on confirmation; a cancelled box keeps just the starting Input.
  if (confirmed)
    shown.InputResult = text;
  State().Shown.push_back(std::move(shown));
  return confirmed;
}
