// The hello-world main window (HelloWindow.h) as a program: startup_process_bench starts it beside the
// program as a process of its own.

#include "HelloWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Hello"));
  BuildHelloWindow(window);
  window.show();
  return QApplication::exec();
}
