#include "CloseSignals.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

std::atomic<int> gWriteFd{-1};
struct sigaction gPrevious[2];

void OnCloseSignal(int number) {
  const int saved = errno;
  const int fd = gWriteFd.load();
  if (fd >= 0) {
    const char byte = static_cast<char>(number);
    // A full pipe means a close is already on its way.
    (void)!::write(fd, &byte, 1);
  }
  errno = saved;
}

} // namespace

TCloseSignals::TCloseSignals(std::function<void()> close, QObject* parent)
    : QObject(parent), FClose(std::move(close)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, FFds) != 0) {
    FFds[0] = FFds[1] = -1;
    return;
  }
  gWriteFd.store(FFds[1]);
  FNotifier = new QSocketNotifier(FFds[0], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &TCloseSignals::OnSignal);
  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    ::sigaction(kSignals[i], &action, &gPrevious[i]);
}

TCloseSignals::~TCloseSignals() {
  if (FFds[0] < 0)
    return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  gWriteFd.store(-1);
  delete FNotifier;
  ::close(FFds[0]);
  ::close(FFds[1]);
}

void TCloseSignals::OnSignal() {
  char bytes[16];
  bool any = false;
  while (::read(FFds[0], bytes, sizeof bytes) > 0)
    any = true;
  if (any && FClose)
    FClose();
}

void CloseProgramWindow(QWidget* window, int graceMs) {
  // A modal dialog runs a loop of its own inside the window's; it is closed like its own close button
  // would, innermost first, so the window's loop is reached. A bounded number: a dialog that refuses is
  // left to the grace period below.
  for (int i = 0; i < 16; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == window)
      break;
    if (!modal->close())
      break;
  }
  if (window != nullptr)
    window->close();
  QTimer::singleShot(graceMs, qApp, [] { QCoreApplication::exit(0); });
}
