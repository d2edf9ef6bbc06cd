#include "InstanceChannel.h"

#include "LuFileReader.h"
#include "LuUtf8.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr quint32 kMaxRequests = kMaxLaunchRequests;
// A client that connects and says nothing is dropped after this long.
constexpr int kClientTimeoutMs = 5000;
constexpr char kAnswer = 'k';
// After a failed accept (out of descriptors, say) the waiting client stays queued and is asked for again
// this much later.
constexpr int kAcceptRetryMs = 200;
// The fixed part of a message, and of one request in it (kind, then the QString's byte count).
constexpr qint64 kHeaderBytes = 8;
constexpr qint64 kRequestBytes = 1 + 4;

qint64 EncodedSize(const TLaunchRequest& request) {
  return kRequestBytes + 2 * static_cast<qint64>(request.Target.size());
}

// The user at the other end of a connected local socket; nullopt when the system cannot tell.
std::optional<uid_t> PeerUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof credentials)
    return std::nullopt;
  return credentials.uid;
}

// Waits up to what is left of `deadline` for `events` on `fd`; false when the time ran out or the socket
// failed.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline) {
  for (;;) {
    pollfd entry{.fd = fd, .events = events, .revents = 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
    if (ready < 0 && errno == EINTR)
      continue;
    return ready > 0 && (entry.revents & events) != 0;
  }
}

// A socket connected to the channel `serverName`, or -1 when nothing answers there in time. The plain
// socket calls keep Qt's network library, and the twenty libraries it maps, out of every start.
int ConnectTo(const QString& serverName, const QDeadlineTimer& deadline) {
  const QByteArray path = QFile::encodeName(serverName);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
    return -1;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return -1;
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
      return fd;
    if (errno == EINTR)
      continue;
    // A full backlog: the program is busy taking other starts, so ask again shortly.
    if (errno == EAGAIN && !deadline.hasExpired()) {
      pollfd none{.fd = -1, .events = 0, .revents = 0};
      (void)::poll(&none, 0, 10);
      continue;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline) &&
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
      return fd;
    ::close(fd);
    return -1;
  }
}

// Sends all of `bytes` before `deadline`.
bool SendAll(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline) {
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    const ssize_t now =
        ::send(fd, bytes.constData() + sent, static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
    if (now > 0)
      sent += now;
    else if (now < 0 && errno == EINTR)
      continue;
    else if (now < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, deadline))
      continue;
    else
      return false;
  }
  return true;
}

// The program's one-byte answer, or 0 when none came before `deadline`.
char ReadAnswer(int fd, const QDeadlineTimer& deadline) {
  for (;;) {
    char answer = 0;
    const ssize_t got = ::recv(fd, &answer, 1, 0);
    if (got == 1)
      return answer;
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLIN, deadline))
      continue;
    return 0;
  }
}

} // namespace

// One start's connection to the server, read as its message arrives.
class TInstanceClient : public QObject {
public:
  TInstanceClient(int fd, TInstanceServer& server)
      : QObject(&server), FFd(fd), FServer(server), FNotifier(fd, QSocketNotifier::Read, this) {
    connect(&FNotifier, &QSocketNotifier::activated, this, [this] { Read(); });
    QTimer::singleShot(kClientTimeoutMs, this, [this] { End(); });
  }

private:
  void Close() {
    FNotifier.setEnabled(false);
    FFd.Reset();
  }
  void End() {
    Close();
    deleteLater();
  }
  void Read() {
    if (!FFd.Valid())
      return;
    char chunk[4096];
    for (;;) {
      const ssize_t got = ::recv(FFd.Get(), chunk, sizeof chunk, 0);
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        break;
      if (got <= 0) {
        End(); // the start went away, or the socket failed
        return;
      }
      FBuffer.append(chunk, got);
      // A message that is not whole yet waits for the rest; one larger than any message is dropped.
      if (FBuffer.size() > kMaxInstanceMessage) {
        End();
        return;
      }
    }
    QList<TLaunchRequest> requests;
    switch (DecodeLaunchMessage(FBuffer, requests)) {
    case TLaunchMessage::Incomplete:
      return;
    case TLaunchMessage::Bad:
      End();
      return;
    case TLaunchMessage::Complete:
      break;
    }
    // One byte on a fresh socket always fits its buffer.
    (void)::send(FFd.Get(), &kAnswer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    End();
    FServer.Deliver(requests);
  }

  TluFileDescriptor FFd;
  TInstanceServer& FServer;
  QSocketNotifier FNotifier;
  QByteArray FBuffer;
};

QString InstanceServerName(const TluProgramPaths& paths, QString* error) {
  std::string problem;
  const std::string folder = TluProgramPaths::RuntimeFolder(problem);
  if (folder.empty()) {
    if (error != nullptr)
      *error = QString::fromStdU16String(lu::PathFromBytes(problem));
    return {};
  }
  return QString::fromStdU16String(lu::PathFromBytes(folder + paths.RuntimeFileName("instance")));
}

THandOver HandToRunningInstance(const QString& serverName, const QList<TLaunchRequest>& requests,
                                int timeoutMs, QList<TLaunchRequest>* refused, uid_t owner) {
  if (requests.isEmpty())
    return THandOver::NoProgram;
  // The messages: as many requests in each as the limits allow, in order. A request no message can
  // carry is refused, never cut.
  QList<QList<TLaunchRequest>> messages;
  QList<TLaunchRequest> tooLong;
  qint64 size = kHeaderBytes;
  for (const TLaunchRequest& request : requests) {
    const qint64 bytes = EncodedSize(request);
    if (kHeaderBytes + bytes > kMaxInstanceMessage) {
      tooLong.append(request);
      continue;
    }
    if (messages.isEmpty() || messages.last().size() >= static_cast<qsizetype>(kMaxRequests) ||
        size + bytes > kMaxInstanceMessage) {
      messages.append(QList<TLaunchRequest>());
      size = kHeaderBytes;
    }
    messages.last().append(request);
    size += bytes;
  }
  if (refused != nullptr)
    *refused = tooLong;

  const QDeadlineTimer deadline(timeoutMs);
  // Without a message to send the channel is still asked whether a program is there: what cannot be
  // handed over must then be refused rather than opened in a second window.
  bool programThere = false;
  qsizetype taken = 0;
  while (taken < messages.size() || (messages.isEmpty() && !programThere)) {
    const TluFileDescriptor socket(ConnectTo(serverName, deadline));
    if (!socket.Valid())
      break;
    // Someone else's program at our name would read every link and path we send it.
    if (PeerUser(socket.Get()) != owner)
      break;
    programThere = true;
    if (messages.isEmpty())
      break;
    if (!SendAll(socket.Get(), EncodeLaunchMessage(messages[taken]), deadline) ||
        ReadAnswer(socket.Get(), deadline) != kAnswer)
      break;
    ++taken;
  }
  if (!programThere || (taken == 0 && !messages.isEmpty()))
    return THandOver::NoProgram;
  if (taken == messages.size() && tooLong.isEmpty())
    return THandOver::Taken;
  // The program has part of it: the rest is refused, so there stays one window.
  if (refused != nullptr) {
    for (qsizetype i = taken; i < messages.size(); ++i)
      *refused += messages[i];
  }
  return THandOver::Refused;
}

TInstanceServer::TInstanceServer(QObject* parent) : QObject(parent), FOwner(::getuid()) {}

TInstanceServer::~TInstanceServer() {
  Close();
}

void TInstanceServer::SetOwner(uid_t owner) {
  FOwner = owner;
}

void TInstanceServer::Close() {
  delete FNotifier;
  FNotifier = nullptr;
  if (FListenFd < 0)
    return;
  ::close(FListenFd);
  FListenFd = -1;
  // The name is let go only while it is still this server's socket: a later program may have replaced a
  // socket it took for left over.
  struct stat now {};
  if (::lstat(FName.toLocal8Bit().constData(), &now) == 0 && now.st_dev == FDevice && now.st_ino == FInode)
    ::unlink(FName.toLocal8Bit().constData());
}

TInstanceServer::TListen TInstanceServer::Listen(const QString& serverName) {
  Close();
  FError.clear();
  // Asked first: a program that answers there is either ours, and takes later starts, or another
  // user's, which must neither get our requests nor lose its socket to us.
  if (const TluFileDescriptor probe(ConnectTo(serverName, QDeadlineTimer(1000))); probe.Valid()) {
    const std::optional<uid_t> user = PeerUser(probe.Get());
    if (user == FOwner)
      return TListen::Taken;
    FError = QStringLiteral("another user's program listens on %1").arg(serverName);
    return TListen::Failed;
  }

  const QByteArray path = QFile::encodeName(serverName);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
    FError = QStringLiteral("the socket name %1 is too long").arg(serverName);
    return TListen::Failed;
  }
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    FError = QString::fromLocal8Bit(std::strerror(errno));
    return TListen::Failed;
  }
  const auto bindName = [&] {
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  };
  int bound = bindName();
  if (bound != 0 && errno == EADDRINUSE) {
    // Nobody answered: the socket file is what a program that died left behind.
    ::unlink(path.constData());
    bound = bindName();
  }
  // Before listen() nobody can connect, so the socket file is the user's alone before it serves.
  struct stat made {};
  if (bound != 0 || ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 ||
      ::lstat(path.constData(), &made) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    FError = QString::fromLocal8Bit(std::strerror(errno));
    if (bound == 0)
      ::unlink(path.constData());
    ::close(fd);
    return TListen::Failed;
  }
  FListenFd = fd;
  FName = serverName;
  FDevice = made.st_dev;
  FInode = made.st_ino;
  FNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &TInstanceServer::OnNewConnection);
  return TListen::Listening;
}

QString TInstanceServer::ErrorString() const {
  return FError;
}

void TInstanceServer::OnNewConnection() {
  while (FListenFd >= 0) {
    const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK)
        return;
      // Out of descriptors or memory: the client stays queued and the socket stays open; asking again at
      // once would only spin.
      FNotifier->setEnabled(false);
      QTimer::singleShot(kAcceptRetryMs, this, [this] {
        if (FNotifier == nullptr)
          return;
        FNotifier->setEnabled(true);
        OnNewConnection();
      });
      return;
    }
    // A program of another user has no business with this window.
    if (PeerUser(fd) != FOwner) {
      ::close(fd);
      continue;
    }
    new TInstanceClient(fd, *this);
  }
}

void TInstanceServer::Deliver(const QList<TLaunchRequest>& requests) {
  if (OnReceived)
    OnReceived(requests);
}
