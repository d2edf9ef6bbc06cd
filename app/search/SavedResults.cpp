#include "SavedResults.h"

#include "LuFileReader.h"
#include "LuMessageBox.h"
#include "PluginItems.h"
#include "SearchResultModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

// A file's lines that do not fit are named by number, the first few; the rest only counted.
constexpr std::size_t kNamedBadLines = 20;

} // namespace

std::vector<TSavedGroup> TSavedResults::Groups(const TPVirtualNodes& parents) const {
  std::vector<TSavedGroup> groups;
  for (const TNodeHandle group : parents) {
    if (FModel.Record(group) == nullptr)
      continue;
    TSavedGroup saved{FModel.Caption(group), {}};
    saved.Hits.reserve(static_cast<std::size_t>(FModel.ChildCount(group)));
    ForEachHit(group, [&saved](const TSavedHit& hit) { saved.Hits.push_back(hit); });
    groups.push_back(std::move(saved));
  }
  return groups;
}

bool TSavedResults::Write(const TPVirtualNodes& parents, TResultFormat format, QIODevice& device) const {
  TResultWriter writer(format, [&device](QByteArrayView piece) {
    return device.write(piece.data(), piece.size()) == piece.size();
  });
  for (const TNodeHandle group : parents) {
    if (FModel.Record(group) == nullptr)
      continue;
    writer.Group(FModel.Caption(group));
    ForEachHit(group, [&writer](const TSavedHit& hit) { writer.Hit(hit); });
  }
  return writer.Finish();
}

void TSavedResults::ForEachHit(TNodeHandle group, const std::function<void(const TSavedHit&)>& hit) const {
  for (const TSearchResultNode* record : FModel.HitRecords(group)) {
    const TSearchResultTag& tag = record->ResultTag;
    hit(TSavedHit{FieldText(tag.Video.View()), FieldText(tag.Magnet.View()), FieldText(tag.Date.View()),
                  FieldText(tag.Size.View()), FieldText(tag.Number.View()), FieldText(record->Engine.View()),
                  FieldText(record->Home.View())});
  }
}

bool TSavedResults::Open(const QString& fileName, qsizetype rowLimit,
                         const std::function<void(const std::vector<TNodeHandle>&)>& added) {
  TluMessageBox& box = FContext.MessageBox;
  const std::filesystem::path path = QFile::encodeName(fileName).toStdString();
  const TResultFormat format = ResultFormatOf(fileName);
  // The file is read twice in pieces, never whole: first to learn how many rows it can give, so that one
  // too large for the list is refused before anything is loaded, then to load them.
  std::vector<char> piece(std::size_t{64} << 10);
  const auto readAll = [&](const auto& feed) {
    TluFileReader file(path);
    while (const std::size_t count = file.Read(piece.data(), piece.size()))
      feed(QByteArrayView(piece.data(), static_cast<qsizetype>(count)));
  };
  const auto failed = [&](const QString& reason) {
    box.ErrorDlg(tr("打开失败: %1\r\n%2").arg(fileName, reason));
    return false;
  };
  TResultScan scan(format);
  try {
    readAll([&](QByteArrayView bytes) { scan.Feed(bytes); });
  } catch (const EluFileRead& error) {
    return failed(QString::fromStdString(error.Detail()));
  }
  scan.Finish();
  const qsizetype held = FModel.HitCount() + FModel.GroupCount();
  const qsizetype room = std::max<qsizetype>(0, rowLimit - held);
  if (scan.Rows() > room)
    return failed(tr("文件太大: 可有 %1 行结果, 结果列表还能容纳 %2 行.")
                      .arg(QString::number(scan.Rows()), QString::number(room)));

  // Each group comes back as a finished search: a row at the end, its hits, an entry in ParentNodes.
  struct TLoad final : TResultSink {
    TSavedResults& Saved;
    std::vector<TNodeHandle> Groups;
    TNodeHandle Node = 0;
    bool Full = false; // the list takes no more rows
    TSearchResultTag Tag{};
    std::vector<qsizetype> Named;
    qsizetype BadCount = 0;

    explicit TLoad(TSavedResults& saved) : Saved(saved) {}
    void Group(const QString& caption) override {
      if (Node != 0)
        Saved.FModel.TrimGroup(Node);
      Node = Full ? 0 : Saved.FModel.AddGroup(caption, Saved.EngineIcon(caption));
      if (Node == 0)
        Full = true;
      else
        Groups.push_back(Node);
    }
    void Hit(TSavedHit&& hit) override {
      if (Node == 0)
        return;
      Tag.Video.AssignUtf16(hit.Name.toStdU16String());
      Tag.Magnet.AssignUtf16(hit.Magnet.toStdU16String());
      Tag.Date.AssignUtf16(hit.Date.toStdU16String());
      Tag.Size.AssignUtf16(hit.Size.toStdU16String());
      Tag.Number.AssignUtf16(hit.Popularity.toStdU16String());
      (void)Saved.FModel.AddHit(Node, Tag, hit.Engine.toStdString(), hit.Home.toStdString(), 0);
    }
    void BadLine(qsizetype line) override {
      if (Named.size() < kNamedBadLines)
        Named.push_back(line);
      ++BadCount;
    }
  } load(*this);
  TResultReader reader(format, QFileInfo(fileName).completeBaseName(), scan.JsonArray(), load);
  try {
    readAll([&](QByteArrayView bytes) { reader.Feed(bytes); });
    reader.Finish();
  } catch (const EluFileRead& error) {
    // What was read stays: it is whole, and the user sees that the rest is missing.
    box.ErrorDlg(tr("打开失败: %1\r\n%2").arg(fileName, QString::fromStdString(error.Detail())));
  }
  if (load.Node != 0)
    FModel.TrimGroup(load.Node);
  added(load.Groups);

  if (load.BadCount > 0) {
    QStringList numbers;
    for (const qsizetype line : load.Named)
      numbers << QString::number(line);
    const QString named = numbers.join(QStringLiteral(", "));
    if (load.BadCount > static_cast<qsizetype>(kNamedBadLines))
      box.WarningDlg(tr("%1\r\n以下行无法读取, 已跳过: 第 %2 行 等 %3 行")
                         .arg(fileName, named, QString::number(load.BadCount)));
    else
      box.WarningDlg(tr("%1\r\n以下行无法读取, 已跳过: 第 %2 行").arg(fileName, named));
  } else if (load.Groups.empty()) {
    box.WarningDlg(tr("%1\r\n文件中没有搜索结果.").arg(fileName));
  }
  return true;
}

qsizetype TSavedResults::DefaultRowLimit() {
  // Half of the memory, at about the bytes a row of the list takes: a hit's record and its share of the
  // chunk around it, or a group's (a million groups of one hit each measured 1.3 GB).
  constexpr qsizetype kRowBytes = 640;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0)
    return qsizetype{1} << 20;
  return static_cast<qsizetype>(static_cast<std::uint64_t>(pages) / 2 * static_cast<std::uint64_t>(pageSize) /
                                kRowBytes);
}

int TSavedResults::EngineIcon(const QString& caption) const {
  const qsizetype end = caption.indexOf(QStringLiteral(" - "));
  if (end <= 0)
    return -1;
  const std::u16string name = caption.left(end).toStdU16String();
  for (int i = 0; i < FContext.PluginItems.Count(); ++i) {
    const TPluginItem& entry = FContext.PluginItems[i];
    if (entry.FunctionName() == name)
      return entry.IconIndex();
  }
  return -1;
}
