// The program's start, from constructing the main window (two engine modules, the sound effects and a
// Config.ini in its folder) to the window's first paint, beside a hello-world QMainWindow with a tool
// bar, a tree view and a status bar on the same platform plugin in the same run.

#include "HelloWindow.h"
#include "MainWindow.h"
#include "QuillonApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Notes when the watched widget's first paint begins. The time is taken in the event itself: the event
// loop may run more posted work before it returns (the program's own start finishes right after its
// first paint), and that work is not part of the time to the first paint.
class TPaintSpy : public QObject {
public:
  explicit TPaintSpy(const QElapsedTimer& timer) : FTimer(timer) {}
  bool Painted = false;
  double Seconds = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !Painted) {
      Painted = true;
      Seconds = static_cast<double>(FTimer.nsecsElapsed()) / 1e9;
    }
    return false;
  }

private:
  const QElapsedTimer& FTimer;
};

// Shows `window`, runs the event loop until `painted` widget has painted, and returns the seconds
// from `timer`'s start to that paint.
double ShowUntilPainted(QWidget& window, QWidget& painted, const QElapsedTimer& timer) {
  TPaintSpy spy(timer);
  painted.installEventFilter(&spy);
  window.show();
  while (!spy.Painted)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  painted.removeEventFilter(&spy);
  return spy.Seconds;
}

std::filesystem::path MakeProgramFolder() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillon-startup-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "Engines");
  std::filesystem::create_directories(folder / "data");
  const std::filesystem::path bin = QUILLON_BIN_DIR;
  for (const char* module : {"OstrelEngine.so", "NimbrelEngine.so"})
    std::filesystem::copy_file(bin / "Engines" / module, folder / "Engines" / module);
  std::filesystem::copy_file(bin / "libbass.so", folder / "libbass.so");
  std::filesystem::copy_file(bin / "data" / "Sound.dat", folder / "data" / "Sound.dat");
  std::ofstream(folder / "Config.ini")
      << "[Options]\nDownloadOpen=1\nTorrentDownloadTool=\nDeleteTorrentFile=0\n"
         "SearchIndex=0\nEngineIndex=1\n[SearchNames]\nubuntu=ubuntu\n";
  return folder;
}

void BM_QuillonMainWindow(benchmark::State& state) {
  const std::filesystem::path folder = MakeProgramFolder();
  const QString programFolder = QString::fromStdString(folder.string()) + QLatin1Char('/');
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    // The status notice fetches on a thread of its own and is not waited for; it is left out so the
    // run does not depend on the network.
    TQuillonForm form(TStartOptions{.ProgramFolder = programFolder, .StatusNotice = false});
    state.SetIterationTime(ShowUntilPainted(form, form, timer));
    form.close();
  }
  std::filesystem::remove_all(folder);
}

void BM_HelloMainWindow(benchmark::State& state) {
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    QMainWindow window;
    BuildHelloWindow(window);
    state.SetIterationTime(ShowUntilPainted(window, window, timer));
    window.close();
  }
}

BENCHMARK(BM_HelloMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_QuillonMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TQuillonApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
