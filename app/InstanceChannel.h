#pragma once
// One program per user and portable folder takes what later starts ask to open: a second start hands its
// files and links to the running program's window and ends, instead of opening a window of its own.
//
// The channel is a local socket in the program's runtime folder (TluProgramPaths::RuntimeFolder: ours in
// $XDG_RUNTIME_DIR, else a checked private folder in the temporary folder); the socket file is open to its
// user only. Its name carries a digest of the program folder, so every portable folder (the user's, the
// demo's private copy, a test's) and every installation has a program of its own.
//
// Message, client to server, in QDataStream's Qt 6.0 format, at most kMaxInstanceMessage bytes:
//
//   quint32 magic 0x51554C31 ("QUL1")   quint32 count (1 to 64)
//   count times: quint8 kind (0 file, 1 magnet link)   QString target
//
// Answer, server to client: the byte 'k' once the requests are taken. A client that gets no answer in time
// takes it that no program is there and opens its own window.

#include "LaunchRequest.h"
#include "LuProgramPaths.h"

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

inline constexpr qint64 kMaxInstanceMessage = 64 * 1024;

/// The channel's name (a socket path) for the program `paths` describes; empty, with `error` set, when
/// there is no runtime folder that is safe to use.
[[nodiscard]] QString InstanceServerName(const TluProgramPaths& paths, QString* error = nullptr);

/// Hands `requests` to the program listening on `serverName`. True when it took them within `timeoutMs`;
/// false when none listens there, the socket is left over from a program that ended, or the program does
/// not answer. Blocks; usable on any thread.
[[nodiscard]] bool HandToRunningInstance(const QString& serverName, const QList<TLaunchRequest>& requests,
                                         int timeoutMs = 3000);

class TInstanceServer : public QObject {
  Q_OBJECT
public:
  explicit TInstanceServer(QObject* parent = nullptr);
  ~TInstanceServer() override;

  enum class TListen {
    Listening, ///< this program takes later starts' requests
    Taken,     ///< another running program listens on the name
    Failed,    ///< the socket cannot be made (ErrorString says why)
  };
  /// Listens on `serverName`. A socket file nobody answers on (left by a program that died) is replaced.
  TListen Listen(const QString& serverName);
  [[nodiscard]] QString ErrorString() const;

  /// Requests a later start handed over, after the answer has gone out. Runs on the server's thread.
  std::function<void(const QList<TLaunchRequest>& requests)> OnReceived;

private:
  void OnNewConnection();
  void ReadRequests(QLocalSocket* socket);

  QLocalServer* FServer = nullptr;
};
