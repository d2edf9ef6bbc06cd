// The result list with 1 000 000 hit rows under 1 000 group rows, from the first row added to the view's
// first paint, beside a bare QTreeView over a minimal model of the same rows and texts. Both are filled
// as a search fills the list: one row at a time, each insertion announced to the view that shows it. The
// heap bytes that stay in use per hit row (model and view) are reported as counters.

#include "AppContext.h"
#include "LuDialogs.h"
#include "LuIniFile.h"
#include "PluginItems.h"
#include "search/ResultList.h"
#include "search/SearchResultModel.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QStatusBar>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kGroups = 1000;
constexpr int kHitsPerGroup = 1000;
constexpr int kHits = kGroups * kHitsPerGroup;

// Texts like a site's: names of varying length, a 60-byte magnet link, short date, size and figure.
struct THitTexts {
  std::string Name, Magnet, Date, Size, Number;
};

const std::vector<THitTexts>& SampleHits() {
  static const std::vector<THitTexts> hits = [] {
    std::vector<THitTexts> all;
    for (int i = 0; i < kHitsPerGroup; ++i) {
      char hash[41];
      std::snprintf(hash, sizeof hash, "%040d", i * 7919);
      all.push_back({"Ubuntu " + std::to_string(20 + i % 5) + ".04 Desktop amd64 " + std::string(i % 30, 'x'),
                     std::string("magnet:?xt=urn:btih:") + hash,
                     "2023-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10),
                     std::to_string(1 + i % 900) + ".5 MB", std::to_string(i)});
    }
    return all;
  }();
  return hits;
}

QString GroupCaption(int group) {
  return QStringLiteral("Ostrel磁力引擎 - ubuntu ") + QString::number(group + 1) + QStringLiteral(" 页");
}

/// Bytes the allocator has handed out and not taken back, small blocks and mapped ones alike.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

/// The minimal model: texts as QStrings, one vector of hit rows per group.
class TBareModel : public QAbstractItemModel {
public:
  struct TGroup {
    QString Caption;
    int Row = 0;
    std::vector<std::array<QString, 5>> Hits;
  };

  void AddGroup(const QString& caption) {
    const int row = static_cast<int>(FGroups.size());
    beginInsertRows({}, row, row);
    FGroups.push_back(std::make_unique<TGroup>(TGroup{caption, row, {}}));
    endInsertRows();
  }
  void AddHit(int group, const THitTexts& hit) {
    TGroup& g = *FGroups[static_cast<std::size_t>(group)];
    const int row = static_cast<int>(g.Hits.size());
    beginInsertRows(index(group, 0), row, row);
    g.Hits.push_back({QString::fromStdString(hit.Name), QString::fromStdString(hit.Magnet),
                      QString::fromStdString(hit.Date), QString::fromStdString(hit.Size),
                      QString::fromStdString(hit.Number)});
    endInsertRows();
  }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    if (!parent.isValid())
      return createIndex(row, column, nullptr);
    return createIndex(row, column, FGroups[static_cast<std::size_t>(parent.row())].get());
  }
  QModelIndex parent(const QModelIndex& child) const override {
    const auto* group = static_cast<const TGroup*>(child.internalPointer());
    return group == nullptr ? QModelIndex() : createIndex(group->Row, 0, nullptr);
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    if (!parent.isValid())
      return static_cast<int>(FGroups.size());
    if (parent.internalPointer() != nullptr || parent.column() != 0)
      return 0;
    return static_cast<int>(FGroups[static_cast<std::size_t>(parent.row())]->Hits.size());
  }
  int columnCount(const QModelIndex& = {}) const override { return 5; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole)
      return {};
    const auto* group = static_cast<const TGroup*>(index.internalPointer());
    if (group == nullptr)
      return index.column() == 0 ? QVariant(FGroups[static_cast<std::size_t>(index.row())]->Caption)
                                 : QVariant();
    return group->Hits[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
  }

private:
  std::vector<std::unique_ptr<TGroup>> FGroups;
};

/// What the main window hands to the result list, with nothing behind it that the fill touches.
struct TContextHolder {
  TPluginItems Items;
  TluIniFile Config{"/nonexistent/quillon-bench/Config.ini"};
  TluMessageBox Box;
  TRunningOptions Options;
  QList<QIcon> Icons;
  std::unique_ptr<TAppContext> Context;

  TContextHolder() {
    for (Qt::GlobalColor colour : {Qt::white, Qt::green, Qt::red, Qt::gray, Qt::darkGray, Qt::blue}) {
      QPixmap pixmap(16, 16);
      pixmap.fill(colour);
      Icons.append(QIcon(pixmap));
    }
    Context = std::make_unique<TAppContext>(TAppContext{
        .PluginItems = Items,
        .ConfigIni = Config,
        .MessageBox = Box,
        .Options = Options,
        .Hosts = THosts::Defaults(),
        .ProgramFolder = QStringLiteral("/nonexistent/"),
        .PlaySound = [](int) {},
        .Icon16 = [this](int index) { return index >= 0 && index < Icons.size() ? Icons[index] : QIcon(); },
    });
  }
};

void FillResultList(TResultList& list) {
  const std::vector<THitTexts>& hits = SampleHits();
  const QString engine = QStringLiteral("Ostrel");
  const QString home = QStringLiteral("http://127.0.0.1:8080/ostrel");
  TSearchResultTag tag{};
  for (int group = 0; group < kGroups; ++group) {
    const TNodeHandle node = list.AddSearchResultNode(GroupCaption(group), 5);
    for (const THitTexts& hit : hits) {
      // As the engine hands a hit over: its record, filled from the page's texts.
      tag.Video.Assign(hit.Name);
      tag.Magnet.Assign(hit.Magnet);
      tag.Date.Assign(hit.Date);
      tag.Size.Assign(hit.Size);
      tag.Number.Assign(hit.Number);
      list.OnSearchResult(node, tag, engine, home);
    }
    list.OnSearchComplete(node, true);
  }
}

void FillBare(TBareModel& model) {
  const std::vector<THitTexts>& hits = SampleHits();
  for (int group = 0; group < kGroups; ++group) {
    model.AddGroup(GroupCaption(group));
    for (const THitTexts& hit : hits)
      model.AddHit(group, hit);
  }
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
  window->setCentralWidget(list->View());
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
