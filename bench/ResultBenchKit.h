#pragma once
// What the result list benchmarks share: a million hit rows under a thousand group rows with texts like a
// site's, the minimal model a bare QTreeView shows them through, and a context for TResultList with
// nothing behind it that filling the list touches.

#include "AppContext.h"
#include "LuIniFile.h"
#include "LuMessageBox.h"
#include "LuSettings.h"
#include "PluginItems.h"
#include "search/ResultList.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QPixmap>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace resultbench {

inline constexpr int kGroups = 1000;
inline constexpr int kHitsPerGroup = 1000;
inline constexpr int kHits = kGroups * kHitsPerGroup;

// Texts like a site's: names of varying length, a 60-byte magnet link, short date, size and figure.
struct THitTexts {
  std::string Name, Magnet, Date, Size, Number;
};

inline const std::vector<THitTexts>& SampleHits() {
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

inline QString GroupCaption(int group) {
  return QStringLiteral("Ostrel磁力引擎 - ubuntu ") + QString::number(group + 1) + QStringLiteral(" 页");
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
  TluSettings Settings{Config};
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
        .Settings = Settings,
        .MessageBox = Box,
        .Options = Options,
        .Hosts = THosts::Defaults(),
        .ProgramFolder = QStringLiteral("/nonexistent/"),
        .TorrentFolder = QStringLiteral("/nonexistent/Torrent/"),
        .PlaySound = [](TSoundEffect) {},
        .Icon16 = [this](int index) { return index >= 0 && index < Icons.size() ? Icons[index] : QIcon(); },
    });
  }
};

inline void FillResultList(TResultList& list) {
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

inline void FillBare(TBareModel& model) {
  const std::vector<THitTexts>& hits = SampleHits();
  for (int group = 0; group < kGroups; ++group) {
    model.AddGroup(GroupCaption(group));
    for (const THitTexts& hit : hits)
      model.AddHit(group, hit);
  }
}

/// Google Benchmark's part of main, after the program's own set-up: runs what the command line names.
inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

} // namespace resultbench
