// The smallest main window a Qt program starts with: a tool bar, a tree view and a status bar, shown at
// the program's size. startup_process_bench starts it beside the program as a process of its own.

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Hello"));
  auto* toolBar = window.addToolBar(QStringLiteral("tools"));
  for (int i = 0; i < 7; ++i)
    toolBar->addAction(QStringLiteral("A%1").arg(i));
  window.setCentralWidget(new QTreeView(&window));
  window.setStatusBar(new QStatusBar(&window));
  window.resize(548, 615);
  window.show();
  return QApplication::exec();
}
