/*
 * Connects the downloader's socket and timer hooks to the Qt event loop. Each watch request
 * creates or drops per-direction socket notifiers, kept in a map by descriptor. Each timer request
 * starts or stops one single-shot timer. Notifier activations call SocketAction with their
 * direction, and the timer's timeout calls Timeout.
 */
#include "DownloadDriver.h"

void TDownloadDriver::TDeleteLater::operator()(QSocketNotifier* notifier) const {
  notifier->setEnabled(false);
  notifier->deleteLater();
}

TDownloadDriver::TDownloadDriver(TMultipartHttpDownloader& downloader) : FDownloader(downloader) {
  FTimer.setSingleShot(true);
  QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { FDownloader.Timeout(); });
  FDownloader.OnWatchSocket = [this](int fd, TSocketWatch watch) { Watch(fd, watch); };
  FDownloader.OnWatchTimer = [this](long milliseconds) { Arm(milliseconds); };
}

TDownloadDriver::~TDownloadDriver() {
  FDownloader.OnWatchSocket = nullptr;
  FDownloader.OnWatchTimer = nullptr;
}

TDownloadDriver::TNotifier TDownloadDriver::MakeNotifier(int fd, QSocketNotifier::Type type) {
  TNotifier notifier(new QSocketNotifier(fd, type));
  const bool read = type == QSocketNotifier::Read;
  QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                   [this, fd, read] { FDownloader.SocketAction(fd, read, !read); });
  return notifier;
}

void TDownloadDriver::Watch(int fd, TSocketWatch watch) {
  if (watch == TSocketWatch::Remove) {
    FSockets.erase(fd);
    return;
  }
  TSocket& socket = FSockets[fd];
  const bool read = watch == TSocketWatch::In || watch == TSocketWatch::InOut;
  const bool write = watch == TSocketWatch::Out || watch == TSocketWatch::InOut;
  // An existing notifier is kept, so a change from In to InOut only adds the write notifier.
  if (read && !socket.Read)
    socket.Read = MakeNotifier(fd, QSocketNotifier::Read);
  else if (!read)
    socket.Read.reset();
  if (write && !socket.Write)
    socket.Write = MakeNotifier(fd, QSocketNotifier::Write);
  else if (!write)
    socket.Write.reset();
}

void TDownloadDriver::Arm(long milliseconds) {
  // A negative value stops the timer; for example, 0 fires on the next event loop pass.
  if (milliseconds < 0)
    FTimer.stop();
  else
    FTimer.start(static_cast<int>(milliseconds));
}
