#pragma once
// The options dialog. It has no settings of its own: every change goes straight into the running
// program's option values and is never written to Config.ini.

#include "AppContext.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

class TOptionsForm : public QDialog {
  Q_OBJECT
public:
  TOptionsForm(TRunningOptions& options, QWidget* parent);

  /// Copies the running values into the controls (before each showing).
  void LoadOptions();
  /// Chooses the program for the browse button; the default asks with a file dialog. Tests replace it.
  std::function<QString(QWidget* parent, const QString& current)> ChooseProgram;

  QLabel* sLabel1 = nullptr;
  QLineEdit* Edit_OpenTorrent = nullptr;
  QToolButton* Btn_Browse = nullptr;
  QCheckBox* cb_DownOvOpen = nullptr;
  QCheckBox* cb_DeleteTorrentFile = nullptr;

private:
  TRunningOptions& FOptions;
};
