#pragma once
// The result list's rows: one group row per search page at the top level, its hits as child rows. Each
// row holds the designed 443-byte TSearchResultNode; beside it the model keeps what a fixed UTF-8 field
// would cut short (a group's whole caption, a hit's whole torrent path).
//
// Rows are known to the rest of the program by 32-bit handles (TNodeHandle). Handles count up from 1
// and are never reused, so a handle whose row was deleted or cleared resolves to nothing: a search that
// is still running can neither touch nor re-create a row the user removed.
//
// Storage, about 448 bytes per hit row:
//
//   FGroups ── TGroup { Handle, Row, record, whole caption, hits }
//                                                      │
//                        hits: chunks of kChunkRows ───┴─ [THit THit ... THit] [THit ...] ...
//                              THit = { TSearchResultNode (443 bytes), handle }
//
//   FSegments: (first handle, group) in handle order. Handles are handed out in increasing order, so a
//   group's hits are sorted by handle and a lookup is two binary searches, with no per-row index.
//
// What the view sees of a group's hits can differ from what the group holds: a filter hides hits, a
// sort orders them by a column, merging hides later hits of an info hash seen before. Those rules and
// the shown list each group keeps while they are in use live in TResultRules (ResultRules.h); the model
// only turns the shown hits into view rows. Everything that works on the hits themselves (HitRecords,
// ChildCount, save, delete) sees every hit, whatever is shown.

#include "PublicConstTypeUnits.h"
#include "ResultFilter.h"
#include "ResultRows.h"
#include "ResultRules.h"
#include "ResultTexts.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class TSearchResultModel : public QAbstractItemModel, public TResultColumns {
  Q_OBJECT
public:
  /// `icon16` gives picture N of the program's 16-pixel list (null outside it).
  explicit TSearchResultModel(std::function<QIcon(int index)> icon16, QObject* parent = nullptr);
  ~TSearchResultModel() override;

  /// Appends a group row at the top level, after all others. The record's Text is `caption` cut to its
  /// 32 bytes; the whole caption is kept beside it. Returns the new row's handle.
  TNodeHandle AddGroup(const QString& caption, int imageIndex);
  /// Appends a hit row under the group row `group`: ResultTag := `tag`, Engine and Home cut to their
  /// fields, NodeGroup ngMember. Returns the new row's handle, or 0 (and adds nothing) when `group` is
  /// not a live group row.
  TNodeHandle AddHit(TNodeHandle group, const TSearchResultTag& tag, std::string_view engine,
                     std::string_view home, int imageIndex);
  /// Gives back the room a group row keeps for hits to come, once its search has finished; more hits
  /// may still follow. Anything but a live group row is passed over.
  void TrimGroup(TNodeHandle group);
  /// Deletes a row; a group row goes with its hits. False when `node` resolves to nothing.
  bool DeleteRow(TNodeHandle node);
  /// Removes every row. Handles handed out so far stay dead.
  void Clear();

  [[nodiscard]] bool Contains(TNodeHandle node) const { return Find(node).Group != nullptr; }
  /// The row's record; null when `node` resolves to nothing. Valid until the next change of the rows.
  [[nodiscard]] const TSearchResultNode* Record(TNodeHandle node) const;
  /// A group row's whole caption, as it was made and as the results are saved; empty for anything else.
  [[nodiscard]] QString Caption(TNodeHandle node) const;
  /// The hit row's whole torrent path; empty when none was stored.
  [[nodiscard]] QString TorrentFile(TNodeHandle node) const;
  /// Stores `path` for a live hit row (the record's TorrentFile takes it cut to 128 bytes). False when
  /// `node` is no live hit row.
  bool SetTorrentFile(TNodeHandle node, const QString& path);
  /// Sets a live row's icon and repaints it. False when `node` resolves to nothing.
  bool SetImageIndex(TNodeHandle node, int imageIndex);
  /// Sets a live group row's hint: one line telling how its search went. False for anything else.
  bool SetGroupStatus(TNodeHandle group, const QString& status);
  /// Number of hit rows under a group row; 0 for anything else.
  [[nodiscard]] int ChildCount(TNodeHandle node) const;
  /// The records of a group row's hits in list order; empty for anything but a live group row. Valid
  /// until the next change of the rows.
  [[nodiscard]] std::vector<const TSearchResultNode*> HitRecords(TNodeHandle group) const;
  [[nodiscard]] int GroupCount() const { return static_cast<int>(FGroups.size()); }

  /// Shows only the hits `filter` lets through; a group row shows "(X / Y)", X of its Y hits shown. A
  /// group's hits are tested when its rows are first asked for (or by SettleSome).
  void SetFilter(const TResultFilter& filter);
  [[nodiscard]] const TResultFilter& Filter() const { return FRules.Filter(); }
  /// Orders each group's shown hits by `column` (size by bytes, date by date, popularity by number, the
  /// other columns by their text ignoring ASCII case); hits whose text does not read as such come last
  /// in either order, and equal ones keep their page order. -1: page order.
  void SetSort(int column, Qt::SortOrder order = Qt::AscendingOrder);
  [[nodiscard]] int SortColumn() const { return FRules.SortColumn(); }
  [[nodiscard]] Qt::SortOrder SortOrder() const { return FRules.SortOrder(); }
  /// On: a hit whose magnet link names the info hash of an earlier row (earlier added) is hidden, and
  /// the hint of the first such row names the group rows of the others.
  void SetMergeDuplicates(bool on);
  [[nodiscard]] bool MergeDuplicates() const { return FRules.MergeDuplicates(); }
  /// Hit rows the view shows under a group row; 0 for anything else.
  [[nodiscard]] int ShownCount(TNodeHandle group) const;
  /// Brings the shown rows of stale groups (see SetFilter) up to date until about `hits` hits have been
  /// tested; true when none is left stale.
  bool SettleSome(int hits);
  /// Hit rows held, and shown, over all groups.
  [[nodiscard]] int HitCount() const { return FHitCount; }
  [[nodiscard]] int ShownHitCount() const;
  /// Handle of group row `row` (0 ... GroupCount() - 1).
  [[nodiscard]] TNodeHandle GroupAt(int row) const;

  [[nodiscard]] QModelIndex IndexOf(TNodeHandle node, int column = 0) const;
  /// The handle of the row at `index`; 0 for an invalid index.
  [[nodiscard]] TNodeHandle HandleOf(const QModelIndex& index) const;

  [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] bool hasChildren(const QModelIndex& parent = {}) const override;
  /// Display: the cell texts as plain text. Decoration: column 0's icon. Tool tip: a hit row's hint, or
  /// a group row's status line when it has one, marked up so that no text of a site is ever read as
  /// markup.
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                    int role = Qt::DisplayRole) const override;
  [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  struct TGroup;
  struct TLocation {
    TGroup* Group = nullptr; // null: the handle resolves to nothing
    int Hit = -1;            // -1: the group row itself
  };
  struct TSegment {
    TNodeHandle First;
    TGroup* Group;
  };

  [[nodiscard]] TLocation Find(TNodeHandle node) const;
  [[nodiscard]] TSearchResultNode* MutableRecord(TLocation location) const;
  TNodeHandle NewHandle(TGroup* group);

  // Rows as the view sees them: view row <-> position in the group's hits.
  [[nodiscard]] int ShownRows(const TGroup& group) const;
  [[nodiscard]] int StoredRow(const TGroup& group, int shownRow) const;
  /// -1 when the hit at `stored` is hidden.
  [[nodiscard]] int ShownRow(const TGroup& group, int stored) const;
  /// Brings every group's shown hits up to the rules, keeping the views' rows on their hits.
  void ApplyRules(TResultRules::TRefresh refresh);
  /// Runs `change` of the shown rows between the layout signals, moving the views' rows with their hits.
  void ChangeLayout(const std::function<void()>& change);
  void GroupCountChanged(const TGroup& group);
  /// Brings a stale group's shown rows up to the filter in use.
  void Settle(const TGroup& group) const;
  void SettleAll() const;
  /// Whether the view shows any of the group's hits, without settling it.
  [[nodiscard]] bool HasShownHits(const TGroup& group) const;
  /// What a stale group made for `base` still has to test (TResultFilter::Rest); null: all again.
  [[nodiscard]] const TResultFilter* RestOf(const std::shared_ptr<const TResultFilter>& base) const;
  /// Merging: shows the rows that came first of their info hash when an earlier one went.
  void ShowPromoted(const std::vector<TNodeHandle>& handles);
  [[nodiscard]] QString ElsewhereLine(const THit& hit) const;

  std::function<QIcon(int)> FIcon16;
  std::vector<std::unique_ptr<TGroup>> FGroups;
  std::vector<TSegment> FSegments;
  std::unordered_map<TNodeHandle, QString> FTorrentFiles;
  TNodeHandle FNextHandle = 1;
  int FHitCount = 0;
  TResultRules FRules;
  mutable std::shared_ptr<const TResultFilter> FRestBase;
  mutable TResultFilter FRestFilter;
  mutable TResultFilter FRest;
};
