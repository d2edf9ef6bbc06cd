#pragma once
// What a box is made of, and the one place that shows it or hands it to the test seam. Private to the
// dialogs library.

#include "LuMessageBox.h"

#include <QMessageBox>
#include <QPixmap>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace LuBoxRunner {

struct TBoxButton {
  int Code = 0;
  QString Text;
  QMessageBox::ButtonRole Role = QMessageBox::AcceptRole;
};

struct TBoxSpec {
  QString Kind;
  QString Caption;
  QString Text;
  TMessageBoxIcon Icon = TMessageBoxIcon::mbiNone;
  /// Shown instead of a standard icon when not null.
  QPixmap CustomIcon;
  std::vector<TBoxButton> Buttons;
  /// Index of the default button; Buttons.size() names the help button.
  std::size_t DefaultIndex = 0;
  /// Non-empty: a help button with this text is shown last and calls OnHelp, leaving the box open.
  QString HelpText;
  std::function<void()> OnHelp;
  QWidget* Owner = nullptr;
  /// Whether a sound is playing while the box is up; unset: none.
  std::function<bool()> SoundPlaying;
};

/// Shows the box (or hands it to the test seam) and returns the number of the button chosen.
int RunMessageBox(const TBoxSpec& spec);

struct TInputSpec {
  QString Caption;
  QString Prompt;
  QString OkText;
  QString CancelText;
  QWidget* Owner = nullptr;
};

/// Asks for a text starting from `text`; true when confirmed, and then `text` holds the entry.
bool RunInputBox(const TInputSpec& spec, QString& text);

} // namespace LuBoxRunner
