#pragma once
// One program per user and portable folder takes what later starts ask to open: a second start hands its
// files and links to the running program's window and ends, instead of opening a window of its own.
//
// The channel is a local socket in the program's runtime folder (TluProgramPaths::RuntimeFolder: ours in
// $XDG_RUNTIME_DIR, else a checked private folder in the temporary folder); the socket file is open to its
// user only. Both ends also ask the system who the other is (SO_PEERCRED): a server takes no client of
// another user, and a client hands nothing to a server another user runs at that name. Its name carries a
// digest of the program folder, so every portable folder (the user's, the demo's private copy, a test's)
// and every installation has a program of its own.
//
// Message, client to server, in QDataStream's Qt 6.0 format, at most kMaxInstanceMessage bytes (more
// requests go in several messages, one connection each):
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

#include <sys/types.h>
#include <unistd.h>

class QSocketNotifier;
class TInstanceClient;

inline constexpr qint64 kMaxInstanceMessage = 64 * 1024;

/// The channel's name (a socket path) for the program `paths` describes; empty, with `error` set, when
/// there is no runtime folder that is safe to use.
[[nodiscard]] QString InstanceServerName(const TluProgramPaths& paths, QString* error = nullptr);

enum class THandOver {
  Taken,     ///< the running program took every request
  NoProgram, ///< none of ours listens, the socket is left over, or the program does not answer
  Refused,   ///< a program runs but did not take everything (`refused` lists what not)
};

/// Hands `requests` to the program listening on `serverName`, in as many messages as they need, within
/// `timeoutMs` in all. A request too long for any message is never cut: it is refused, and so are the
/// requests of messages after one the program did not take. Only a program of `owner` (this process's
/// user) is handed anything. Blocks; usable on any thread.
[[nodiscard]] THandOver HandToRunningInstance(const QString& serverName,
                                              const QList<TLaunchRequest>& requests, int timeoutMs = 3000,
                                              QList<TLaunchRequest>* refused = nullptr,
                                              uid_t owner = ::getuid());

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
  /// Listens on `serverName`. A socket file nobody answers on (left by a program that died) is replaced;
  /// one another user's program answers on is left alone (Failed). A failed accept (no descriptor left)
  /// never ends the listening: the client is taken once the system allows.
  TListen Listen(const QString& serverName);
  [[nodiscard]] QString ErrorString() const;

  /// The user whose programs may hand over: this process's own. A test sets another to play a stranger.
  void SetOwner(uid_t owner);

  /// Requests a later start handed over, after the answer has gone out. Runs on the server's thread.
  std::function<void(const QList<TLaunchRequest>& requests)> OnReceived;

private:
  friend class TInstanceClient;
  void OnNewConnection();
  void Deliver(const QList<TLaunchRequest>& requests);
  void Close();

  uid_t FOwner;
  int FListenFd = -1;
  QSocketNotifier* FNotifier = nullptr;
  QString FName;
  QString FError;
  dev_t FDevice = 0;
  ino_t FInode = 0;
};
