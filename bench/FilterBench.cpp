// Typing one more character into the result list's filter with 1 000 000 hit rows loaded, from the key
// to the view's next paint, beside a stock QSortFilterProxyModel with a fixed-string filter over a bare
// model of the same rows and texts, its field typed into the same way.
//
// The field holds "ubuntu 2" (every hit's name matches) and the key is "2": "ubuntu 22" keeps a fifth
// of the hits. The proxy filters case-insensitively and recursively, so that it too looks at every hit
// and keeps a group row while any of its hits matches, as the list does. Argument 0: groups collapsed;
// 1: every group expanded, so the view lays out every hit that stays (the proxy only with
// --proxy_expanded, see main).

#include "ResultBenchKit.h"
#include "ResultFilter.h"
#include "search/SearchResultModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string_view>

namespace {

using namespace resultbench;

const QString kTyped = QStringLiteral("ubuntu 2");

/// Processor seconds of the whole process so far: on a shared machine the wall time of a keystroke
/// also holds the time other programs had the processor.
double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct TKeyTime {
  double Wall = 0;
  double Processor = 0;
};

/// One keystroke into `field`, then the paint the event loop would do next.
TKeyTime TypeAndPaint(QLineEdit& field, QTreeView& view, Qt::Key key) {
  const double processor = ProcessorSeconds();
  const auto start = std::chrono::steady_clock::now();
  QTest::keyClick(&field, key);
  QApplication::processEvents();
  const QPixmap painted = view.viewport()->grab();
  benchmark::DoNotOptimize(painted.cacheKey());
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          ProcessorSeconds() - processor};
}

/// Measures "2" typed after kTyped (set before the groups were expanded); Backspace between the runs,
/// untimed, brings the field back. Both sides must be left with the same hits. The counter
/// processor_ms is the keystroke's processor time.
void MeasureKeystrokes(benchmark::State& state, QLineEdit& field, QTreeView& view,
                       const std::function<int()>& shownHits) {
  field.setFocus();
  int shown = -1;
  double processor = 0;
  for (auto _ : state) {
    const TKeyTime time = TypeAndPaint(field, view, Qt::Key_2);
    state.SetIterationTime(time.Wall);
    processor += time.Processor;
    shown = shownHits();
    if (field.text() != kTyped + u'2')
      state.SkipWithError("the field did not take the key");
    (void)TypeAndPaint(field, view, Qt::Key_Backspace);
  }
  state.counters["shown_hits"] = shown;
  state.counters["processor_ms"] = processor * 1e3 / static_cast<double>(state.iterations());
}

void BM_ResultListFilter(benchmark::State& state) {
  TContextHolder holder;
  QMainWindow window;
  window.resize(548, 615);
  auto* status = new QStatusBar(&window);
  window.setStatusBar(status);
  auto* list = new TResultList(*holder.Context, status, &window);
  window.setCentralWidget(list->Panel());
  FillResultList(*list);
  list->Panel()->findChild<QLineEdit*>(QStringLiteral("Edit_Filter"))->setText(kTyped);
  if (state.range(0) != 0)
    list->View()->expandAll();
  window.show();
  (void)list->View()->viewport()->grab();
  MeasureKeystrokes(state, *list->Panel()->findChild<QLineEdit*>(QStringLiteral("Edit_Filter")),
                    *list->View(), [list] { return list->Model().ShownHitCount(); });
}

void BM_ProxyFilter(benchmark::State& state) {
  QMainWindow window;
  window.resize(548, 615);
  auto* panel = new QWidget(&window);
  auto* field = new QLineEdit(panel);
  auto* view = new QTreeView(panel);
  auto* layout = new QVBoxLayout(panel);
  layout->addWidget(field);
  layout->addWidget(view, 1);
  window.setCentralWidget(panel);
  auto* model = new TBareModel;
  model->setParent(view);
  FillBare(*model);
  auto* proxy = new QSortFilterProxyModel(view);
  proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
  proxy->setRecursiveFilteringEnabled(true);
  proxy->setSourceModel(model);
  view->setUniformRowHeights(true);
  view->setModel(proxy);
  QObject::connect(field, &QLineEdit::textChanged, proxy, &QSortFilterProxyModel::setFilterFixedString);
  field->setText(kTyped);
  if (state.range(0) != 0)
    view->expandAll();
  window.show();
  (void)view->viewport()->grab();
  MeasureKeystrokes(state, *field, *view, [proxy] {
    int shown = 0;
    for (int group = 0; group < proxy->rowCount(); ++group)
      shown += proxy->rowCount(proxy->index(group, 0));
    return shown;
  });
}

// The model alone, without a field or a view: testing every hit, as the count over all groups asks for
// (the list tests a group when the view first asks for its rows, and the rest between events).
void BM_ModelFilter(benchmark::State& state) {
  TContextHolder holder;
  QMainWindow window;
  auto* list = new TResultList(*holder.Context, nullptr, &window);
  FillResultList(*list);
  TSearchResultModel& model = list->Model();
  model.SetFilter(TResultFilter(kTyped));
  double processor = 0;
  for (auto _ : state) {
    const double processorStart = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    model.SetFilter(TResultFilter(kTyped + u'2'));
    benchmark::DoNotOptimize(model.ShownHitCount());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    processor += ProcessorSeconds() - processorStart;
    model.SetFilter(TResultFilter(kTyped));
    benchmark::DoNotOptimize(model.ShownHitCount());
  }
  state.counters["shown_hits"] = model.ShownHitCount();
  state.counters["processor_ms"] = processor * 1e3 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ModelFilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ResultListFilter)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_ProxyFilter)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // The proxy over expanded groups announces each range of hits that goes to every view and persistent
  // index, 800 000 ranges for this key: minutes a key on a small machine. It runs only when asked for.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--proxy_expanded") {
      benchmark::RegisterBenchmark("BM_ProxyFilter", BM_ProxyFilter)
          ->Arg(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
      std::copy(argv + i + 1, argv + argc + 1, argv + i);
      --argc;
      break;
    }
  }
  return resultbench::RunBenchmarks(argc, argv);
}
