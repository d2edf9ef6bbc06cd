// Starts the program: the main window with the dialogs it owns, then the event loop.
#include "MainWindow.h"
#include "QuillonApplication.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Quillon %s\n", TQuillonForm::ProgramVersion().toUtf8().constData());
      return 0;
    }
  }
  TQuillonApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  TQuillonForm form;
  form.show();
  return QApplication::exec();
}
