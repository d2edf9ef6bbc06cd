/*
 * Holds search groups and their hits as a two-level item model: group rows at the top, each with
 * its hits beneath, every row named by a handle that is never reused. Handles rise by one per row,
 * and FSegments records each run of handles given to one group, so Find reaches a group by binary
 * search and a hit by a second search in that group's hits. While the rules are active, each
 * group's Shown maps view rows to held positions; without them a view row is the held position. A
 * new filter only marks groups stale, and their shown rows are made when first asked for.
 */
#include "SearchResultModel.h"

#include "ResultFile.h"
#include "ResultTexts.h"
#include "ShownText.h"

#include <QStringList>
#include <QTextDocument>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Translated where they are shown: these are made before the user's language is installed.
const char* const kHeaders[TSearchResultModel::kColumnCount] = {
    QT_TRANSLATE_NOOP("TSearchResultModel", "名称"), QT_TRANSLATE_NOOP("TSearchResultModel", "磁力链接"),
    QT_TRANSLATE_NOOP("TSearchResultModel", "日期"), QT_TRANSLATE_NOOP("TSearchResultModel", "大小"),
    QT_TRANSLATE_NOOP("TSearchResultModel", "热度"),
};

} // namespace

// One top-level row: its own record and caption, every hit held for it, and the rules' view of
// those hits.
struct TSearchResultModel::TGroup {
  TNodeHandle Handle = 0;
  // Its position in FGroups and so its view row; DeleteRow renumbers the groups after a deleted
  // one.
  int Row = 0;
  // What Record() hands out for the group: the caption as UTF-16 text and the image index narrowed
  // to 8 bits.
  TSearchResultNode Record{};
  QString Caption;
  TResultTexts::TPagePart Page; // of Caption, read once: the caption is shown at every paint of the row
  // Positions in Hits of the hits shown, in view order; only while rules are in use. While Stale, they
  // are those of the filter Base (none: of no rule) and are brought up to date when first asked for.
  mutable std::vector<int> Shown;
  // The filter a stale Shown was made for; null makes Settle rebuild rather than narrow.
  mutable std::shared_ptr<const TResultFilter> Base;
  mutable bool Stale = false;
  QString Status; // how its search went; empty until it finished
  // Held in rising handle order, since each hit is appended with a fresh handle; Find relies on
  // that order to search them.
  THitRows Hits;
};

TSearchResultModel::TSearchResultModel(std::function<QIcon(int)> icon16, QObject* parent)
    : QAbstractItemModel(parent), FIcon16(std::move(icon16)) {}

TSearchResultModel::~TSearchResultModel() = default;

// A new segment starts only when the last one belongs to another group. For example, group A (1)
// with hits 2 and 3, group B (4), then a hit 5 of A gives the segments {1, A}, {4, B}, {5, A}.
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
  group->Page = TResultTexts::PagePartOf(caption);
  group->Record.Text.AssignUtf16(caption.toStdU16String());
  // Narrowed to 8 bits as the record holds it, so an index outside -128..127 is not kept as given.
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
  // Only a group handle takes hits: a hit handle, an unknown one or a used-up handle range gives 0
  // and adds nothing.
  const TLocation location = Find(groupHandle);
  if (location.Group == nullptr || location.Hit != -1 ||
      FNextHandle == std::numeric_limits<TNodeHandle>::max())
    return 0;
  TGroup& group = *location.Group;
  Settle(group); // before the hit is held, or a rebuild would show it twice
  ++FHitCount;
  const bool ruled = FRules.Active();
  // Its held position, at the end of the group's hits.
  const int row = group.Hits.Size();
  // Without rules the row is shown where it is held, and the view hears of it before it is there.
  if (!ruled)
    beginInsertRows(createIndex(group.Row, 0, nullptr), row, row);
  THit& hit = group.Hits.Append();
  std::memcpy(static_cast<void*>(&hit.Record.ResultTag), &tag, sizeof(TSearchResultTag));
  hit.Record.Engine.Assign(engine);
  hit.Record.Home.Assign(home);
  hit.Record.ImageIndex = static_cast<std::int8_t>(imageIndex);
  hit.Record.NodeGroup = TNodeGroup::ngMember;
  hit.Handle = NewHandle(&group);
  const TNodeHandle handle = hit.Handle;
  if (!ruled) {
    endInsertRows();
    return handle;
  }
  // Held first, shown (where the rules put it) only when it passes them.
  if (FRules.MergeDuplicates())
    FRules.NoteHash(hit);
  if (FRules.Shows(hit)) {
    // The view row among those already shown at which the rules place this hit; Shown gets its
    // held position there.
    const int position = FRules.ShownPosition(group.Hits, group.Shown, row);
    beginInsertRows(createIndex(group.Row, 0, nullptr), position, position);
    group.Shown.insert(group.Shown.begin() + position, row);
    endInsertRows();
  }
  // Runs whether or not the hit is shown, since the caption's count of held hits changed either
  // way.
  GroupCountChanged(group);
  return handle;
}

// Only a group handle; a hit handle or an unknown one leaves everything as it is.
void TSearchResultModel::TrimGroup(TNodeHandle group) {
  const TLocation location = Find(group);
  if (location.Group != nullptr && location.Hit < 0)
    location.Group->Hits.Trim();
}

bool TSearchResultModel::DeleteRow(TNodeHandle node) {
  const TLocation location = Find(node);
  if (location.Group == nullptr)
    return false;
  TGroup* group = location.Group;
  std::vector<TNodeHandle> promoted; // rows that come first of their info hash once this one is gone
  if (location.Hit >= 0) {
    const int stored = location.Hit;
    const THit& hit = group->Hits[stored];
    // With duplicates merged, the hit's hash is forgotten first; a row that becomes first of its
    // hash is shown once this row is gone.
    if (FRules.MergeDuplicates()) {
      if (const TNodeHandle next = FRules.ForgetHash(hit))
        promoted.push_back(next);
    }
    // A hidden hit leaves the view as it is.
    const int shownRow = ShownRow(*group, stored);
    if (shownRow >= 0)
      beginRemoveRows(createIndex(group->Row, 0, nullptr), shownRow, shownRow);
    // hit refers into Hits, so its torrent path is dropped before Erase, not after.
    FTorrentFiles.erase(hit.Handle);
    group->Hits.Erase(stored);
    --FHitCount;
    if (FRules.Active()) {
      if (shownRow >= 0)
        group->Shown.erase(group->Shown.begin() + shownRow);
      // Held positions after the erased one move down by one. For example, Shown {4, 1, 6} without
      // held row 1 becomes {4, 6}, then {3, 5}.
      for (int& position : group->Shown) {
        if (position > stored)
          --position;
      }
    }
    if (shownRow >= 0)
      endRemoveRows();
    GroupCountChanged(*group);
    // Promoted rows are inserted only after the removal has ended, so their positions are the
    // view's new rows.
    ShowPromoted(promoted);
    return true;
  }
  const int row = group->Row;
  // Deleting a group forgets the hash of each of its hits; rows of other groups that come first of
  // their hash afterwards are shown at the end.
  if (FRules.MergeDuplicates()) {
    for (int i = 0; i < group->Hits.Size(); ++i) {
      if (const TNodeHandle next = FRules.ForgetHash(group->Hits[i]))
        promoted.push_back(next);
    }
  }
  beginRemoveRows(QModelIndex(), row, row);
  if (!FTorrentFiles.empty()) {
    for (int i = 0; i < group->Hits.Size(); ++i)
      FTorrentFiles.erase(group->Hits[i].Handle);
  }
  FHitCount -= group->Hits.Size();
  // Its segments go while the group still exists; afterwards Find finds none of its handles, as
  // they fall before the first segment or into another group's.
  std::erase_if(FSegments, [group](const TSegment& segment) { return segment.Group == group; });
  FGroups.erase(FGroups.begin() + row);
  // The later groups move up by one, and their Row must follow, since index(), parent() and
  // IndexOf build indexes from it.
  for (auto i = static_cast<std::size_t>(row); i < FGroups.size(); ++i)
    FGroups[i]->Row = static_cast<int>(i);
  endRemoveRows();
  // A row promoted within the deleted group went with it; ShowPromoted passes over it.
  ShowPromoted(promoted);
  return true;
}

void TSearchResultModel::Clear() {
  // Every row goes, but FNextHandle stays, so a handle taken before the clear never names a row
  // added after it.
  beginResetModel();
  FGroups.clear();
  FSegments.clear();
  FTorrentFiles.clear();
  FRules.ClearHashes();
  FHitCount = 0;
  endResetModel();
}

TSearchResultModel::TLocation TSearchResultModel::Find(TNodeHandle node) const {
  // 0 and handles never handed out name nothing.
  if (node == 0 || node >= FNextHandle)
    return {};
  // The last segment whose first handle is at most node holds the group that node was given to.
  auto segment = std::upper_bound(FSegments.begin(), FSegments.end(), node,
                                  [](TNodeHandle handle, const TSegment& s) { return handle < s.First; });
  if (segment == FSegments.begin())
    return {};
  TGroup* group = std::prev(segment)->Group;
  if (group->Handle == node)
    return {group, -1};
  // Not found once the hit was deleted: the handle at that position is then another one, or there
  // is none.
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

// Read from the map alone, without Find; DeleteRow and Clear take a row's entry away with the row.
QString TSearchResultModel::TorrentFile(TNodeHandle node) const {
  const auto found = FTorrentFiles.find(node);
  return found == FTorrentFiles.end() ? QString() : found->second;
}

bool TSearchResultModel::SetTorrentFile(TNodeHandle node, const QString& path) {
  const TLocation location = Find(node);
  if (location.Group == nullptr || location.Hit < 0)
    return false;
  // Only hits take a path; it is kept both in the record and in FTorrentFiles.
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
  // A hidden row has nothing on screen to repaint.
  if (const QModelIndex cell = IndexOf(node); cell.isValid())
    emit dataChanged(cell, cell, {Qt::DecorationRole});
  return true;
}

bool TSearchResultModel::SetGroupStatus(TNodeHandle group, const QString& status) {
  const TLocation location = Find(group);
  if (location.Group == nullptr || location.Hit >= 0)
    return false;
  location.Group->Status = status;
  const QModelIndex row = IndexOf(group);
  // A group row always has an index, so the tooltip that carries the status is always refreshed.
  emit dataChanged(row, row, {Qt::ToolTipRole});
  return true;
}

// Counts every held hit, hidden ones included; ShownCount counts what the view shows.
int TSearchResultModel::ChildCount(TNodeHandle node) const {
  const TLocation location = Find(node);
  return location.Group != nullptr && location.Hit < 0 ? location.Group->Hits.Size() : 0;
}

// In held order, hidden hits included; empty for a hit handle or an unknown one.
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

// A group's index carries no internal pointer and a hit's carries its group; a hit hidden by the
// rules has no index.
QModelIndex TSearchResultModel::IndexOf(TNodeHandle node, int column) const {
  const TLocation location = Find(node);
  if (location.Group == nullptr)
    return {};
  if (location.Hit < 0)
    return createIndex(location.Group->Row, column, nullptr);
  const int row = ShownRow(*location.Group, location.Hit);
  return row < 0 ? QModelIndex() : createIndex(row, column, location.Group);
}

// An invalid index or one of another model gives 0, as does a hit row past what its group shows.
TNodeHandle TSearchResultModel::HandleOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this)
    return 0;
  const auto* group = static_cast<const TGroup*>(index.internalPointer());
  if (group == nullptr)
    return GroupAt(index.row());
  return index.row() < ShownRows(*group) ? group->Hits[StoredRow(*group, index.row())].Handle : 0;
}

QModelIndex TSearchResultModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= kColumnCount)
    return {};
  if (!parent.isValid())
    return row < GroupCount() ? createIndex(row, column, nullptr) : QModelIndex();
  // A parent counts only when it is a group (no internal pointer) in column 0; any other parent
  // has no rows.
  if (parent.internalPointer() != nullptr || parent.column() != 0 || parent.row() >= GroupCount())
    return {};
  TGroup* group = FGroups[static_cast<std::size_t>(parent.row())].get();
  return row < ShownRows(*group) ? createIndex(row, column, group) : QModelIndex();
}

QModelIndex TSearchResultModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalPointer() == nullptr)
    return {};
  // The group pointer a hit index carries gives the group's current Row.
  return createIndex(static_cast<const TGroup*>(child.internalPointer())->Row, 0, nullptr);
}

int TSearchResultModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid())
    return GroupCount();
  if (parent.internalPointer() != nullptr || parent.column() != 0 || parent.row() >= GroupCount())
    return 0;
  return ShownRows(*FGroups[static_cast<std::size_t>(parent.row())]);
}

int TSearchResultModel::columnCount(const QModelIndex&) const {
  return kColumnCount;
}

bool TSearchResultModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid())
    return GroupCount() > 0;
  if (parent.internalPointer() != nullptr || parent.column() != 0 || parent.row() >= GroupCount())
    return false;
  // Answers without settling a stale group; see HasShownHits.
  return HasShownHits(*FGroups[static_cast<std::size_t>(parent.row())]);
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
      return TResultTexts::StatusHint(row.Status);
    // Only the name column shows the caption and the icon.
    if (index.column() != kColumnName)
      return {};
    if (role == Qt::DisplayRole) {
      // While a rule hides hits, the caption tells how many of the group's hits are shown.
      const int shown = ShownRows(row);
      // For example, a filter that shows 3 of 10 hits gives the caption followed by " (3 / 10)";
      // with an empty filter the count appears only when the rules hide some hits.
      if (FRules.Active() && (!FRules.Filter().IsEmpty() || shown < row.Hits.Size()))
        return ShownLine(TResultTexts::ShownWithPage(row.Caption, row.Page)) + QStringLiteral(" (") +
               QString::number(shown) + QStringLiteral(" / ") + QString::number(row.Hits.Size()) + u')';
      return ShownLine(TResultTexts::ShownWithPage(row.Caption, row.Page));
    }
    if (role == Qt::DecorationRole)
      return FIcon16(row.Record.ImageIndex);
    return {};
  }
  if (index.row() >= ShownRows(*group))
    return {};
  const THit& hit = group->Hits[StoredRow(*group, index.row())];
  const TSearchResultNode& record = hit.Record;
  switch (role) {
  case Qt::DisplayRole:
    return TResultTexts::CellText(record.ResultTag, index.column()); // index() keeps to the columns
  case Qt::DecorationRole:
    return index.column() == kColumnName ? QVariant(FIcon16(record.ImageIndex)) : QVariant();
  case Qt::ToolTipRole: {
    // Plain text lines: rich text would wrap them wherever the tip's width ends, inside a word or a link.
    QStringList lines = TResultTexts::HintText(record).split(QStringLiteral("\r\n"));
    // With duplicates merged, the tip gets a line naming the groups where ElsewhereLine finds
    // other rows; an empty result adds nothing.
    if (FRules.MergeDuplicates()) {
      if (const QString elsewhere = ElsewhereLine(hit); !elsewhere.isEmpty())
        lines << elsewhere;
    }
    return TResultTexts::PlainHint(lines);
  }
  default:
    return {};
  }
}

QVariant TSearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
    return {};
  // tr runs at each call, since kHeaders holds only the untranslated texts.
  return tr(kHeaders[section]);
}

Qt::ItemFlags TSearchResultModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Hits never have children, so views need not ask for theirs.
  if (index.internalPointer() != nullptr)
    flags |= Qt::ItemNeverHasChildren;
  return flags;
}

// ---- What the view shows: the rules' shown hits, as view rows ----

int TSearchResultModel::ShownRows(const TGroup& group) const {
  // Settled first, so a stale group's count matches the filter now in use.
  Settle(group);
  return FRules.Active() ? static_cast<int>(group.Shown.size()) : group.Hits.Size();
}

// shownRow must be below ShownRows: with rules it indexes Shown unchecked.
int TSearchResultModel::StoredRow(const TGroup& group, int shownRow) const {
  Settle(group);
  return FRules.Active() ? group.Shown[static_cast<std::size_t>(shownRow)] : shownRow;
}

int TSearchResultModel::ShownRow(const TGroup& group, int stored) const {
  if (!FRules.Active())
    return stored;
  Settle(group);
  // A linear search through the group's shown rows.
  const auto found = std::find(group.Shown.begin(), group.Shown.end(), stored);
  return found == group.Shown.end() ? -1 : static_cast<int>(found - group.Shown.begin());
}

void TSearchResultModel::ChangeLayout(const std::function<void()>& change) {
  emit layoutAboutToBeChanged();
  // Rows the views hold on to (current row, selection, expanded groups) follow their hits by handle; a
  // hit that is hidden now lets go of them.
  const QModelIndexList before = persistentIndexList();
  std::vector<TNodeHandle> handles;
  handles.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& index : before)
    handles.push_back(HandleOf(index));
  change();
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i)
    after.append(IndexOf(handles[static_cast<std::size_t>(i)], before[i].column()));
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

void TSearchResultModel::ApplyRules(TResultRules::TRefresh refresh) {
  // Settled first, so the refresh below starts from shown rows made for the current filter.
  SettleAll();
  ChangeLayout([&] {
    if (!FRules.UpdateActive())
      refresh = TResultRules::TRefresh::Rebuild;
    for (const std::unique_ptr<TGroup>& group : FGroups)
      FRules.Refresh(group->Hits, group->Shown, refresh, {});
  });
}

const TResultFilter* TSearchResultModel::RestOf(const std::shared_ptr<const TResultFilter>& base) const {
  // Null when there is no base or the current filter does not lie within it; Settle then rebuilds.
  if (!base || !FRules.Filter().Within(*base))
    return nullptr;
  // Most stale groups share one base; its rest is worked out once.
  if (FRestBase != base || FRestFilter != FRules.Filter()) {
    FRest = FRules.Filter().Rest(*base);
    FRestBase = base;
    FRestFilter = FRules.Filter();
  }
  return &FRest;
}

void TSearchResultModel::Settle(const TGroup& group) const {
  if (!group.Stale)
    return;
  // Stale is cleared and Base moved out before the refresh, so a settled group holds no base.
  group.Stale = false;
  const std::shared_ptr<const TResultFilter> base = std::move(group.Base);
  if (const TResultFilter* rest = RestOf(base))
    FRules.Refresh(group.Hits, group.Shown, TResultRules::TRefresh::Narrow, *rest);
  else
    FRules.Refresh(group.Hits, group.Shown, TResultRules::TRefresh::Rebuild, {});
}

bool TSearchResultModel::HasShownHits(const TGroup& group) const {
  if (!FRules.Active())
    return group.Hits.Size() > 0;
  if (!group.Stale)
    return !group.Shown.empty();
  // The view's layout asks this of every group; for a stale one the first hit shown answers it.
  if (const TResultFilter* rest = RestOf(group.Base)) {
    return std::any_of(group.Shown.begin(), group.Shown.end(),
                       [&](int stored) { return rest->Matches(group.Hits[stored].Record.ResultTag); });
  }
  // With no base to narrow, the held hits are tested in turn until one is shown.
  for (int i = 0; i < group.Hits.Size(); ++i) {
    if (FRules.Shows(group.Hits[i]))
      return true;
  }
  return false;
}

// Settles stale groups in order, taking each one's hit count from the budget; false as soon as the
// budget is spent at a group that is left. For example, with 100 and stale groups of 60, 70 and 5
// hits, the first two are settled (40, then -30) and it returns false at the third; true only
// after passing every group.
bool TSearchResultModel::SettleSome(int hits) {
  for (const std::unique_ptr<TGroup>& group : FGroups) {
    if (hits <= 0)
      return false;
    if (group->Stale) {
      hits -= group->Hits.Size();
      Settle(*group);
    }
  }
  return true;
}

void TSearchResultModel::SettleAll() const {
  for (const std::unique_ptr<TGroup>& group : FGroups)
    Settle(*group);
}

void TSearchResultModel::SetFilter(const TResultFilter& filter) {
  // An equal filter leaves every group as it is.
  if (filter == FRules.Filter())
    return;
  // A group's hits are tested against the new filter only when something asks for its shown rows:
  // the view asks for those of the groups it paints, so a key costs what the screen shows.
  ChangeLayout([&] {
    const bool wasActive = FRules.Active();
    // A copy of the filter in use so far, shared by every group made stale in this call.
    const auto base = std::make_shared<const TResultFilter>(FRules.Filter());
    TResultRules::TRefresh refresh = TResultRules::TRefresh::Rebuild;
    TResultFilter rest;
    // refresh and rest are filled in but not used here; Settle works out narrowing from each
    // group's base.
    FRules.SetFilter(filter, refresh, rest);
    (void)FRules.UpdateActive();
    for (const std::unique_ptr<TGroup>& group : FGroups) {
      // With no rule active, the shown rows are dropped and every hit is shown at its held
      // position.
      if (!FRules.Active()) {
        group->Shown = {};
        group->Base.reset();
        group->Stale = false;
      } else if (!group->Stale) {
        // A group still stale keeps the filter its shown rows were made for.
        group->Stale = true;
        // A base only when rules were active before; otherwise the old Shown was made for no
        // filter and Settle rebuilds.
        group->Base = wasActive ? base : nullptr;
      }
    }
  });
}

void TSearchResultModel::SetSort(int column, Qt::SortOrder order) {
  // Resorts only when SetSort reports a change.
  if (FRules.SetSort(column, kColumnCount, order))
    ApplyRules(TResultRules::TRefresh::Resort);
}

void TSearchResultModel::SetMergeDuplicates(bool on) {
  SettleAll(); // the shown rows are made under the duplicates marked now
  std::vector<THitRows*> groups;
  groups.reserve(FGroups.size());
  for (const std::unique_ptr<TGroup>& group : FGroups)
    groups.push_back(&group->Hits);
  // Rebuilds only when the setting changed.
  if (FRules.SetMergeDuplicates(on, groups))
    ApplyRules(TResultRules::TRefresh::Rebuild);
}

int TSearchResultModel::ShownCount(TNodeHandle node) const {
  const TLocation location = Find(node);
  return location.Group != nullptr && location.Hit < 0 ? ShownRows(*location.Group) : 0;
}

int TSearchResultModel::ShownHitCount() const {
  // Without rules every held hit is shown, so the running count answers without settling.
  if (!FRules.Active())
    return FHitCount;
  // Settles every group, so this can cost a pass over all hits of the stale groups.
  SettleAll();
  std::size_t shown = 0;
  for (const std::unique_ptr<TGroup>& group : FGroups)
    shown += group->Shown.size();
  return static_cast<int>(shown);
}

void TSearchResultModel::GroupCountChanged(const TGroup& group) {
  // Without rules the caption carries no count, so there is nothing to refresh.
  if (!FRules.Active())
    return;
  const QModelIndex row = createIndex(group.Row, 0, nullptr);
  emit dataChanged(row, row, {Qt::DisplayRole});
}

void TSearchResultModel::ShowPromoted(const std::vector<TNodeHandle>& handles) {
  for (const TNodeHandle handle : handles) {
    const TLocation location = Find(handle);
    if (location.Group == nullptr || location.Hit < 0)
      continue; // went with its group
    TGroup& group = *location.Group;
    THit& hit = group.Hits[location.Hit];
    // The duplicate mark is cleared whether or not the row gets shown now.
    hit.Flags = static_cast<std::uint8_t>(hit.Flags & ~kHitFlagDuplicate);
    // Without rules the row is already shown, held and shown positions being the same; a row
    // already shown or still failing the rules is left as it is.
    if (!FRules.Active() || ShownRow(group, location.Hit) >= 0 || !FRules.Shows(hit))
      continue;
    const int position = FRules.ShownPosition(group.Hits, group.Shown, location.Hit);
    beginInsertRows(createIndex(group.Row, 0, nullptr), position, position);
    group.Shown.insert(group.Shown.begin() + position, location.Hit);
    endInsertRows();
    GroupCountChanged(group);
  }
}

QString TSearchResultModel::ElsewhereLine(const THit& hit) const {
  const std::vector<TNodeHandle>* later = FRules.LaterRows(hit);
  // No later rows: the tip gets no extra line.
  if (later == nullptr)
    return {};
  // Each other row's group caption names its engine and page; a group is named once.
  QStringList places;
  for (const TNodeHandle other : *later) {
    const TLocation location = Find(other);
    if (location.Group == nullptr)
      continue;
    const QString caption =
        ShownLine(TResultTexts::ShownWithPage(location.Group->Caption, location.Group->Page));
    if (!places.contains(caption))
      places << caption;
  }
  return TResultTexts::ElsewhereLine(places);
}
