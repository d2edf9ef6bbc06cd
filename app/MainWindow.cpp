#include "MainWindow.h"

#include "DesktopOpener.h"
#include "DhtIndexRunner.h"
#include "EngineScanner.h"
#include "Language.h"
#include "LuAboutDialog.h"
#include "LuBasisUnits.h"
#include "LuBass.h"
#include "LuIniFile.h"
#include "LuMessageBox.h"
#include "LuPath.h"
#include "LuPluginTools.h"
#include "LuSettings.h"
#include "LuUtf8.h"
#include "OptionsForm.h"
#include "Pictures.h"
#include "PlaySound.h"
#include "PluginItems.h"
#include "QuillonApplication.h"
#include "ShownText.h"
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
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace {

constexpr int kToolButtonWidth = 39;
constexpr int kToolButtonHeight = 38;
// The status notice's caption and address are network text; the caption shares the tool bar's row.
constexpr qsizetype kNoticeChars = 64;
constexpr qsizetype kNoticeAddressChars = 300;
// Room kept between the title-bar buttons and the window's right edge.
constexpr int kTitleButtonsMargin = 8;

const QString kVersion = QStringLiteral("1.0.0.1");

// A function, not a static: the language is installed after statics are built.
QString Caption() {
  return TQuillonForm::tr("Tovik  磁力链接搜索工具");
}

// The about box's picture (98 x 139): the program's icon over a calm gradient.
QPixmap AboutPicture() {
  QPixmap picture(98, 139);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, 0, 139);
  gradient.setColorAt(0, QColor(0x24, 0x3b, 0x55));
  gradient.setColorAt(1, QColor(0x12, 0x1d, 0x2a));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawRoundedRect(QRectF(0, 0, 98, 139), 6, 6);
  ProgramPicture().paint(&painter, QRect(17, 22, 64, 64));
  painter.setPen(QColor(0xe8, 0xee, 0xf4));
  QFont font = painter.font();
  font.setPixelSize(15);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 96, 98, 22), Qt::AlignCenter, QStringLiteral("Tovik"));
  font.setPixelSize(10);
  font.setBold(false);
  painter.setFont(font);
  painter.drawText(QRect(0, 116, 98, 16), Qt::AlignCenter, TQuillonForm::tr("磁力链接搜索"));
  return picture;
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

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false); // the window has a fixed size
  setStatusBar(StatusBar);

  // The result list fills the client area; the search dialog adds its rows.
  FResultList = new TResultList(*FContext, StatusBar, this);
  SearchResultTree = FResultList->View();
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
  auto* indexStatus = new QLabel(StatusBar);
  indexStatus->setObjectName(QStringLiteral("DhtIndexStatus"));
  StatusBar->addPermanentWidget(indexStatus);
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
  FDownloadForm = new TDownloadForm(*FContext, this);
  FResultList->SetShowTorrentDownload(
      [this](TNodeHandle node) { return FDownloadForm->ShowTorrentDownload(FResultList->Model(), node); });
  // A search still waiting on its site is let go, not waited for.
  OnClosing = [this] { FSearchForm->Shutdown(); };
  BuildEngineSettings();
  BuildAboutDialog();

  // The client area is fixed, as is the frame around it; centred on the screen it starts on.
  setFixedSize(kClientWidth, kClientHeight);
  CentreOnDesktop(*this);
}

void TQuillonForm::BuildToolBar() {
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
  ToolBar->setIconSize(QSize(32, 32));
  ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
  addToolBar(Qt::TopToolBarArea, ToolBar);

  const auto addButton = [this](const char* name, TToolPicture picture, const QString& hint,
                                const QKeySequence& shortcut, std::function<void()> handler) {
    auto* action = new QAction(FIcon32[static_cast<int>(picture)], QString(), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(QString());
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    ToolBar->addAction(action);
    if (auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(action))) {
      button->setObjectName(QString::fromLatin1(name));
      button->setFixedSize(kToolButtonWidth, kToolButtonHeight);
      button->setAutoRaise(true);
    }
    return action;
  };
  Btn_Search = addButton("Btn_Search", TToolPicture::Search, tr("搜索磁力链接."),
                         QKeySequence(Qt::CTRL | Qt::Key_F), [this] { Btn_SearchClick(); });
  ToolBar->addSeparator();
  Btn_SaveResult = addButton("Btn_SaveResult", TToolPicture::Save, tr("保存所有搜索的结果."),
                             QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Btn_SaveResultClick(); });
  Btn_OpenResult =
      addButton("Btn_OpenResult", TToolPicture::OpenResults, tr("打开搜索结果"),
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [this] { Btn_OpenResultClick(); });
  ToolBar->addSeparator();
  Btn_Clear = addButton("Btn_Clear", TToolPicture::Clear, tr("清空所有的搜索结果."), QKeySequence(),
                        [this] { Btn_ClearClick(); });
  ToolBar->addSeparator();
  Btn_DeleteTorrentFile =
      addButton("Btn_DeleteTorrentFile", TToolPicture::DeleteTorrents, tr("删除全部下载的种子文件."),
                QKeySequence(), [this] { (void)Btn_DeleteTorrentFileClick(); });
  Btn_Torrent2Magnet = addButton("Btn_Torrent2Magnet", TToolPicture::TorrentToMagnet, tr("种子转磁力链接."),
                                 QKeySequence(Qt::CTRL | Qt::Key_O), [this] { Btn_Torrent2MagnetClick(); });
  ToolBar->addSeparator();
  Btn_Options = addButton("Btn_Options", TToolPicture::Options, tr("软件设置选项."),
                          QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { Btn_OptionsClick(); });
  ToolBar->addSeparator();
  Btn_About = addButton("Btn_About", TToolPicture::About, tr("关于这软件."), QKeySequence(Qt::Key_F1),
                        [this] { Btn_AboutClick(); });

  // The link label fills the rest of the bar; the two title-bar buttons sit at its right end.
  sPanel = new QWidget(ToolBar);
  sPanel->setObjectName(QStringLiteral("sPanel"));
  sPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* panelLayout = new QHBoxLayout(sPanel);
  panelLayout->setContentsMargins(6, 0, kTitleButtonsMargin, 0);
  Lab_Link = new QLabel(sPanel);
  Lab_Link->setObjectName(QStringLiteral("Lab_Link"));
  // Network text: never markup, never a link Qt would follow by itself.
  Lab_Link->setTextFormat(Qt::PlainText);
  Lab_Link->setCursor(Qt::PointingHandCursor);
  Lab_Link->setText(tr("访问软件主页"));
  FLinkAddress = FContext->Hosts.HomePage;
  Lab_Link->setToolTip(FLinkAddress.toHtmlEscaped());
  Lab_Link->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Whatever the notice says, the label takes the room that is left and never pushes itself off the bar.
  Lab_Link->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Lab_Link->setStyleSheet(QStringLiteral("color: #1f7ad6;"));
  Lab_Link->installEventFilter(this);
  panelLayout->addWidget(Lab_Link, 1);
  const auto addTitleButton = [this, panelLayout](const char* name, TSmallPicture picture,
                                                  void (TQuillonForm::*handler)()) {
    auto* button = new QToolButton(sPanel);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(FIcon16[static_cast<int>(picture)]);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setFixedSize(22, 22);
    connect(button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    // On the label's middle line, like the text beside them.
    panelLayout->addWidget(button, 0, Qt::AlignVCenter);
    return button;
  };
  TitleBarItems0 = addTitleButton("TitleBarItems0", TSmallPicture::Home, &TQuillonForm::TitleBarItems0Click);
  TitleBarItems1 = addTitleButton("TitleBarItems1", TSmallPicture::Web, &TQuillonForm::TitleBarItems1Click);
  ToolBar->addWidget(sPanel);

  Act_Quit = new QAction(this);
  Act_Quit->setObjectName(QStringLiteral("Act_Quit"));
  Act_Quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(Act_Quit, &QAction::triggered, this, &QWidget::close);
  addAction(Act_Quit);
}

void TQuillonForm::BuildAboutDialog() {
  FAboutDialog = new TluAboutDialog(this);
  FAboutDialog->setObjectName(QStringLiteral("luAboutDialog"));
  FAboutDialog->SetCaption(tr("关于."));
  FAboutDialog->SetOptions({TAboutOption::aoImage, TAboutOption::aoWebLink});
  FAboutDialog->SetHeight(0);
  FAboutDialog->SetWidth(258);
  FAboutDialog->SetLinkFontColor(QColor(0x24, 0x92, 0xFF));      // 0xFF9224 as blue, green, red
  FAboutDialog->SetLinkEnterFontColor(QColor(0xFF, 0x1A, 0x8C)); // 0x8C1AFF
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  FAboutDialog->SetTextFont(font);
  FAboutDialog->SetWavePlay(false);
  FAboutDialog->SetGifImage(false);
  FAboutDialog->SetImage(AboutPicture());
  FAboutDialog->SetIcon(ProgramPicture());
  FAboutDialog->SetText({
      tr("软件: %1").arg(Caption()),
      tr("版本: %1").arg(kVersion),
      tr("作者: Quillon 开发组"),
      tr("版权所有(C): 2026 Quillon 开发组"),
      tr("QQ: 无"),
      QStringLiteral("E-Mail: team@quillon.app"),
      tr("网站: %1").arg(FContext->Hosts.MakerPage),
  });
  FAboutDialog->SetLinkTitle(tr("访问软件主页"));
  FAboutDialog->SetLinkWeb(FContext->Hosts.MakerPage);
  FAboutDialog->SetOnShow([this](QObject*) { PlaySound(TSoundEffect::About); });
  FAboutDialog->SetOnHide([this](QObject*) {
    try {
      FSounds->Stop();
    } catch (const std::exception&) {
      // A sound that cannot be stopped has nothing more to say to the user.
    }
  });
}

QString TQuillonForm::ProgramVersion() {
  return kVersion;
}

int TQuillonForm::AddEngineIcon(std::span<const std::uint8_t> bytes) {
  QImage image;
  if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "ICO") || image.isNull())
    throw std::runtime_error(tr("EngineIcon 不是有效的图标.").toStdString());
  FIcon16.append(QIcon(QPixmap::fromImage(image)));
  return static_cast<int>(FIcon16.size() - 1);
}

void TQuillonForm::BuildEngineSettings() {
  TEngineSettingsForm::TServices services{
      .Tools = *FPluginTools,
      .Items = *FPluginItems,
      .MessageBox = *FMessageBox,
      .SettingsFileOf = {},
      .SearchRunning = [this] { return FSearchForm->BMDThread.Running(); },
      .ReloadModule =
          [this](const QString& module, QString& error) {
            TEngineScanner scanner(
                *FPluginTools, *FPluginItems,
                [this](std::span<const std::uint8_t> bytes) { return AddEngineIcon(bytes); }, this);
            if (scanner.ReloadModule(module.toStdU16String()))
              return true;
            error = scanner.Errors().empty() ? tr("模块没有加载.")
                                             : QString::fromUtf8(scanner.Errors().front().Message.c_str());
            return false;
          },
      .EnginesChanged = [this] { FSearchForm->RefreshEngines(); },
  };
  FEngineSettingsForm = new TEngineSettingsForm(std::move(services), this);
  const auto open = [this] { FEngineSettingsForm->ShowSettings(); };
  FOptionsForm->OnEngineSettings = open;
  FSearchForm->OnEngineSettings = open;
  FSearchForm->HasUsableSource = [this] {
    const std::vector<TEngineModule> modules =
        EngineModules(*FPluginTools, *FPluginItems, [](const std::filesystem::path& module) {
          return TluProgramPaths::Running().EngineSettingsFile(module);
        });
    return AnyUsableSource(modules, FPaths.IndexDatabase());
  };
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

  FStartedUp = true;
  emit Started();
  // One box names every failure of this start.
  if (!FStartErrors.isEmpty())
    FMessageBox->ErrorDlg(FStartErrors.join(QLatin1Char('\n')));
}

void TQuillonForm::LoadEngines() {
  TEngineScanner scanner(
      *FPluginTools, *FPluginItems,
      [this](std::span<const std::uint8_t> bytes) { return AddEngineIcon(bytes); }, this);
  for (const std::string& folder : FPaths.EngineFolders())
    scanner.LoadEngines(lu::PathFromBytes(folder));
  for (const TEngineLoadError& error : scanner.Errors()) {
    QString line = QString::fromStdU16String(error.FileName) + QStringLiteral(": ") +
                   QString::fromUtf8(error.Message.c_str());
    if (!error.Detail.empty())
      line += QStringLiteral(" (") + QString::fromUtf8(error.Detail.c_str()) + QLatin1Char(')');
    FStartErrors.append(line);
  }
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
  if (OnClosing)
    OnClosing();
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

void TQuillonForm::OpenWebAddress(const QString& address) {
  // Addresses come from the network or Config.ini: only web addresses go to the desktop.
  if (IsWebAddress(address))
    (void)TDesktopOpener::OpenUrl(QUrl(address));
}

void TQuillonForm::Btn_SearchClick() {
  PlaySound(TSoundEffect::Command);
  FSearchForm->ShowSearchDialog();
}

void TQuillonForm::Btn_SaveResultClick() {
  FResultList->Btn_SaveResultClick();
}

void TQuillonForm::Btn_OpenResultClick() {
  FResultList->Btn_OpenResultClick();
}

void TQuillonForm::Btn_ClearClick() {
  FResultList->Btn_ClearClick();
}

void TQuillonForm::Btn_Torrent2MagnetClick() {
  (void)Torrent2Magnet(this, *FMessageBox, FContext->PlaySound,
                       FOptions.MagnetHashOnly ? TMagnetParts::HashOnly : TMagnetParts::Full);
}

int TQuillonForm::Btn_DeleteTorrentFileClick() {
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
  return deleted;
}

void TQuillonForm::Btn_OptionsClick() {
  PlaySound(TSoundEffect::Command);
  FOptionsForm->LoadOptions();
  FOptionsForm->exec();
}

void TQuillonForm::Btn_AboutClick() {
  FAboutDialog->Show();
}

void TQuillonForm::Lab_LinkClick() {
  OpenWebAddress(FLinkAddress);
}

void TQuillonForm::TitleBarItems0Click() {
  OpenWebAddress(FContext->Hosts.HomePage);
}

void TQuillonForm::TitleBarItems1Click() {
  OpenWebAddress(FContext->Hosts.MakerPage);
}

void TQuillonForm::ShowStateNotice(const QString& wName, const QString& wURL) {
  if (FClosing)
    return;
  // Network text: one line of a bounded length, or it would push the label off the tool bar.
  Lab_Link->setText(ShownLine(wName, kNoticeChars));
  // A tool tip that looks like markup is rendered as rich text; the address is shown as it is.
  Lab_Link->setToolTip(ShownLine(wURL, kNoticeAddressChars).toHtmlEscaped());
  FLinkAddress = wURL;
}

bool TQuillonForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Lab_Link && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Lab_LinkClick();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}
