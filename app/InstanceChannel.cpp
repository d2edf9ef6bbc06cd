#include "InstanceChannel.h"

#include "LuUtf8.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {

constexpr quint32 kMagic = 0x51554C31; // "QUL1"
constexpr quint32 kMaxRequests = 64;
// A client that connects and says nothing is dropped after this long.
constexpr int kClientTimeoutMs = 5000;
constexpr char kAnswer = 'k';

QByteArray EncodeRequests(const QList<TLaunchRequest>& requests) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << kMagic << static_cast<quint32>(requests.size());
  for (const TLaunchRequest& request : requests)
    out << static_cast<quint8>(request.Kind == TLaunchRequest::TKind::Magnet ? 1 : 0) << request.Target;
  return bytes;
}

// What a client sent, when it is a whole, sound message. The sender is the same user, but a message is
// still checked before it opens anything: a file must be named by an absolute path and a link must be one.
enum class TDecode { Complete, Incomplete, Bad };

TDecode DecodeRequests(const QByteArray& bytes, QList<TLaunchRequest>& requests) {
  QDataStream in(bytes);
  in.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0;
  quint32 count = 0;
  in >> magic >> count;
  if (in.status() != QDataStream::Ok)
    return TDecode::Incomplete;
  if (magic != kMagic || count == 0 || count > kMaxRequests)
    return TDecode::Bad;
  requests.clear();
  for (quint32 i = 0; i < count; ++i) {
    quint8 kind = 0;
    QString target;
    in >> kind >> target;
    if (in.status() != QDataStream::Ok)
      return TDecode::Incomplete;
    TLaunchRequest request;
    request.Kind = kind == 1 ? TLaunchRequest::TKind::Magnet : TLaunchRequest::TKind::TorrentFile;
    request.Target = target;
    const bool sound = (kind == 0 && QDir::isAbsolutePath(target)) ||
                       (kind == 1 && target.startsWith(QStringLiteral("magnet:"), Qt::CaseInsensitive));
    if (kind > 1 || !sound)
      return TDecode::Bad;
    requests.append(request);
  }
  return in.atEnd() ? TDecode::Complete : TDecode::Bad;
}

} // namespace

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

bool HandToRunningInstance(const QString& serverName, const QList<TLaunchRequest>& requests, int timeoutMs) {
  const QByteArray message = EncodeRequests(requests);
  if (requests.isEmpty() || message.size() > kMaxInstanceMessage)
    return false;
  const QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
    return false;
  socket.write(message);
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
      return false;
  }
  while (socket.bytesAvailable() < 1) {
    if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
      return false;
  }
  char answer = 0;
  return socket.getChar(&answer) && answer == kAnswer;
}

TInstanceServer::TInstanceServer(QObject* parent) : QObject(parent), FServer(new QLocalServer(this)) {
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(FServer, &QLocalServer::newConnection, this, &TInstanceServer::OnNewConnection);
}

TInstanceServer::~TInstanceServer() = default;

TInstanceServer::TListen TInstanceServer::Listen(const QString& serverName) {
  // Asked first: with access options QLocalServer binds beside the name and renames over it, which would
  // quietly take the name from a program that listens there.
  QLocalSocket probe;
  probe.connectToServer(serverName);
  if (probe.waitForConnected(1000)) {
    probe.abort();
    return TListen::Taken;
  }
  if (FServer->listen(serverName))
    return TListen::Listening;
  if (FServer->serverError() != QAbstractSocket::AddressInUseError)
    return TListen::Failed;
  // Nobody answers: the socket file is what a program that died left behind.
  QLocalServer::removeServer(serverName);
  return FServer->listen(serverName) ? TListen::Listening : TListen::Failed;
}

QString TInstanceServer::ErrorString() const {
  return FServer->errorString();
}

void TInstanceServer::OnNewConnection() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequests(socket); });
    QTimer::singleShot(kClientTimeoutMs, socket, [socket] { socket->abort(); });
  }
}

void TInstanceServer::ReadRequests(QLocalSocket* socket) {
  // A message that is not whole yet stays unread on the socket until the rest arrives.
  if (socket->bytesAvailable() > kMaxInstanceMessage) {
    socket->abort();
    return;
  }
  QList<TLaunchRequest> requests;
  switch (DecodeRequests(socket->peek(socket->bytesAvailable()), requests)) {
  case TDecode::Incomplete:
    return;
  case TDecode::Bad:
    socket->abort();
    return;
  case TDecode::Complete:
    break;
  }
  socket->skip(socket->bytesAvailable());
  socket->write(&kAnswer, 1);
  socket->flush();
  socket->disconnectFromServer();
  if (OnReceived)
    OnReceived(requests);
}
