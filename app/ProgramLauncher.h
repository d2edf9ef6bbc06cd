#pragma once
// The program's start once the application object exists, as main() runs it and tests drive it:
//
//   1. read the command line (LaunchRequest.h); wrong arguments end the start with code 2;
//   2. hand files and links to a program already running for the same folder (InstanceChannel.h) and
//      end with code 0 when it takes them;
//   3. otherwise show the main window, take later starts' requests, and open what was asked: a torrent
//      file in the viewer, a magnet link in the download dialog, one after another, each once the window
//      has started up and no other dialog is open (the dialogs are modal).

#include "InstanceChannel.h"
#include "LaunchRequest.h"
#include "MainWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

class TProgramLauncher : public QObject {
  Q_OBJECT
public:
  struct TSettings {
    TStartOptions Start;   ///< how the main window starts
    QString ServerName;    ///< the instance channel; empty: InstanceServerName of the program folder
    QString WorkingFolder; ///< base of relative paths; empty: the current folder
    int HandOverTimeoutMs = 3000;
  };

  /// The program's own settings: its folder, its channel, the current folder.
  TProgramLauncher();
  explicit TProgramLauncher(TSettings settings, QObject* parent = nullptr);
  ~TProgramLauncher() override;

  /// Runs steps 1 to 3 for `arguments` (the command line after the program's name, Qt's options taken
  /// out). Returns the exit code when the program should end now; nothing when the main window runs.
  /// Usage and problems go to `err`.
  [[nodiscard]] std::optional<int> Start(const QStringList& arguments, std::ostream& err);

  /// The main window once Start() has shown it.
  [[nodiscard]] TQuillonForm* Form() const { return FForm.get(); }
  /// The channel's state after Start(): Listening, or why this program does not take later starts.
  [[nodiscard]] TInstanceServer::TListen Listening() const { return FListening; }

  /// Queues `requests` to be opened in the main window (see the top of this file).
  void Open(const QList<TLaunchRequest>& requests);

  /// Opens a magnet link: the main window's download dialog (and, after a download, the viewer when the
  /// option says so). Set by Start(); a test may replace it afterwards.
  std::function<void(const QString& magnet)> OnOpenMagnet;
  /// Opens a torrent file: the main window's viewer. Set by Start(); a test may replace it afterwards.
  std::function<void(const QString& fileName)> OnOpenTorrentFile;

private:
  void OpenNext();
  void BringToFront();

  TSettings FSettings;
  std::unique_ptr<TQuillonForm> FForm;
  TInstanceServer* FServer = nullptr;
  TInstanceServer::TListen FListening = TInstanceServer::TListen::Failed;
  QList<TLaunchRequest> FPending;
  bool FOpening = false;
};
