// Reopening a saved result list: 1 000 000 groups of one hit each from the text file, and 1 000 000 hits
// from the JSON file the list itself saves, each into the result list in its window, beside filling the
// same list with the same rows directly, as a search run adds them (no file at all). The peak resident
// memory of the process (getrusage) is reported as a counter: run one row per process to read it, e.g.
//   result_reopen_bench --benchmark_filter=BM_ReopenGroups

#include "MessageBoxSeam.h"
#include "ResultBenchKit.h"
#include "ResultFile.h"
#include "search/SearchResultModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QStatusBar>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace resultbench;

constexpr int kRows = 1'000'000;

double PeakResidentMiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

/// The saved groups: `groups` groups holding `kRows` hits between them.
std::vector<TSavedGroup> SavedRows(int groups) {
  std::vector<TSavedGroup> saved(static_cast<std::size_t>(groups));
  const int perGroup = kRows / groups;
  for (int g = 0; g < groups; ++g) {
    saved[static_cast<std::size_t>(g)].Caption = QStringLiteral("Ostrel - phrase %1 页").arg(g + 1);
    for (int h = 0; h < perGroup; ++h) {
      const int n = g * perGroup + h;
      saved[static_cast<std::size_t>(g)].Hits.push_back(
          TSavedHit{QStringLiteral("Some.Release.Name.%1.1080p.x264").arg(n),
                    QStringLiteral("magnet:?xt=urn:btih:%1").arg(n, 40, 16, QLatin1Char('0')),
                    QStringLiteral("2024-01-02"), QStringLiteral("1.4 GB"), QString::number(n % 997),
                    QStringLiteral("Ostrel"), QStringLiteral("http://127.0.0.1:8080/")});
    }
  }
  return saved;
}

/// A file of `groups` groups in `format`, written once per process.
QString SavedFile(int groups, TResultFormat format) {
  const QString name = QDir::temp().filePath(
      QStringLiteral("quillon-reopen-bench-%1.%2").arg(QString::number(groups), ResultSuffix(format)));
  if (!QFile::exists(name)) {
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
      std::abort();
    file.write(WriteResults(SavedRows(groups), format));
  }
  return name;
}

struct TWindow {
  TContextHolder Holder;
  std::unique_ptr<QMainWindow> Window = std::make_unique<QMainWindow>();
  TResultList* List = nullptr;
  TWindow() {
    Window->resize(548, 615);
    auto* status = new QStatusBar(Window.get());
    Window->setStatusBar(status);
    List = new TResultList(*Holder.Context, status, Window.get());
    Window->setCentralWidget(List->Panel());
    Window->show();
  }
};

void Reopen(benchmark::State& state, int groups, TResultFormat format) {
  const QString file = SavedFile(groups, format);
  for (auto _ : state) {
    state.PauseTiming();
    TWindow window;
    state.ResumeTiming();
    const bool opened = window.List->OpenResultFile(file);
    (void)window.List->View()->viewport()->grab();
    state.PauseTiming();
    if (!opened || window.List->ParentNodes().Length() != groups || window.List->Model().HitCount() != kRows)
      state.SkipWithError("rows missing");
    state.ResumeTiming();
  }
  state.counters["groups"] = groups;
  state.counters["hits"] = kRows;
  state.counters["file_MiB"] = static_cast<double>(QFile(file).size()) / (1 << 20);
  state.counters["peak_rss_MiB"] = PeakResidentMiB();
}

void BM_ReopenGroups(benchmark::State& state) {
  Reopen(state, kRows, TResultFormat::Text);
}
void BM_ReopenJsonHits(benchmark::State& state) {
  Reopen(state, 1000, TResultFormat::Json);
}

/// The peer: the same rows put into the list's model directly, without a file.
void BM_FillSameGroups(benchmark::State& state) {
  const std::vector<TSavedGroup> rows = SavedRows(kRows);
  for (auto _ : state) {
    state.PauseTiming();
    TWindow window;
    state.ResumeTiming();
    TSearchResultTag tag{};
    for (const TSavedGroup& group : rows) {
      const TNodeHandle node = window.List->Model().AddGroup(group.Caption, -1);
      for (const TSavedHit& hit : group.Hits) {
        tag.Video.AssignUtf16(hit.Name.toStdU16String());
        tag.Magnet.AssignUtf16(hit.Magnet.toStdU16String());
        (void)window.List->Model().AddHit(node, tag, "Ostrel", "http://127.0.0.1:8080/", 0);
      }
    }
    (void)window.List->View()->viewport()->grab();
  }
  state.counters["groups"] = kRows;
  state.counters["peak_rss_MiB"] = PeakResidentMiB();
}

BENCHMARK(BM_ReopenGroups)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReopenJsonHits)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FillSameGroups)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  TluMessageBoxSeam::Enable(true); // a box would wait for a click
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
