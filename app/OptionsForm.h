#pragma once
// The options dialog. It has no settings of its own: every change goes straight into the running
// program's option values and is never written to Config.ini, with one exception: "合并重复结果" is a
// choice about how results look that a user expects to find again at the next start, so a click on it
// is handed to OnMergeDuplicatesChanged, which the main window uses to apply it and to write
// `[Options]` `MergeDuplicates`. "在后台建立 DHT 索引" likewise goes to OnDhtIndexChanged, which starts or
// stops the indexing and writes `[Options]` `DhtIndex`.

#include "AppContext.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TOptionsForm : public QDialog {
  Q_OBJECT
public:
  TOptionsForm(TRunningOptions& options, QWidget* parent);

  /// Copies the running values into the controls (before each showing).
  void LoadOptions();
  /// The user checked or cleared "合并重复结果" (after the running value changed).
  std::function<void(bool on)> OnMergeDuplicatesChanged;
  /// The user checked or cleared "在后台建立 DHT 索引" (after the running value changed).
  std::function<void(bool on)> OnDhtIndexChanged;
  /// "引擎设置": opens the engine settings over this dialog.
  std::function<void()> OnEngineSettings;

protected:
  /// Opens centred on the desktop.
  void showEvent(QShowEvent* event) override;

private:
  TRunningOptions& FOptions;
  // Tests find these by their object names.
  QLabel* sLabel1 = nullptr;
  QLineEdit* Edit_OpenTorrent = nullptr;
  QToolButton* Btn_Browse = nullptr;
  QCheckBox* cb_DownOvOpen = nullptr;
  QCheckBox* cb_DeleteTorrentFile = nullptr;
  QCheckBox* cb_MergeDuplicates = nullptr;
  QCheckBox* cb_MagnetHashOnly = nullptr;
  QCheckBox* cb_DhtIndex = nullptr;
  QPushButton* Btn_EngineSettings = nullptr;
};
