#pragma once
// The program's application object. It is also the default error display: an exception that escapes
// a GUI handler is shown in an error box, and the program goes on running.

#include <QApplication>

#include <functional>

class TQuillonApplication : public QApplication {
  Q_OBJECT
public:
  TQuillonApplication(int& argc, char** argv);

  /// Shows the message of an escaped exception; the main window installs its error box here. Without
  /// one the message goes to stderr.
  using TErrorDisplay = std::function<void(const QString& message)>;
  static void SetErrorDisplay(TErrorDisplay display);
  /// What the default error display does with `message` (also for errors caught elsewhere).
  static void ShowError(const QString& message);

  bool notify(QObject* receiver, QEvent* event) override;
};
