// The result list with 1 000 000 hit rows under 1 000 group rows, from the first row added to the view's
// first paint, beside a bare QTreeView over a minimal model of the same rows and texts. Both are filled
// as a search fills the list: one row at a time, each insertion announced to the view that shows it. The
// heap bytes that stay in use per hit row (model and view) are reported as counters.

#include "ResultBenchKit.h"
#include "search/SearchResultModel.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>
#include <memory>

namespace {

using namespace resultbench;

/// Bytes the allocator has handed out and not taken back, small blocks and mapped ones alike.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

/// Shows the view in a window and paints it once, as the screen would.
void FirstPaint(QWidget& window, QTreeView& view, bool expanded) {
  if (expanded)
    view.expandAll();
  window.show();
  const QPixmap painted = view.viewport()->grab();
  benchmark::DoNotOptimize(painted.cacheKey());
}

/// One fill and first paint of the result list; returns the heap bytes per hit row it holds after the
/// paint, or a negative value when rows are missing.
double RunResultList(bool expanded, benchmark::State* state) {
  auto holder = std::make_unique<TContextHolder>();
  const std::size_t before = HeapInUse();
  if (state != nullptr)
    state->ResumeTiming();
  auto window = std::make_unique<QMainWindow>();
  window->resize(548, 615);
  auto* status = new QStatusBar(window.get());
  window->setStatusBar(status);
  auto* list = new TResultList(*holder->Context, status, window.get());
  window->setCentralWidget(list->Panel());
  FillResultList(*list);
  FirstPaint(*window, *list->View(), expanded);
  if (state != nullptr)
    state->PauseTiming();
  const bool complete = list->Model().rowCount() == kGroups && list->ParentNodes().Length() == kGroups;
  const double bytesPerRow = static_cast<double>(HeapInUse() - before) / kHits;
  return complete ? bytesPerRow : -1;
}

/// The same for the bare view over the minimal model.
double RunBare(bool expanded, benchmark::State* state) {
  const std::size_t before = HeapInUse();
  if (state != nullptr)
    state->ResumeTiming();
  auto window = std::make_unique<QMainWindow>();
  window->resize(548, 615);
  auto* model = new TBareModel;
  auto* view = new QTreeView(window.get());
  model->setParent(view);
  view->setModel(model);
  view->setUniformRowHeights(true);
  window->setCentralWidget(view);
  FillBare(*model);
  FirstPaint(*window, *view, expanded);
  if (state != nullptr)
    state->PauseTiming();
  return static_cast<double>(HeapInUse() - before) / kHits;
}

// Each side runs once untimed first, so neither pays for the first touch of a few hundred megabytes of
// fresh memory or for caches that the other filled.
template <double (*Run)(bool, benchmark::State*)> void BM_Fill(benchmark::State& state) {
  const bool expanded = state.range(0) != 0;
  (void)SampleHits();
  (void)Run(expanded, nullptr);
  double bytesPerRow = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bytesPerRow = Run(expanded, &state);
    state.ResumeTiming();
    if (bytesPerRow < 0)
      state.SkipWithError("rows missing");
  }
  state.counters["bytes_per_row"] = bytesPerRow;
  state.counters["rows"] = kHits;
}

void BM_ResultList(benchmark::State& state) {
  BM_Fill<RunResultList>(state);
}
void BM_BareTreeView(benchmark::State& state) {
  BM_Fill<RunBare>(state);
}

// Argument 0: groups collapsed, as the list shows a finished search; 1: every group expanded.
BENCHMARK(BM_ResultList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareTreeView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Fonts, style and the first window are set up once per process; neither side should pay for them.
  {
    QTreeView warmUp;
    warmUp.setModel(new TBareModel);
    warmUp.show();
    (void)warmUp.viewport()->grab();
    delete warmUp.model();
  }
  return resultbench::RunBenchmarks(argc, argv);
}
