#pragma once
// The small dialog of "引擎设置" that adds or edits one indexer, feed or site root. It checks nothing
// itself: "确定" hands the fields to OnAccept, which saves them and answers whether the dialog may close
// (a refused name or address keeps it open with what the user typed).

#include "EngineSources.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TEngineSourceForm : public QDialog {
  Q_OBJECT
public:
  /// Fields for `kind`, filled from `source`; `adding` chooses the caption.
  TEngineSourceForm(TSourceKind kind, const TEngineSource& source, bool adding, QWidget* parent);

  /// What the fields hold now.
  [[nodiscard]] TEngineSource Source() const;
  /// Called by "确定" with Source(); true closes the dialog.
  std::function<bool(const TEngineSource& source)> OnAccept;

  void accept() override;

private:
  TSourceKind FKind;
  QString FSiteName;

  // Tests find these by their object names.
  QLineEdit* Edit_Name = nullptr;
  QLineEdit* Edit_Url = nullptr;
  /// Masked: what it holds is never shown, and a masked field lets nothing be copied out of it.
  QLineEdit* Edit_ApiKey = nullptr;
  QLineEdit* Edit_Categories = nullptr;
  QLineEdit* Edit_Limit = nullptr;
  QPushButton* Btn_Ok = nullptr;
  QPushButton* Btn_Cancel = nullptr;
};
