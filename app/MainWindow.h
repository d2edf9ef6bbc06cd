#pragma once
// The main window: tool bar, link label, result list and status bar; owner of the program-wide objects.

#include <QMainWindow>

class TQuillonForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TQuillonForm(QWidget* parent = nullptr);
  ~TQuillonForm() override;
};
