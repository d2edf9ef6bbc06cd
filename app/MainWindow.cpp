#include "MainWindow.h"

#include "AboutBox.h"
#include "DesktopOpener.h"
#include "DhtIndexRunner.h"
#include "EngineLoader.h"
#include "Language.h"
#include "LuBasisUnits.h"
#include "LuBass.h"
#include "LuIniFile.h"
#include "LuMessageBox.h"
#include "LuPath.h"
#include "LuPluginTools.h"
#include "LuSettings.h"
#include "LuUtf8.h"
#include "MainToolBar.h"
#include "OptionsForm.h"
#include "Pictures.h"
#include "PlaySound.h"
#include "PluginItems.h"
#include "QuillonApplication.h"
#include "StateThread.h"
#include "TorrentTarget.h"
#include "WindowPlace.h"
#include "engines/EngineSettingsForm.h"
#include "search/ResultList.h"
#include "search/SearchForm.h"
#include "search/SearchResultModel.h"
#include "torrent/DownloadForm.h"
#include "torrent/Torrent2Magnet.h"
#include "torrent/TorrentViewForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace {

// The designed client size: the window never resizes.
constexpr int kClientWidth = 548;
constexpr int kClientHeight = 615;

// A function, not a static: the language is installed after statics are built.
QString Caption() {
  return TQuillonForm::tr("Tovik  磁力链接搜索工具");
}

} // namespace

QString TStartOptions::ResolvedProgramFolder() const {
  return QString::fromStdU16String(lu::PathFromBytes(Paths().ProgramFolder()));
}

TluProgramPaths TStartOptions::Paths() const {
  return ProgramFolder.isEmpty() ? TluProgramPaths::Running()
                                 : TluProgramPaths::Portable(lu::PathToBytes(ProgramFolder.toStdU16String()));
}

TQuillonForm::TQuillonForm(TStartOptions options, QWidget* parent)
    : QMainWindow(parent), FStart(std::move(options)), FProgramFolder(FStart.ResolvedProgramFolder()),
      FPaths(FStart.Paths()) {
  FormCreate();
}

TQuillonForm::~TQuillonForm() {
  // A search that is still running lets go of the windows before anything it could reach goes.
  if (FSearchForm != nullptr)
    FSearchForm->Shutdown();
  // Its test lets go of the windows too, before the modules go.
  delete FEngineSettingsForm;
  FEngineSettingsForm = nullptr;
  // The notice thread first: it may still deliver to this window. Then the designed order: settings,
  // engine entries, sounds; the plug-in systems (and with them the engines' objects) last.
  FStateThread.reset();
  TQuillonApplication::SetErrorDisplay({});
  FConfigIni.reset();
  FPluginItems.reset();
  FSounds.reset();
  FBass.reset();
  FPluginTools.reset();
}

void TQuillonForm::FormCreate() {
  setObjectName(QStringLiteral("QuillonForm"));
  setWindowTitle(Caption());
  setWindowIcon(ProgramPicture());

  FPluginItems = std::make_unique<TPluginItems>();
  FPluginTools = std::make_unique<TluPluginTools>();
  // An installed program's own folders are made before anything is read or written there.
  std::string folderError;
  if (!FPaths.MakeOwnFolders(folderError))
    FFolderError = QString::fromStdU16String(lu::PathFromBytes(folderError));
  FConfigIni = std::make_unique<TluIniFile>(std::filesystem::path(FPaths.ConfigFile()));
  FSettings = std::make_unique<TluSettings>(*FConfigIni);
  FBass = std::make_unique<TluBass>();
  FSounds = std::make_unique<TPlaySound>(*FBass, FPaths);

  FMessageBox = new TluMessageBox(this, this);
  FMessageBox->setObjectName(QStringLiteral("luMessageBox"));
  FMessageBox->SetMessageLanguage(InstalledLanguage() == TLanguage::English ? TMessageLanguage::MlEnglish
                                                                            : TMessageLanguage::MlChinese);
  TQuillonApplication::SetErrorDisplay([this](const QString& message) { FMessageBox->ErrorDlg(message); });

  RemoveFile = [](const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::remove(file, error) && !error;
  };

  for (int i = 0; i < static_cast<int>(TSmallPicture::Count); ++i)
    FIcon16.append(SmallPicture(static_cast<TSmallPicture>(i)));
  for (int i = 0; i < static_cast<int>(TToolPicture::Count); ++i)
    FIcon32.append(ToolBarPicture(static_cast<TToolPicture>(i)));
  FEngines = std::make_unique<TEngineLoader>(*FPluginTools, *FPluginItems, FIcon16, this);

  FContext = std::make_unique<TAppContext>(TAppContext{
      .PluginItems = *FPluginItems,
      .Settings = *FSettings,
      .MessageBox = *FMessageBox,
      .Options = FOptions,
      .Hosts = THosts::Read(*FSettings),
      .ProgramFolder = FProgramFolder,
      .TorrentFolder = TorrentFolder(),
      .PlaySound = [this](TSoundEffect effect) { PlaySound(effect); },
      .Icon16 = [this](int index) { return index >= 0 && index < FIcon16.size() ? FIcon16[index] : QIcon(); },
  });

  BuildToolBar();

  auto* statusBar = new QStatusBar(this);
  statusBar->setObjectName(QStringLiteral("StatusBar"));
  statusBar->setSizeGripEnabled(false); // the window has a fixed size
  setStatusBar(statusBar);

  // The result list fills the client area; the search dialog adds its rows.
  FResultList = new TResultList(*FContext, statusBar, this);
  setCentralWidget(FResultList->Panel());

  FOptionsForm = new TOptionsForm(FOptions, this);
  FOptionsForm->OnMergeDuplicatesChanged = [this](bool on) {
    FResultList->SetMergeDuplicates(on);
    try {
      FSettings->Write(config::kMergeDuplicates, on);
    } catch (const std::exception& error) {
      // The list merges as asked for now; only the next start will not know.
      FMessageBox->ErrorDlg(QString::fromUtf8(error.what()));
    }
  };
  auto* indexStatus = new QLabel(statusBar);
  indexStatus->setObjectName(QStringLiteral("DhtIndexStatus"));
  statusBar->addPermanentWidget(indexStatus);
  FDhtIndex = new TDhtIndexRunner(TDhtIndexRunner::ReadOptions(*FConfigIni, FPaths.IndexDatabase()),
                                  indexStatus, this);
  FOptionsForm->OnDhtIndexChanged = [this](bool on) {
    if (on)
      FDhtIndex->Start();
    else
      FDhtIndex->Stop();
    try {
      FSettings->Write(config::kDhtIndex, on);
    } catch (const std::exception& error) {
      FMessageBox->ErrorDlg(QString::fromUtf8(error.what()));
    }
  };
  FTorrentViewForm = new TTorrentViewForm(*FMessageBox, this);
  FResultList->SetViewTorrentFile(
      [this](const QString& fileName) { FTorrentViewForm->ViewTorrentFile(fileName); });
  FSearchForm = new TSearchForm(*FContext, *FResultList, this);
  FResultList->SetShowTorrentDownload([this](TNodeHandle node) {
    const QPointer<TSearchResultModel> rows = &FResultList->Model();
    // The row is found again by its handle when the transfer ends: the focus may have moved, and the row
    // may be gone (a failed search removes its rows), in which case nothing is written.
    return DownloadForm()->ShowTorrentDownload(rows->Record(node), [rows, node](const QString& path) {
      if (rows != nullptr)
        (void)rows->SetTorrentFile(node, path);
    });
  });
  const auto openEngineSettings = [this] { EngineSettingsForm()->ShowSettings(); };
  FOptionsForm->OnEngineSettings = openEngineSettings;
  FSearchForm->OnEngineSettings = openEngineSettings;
  FSearchForm->HasUsableSource = [this] { return FEngines->HasUsableSource(FPaths.IndexDatabase()); };

  // The client area is fixed, as is the frame around it; centred on the screen it starts on.
  setFixedSize(kClientWidth, kClientHeight);
  CentreOnDesktop(*this);
}

void TQuillonForm::BuildToolBar() {
  FToolBar = new TMainToolBar(FIcon32, FIcon16, FContext->Hosts,
                              {
                                  .Search = [this] { Btn_SearchClick(); },
                                  .SaveResult = [this] { FResultList->Btn_SaveResultClick(); },
                                  .OpenResult = [this] { FResultList->Btn_OpenResultClick(); },
                                  .Clear = [this] { FResultList->Btn_ClearClick(); },
                                  .DeleteTorrentFiles = [this] { Btn_DeleteTorrentFileClick(); },
                                  .TorrentToMagnet = [this] { Btn_Torrent2MagnetClick(); },
                                  .Options = [this] { Btn_OptionsClick(); },
                                  .About = [this] { AboutBox().Show(); },
                                  .OpenAddress =
                                      [](const QString& address) {
                                        // Addresses come from the network or Config.ini: only web addresses
                                        // go to the desktop.
                                        if (IsWebAddress(address))
                                          (void)TDesktopOpener::OpenUrl(QUrl(address));
                                      },
                              },
                              this);
  addToolBar(Qt::TopToolBarArea, FToolBar);

  auto* quit = new QAction(this);
  quit->setObjectName(QStringLiteral("Act_Quit"));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, this, &QWidget::close);
  addAction(quit);
}

TluAboutDialog& TQuillonForm::luAboutDialog() {
  return AboutBox();
}

TAboutBox& TQuillonForm::AboutBox() {
  if (FAboutBox == nullptr)
    FAboutBox = new TAboutBox(
        Caption(), FContext->Hosts.MakerPage, [this] { PlaySound(TSoundEffect::About); },
        [this] {
          try {
            FSounds->Stop();
          } catch (const std::exception&) {
            // A sound that cannot be stopped has nothing more to say to the user.
          }
        },
        this);
  return *FAboutBox;
}

TDownloadForm* TQuillonForm::DownloadForm() {
  if (FDownloadForm == nullptr)
    FDownloadForm = new TDownloadForm(*FContext, this);
  return FDownloadForm;
}

const QString& TQuillonForm::LinkAddress() const {
  return FToolBar->LinkAddress();
}

TEngineSettingsForm* TQuillonForm::EngineSettingsForm() {
  if (FEngineSettingsForm != nullptr)
    return FEngineSettingsForm;
  TEngineSettingsForm::TServices services{
      .Tools = *FPluginTools,
      .Items = *FPluginItems,
      .MessageBox = *FMessageBox,
      .SettingsFileOf = {},
      .SearchRunning = [this] { return FSearchForm->BMDThread.Running(); },
      .ReloadModule = [this](const QString& module,
                             QString& error) { return FEngines->Reload(module, error); },
      .EnginesChanged = [this] { FSearchForm->RefreshEngines(); },
  };
  FEngineSettingsForm = new TEngineSettingsForm(std::move(services), this);
  return FEngineSettingsForm;
}

void TQuillonForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (FShown)
    return;
  FShown = true;
  FormShow();
}

void TQuillonForm::FormShow() {
  // Every step runs whatever failed before it; the failures are listed together at the end.
  FStartErrors.clear();
  if (!FFolderError.isEmpty())
    FStartErrors.append(FFolderError);

  FOptions.DownloadOpen = FSettings->Read(config::kDownloadOpen);
  FOptions.TorrentDownloadTool = QString::fromStdU16String(FSettings->Read(config::kTorrentDownloadTool));
  FOptions.DeleteTorrentFile = FSettings->Read(config::kDeleteTorrentFile);
  FOptions.MergeDuplicates = FSettings->Read(config::kMergeDuplicates);
  FOptions.MagnetHashOnly = FSettings->Read(config::kMagnetHashOnly);
  FOptions.DhtIndex = FSettings->Read(config::kDhtIndex);
  FResultList->SetMergeDuplicates(FOptions.MergeDuplicates);
  FOptionsForm->LoadOptions();

  // The rest waits for the first paint (paintEvent): loading the engine modules (with the network
  // libraries they map) and starting the audio device are the slowest steps of a start, and the window
  // should not wait for them to appear. Nothing offers an engine before the start has finished.
  FAwaitingFirstPaint = true;
  update();
}

void TQuillonForm::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  if (FAwaitingFirstPaint) {
    FAwaitingFirstPaint = false;
    QTimer::singleShot(0, this, [this] { FinishStart(); });
  }
}

void TQuillonForm::FinishStart() {
  if (FClosing)
    return;
  LoadEngines();
  try {
    FSounds->Load();
  } catch (const std::exception& error) {
    FStartErrors.append(QString::fromUtf8(error.what()));
  }

  if (FStart.StatusNotice) {
    FStateThread = std::make_unique<TWNStateThread>(
        FContext->Hosts.StateServer + QStringLiteral("/tovik/State.txt"), this,
        [this](const QString& name, const QString& url) { ShowStateNotice(name, url); });
  }

  try {
    FPluginItems->CallOnload();
  } catch (const std::exception& error) {
    FStartErrors.append(QString::fromUtf8(error.what()));
  }

  // Indexing chosen at an earlier run goes on, once the window is up.
  if (FOptions.DhtIndex)
    FDhtIndex->Start();

  FResultList->AddFilterClearButton();
  FStartedUp = true;
  emit Started();
  // One box names every failure of this start.
  if (!FStartErrors.isEmpty())
    FMessageBox->ErrorDlg(FStartErrors.join(QLatin1Char('\n')));
}

void TQuillonForm::LoadEngines() {
  FEngines->LoadAll(FPaths.EngineFolders(), FStartErrors);
  // A search dialog opened before this lists them too.
  FSearchForm->RefreshEngines();
}

void TQuillonForm::closeEvent(QCloseEvent* event) {
  // The open search dialog closes first, as its "取消" does: its question about a running search comes
  // while this window is still there, and "否" keeps both as they were. A close nobody attends (a
  // signal) lets the search go without asking.
  if (!FClosing && !FUnattendedClose && FSearchForm != nullptr && FSearchForm->isVisible() &&
      !FSearchForm->Btn_CancelClick()) {
    event->ignore();
    return;
  }
  if (!FClosing) {
    FClosing = true;
    FormClose();
    // Gone with this window, so the program's end finds no dialog left to ask about its search.
    if (FSearchForm != nullptr)
      FSearchForm->hide();
  }
  QMainWindow::closeEvent(event);
}

void TQuillonForm::MarkUnattendedClose() {
  FUnattendedClose = true;
}

void TQuillonForm::FormClose() {
  if (FStateThread)
    FStateThread->Close();
  // A search still waiting on its site is let go, not waited for.
  FSearchForm->Shutdown();
  // The crawler writes its last batch and leaves the DHT (about a second).
  FDhtIndex->Stop();
  if (FOptions.DeleteTorrentFile) {
    for (const TDownloadFile& file : DownloadFiles(std::filesystem::path(FPaths.TorrentFolder())))
      (void)RemoveFile(file.Path);
  }
}

QString TQuillonForm::TorrentFolder() const {
  return QString::fromStdU16String(lu::PathFromBytes(FPaths.TorrentFolder()));
}

void TQuillonForm::PlaySound(TSoundEffect effect) {
  try {
    FSounds->Play(effect, false);
  } catch (const std::exception&) {
    // A missing or broken effect only silences it; it never breaks the command that asked for it.
  }
}

void TQuillonForm::Btn_SearchClick() {
  PlaySound(TSoundEffect::Command);
  FSearchForm->ShowSearchDialog();
}

void TQuillonForm::Btn_Torrent2MagnetClick() {
  (void)Torrent2Magnet(this, *FMessageBox, FContext->PlaySound,
                       FOptions.MagnetHashOnly ? TMagnetParts::HashOnly : TMagnetParts::Full);
}

void TQuillonForm::Btn_DeleteTorrentFileClick() {
  PlaySound(TSoundEffect::Command);
  int deleted = 0;
  int remaining = 0;
  // Only what the downloads wrote: their torrents and the temporary files an ended program left. The
  // count speaks of the torrents; a leftover was never one.
  for (const TDownloadFile& file : DownloadFiles(std::filesystem::path(FPaths.TorrentFolder()))) {
    const bool removed = RemoveFile(file.Path);
    if (file.Kind != TDownloadFileKind::Torrent)
      continue;
    if (removed)
      ++deleted;
    else
      ++remaining;
  }
  if (deleted > 0) {
    PlaySound(TSoundEffect::Done);
    FMessageBox->InformationDlg(tr("清理完毕,共删除 - %1 个种子文件.").arg(deleted));
  }
  if (remaining > 0) {
    FMessageBox->WarningDlg(tr("有 %1 个种子文件无法删除.").arg(remaining));
  }
}

void TQuillonForm::Btn_OptionsClick() {
  PlaySound(TSoundEffect::Command);
  FOptionsForm->LoadOptions();
  FOptionsForm->exec();
}

void TQuillonForm::ShowStateNotice(const QString& wName, const QString& wURL) {
  if (FClosing)
    return;
  FToolBar->ShowNotice(wName, wURL);
}
