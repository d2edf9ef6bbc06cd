#pragma once
// The download dialog: fetches a result row's torrent from one of the five cache services (or from the
// swarm's peers, the list's sixth entry) into a folder,
// shows the transfer's statistics, and records the saved file's path in the row it was opened for.
//
// The dialog lives as long as the main window and is reused for every download. ShowTorrentDownload
// shows it modally and returns its outcome (the form's Tag): TDownloadOutcome::Done when the torrent was
// saved, TDownloadOutcome::Failed when the last start or transfer failed, TDownloadOutcome::Cancelled when
// the user cancelled or closed it without a download, TDownloadOutcome::NoRecord when the row has no record.
// The dialog knows no result model: it is handed the row's record and where the saved file's path goes.
//
// The transfer runs on the GUI thread's event loop (TDownloadDriver), so its statistics and completion
// arrive here between other events and the handlers touch the controls directly.

#include "AppContext.h"
#include "DownloadDriver.h"
#include "LuSwarmFetcher.h"
#include "LuTorrentCache.h"
#include "PublicConstTypeUnits.h"
#include "TorrentDownload.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

/// Hands a saved torrent's full path to the result row a download was for; the row is found again when the
/// transfer ends and may be gone by then.
using TNoteTorrentFile = std::function<void(const QString& path)>;

class TDownloadForm : public QDialog {
  Q_OBJECT
public:
  static constexpr int kClientWidth = 377;
  static constexpr int kClientHeight = 137;

  /// Reads the cache services' hosts from the context's Config.ini. The context must outlive the form.
  /// Throws EluDownloader when libcurl cannot make its handles.
  TDownloadForm(TAppContext& context, QWidget* parent);
  /// A transfer still running is ended without any event and its temporary file removed.
  ~TDownloadForm() override;

  /// Shows the dialog modally for the hit row whose record is `record` and returns the outcome when it
  /// closes (see the top of this file); a row without a record (null) is not shown. A saved torrent's
  /// full path goes to `noteFile`.
  TDownloadOutcome ShowTorrentDownload(const TSearchResultNode* record, TNoteTorrentFile noteFile);
  /// Shows the dialog modally for a magnet link that belongs to no row (one the desktop handed over) and
  /// returns the outcome when it closes; SavedPath() then names the torrent saved in this showing.
  TDownloadOutcome ShowMagnetDownload(const QString& magnet);
  /// The torrent saved in the current or latest showing; empty when none was.
  [[nodiscard]] const QString& SavedPath() const { return FSavedPath; }

  /// The outcome of the current or latest showing.
  [[nodiscard]] TDownloadOutcome Tag() const { return FTag; }
  /// The download job; its downloader's values feed the statistics line.
  [[nodiscard]] TTorrentDownload& Downloader() { return FDownloader; }
  [[nodiscard]] const TCacheHosts& CacheHosts() const { return FHosts; }
  /// The fetch from the swarm (the list's last entry, "DHT 网络"), and what each fetch starts from: the
  /// time limit and DHT switch of Config.ini (read when the dialog is made); tests may narrow where it
  /// listens.
  [[nodiscard]] TSwarmFetcher& SwarmFetcher() { return FSwarm; }
  [[nodiscard]] TSwarmFetchRequest& SwarmRequest() { return FSwarmRequest; }

  /// "下载": starts a download of the magnet link into the folder from the selected service.
  void Btn_DownloadClick();
  /// "取消": the outcome becomes "cancelled" and a running transfer is aborted; the dialog stays open.
  void Btn_CancelClick();

  /// Ends the dialog; a transfer still running is aborted first (as "取消" does) and has ended when
  /// this returns.
  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormShow();
  void DownloaderShowStats();
  void DownloaderRequestDone(const TTorrentDownloadResult& result);
  void SwarmShowStats();
  TDownloadOutcome ShowFor(const QString& magnet);
  void Edit_PathExit();
  /// Marks the folder field as naming no folder (red, with a tip), or clears the mark.
  void MarkFolder(bool missing);
  void Btn_BrowseClick();
  void ResetProgress();
  void PlaySound(TSoundEffect effect);

  TAppContext& FContext;
  TCacheHosts FHosts;
  TTorrentDownload FDownloader;
  // After the job: it hooks into the job's downloader, which must outlive it.
  TDownloadDriver FDriver;
  TSwarmFetcher FSwarm;
  TSwarmFetchRequest FSwarmRequest;
  // Drives the fetch from the swarm: libtorrent reports on its own threads; the dialog looks a few times a
  // second, on the GUI thread.
  QTimer FSwarmTimer;
  QString FSavedPath;
  TDownloadOutcome FTag = TDownloadOutcome::Done;
  TNoteTorrentFile FNoteFile; ///< set while a result row's download is shown

  // Tests find these by their object names.
  QLabel* sLabel1 = nullptr;
  QLineEdit* Edit_ShowMagnet = nullptr;
  QLabel* sLabel3 = nullptr;
  QLineEdit* Edit_Path = nullptr;
  QAction* Btn_Browse = nullptr; ///< the folder edit's browse button
  QLabel* sLabel2 = nullptr;
  QComboBox* cb_TorrentLib = nullptr;
  QPushButton* Btn_Download = nullptr;
  QPushButton* Btn_Cancel = nullptr;
  QLabel* Lab_DownloadInfo = nullptr;
  QProgressBar* ProgressBar = nullptr;
};
