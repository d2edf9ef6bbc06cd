#pragma once
// The result list of the main window: the tree view over the result rows, its pop-up menu and the
// commands that copy, delete, clear and save rows, and the operations through which a search run adds
// its rows. The main window creates it, puts Panel() (the filter field over the view) in its client area
// and forwards its tool bar's save, open and clear buttons to Btn_SaveResultClick, Btn_OpenResultClick
// and Btn_ClearClick.
//
// Above the view sits the filter field (Ctrl+K focuses it, Esc empties it); a click on a column header
// sorts each group's hits by that column, the third click on it returns to page order. Both change only
// what the view shows: the commands, and save above all, work on the rows as they are.
//
// A search worker reaches the list only through Gate(): the engine's callbacks are bound to the gate and
// carried to OnSearchResult and OnSearchComplete on the GUI thread. Everything here runs on the GUI
// thread.

#include "AppContext.h"
#include "DownloadOutcome.h"
#include "PublicConstTypeUnits.h"
#include "ResultFile.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QAction;
class QLineEdit;
class QMenu;
class QModelIndex;
class QStatusBar;
class QTimer;
class QTreeView;
class QWidget;
class QIODevice;
class TSavedResults;
class TSearchGate;
class TSearchResultModel;

class TResultList : public QObject {
  Q_OBJECT
public:
  /// The pop-up menu's items by their Tag.
  enum TMenuTag : int {
    kTagCopyName = 1,
    kTagCopyMagnet = 2,
    kTagDelete = 3,
    kTagClear = 4,
    kTagDownload = 5,
    kTagView = 10,
    kTagOpen = 11,
    kTagOpenMagnet = 12,
  };
  static constexpr int kColumnWidths[5] = {268, 188, 100, 100, 80};

  /// `statusBar` shows the row status; `parentWindow` (the main window) parents the view and the file
  /// dialog. The context must outlive the list.
  TResultList(TAppContext& context, QStatusBar* statusBar, QWidget* parentWindow);
  /// Closes the gate, so no search worker touches the list any more.
  ~TResultList() override;

  /// The tree view, inside Panel().
  [[nodiscard]] QTreeView* View() const { return SearchResultTree; }
  /// The filter field above the view, made as a child of the parent window; the main window makes it
  /// its central widget.
  [[nodiscard]] QWidget* Panel() const { return ResultPanel; }
  /// Gives the filter field its clear button. The button looks its picture up in the desktop's icon theme,
  /// a tenth of the window's start, so the main window adds it after its first paint.
  void AddFilterClearButton();
  [[nodiscard]] TSearchResultModel& Model() const { return *FModel; }
  /// What a search worker holds to reach the list; the engine's callbacks are bound to it.
  [[nodiscard]] const std::shared_ptr<TSearchGate>& Gate() const { return FGate; }
  /// The group rows of the searches that completed successfully, in completion order.
  [[nodiscard]] const TPVirtualNodes& ParentNodes() const { return FParentNodes; }
  /// The row that became current last; 0 when none (or when it was removed).
  [[nodiscard]] TNodeHandle SelectNode() const { return FSelectNode; }

  /// A group row at the end of the list: `s` is its caption, `imageIndex` its engine's icon.
  TNodeHandle AddSearchResultNode(const QString& s, int imageIndex);
  /// A hit row under `parentNode`; 0, and nothing added, when that group row is gone.
  TNodeHandle AddSearchResultNode(TNodeHandle parentNode, const TSearchResultTag& resultTag,
                                  const QString& engine, const QString& home, int imageIndex);
  /// The group row of one engine's page of a search: captioned "<engine> - <phrase> <page> 页" (saved as it
  /// is, so the same in every language; the list shows its page part in the user's), with the engine's
  /// icon. Its hits, completion and status then come to this list alone.
  TNodeHandle BeginSearchGroup(std::u16string_view engine, const QString& phrase, int page, int imageIndex);
  /// A search page's status line, kept as its group row's hint; a row the user removed stays removed.
  void ShowSearchStatus(TNodeHandle group, const QString& line);
  /// The engine's hit, already copied off the engine: adds a hit row under `node`.
  void OnSearchResult(TNodeHandle node, const TSearchResultTag& value, const QString& engine,
                      const QString& home);
  /// The end of a search page: a failed group row goes with its hits; a successful one joins
  /// ParentNodes and shows its status. Then the Done effect plays. A group row the user removed meanwhile is
  /// left alone.
  void OnSearchComplete(TNodeHandle node, bool success);
  /// The status bar text of a row: a group row's caption, " 搜索结果- " and its number of hits; a hit
  /// row's name. A row that is gone changes nothing.
  void ShowNodeStatus(TNodeHandle node);
  /// The records of `groupRow`'s hits, in list order, into `list` (emptied first). Valid until the rows
  /// change.
  void CollectHitRows(TNodeHandle groupRow, TPSearchResultNodes& list) const;

  /// Tool bar "清空所有的搜索结果.".
  void Btn_ClearClick();
  /// Tool bar "保存所有搜索的结果.".
  void Btn_SaveResultClick();
  /// The pop-up menu's command `tag` on the current row.
  void PMSearchResultTreeMenuEvent(int tag);
  /// The lines that "save" writes for the finished searches, without line ends.
  [[nodiscard]] QStringList SaveLines() const;
  /// The finished searches as save writes them: ParentNodes in order, each group's hits in list order,
  /// every hit whatever the view shows.
  [[nodiscard]] std::vector<TSavedGroup> SavedGroups() const;
  /// Writes SavedGroups() to `device` in `format` as save does, a piece at a time. False when the
  /// device took less than it was given.
  bool WriteResultFile(QIODevice& device, TResultFormat format) const;
  /// Tool bar "打开搜索结果": asks for a saved text, CSV or JSON file and opens it (OpenResultFile).
  void Btn_OpenResultClick();
  /// Adds the groups of a saved file (format by its extension) as finished group rows; lines that do not
  /// fit are named in one warning. False when the file cannot be read at all or could give more rows than
  /// ReopenRowLimit leaves room for (an error box says why; nothing is added).
  bool OpenResultFile(const QString& fileName);
  /// The most rows (groups and hits) the list holds after opening a file; a file that could give more is
  /// refused before anything is loaded. By default what half of the machine's memory holds.
  qsizetype ReopenRowLimit = DefaultReopenRowLimit();
  [[nodiscard]] static qsizetype DefaultReopenRowLimit();
  /// "合并重复结果": hides later hits of an info hash seen before.
  void SetMergeDuplicates(bool on);

  /// Opens the torrent viewer on a file. Setting it adds "查看种子" to the pop-up menu.
  void SetViewTorrentFile(std::function<void(const QString& fileName)> viewTorrentFile);
  /// Shows the download dialog for a hit row and returns its outcome code. Setting it adds "下载种子" to
  /// the top of the pop-up menu.
  void SetShowTorrentDownload(std::function<TDownloadOutcome(TNodeHandle node)> showTorrentDownload);

  /// No search worker touches the list from now on (the main window calls it when it closes).
  void Shutdown();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The widgets; tests reach them by object name.
  QWidget* ResultPanel = nullptr;
  QLineEdit* Edit_Filter = nullptr;
  QAction* Act_Filter = nullptr; ///< Ctrl+K: to the filter field
  QTreeView* SearchResultTree = nullptr;
  QMenu* PM_SearchResultTree = nullptr;
  QAction* z1 = nullptr;    ///< "下载种子"; only while a download dialog is set
  QAction* V1 = nullptr;    ///< "查看种子"; only while a viewer is set
  QAction* Open1 = nullptr; ///< "打开种子"
  QAction* M1 = nullptr;    ///< "用下载工具打开磁力链接" (also Enter on a hit row)
  QMenu* D1 = nullptr;      ///< "复制"
  QAction* C2 = nullptr;    ///< "复制名称"
  QAction* C3 = nullptr;    ///< "复制磁力链接" (also Ctrl+C on the list)
  QAction* X1 = nullptr;    ///< "删除" (also Delete on the list)
  QAction* C1 = nullptr;    ///< "清空"

  void BuildMenu();
  void BuildFilter();
  void FilterChanged(const QString& text);
  void HeaderClicked(int column);
  /// The status bar's count of hits shown and held.
  void ShowTotals();
  void SearchResultTreeChange(const QModelIndex& current);
  void ClearAll();
  void PlaySound(TSoundEffect effect);
  void OpenTorrentFile(const QString& path);
  void OpenMagnetLink(const QString& magnet);
  void DownloadTorrentFile(TNodeHandle node);

  struct TUtf8Text {
    QString Text;
    std::string Utf8;
  };

  TAppContext& FContext;
  TUtf8Text FLastEngine;
  TUtf8Text FLastHome;
  QPointer<QStatusBar> FStatusBar;
  QTimer* FTotals = nullptr; ///< makes the filter's count of a long list between events
  QPointer<QWidget> FParentWindow;
  TSearchResultModel* FModel = nullptr;
  std::unique_ptr<TSavedResults> FSaved;
  std::shared_ptr<TSearchGate> FGate;
  TPVirtualNodes FParentNodes;
  TNodeHandle FSelectNode = 0;
  std::function<void(const QString&)> FViewTorrentFile;
  std::function<TDownloadOutcome(TNodeHandle)> FShowTorrentDownload;
};
