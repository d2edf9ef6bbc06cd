#pragma once
// Runs a TMultipartHttpDownloader on the GUI thread's event loop: one socket notifier per socket and
// direction the downloader wants watched, and one single-shot timer, exactly as its hooks ask. Its events
// (statistics, completion) then arrive on the GUI thread between other events, with no thread of its own,
// so a dialog's handlers may touch widgets directly.
//
//   TTorrentDownload job;
//   TDownloadDriver driver(job.Downloader());   // before Start()
//   job.Start(request);                          // events follow from the event loop

#include "LuMultipartHttpDownloader.h"

#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <memory>

class TDownloadDriver {
public:
  /// Hooks itself into `downloader`, which must outlive the driver.
  explicit TDownloadDriver(TMultipartHttpDownloader& downloader);
  /// Unhooks. A transfer still running is left without a driver: abort it first.
  ~TDownloadDriver();
  TDownloadDriver(const TDownloadDriver&) = delete;
  TDownloadDriver& operator=(const TDownloadDriver&) = delete;

private:
  // A notifier may be dropped from inside its own activated signal (the downloader closes the socket
  // while acting on it), so it is disabled at once and deleted by the event loop.
  struct TDeleteLater {
    void operator()(QSocketNotifier* notifier) const;
  };
  using TNotifier = std::unique_ptr<QSocketNotifier, TDeleteLater>;
  struct TSocket {
    TNotifier Read;
    TNotifier Write;
  };

  void Watch(int fd, TSocketWatch watch);
  void Arm(long milliseconds);
  [[nodiscard]] TNotifier MakeNotifier(int fd, QSocketNotifier::Type type);

  TMultipartHttpDownloader& FDownloader;
  QTimer FTimer;
  std::map<int, TSocket> FSockets;
};
