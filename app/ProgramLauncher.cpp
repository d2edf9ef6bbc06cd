#include "ProgramLauncher.h"

#include "LuMessageBox.h"
#include "torrent/DownloadForm.h"
#include "torrent/TorrentViewForm.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <exception>
#include <ostream>

namespace {

// How often a waiting request looks again whether the window is free for it.
constexpr int kRetryMs = 250;

} // namespace

TProgramLauncher::TProgramLauncher() : TProgramLauncher(TSettings{}) {}

TProgramLauncher::TProgramLauncher(TSettings settings, QObject* parent)
    : QObject(parent), FSettings(std::move(settings)) {}

TProgramLauncher::~TProgramLauncher() {
  // The window goes before the channel, so nothing handed over later finds a half-gone window.
  delete FServer;
  FServer = nullptr;
  FForm.reset();
}

std::optional<int> TProgramLauncher::Start(const QStringList& arguments, std::ostream& err) {
  const QString workingFolder =
      FSettings.WorkingFolder.isEmpty() ? QDir::currentPath() : FSettings.WorkingFolder;
  const TLaunchArguments parsed = ParseLaunchArguments(arguments, workingFolder);
  if (!parsed.Problem.isEmpty()) {
    err << "Quillon: " << parsed.Problem.toStdString() << "\n" << kLaunchUsage << "\n";
    return 2;
  }
  if (parsed.Help) {
    err << kLaunchUsage << "\n";
    return 0;
  }

  QString channelError;
  const QString serverName = FSettings.ServerName.isEmpty()
                                 ? InstanceServerName(FSettings.Start.Paths(), &channelError)
                                 : FSettings.ServerName;
  if (!parsed.Requests.isEmpty() && !serverName.isEmpty()) {
    QList<TLaunchRequest> refused;
    switch (HandToRunningInstance(serverName, parsed.Requests, FSettings.HandOverTimeoutMs, &refused)) {
    case THandOver::Taken:
      return 0;
    case THandOver::Refused:
      // A second window beside the running one would compete for the same folder and settings.
      for (const TLaunchRequest& request : refused)
        err << "Quillon: the running window did not take \"" << request.Target.left(80).toStdString()
            << (request.Target.size() > 80 ? "...\"" : "\"")
            << " (a link or path this long cannot be handed over)\n";
      return 1;
    case THandOver::NoProgram:
      break;
    }
  }

  // The desktop matches the window to its desktop entry by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("quillon"));
  FForm = std::make_unique<TQuillonForm>(FSettings.Start);
  OnOpenTorrentFile = [this](const QString& fileName) {
    FForm->TorrentViewForm()->ViewTorrentFile(fileName);
  };
  OnOpenMagnet = [this](const QString& magnet) {
    TDownloadForm* dialog = FForm->DownloadForm();
    const TDownloadOutcome outcome = dialog->ShowMagnetDownload(magnet);
    // As after a download from the result list: the option shows the torrent at once.
    if (outcome == TDownloadOutcome::Done && FForm->Options().DownloadOpen && !dialog->SavedPath().isEmpty())
      FForm->TorrentViewForm()->ViewTorrentFile(dialog->SavedPath());
  };
  FServer = new TInstanceServer(this);
  FServer->OnReceived = [this](const QList<TLaunchRequest>& requests) {
    BringToFront();
    Open(requests);
  };
  if (serverName.isEmpty()) {
    FListening = TInstanceServer::TListen::Failed;
    err << "Quillon: later starts cannot hand over their files: " << channelError.toStdString() << "\n";
  } else {
    FListening = FServer->Listen(serverName);
    if (FListening == TInstanceServer::TListen::Failed)
      err << "Quillon: later starts cannot hand over their files: " << FServer->ErrorString().toStdString()
          << "\n";
  }
  FForm->show();
  Open(parsed.Requests);
  return std::nullopt;
}

void TProgramLauncher::Open(const QList<TLaunchRequest>& requests) {
  if (requests.isEmpty())
    return;
  FPending.append(requests);
  QTimer::singleShot(0, this, [this] { OpenNext(); });
}

void TProgramLauncher::OpenNext() {
  if (FOpening || FPending.isEmpty() || !FForm)
    return;
  if (FForm->Closing()) {
    FPending.clear();
    return;
  }
  // The dialogs are modal: one more on top of an open one would run inside it.
  if (!FForm->StartedUp() || QApplication::activeModalWidget() != nullptr) {
    QTimer::singleShot(kRetryMs, this, [this] { OpenNext(); });
    return;
  }
  const TLaunchRequest request = FPending.takeFirst();
  FOpening = true;
  try {
    if (request.Kind == TLaunchRequest::TKind::Magnet) {
      if (OnOpenMagnet)
        OnOpenMagnet(request.Target);
    } else if (OnOpenTorrentFile) {
      OnOpenTorrentFile(request.Target);
    }
  } catch (const std::exception& error) {
    // A file that cannot be opened is the user's to know about, as from the window's own commands.
    FForm->luMessageBox().ErrorDlg(QString::fromUtf8(error.what()));
  }
  FOpening = false;
  if (!FPending.isEmpty())
    QTimer::singleShot(0, this, [this] { OpenNext(); });
}

void TProgramLauncher::BringToFront() {
  if (!FForm)
    return;
  if (FForm->isMinimized())
    FForm->showNormal();
  FForm->raise();
  FForm->activateWindow();
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->raise();
    modal->activateWindow();
  }
}
