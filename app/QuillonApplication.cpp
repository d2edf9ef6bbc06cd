#include "QuillonApplication.h"

#include <QTimer>

#include <cstdio>
#include <exception>

namespace {
TQuillonApplication::TErrorDisplay& ErrorDisplay() {
  static TQuillonApplication::TErrorDisplay display;
  return display;
}
} // namespace

TQuillonApplication::TQuillonApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TQuillonApplication::SetErrorDisplay(TErrorDisplay display) {
  ErrorDisplay() = std::move(display);
}

void TQuillonApplication::ShowError(const QString& message) {
  if (ErrorDisplay()) {
    ErrorDisplay()(message);
    return;
  }
  std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

bool TQuillonApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    // The box is shown after the handler's event has been left, so a modal box never runs inside a
    // half-finished paint or key handler.
    const QString message = QString::fromUtf8(error.what());
    QTimer::singleShot(0, this, [message] { ShowError(message); });
  } catch (...) {
    QTimer::singleShot(0, this, [] { ShowError(tr("未知的错误!")); });
  }
  return false;
}
