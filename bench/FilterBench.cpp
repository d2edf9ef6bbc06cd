// Typing one more character into the result list's filter with 1 000 000 hit rows loaded, from the key
// to the view's next paint, beside a stock QSortFilterProxyModel with a fixed-string filter over a bare
// model of the same rows and texts, its field typed into the same way.
//
// The field holds "ubuntu 2" (every hit's name matches) and the key is "2": "ubuntu 22" keeps a fifth
// of the hits. The proxy filters case-insensitively and recursively, so that it too looks at every hit
// and keeps a group row while any of its hits matches, as the list does. Argument 0: groups collapsed;
// 1: every group expanded, so the view lays out every hit that stays.

#include "ResultBenchKit.h"
#include "search/ResultFilter.h"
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

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using namespace resultbench;

const QString kTyped = QStringLiteral("ubuntu 2");

/// One keystroke into `field`, then the paint the event loop would do next. Returns the seconds taken.
double TypeAndPaint(QLineEdit& field, QTreeView& view, Qt::Key key) {
  const auto start = std::chrono::steady_clock::now();
  QTest::keyClick(&field, key);
  QApplication::processEvents();
  const QPixmap painted = view.viewport()->grab();
  benchmark::DoNotOptimize(painted.cacheKey());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Measures "2" typed after kTyped; Backspace between the runs, untimed, brings the field back.
void MeasureKeystrokes(benchmark::State& state, QLineEdit& field, QTreeView& view,
                       const std::function<int()>& shownHits) {
  field.setFocus();
  QTest::keyClicks(&field, kTyped);
  for (auto _ : state) {
    state.SetIterationTime(TypeAndPaint(field, view, Qt::Key_2));
    (void)TypeAndPaint(field, view, Qt::Key_Backspace);
  }
  // The same rows must be left on both sides.
  QTest::keyClick(&field, Qt::Key_2);
  state.counters["shown_hits"] = shownHits();
  if (field.text() != kTyped + u'2')
    state.SkipWithError("the field did not take the keys");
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
  if (state.range(0) != 0)
    list->View()->expandAll();
  window.show();
  (void)list->View()->viewport()->grab();
  MeasureKeystrokes(state, *list->Edit_Filter, *list->View(),
                    [list] { return list->Model().ShownHitCount(); });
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

// The model alone, without a field or a view: the share of a keystroke that testing the hits takes.
void BM_ModelFilter(benchmark::State& state) {
  TContextHolder holder;
  QMainWindow window;
  auto* list = new TResultList(*holder.Context, nullptr, &window);
  FillResultList(*list);
  TSearchResultModel& model = list->Model();
  model.SetFilter(TResultFilter(kTyped));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    model.SetFilter(TResultFilter(kTyped + u'2'));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    model.SetFilter(TResultFilter(kTyped));
  }
  state.counters["shown_hits"] = model.ShownHitCount();
}

BENCHMARK(BM_ModelFilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ResultListFilter)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
// An expanded proxy takes many seconds a key (it announces every range of hits that goes): few rounds.
BENCHMARK(BM_ProxyFilter)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ProxyFilter)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
