#pragma once
// One download of a magnet link's torrent from a cache service: the work of the download dialog without
// its window, shared by the dialog and quillon-cli.
//
// The transfer writes to a temporary file beside the final one (".<hash>.torrent.<random>.part" in the
// chosen folder). Only an answer that loads as a torrent whose info hash is the link's hash is renamed
// over the final name; anything else (a failure, a cancel, an HTML page sent with 200, another torrent)
// removes the temporary file and leaves whatever had the final name before untouched.
//
// Driving: the job owns its TMultipartHttpDownloader and raises its events from the downloader's, on the
// thread that drives it. Hook an event loop to Downloader() (OnWatchSocket, OnWatchTimer) before Start(),
// or call Downloader().Run() after it.

#include "LuMultipartHttpDownloader.h"
#include "LuTorrentCache.h"

#include <functional>
#include <optional>
#include <string>

/// Outcome codes of a download, as the dialog keeps them.
inline constexpr int kDownloadOutcomeDone = 0;      ///< saved (the dialog's "a transfer was started")
inline constexpr int kDownloadOutcomeFailed = 1;    ///< refused, could not start, or failed
inline constexpr int kDownloadOutcomeCancelled = 2; ///< cancelled by the user

/// What to download and where to.
struct TTorrentDownloadRequest {
  std::u16string Magnet;
  std::u16string Folder; ///< an existing folder, with or without its final '/'; it is never created
  int Service = 0;       ///< position of the cache service, 0 to kCacheServiceCount - 1
  TCacheHosts Hosts = DefaultCacheHosts();
};

/// How a download ended (or why it never began).
struct TTorrentDownloadResult {
  enum class TEnd {
    Saved,       ///< the torrent is at Path
    Refused,     ///< the request was refused before anything was created or fetched
    StartFailed, ///< the temporary file could not be made or the downloader refused to start
    Failed,      ///< the transfer failed (Code says how) or the file could not be put in place
    NotATorrent, ///< the service answered 200 with something that is not the link's torrent
    Cancelled,   ///< Abort()
  };
  TEnd End = TEnd::Refused;
  int Outcome = kDownloadOutcomeFailed; ///< one of the kDownloadOutcome codes
  int Code = 0;                         ///< the downloader's completion code; 0 when no transfer ended
  std::u16string Path;                  ///< the saved file (Saved only)
  /// The message for the user, in the program's words (an error or warning box's text); empty for Saved and
  /// Cancelled.
  std::u16string Message;
  /// Why, in detail (what was refused, the system's or curl's reason); empty for Saved.
  std::string Reason;
};

class TTorrentDownload {
public:
  /// Throws EluDownloader when libcurl cannot make its handles.
  TTorrentDownload();
  /// A running transfer is ended without any event and its temporary file removed.
  ~TTorrentDownload();
  TTorrentDownload(const TTorrentDownload&) = delete;
  TTorrentDownload& operator=(const TTorrentDownload&) = delete;

  /// The downloader: its driver hooks, its limits (set before Start()), and the values the statistics
  /// show (ContentLength, TotalCount, ElapsedTime). Its own events belong to the job; leave them alone.
  [[nodiscard]] TMultipartHttpDownloader& Downloader() { return FDownloader; }

  /// Statistics changed (see TMultipartHttpDownloader::OnShowStats).
  std::function<void()> OnShowStats;
  /// The download started by Start() ended. Raised exactly once per started download; a handler may start
  /// another but must not destroy the job.
  std::function<void(const TTorrentDownloadResult& result)> OnDone;

  /// Checks `request` in the dialog's order (magnet text, folder, hash, service), makes the temporary file
  /// and starts the transfer with up to 10 parts. Returns the result when the download does not start
  /// (Refused or StartFailed; nothing is left on disk, no event follows); nothing when it started, and
  /// OnDone then follows. A running download is never disturbed: starting another is StartFailed.
  [[nodiscard]] std::optional<TTorrentDownloadResult> Start(const TTorrentDownloadRequest& request);
  /// Ends the running download as Cancelled (OnDone is raised before Abort returns); nothing otherwise.
  void Abort();
  [[nodiscard]] bool Running() const { return FDownloader.Running(); }

  /// Of the current (or last) download: the address fetched and the final path.
  [[nodiscard]] const std::u16string& Url() const { return FUrl; }
  [[nodiscard]] const std::u16string& TargetPath() const { return FTargetPath; }

  /// The most parts one transfer uses.
  static constexpr int kPartCount = 10;

private:
  void OnRequestDone(const TDownloadResult& result);
  [[nodiscard]] TTorrentDownloadResult Finish(const TDownloadResult& result);
  void DropTemporary();

  TMultipartHttpDownloader FDownloader;
  int FFd = -1;
  int FWriteError = 0;
  std::string FTemporary;
  std::u16string FUrl;
  std::u16string FTargetPath;
  std::u16string FHash;
  std::u16string FHost;
};

/// The statistics line of the download dialog: "大小: " size "已完成: " received "用时: " mm:ss (minutes and
/// seconds of `elapsed`, two digits each, hours not shown). A negative length (not known) shows as "?".
[[nodiscard]] std::u16string DownloadStatsText(std::int64_t contentLength, std::int64_t totalCount,
                                               std::chrono::milliseconds elapsed);
