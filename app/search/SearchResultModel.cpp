#include "SearchResultModel.h"

#include <QStringList>
#include <QTextDocument>

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

struct THit {
  TSearchResultNode Record;
  TNodeHandle Handle;
};
static_assert(std::is_trivially_copyable_v<THit> && sizeof(THit) == 448);

/// A group's hit rows in chunks of kChunkRows, every chunk but the last one full, so row i is at
/// chunk i / kChunkRows. Appending never moves more than one chunk's rows.
class THitRows {
public:
  static constexpr int kChunkRows = 32;

  [[nodiscard]] int Size() const { return FSize; }
  THit& operator[](int i) { return FChunks[static_cast<std::size_t>(i / kChunkRows)][i % kChunkRows]; }
  const THit& operator[](int i) const {
    return FChunks[static_cast<std::size_t>(i / kChunkRows)][i % kChunkRows];
  }

  void Append(const THit& hit) {
    // A new chunk grows by doubling up to kChunkRows, so the last, partial one wastes at most half.
    if (FChunks.empty() || static_cast<int>(FChunks.back().size()) == kChunkRows)
      FChunks.emplace_back();
    FChunks.back().push_back(hit);
    ++FSize;
  }

  void Erase(int i) {
    auto chunk = static_cast<std::size_t>(i / kChunkRows);
    FChunks[chunk].erase(FChunks[chunk].begin() + i % kChunkRows);
    // Refill from the next chunk so that only the last one is partial.
    for (; chunk + 1 < FChunks.size(); ++chunk) {
      FChunks[chunk].push_back(FChunks[chunk + 1].front());
      FChunks[chunk + 1].erase(FChunks[chunk + 1].begin());
    }
    if (FChunks.back().empty())
      FChunks.pop_back();
    --FSize;
  }

  /// Position of the first row whose handle is not below `handle` (rows are in handle order).
  [[nodiscard]] int LowerBound(TNodeHandle handle) const {
    int low = 0;
    int high = FSize;
    while (low < high) {
      const int mid = low + (high - low) / 2;
      if ((*this)[mid].Handle < handle)
        low = mid + 1;
      else
        high = mid;
    }
    return low;
  }

private:
  std::vector<std::vector<THit>> FChunks;
  int FSize = 0;
};

QString FieldText(std::string_view field) {
  return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

const QString kHeaders[TSearchResultModel::kColumnCount] = {
    QStringLiteral("名称"), QStringLiteral("磁力链接"), QStringLiteral("日期"),
    QStringLiteral("大小"), QStringLiteral("热度"),
};

} // namespace

struct TSearchResultModel::TGroup {
  TNodeHandle Handle = 0;
  int Row = 0;
  TSearchResultNode Record{};
  QString Caption;
  QString Status; // how its search went; empty until it finished
  THitRows Hits;
};

TSearchResultModel::TSearchResultModel(std::function<QIcon(int)> icon16, QObject* parent)
    : QAbstractItemModel(parent), FIcon16(std::move(icon16)) {}

TSearchResultModel::~TSearchResultModel() = default;

TNodeHandle TSearchResultModel::NewHandle(TGroup* group) {
  const TNodeHandle handle = FNextHandle++;
  if (FSegments.empty() || FSegments.back().Group != group)
    FSegments.push_back({handle, group});
  return handle;
}

TNodeHandle TSearchResultModel::AddGroup(const QString& caption, int imageIndex) {
  // Handles are never reused; after four billion rows the list takes no more.
  if (FNextHandle == std::numeric_limits<TNodeHandle>::max())
    return 0;
  auto group = std::make_unique<TGroup>();
  group->Row = static_cast<int>(FGroups.size());
  group->Caption = caption;
  group->Record.Text.AssignUtf16(caption.toStdU16String());
  group->Record.ImageIndex = static_cast<std::int8_t>(imageIndex);
  group->Record.NodeGroup = TNodeGroup::ngGroup;
  beginInsertRows(QModelIndex(), group->Row, group->Row);
  group->Handle = NewHandle(group.get());
  FGroups.push_back(std::move(group));
  endInsertRows();
  return FGroups.back()->Handle;
}

TNodeHandle TSearchResultModel::AddHit(TNodeHandle groupHandle, const TSearchResultTag& tag,
                                       std::string_view engine, std::string_view home, int imageIndex) {
  const TLocation location = Find(groupHandle);
  if (location.Group == nullptr || location.Hit != -1 ||
      FNextHandle == std::numeric_limits<TNodeHandle>::max())
    return 0;
  TGroup& group = *location.Group;
  THit hit{};
  std::memcpy(static_cast<void*>(&hit.Record.ResultTag), &tag, sizeof(TSearchResultTag));
  hit.Record.Engine.Assign(engine);
  hit.Record.Home.Assign(home);
  hit.Record.ImageIndex = static_cast<std::int8_t>(imageIndex);
  hit.Record.NodeGroup = TNodeGroup::ngMember;
  const int row = group.Hits.Size();
  beginInsertRows(createIndex(group.Row, 0, nullptr), row, row);
  hit.Handle = NewHandle(&group);
  group.Hits.Append(hit);
  endInsertRows();
  return hit.Handle;
}

bool TSearchResultModel::DeleteRow(TNodeHandle node) {
  const TLocation location = Find(node);
  if (location.Group == nullptr)
    return false;
  TGroup* group = location.Group;
  if (location.Hit >= 0) {
    beginRemoveRows(createIndex(group->Row, 0, nullptr), location.Hit, location.Hit);
    FTorrentFiles.erase(group->Hits[location.Hit].Handle);
    group->Hits.Erase(location.Hit);
    endRemoveRows();
    return true;
  }
  const int row = group->Row;
  beginRemoveRows(QModelIndex(), row, row);
  if (!FTorrentFiles.empty()) {
    for (int i = 0; i < group->Hits.Size(); ++i)
      FTorrentFiles.erase(group->Hits[i].Handle);
  }
  std::erase_if(FSegments, [group](const TSegment& segment) { return segment.Group == group; });
  FGroups.erase(FGroups.begin() + row);
  for (auto i = static_cast<std::size_t>(row); i < FGroups.size(); ++i)
    FGroups[i]->Row = static_cast<int>(i);
  endRemoveRows();
  return true;
}

void TSearchResultModel::Clear() {
  beginResetModel();
  FGroups.clear();
  FSegments.clear();
  FTorrentFiles.clear();
  endResetModel();
}

TSearchResultModel::TLocation TSearchResultModel::Find(TNodeHandle node) const {
  if (node == 0 || node >= FNextHandle)
    return {};
  auto segment = std::upper_bound(FSegments.begin(), FSegments.end(), node,
                                  [](TNodeHandle handle, const TSegment& s) { return handle < s.First; });
  if (segment == FSegments.begin())
    return {};
  TGroup* group = std::prev(segment)->Group;
  if (group->Handle == node)
    return {group, -1};
  const int hit = group->Hits.LowerBound(node);
  if (hit < group->Hits.Size() && group->Hits[hit].Handle == node)
    return {group, hit};
  return {};
}

TSearchResultNode* TSearchResultModel::MutableRecord(TLocation location) const {
  if (location.Group == nullptr)
    return nullptr;
  return location.Hit < 0 ? &location.Group->Record : &location.Group->Hits[location.Hit].Record;
}

const TSearchResultNode* TSearchResultModel::Record(TNodeHandle node) const {
  return MutableRecord(Find(node));
}

QString TSearchResultModel::Caption(TNodeHandle node) const {
  const TLocation location = Find(node);
  return location.Group != nullptr && location.Hit < 0 ? location.Group->Caption : QString();
}

QString TSearchResultModel::TorrentFile(TNodeHandle node) const {
  const auto found = FTorrentFiles.find(node);
  return found == FTorrentFiles.end() ? QString() : found->second;
}

bool TSearchResultModel::SetTorrentFile(TNodeHandle node, const QString& path) {
  const TLocation location = Find(node);
  if (location.Group == nullptr || location.Hit < 0)
    return false;
  location.Group->Hits[location.Hit].Record.TorrentFile.AssignUtf16(path.toStdU16String());
  FTorrentFiles[node] = path;
  return true;
}

bool TSearchResultModel::SetImageIndex(TNodeHandle node, int imageIndex) {
  const TLocation location = Find(node);
  TSearchResultNode* record = MutableRecord(location);
  if (record == nullptr)
    return false;
  record->ImageIndex = static_cast<std::int8_t>(imageIndex);
  const QModelIndex cell = IndexOf(node);
  emit dataChanged(cell, cell, {Qt::DecorationRole});
  return true;
}

bool TSearchResultModel::SetGroupStatus(TNodeHandle group, const QString& status) {
  const TLocation location = Find(group);
  if (location.Group == nullptr || location.Hit >= 0)
    return false;
  location.Group->Status = status;
  const QModelIndex row = IndexOf(group);
  emit dataChanged(row, row, {Qt::ToolTipRole});
  return true;
}

int TSearchResultModel::ChildCount(TNodeHandle node) const {
  const TLocation location = Find(node);
  return location.Group != nullptr && location.Hit < 0 ? location.Group->Hits.Size() : 0;
}

std::vector<const TSearchResultNode*> TSearchResultModel::HitRecords(TNodeHandle node) const {
  std::vector<const TSearchResultNode*> records;
  const TLocation location = Find(node);
  if (location.Group == nullptr || location.Hit >= 0)
    return records;
  const THitRows& hits = location.Group->Hits;
  records.reserve(static_cast<std::size_t>(hits.Size()));
  for (int i = 0; i < hits.Size(); ++i)
    records.push_back(&hits[i].Record);
  return records;
}

TNodeHandle TSearchResultModel::GroupAt(int row) const {
  return row >= 0 && row < GroupCount() ? FGroups[static_cast<std::size_t>(row)]->Handle : 0;
}

QModelIndex TSearchResultModel::IndexOf(TNodeHandle node, int column) const {
  const TLocation location = Find(node);
  if (location.Group == nullptr)
    return {};
  if (location.Hit < 0)
    return createIndex(location.Group->Row, column, nullptr);
  return createIndex(location.Hit, column, location.Group);
}

TNodeHandle TSearchResultModel::HandleOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this)
    return 0;
  const auto* group = static_cast<const TGroup*>(index.internalPointer());
  if (group == nullptr)
    return GroupAt(index.row());
  return index.row() < group->Hits.Size() ? group->Hits[index.row()].Handle : 0;
}

QString TSearchResultModel::OneLine(std::string_view field) {
  QString text = FieldText(field);
  for (QChar& c : text) {
    if (c == u'\r' || c == u'\n' || c == u'\t')
      c = u' ';
  }
  return text;
}

QString TSearchResultModel::HintText(const TSearchResultNode& record) {
  const TSearchResultTag& tag = record.ResultTag;
  return QStringList{QStringLiteral("种子名称 - ") + OneLine(tag.Video.View()),
                     QStringLiteral("磁力链接 - ") + OneLine(tag.Magnet.View()),
                     QStringLiteral("发布日期 - ") + OneLine(tag.Date.View()),
                     QStringLiteral("种子大小 - ") + OneLine(tag.Size.View()),
                     QStringLiteral("种子热度 - ") + OneLine(tag.Number.View())}
      .join(QStringLiteral("\r\n"));
}

QModelIndex TSearchResultModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= kColumnCount)
    return {};
  if (!parent.isValid())
    return row < GroupCount() ? createIndex(row, column, nullptr) : QModelIndex();
  if (parent.internalPointer() != nullptr || parent.column() != 0 || parent.row() >= GroupCount())
    return {};
  TGroup* group = FGroups[static_cast<std::size_t>(parent.row())].get();
  return row < group->Hits.Size() ? createIndex(row, column, group) : QModelIndex();
}

QModelIndex TSearchResultModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalPointer() == nullptr)
    return {};
  return createIndex(static_cast<const TGroup*>(child.internalPointer())->Row, 0, nullptr);
}

int TSearchResultModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid())
    return GroupCount();
  if (parent.internalPointer() != nullptr || parent.column() != 0 || parent.row() >= GroupCount())
    return 0;
  return FGroups[static_cast<std::size_t>(parent.row())]->Hits.Size();
}

int TSearchResultModel::columnCount(const QModelIndex&) const {
  return kColumnCount;
}

bool TSearchResultModel::hasChildren(const QModelIndex& parent) const {
  return rowCount(parent) > 0;
}

QVariant TSearchResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid())
    return {};
  const auto* group = static_cast<const TGroup*>(index.internalPointer());
  if (group == nullptr) {
    if (index.row() >= GroupCount())
      return {};
    const TGroup& row = *FGroups[static_cast<std::size_t>(index.row())];
    // Like a hit's, the status hint is the same over the whole row.
    if (role == Qt::ToolTipRole && !row.Status.isEmpty())
      return Qt::convertFromPlainText(row.Status, Qt::WhiteSpacePre);
    if (index.column() != kColumnName)
      return {};
    if (role == Qt::DisplayRole)
      return row.Caption;
    if (role == Qt::DecorationRole)
      return FIcon16(row.Record.ImageIndex);
    return {};
  }
  if (index.row() >= group->Hits.Size())
    return {};
  const TSearchResultNode& record = group->Hits[index.row()].Record;
  switch (role) {
  case Qt::DisplayRole: {
    const TSearchResultTag& tag = record.ResultTag;
    switch (index.column()) {
    case kColumnName:
      return FieldText(tag.Video.View());
    case kColumnMagnet:
      return FieldText(tag.Magnet.View());
    case kColumnDate:
      return FieldText(tag.Date.View());
    case kColumnSize:
      return FieldText(tag.Size.View());
    case kColumnNumber:
      return FieldText(tag.Number.View());
    default:
      return {};
    }
  }
  case Qt::DecorationRole:
    return index.column() == kColumnName ? QVariant(FIcon16(record.ImageIndex)) : QVariant();
  case Qt::ToolTipRole:
    // A tool tip that looks like markup is read as markup; converting it ourselves makes every site
    // text plain, whatever it holds.
    return Qt::convertFromPlainText(HintText(record).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                                    Qt::WhiteSpacePre);
  default:
    return {};
  }
}

QVariant TSearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
    return {};
  return kHeaders[section];
}

Qt::ItemFlags TSearchResultModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.internalPointer() != nullptr)
    flags |= Qt::ItemNeverHasChildren;
  return flags;
}
