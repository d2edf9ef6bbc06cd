#pragma once
// The rules that decide which of a group's hits the result list shows and in what order: the filter, the
// sort column and the merging of duplicates (a later hit of an info hash seen before is hidden). The
// model holds the rows and hands each group's hits here; the rules keep nothing of the rows but the
// info-hash table that merging needs.
//
// While any rule is in use (Active) each group keeps Shown, the positions of the hits shown in view order
// (4 bytes per shown hit); the rules fill and keep that list. Otherwise rows are shown as held.

#include "ResultFilter.h"
#include "ResultRows.h"

#include <Qt>

#include <memory>
#include <vector>

class TResultRules {
public:
  /// How the shown hits follow a change of the rules: all tested again, only the shown ones tested again
  /// (the filter narrowed), or only put in order again.
  enum class TRefresh { Rebuild, Narrow, Resort };

  TResultRules();
  ~TResultRules();
  TResultRules(const TResultRules&) = delete;
  TResultRules& operator=(const TResultRules&) = delete;

  [[nodiscard]] bool Active() const { return FActive; }
  [[nodiscard]] const TResultFilter& Filter() const { return FFilter; }
  [[nodiscard]] int SortColumn() const { return FSortColumn; }
  [[nodiscard]] Qt::SortOrder SortOrder() const { return FSortOrder; }
  [[nodiscard]] bool MergeDuplicates() const { return FMergeDuplicates; }

  /// Takes `filter`; false when it is the one in use. `refresh` and `rest` then tell how the shown hits
  /// follow: Narrow with `rest`, the part of the filter they are still to be tested against, when the
  /// new filter only narrows the old one.
  bool SetFilter(const TResultFilter& filter, TRefresh& refresh, TResultFilter& rest);
  /// Takes the sort (`column` outside the columns: page order); false when nothing changes.
  bool SetSort(int column, int columnCount, Qt::SortOrder order);
  /// Takes the merging of duplicates; on, the info hashes of `groups`' hits are entered anew. False
  /// when nothing changes.
  bool SetMergeDuplicates(bool on, const std::vector<THitRows*>& groups);
  /// After a change: whether rules are in use now. Returns whether they were before.
  bool UpdateActive();

  /// Whether the rules let `hit` be shown.
  [[nodiscard]] bool Shows(const THit& hit) const;
  /// Brings `shown` (of `hits`) up to the rules as `refresh` says.
  void Refresh(const THitRows& hits, std::vector<int>& shown, TRefresh refresh,
               const TResultFilter& rest) const;
  /// Where the hit at `stored` goes among the shown hits (after equal ones).
  [[nodiscard]] int ShownPosition(const THitRows& hits, const std::vector<int>& shown, int stored) const;

  /// Merging: enters a new hit under its info hash, marking it a duplicate when one came before.
  void NoteHash(THit& hit);
  /// Merging: takes a removed hit out; returns the row that now comes first of its info hash, if any.
  [[nodiscard]] TNodeHandle ForgetHash(const THit& hit);
  void ClearHashes();
  /// The later rows of `hit`'s info hash when `hit` is its first row; null otherwise.
  [[nodiscard]] const std::vector<TNodeHandle>* LaterRows(const THit& hit) const;

private:
  struct TSameHashes;

  void RebuildShown(const THitRows& hits, std::vector<int>& shown) const;
  void NarrowShown(const THitRows& hits, std::vector<int>& shown, const TResultFilter& rest) const;
  void SortShown(const THitRows& hits, std::vector<int>& shown) const;
  void RebuildHashes(const std::vector<THitRows*>& groups);

  TResultFilter FFilter;
  int FSortColumn = -1;
  Qt::SortOrder FSortOrder = Qt::AscendingOrder;
  bool FMergeDuplicates = false;
  bool FActive = false;
  std::unique_ptr<TSameHashes> FSameHashes;
};
