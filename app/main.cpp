#include "MainWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TQuillonForm form;
  form.show();
  return QApplication::exec();
}
