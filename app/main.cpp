// Starts the program: the main window with the dialogs it owns (or, for a file or magnet link, hands it
// to the window already running), then the event loop.
#include "CloseSignals.h"
#include "Language.h"
#include "LuVersion.h"
#include "MainWindow.h"
#include "ProgramLauncher.h"
#include "QuillonApplication.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
  // A file-size limit then makes a write come short, which the saving code reports, instead of ending
  // the program with every unsaved result.
  std::signal(SIGXFSZ, SIG_IGN);
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Quillon %s\n", kProgramVersion);
      return 0;
    }
    // Before the application object, which needs a display.
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("%s\n", kLaunchUsage);
      return 0;
    }
  }
  TQuillonApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  InstallLanguage(UserLanguage());
  TProgramLauncher launcher;
  if (const auto exitCode = launcher.Start(QCoreApplication::arguments().mid(1), std::cerr))
    return *exitCode;
  const TCloseSignals closeSignals([&launcher] {
    if (TQuillonForm* form = launcher.Form())
      form->MarkUnattendedClose();
    CloseProgramWindow(launcher.Form());
  });
  return QApplication::exec();
}
