// One search page in the window: from a click on "搜索" in the search dialog to the result list's first
// paint that shows the page's hits (the list shows a page as its group row, collapsed, holding the hit
// rows; the paint counts once the group row with at least one hit row under it is in view), with the Ostrel
// engine module reading the fixture site's page, beside a bare libcurl fetch of the same URL (a new easy
// handle per fetch, as a search makes). The difference of the two is what the window adds above the fetch:
// the worker thread, the engine call, the rows and the paint.

#include "FixtureSite.h"
#include "MainWindow.h"
#include "MessageBoxSeam.h"
#include "QuillonApplication.h"
#include "SearchSiteCatalogue.h"
#include "search/ResultList.h"
#include "search/SearchForm.h"
#include "search/SearchResultModel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Processor time of every thread of the process, the fair figure on a busy machine.
double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

constexpr int kTimeoutMs = 20000;

struct TSetup {
  TSetup() {
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
      ::unsetenv(name);
    InstallSearchSites(Site);
    Folder = fs::temp_directory_path() / "quillon-search-window-bench";
    fs::remove_all(Folder);
    fs::create_directories(Folder / "Engines");
    fs::create_directories(Folder / "data");
    for (const char* file : {"Engines/OstrelEngine.so", "libbass.so", "data/Sound.dat"})
      fs::copy_file(fs::path(QUILLON_BIN_DIR) / file, Folder / file);
    const std::string root = Site.BaseUrl() + std::string(kOstrelFixturePath);
    std::ofstream(Folder / "Engines" / "OstrelEngine.ini") << "[Site]\nRoot=" << root << "\n";
    std::ofstream(Folder / "Config.ini")
        << "[Hosts]\nStateServer=http://127.0.0.1:9\n[Options]\nEngineIndex=0\n";
    Url = root + "/search/ubuntu/1-1.html";
  }
  ~TSetup() {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  TFixtureSite Site;
  fs::path Folder;
  std::string Url;
};

TSetup& Setup() {
  static TSetup setup;
  return setup;
}

// Notes the first paint of the list that shows a group row holding a hit row.
class THitPaintSpy : public QObject {
public:
  THitPaintSpy(QTreeView& view, const QElapsedTimer& timer, QEventLoop& loop)
      : FView(view), FTimer(timer), FLoop(loop) {}
  std::optional<double> Seconds;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !Seconds && HitRowShown()) {
      Seconds = static_cast<double>(FTimer.nsecsElapsed()) / 1e9;
      FLoop.quit();
    }
    return false;
  }

private:
  bool HitRowShown() const {
    const QAbstractItemModel* model = FView.model();
    for (int group = 0; group < model->rowCount(); ++group) {
      const QModelIndex parent = model->index(group, 0);
      if (model->rowCount(parent) > 0 && FView.viewport()->rect().intersects(FView.visualRect(parent)))
        return true;
    }
    return false;
  }
  QTreeView& FView;
  const QElapsedTimer& FTimer;
  QEventLoop& FLoop;
};

void BM_SearchToFirstHitRow(benchmark::State& state) {
  TSetup& setup = Setup();
  const QString programFolder = QString::fromStdString(setup.Folder.string()) + QLatin1Char('/');
  // A box would wait for a user; any the start or a search shows fails the run below instead.
  TluMessageBoxSeam::Enable(true);
  TQuillonForm form(TStartOptions{.ProgramFolder = programFolder, .StatusNotice = false});
  form.show();
  if (!QTest::qWaitFor([&] { return form.StartedUp(); }, kTimeoutMs)) {
    state.SkipWithError("the window did not start");
    return;
  }
  TSearchForm& dialog = *form.SearchForm();
  dialog.ShowSearchDialog();
  dialog.findChild<QComboBox*>(QStringLiteral("cb_SearchNames"))->setEditText(QStringLiteral("ubuntu"));
  dialog.findChild<QComboBox*>(QStringLiteral("cb_MagnetEngine"))->setCurrentIndex(1);
  QTreeView& view = *form.ResultList()->View();
  if (!TluMessageBoxSeam::TakeShown().empty()) {
    state.SkipWithError("the start showed a message box");
    return;
  }
  double cpu = 0;
  for (auto _ : state) {
    const double cpuBefore = ProcessSeconds();
    // A loop of its own, as the program's: it wakes for each row the worker hands over (QTest::qWaitFor
    // would sleep between its rounds, and the worker waits for the window at every row).
    QEventLoop loop;
    QElapsedTimer timer;
    THitPaintSpy spy(view, timer, loop);
    view.viewport()->installEventFilter(&spy);
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    timer.start();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Btn_Search")), Qt::LeftButton);
    if (!spy.Seconds)
      loop.exec();
    const bool painted = spy.Seconds.has_value();
    view.viewport()->removeEventFilter(&spy);
    if (!painted || !TluMessageBoxSeam::TakeShown().empty()) {
      state.SkipWithError("no hit row was painted, or a box was shown");
      break;
    }
    cpu += ProcessSeconds() - cpuBefore;
    state.SetIterationTime(*spy.Seconds);
    state.PauseTiming();
    // The run ends before the next one may start; the list is emptied as "清空" does.
    (void)QTest::qWaitFor([&] { return !dialog.BMDThread.Running(); }, kTimeoutMs);
    TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
    form.ResultList()->Btn_ClearClick();
    QCoreApplication::processEvents();
    (void)TluMessageBoxSeam::TakeShown();
    state.ResumeTiming();
  }
  state.counters["process_cpu_ms"] =
      cpu * 1e3 / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  TluMessageBoxSeam::Reset();
  dialog.hide();
  form.close();
}

size_t Discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

void BM_CurlFetch(benchmark::State& state) {
  const std::string url = Setup().Url;
  double cpu = 0;
  for (auto _ : state) {
    const double cpuBefore = ProcessSeconds();
    QElapsedTimer timer;
    timer.start();
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
      state.SkipWithError(curl_easy_strerror(code));
      break;
    }
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    cpu += ProcessSeconds() - cpuBefore;
  }
  // The fixture site answers on a thread of this process: its share is in both sides' figures.
  state.counters["process_cpu_ms"] =
      cpu * 1e3 / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

BENCHMARK(BM_CurlFetch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_SearchToFirstHitRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  TQuillonApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
