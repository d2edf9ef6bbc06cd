#pragma once
// The peer the start-up benchmarks hold the program against: the smallest main window a Qt program starts
// with, a tool bar, a tree view and a status bar at the program's size. startup_bench builds it in
// process and startup_hello_window as a process of its own, so both compare with the same window.

#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>

inline void BuildHelloWindow(QMainWindow& window) {
  auto* toolBar = window.addToolBar(QStringLiteral("tools"));
  for (int i = 0; i < 7; ++i)
    toolBar->addAction(QStringLiteral("A%1").arg(i));
  window.setCentralWidget(new QTreeView(&window));
  window.setStatusBar(new QStatusBar(&window));
  window.resize(548, 615);
}
