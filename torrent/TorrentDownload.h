#pragma once
// One download of a magnet link's torrent from a cache service: the work of the download dialog without
// its window, shared by the dialog and quillon-cli.
//
// The transfer writes through a TTorrentTarget (TorrentTarget.h): only the link's own torrent ever takes
// the final name.
//
// Driving: the job owns its TMultipartHttpDownloader and raises its events from the downloader's, on the
// thread that drives it. Hook an event loop to Downloader() (OnWatchSocket, OnWatchTimer) before Start(),
// or call Downloader().Run() after it.

#include "LuMultipartHttpDownloader.h"
#include "LuTorrentCache.h"
#include "TorrentTarget.h"

#include <functional>
#include <optional>
#include <string>

/// What to download and where to.
struct TTorrentDownloadRequest {
  std::u16string Magnet;
  std::u16string Folder; ///< an existing folder, with or without its final '/'; it is never created
  int Service = 0;       ///< position of the cache service, 0 to kCacheServiceCount - 1
  TCacheHosts Hosts = DefaultCacheHosts();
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
  [[nodiscard]] const std::u16string& TargetPath() const { return FTarget.FinalPath(); }

  /// The most parts one transfer uses.
  static constexpr int kPartCount = 10;

private:
  void OnRequestDone(const TDownloadResult& result);
  [[nodiscard]] TTorrentDownloadResult Finish(const TDownloadResult& result);

  TMultipartHttpDownloader FDownloader;
  TTorrentTarget FTarget;
  std::u16string FUrl;
  std::u16string FHost;
};

/// The statistics line of the download dialog, in the user's language: "大小: " size "已完成: " received
/// "用时: " mm:ss (minutes and seconds of `elapsed`, two digits each, hours not shown). A negative length
/// (not known) shows as "?".
[[nodiscard]] std::u16string DownloadStatsText(std::int64_t contentLength, std::int64_t totalCount,
                                               std::chrono::milliseconds elapsed);
