#pragma once
// The result list's finished searches as files: written out as the save command writes them, hit by
// hit, and a saved file read back as finished group rows. The result list holds one and hands it the
// group rows of its finished searches; the file dialogs and the tool bar stay with the list.

#include "AppContext.h"
#include "PublicConstTypeUnits.h"
#include "ResultFile.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <vector>

class QIODevice;
class TSearchResultModel;

class TSavedResults {
  // Its messages are the result list's, and keep their translations there.
  Q_DECLARE_TR_FUNCTIONS(TResultList)

public:
  /// The model and the context must outlive this.
  TSavedResults(TAppContext& context, TSearchResultModel& model) : FContext(context), FModel(model) {}

  /// The groups `parents` names that still exist, in that order, each with every hit in list order,
  /// whatever the view shows.
  [[nodiscard]] std::vector<TSavedGroup> Groups(const TPVirtualNodes& parents) const;
  /// Writes those groups to `device` in `format`, a piece at a time: what is held at once is one hit
  /// and one piece, whatever the size of the list. False when the device took less than it was given.
  bool Write(const TPVirtualNodes& parents, TResultFormat format, QIODevice& device) const;

  /// Adds the groups of a saved file (format by its extension) as group rows, hands them to `added`
  /// and then names the lines that did not fit in one warning. False when the file cannot be read at
  /// all or could give more rows than `rowLimit` leaves room for (an error box says why; nothing is
  /// added).
  bool Open(const QString& fileName, qsizetype rowLimit,
            const std::function<void(const std::vector<TNodeHandle>& groups)>& added);
  /// What half of the machine's memory holds of rows.
  [[nodiscard]] static qsizetype DefaultRowLimit();

private:
  /// Calls `hit` for each hit of `group` in list order, with its texts as saved.
  void ForEachHit(TNodeHandle group, const std::function<void(const TSavedHit&)>& hit) const;
  /// The icon of the engine a caption names ("<engine> - ..."); -1 for none.
  [[nodiscard]] int EngineIcon(const QString& caption) const;

  TAppContext& FContext;
  TSearchResultModel& FModel;
};
