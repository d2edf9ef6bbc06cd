#pragma once
// The torrent viewer: a modal dialog with a torrent's name, creator and creation date above the tree of
// its folders and files with their sizes, and a status line with the file count and the total size.

#include "LuTorrentFile.h"

#include <QDialog>

#include <iosfwd>

class QLabel;
class QStatusBar;
class QTreeView;
class QWidget;
class TTorrentFilesModel;
class TluMessageBox;

class TTorrentViewForm : public QDialog {
  Q_OBJECT
public:
  /// `messageBox` (kept, not owned) reports torrents that do not load; it must outlive the form.
  TTorrentViewForm(TluMessageBox& messageBox, QWidget* parent);
  ~TTorrentViewForm() override;

  /// Reads the file `fileName` (opened read-only) and shows it modally; returns when the user closes the
  /// dialog. A file that is no torrent shows the error box "加载种子文件错误." instead. Throws EFOpenError
  /// when the file cannot be opened and EReadError when it is empty.
  void ViewTorrentFile(const QString& fileName);
  /// As ViewTorrentFile for the bytes of `stream`, read from its start.
  void ViewTorrentStream(std::istream& stream);

  /// The torrent of the latest view (empty before the first; left as it is after the dialog closes).
  [[nodiscard]] const TluTorrentFile& TorrentFile() const { return FTorrentFile; }
  [[nodiscard]] const TTorrentFilesModel& FilesModel() const { return *FFilesModel; }

protected:
  /// Opens centred on the desktop.
  void showEvent(QShowEvent* event) override;

private:
  void ClearView();
  // After a load: fills the labels, the tree and the status line and shows the dialog, or reports a
  // torrent that did not load.
  void ShowLoaded(bool loaded);

  TluMessageBox& FMessageBox;
  TluTorrentFile FTorrentFile;
  QWidget* Panel_Torrent = nullptr;
  QLabel* Lab_Video = nullptr;
  QLabel* Lab_CreateBy = nullptr;
  QLabel* Lab_CreateDate = nullptr;
  QTreeView* FilesTree = nullptr;
  TTorrentFilesModel* FFilesModel = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* FStatusText = nullptr;
};
