#pragma once
// The main window: tool bar with the link label, the result list and the status bar. It owns the three
// program-wide objects (engine registry, Config.ini, sound effects) and hands them to every window and
// component it creates through one TAppContext.

#include "AppContext.h"
#include "LuProgramPaths.h"

#include <QList>
#include <QMainWindow>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>

class TAboutBox;
class TMainToolBar;
class TluAboutDialog;
class TluBass;
class TluIniFile;
class TluSettings;
class TluMessageBox;
class TluPluginTools;
class TOptionsForm;
class TDhtIndexRunner;
class TEngineLoader;
class TEngineSettingsForm;
class TResultList;
class TSearchForm;
class TDownloadForm;
class TTorrentViewForm;
class TPlaySound;
class TPluginItems;
class TWNStateThread;

/// How the main window starts; the program uses the defaults, tests point it elsewhere.
struct TStartOptions {
  QString ProgramFolder;    ///< a portable folder ending in '/'; empty: the running program, in its mode
  bool StatusNotice = true; ///< fetch the online status notice on the first show

  /// ProgramFolder, or the running program's folder when it is empty; always ending in '/'.
  [[nodiscard]] QString ResolvedProgramFolder() const;
  /// Where the program's files are: ProgramFolder as a portable folder, else the running program's.
  [[nodiscard]] TluProgramPaths Paths() const;
};

class TQuillonForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TQuillonForm(TStartOptions options = {}, QWidget* parent = nullptr);
  ~TQuillonForm() override;

  // The program-wide objects and the windows the main window shares with its children, one getter each;
  // its own widgets are private (tests find them by object name).
  [[nodiscard]] TPluginItems& PluginItems() { return *FPluginItems; }
  [[nodiscard]] TPlaySound& Sounds() { return *FSounds; }
  /// The audio library component the effects play through.
  [[nodiscard]] TluBass& luBass() { return *FBass; }
  [[nodiscard]] TluMessageBox& luMessageBox() { return *FMessageBox; }
  [[nodiscard]] TluAboutDialog& luAboutDialog();
  [[nodiscard]] TRunningOptions& Options() { return FOptions; }
  [[nodiscard]] TOptionsForm* OptionsForm() const { return FOptionsForm; }
  [[nodiscard]] TTorrentViewForm* TorrentViewForm() const { return FTorrentViewForm; }
  /// The download dialog, made on its first use, as are the about box and the engine settings: building
  /// them with the window cost its start a tenth of its time.
  [[nodiscard]] TDownloadForm* DownloadForm();
  /// The result list in the client area, and the search dialog that adds to it.
  [[nodiscard]] TResultList* ResultList() const { return FResultList; }
  [[nodiscard]] TSearchForm* SearchForm() const { return FSearchForm; }
  /// "引擎设置", opened from the options and the search dialog.
  [[nodiscard]] TEngineSettingsForm* EngineSettingsForm();
  [[nodiscard]] const QList<QIcon>& Icon16() const { return FIcon16; }
  [[nodiscard]] const QList<QIcon>& Icon32() const { return FIcon32; }
  /// What went wrong during the first show, one line per failure, as the error box listed it.
  [[nodiscard]] const QStringList& StartErrors() const { return FStartErrors; }
  [[nodiscard]] bool Closing() const { return FClosing; }
  /// True once the first show's start-up has run to its end (see Started()).
  [[nodiscard]] bool StartedUp() const { return FStartedUp; }
  /// The address the link label opens.
  [[nodiscard]] const QString& LinkAddress() const;

  /// Deletes one file; true when it is gone. Tests make a file undeletable through it (as root nothing
  /// else can).
  std::function<bool(const std::filesystem::path& file)> RemoveFile;

  /// The next close comes from a caller that cannot answer questions (SIGTERM, SIGINT): a running search
  /// is then let go without asking.
  void MarkUnattendedClose();
  /// The status notice's callback: the link label's caption and address.
  void ShowStateNotice(const QString& wName, const QString& wURL);

signals:
  /// The first show's start-up has run (engines, options, sounds, notice, load-time calls).
  void Started();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void FormCreate();
  void FormShow();
  void FinishStart();
  void LoadEngines();
  void FormClose();
  void BuildToolBar();
  // Tool bar commands (also reachable by their shortcuts).
  void Btn_SearchClick();
  void Btn_DeleteTorrentFileClick();
  void Btn_Torrent2MagnetClick();
  void Btn_OptionsClick();
  void PlaySound(TSoundEffect effect);
  TAboutBox& AboutBox();
  QString TorrentFolder() const;

  TStartOptions FStart;
  QString FProgramFolder;
  TluProgramPaths FPaths;
  TRunningOptions FOptions;
  std::unique_ptr<TluIniFile> FConfigIni;
  std::unique_ptr<TluSettings> FSettings;
  std::unique_ptr<TPluginItems> FPluginItems;
  std::unique_ptr<TluPluginTools> FPluginTools;
  std::unique_ptr<TEngineLoader> FEngines;
  std::unique_ptr<TluBass> FBass;
  std::unique_ptr<TPlaySound> FSounds;
  TluMessageBox* FMessageBox = nullptr;
  TAboutBox* FAboutBox = nullptr;
  TMainToolBar* FToolBar = nullptr;
  TOptionsForm* FOptionsForm = nullptr;
  TDhtIndexRunner* FDhtIndex = nullptr;
  TTorrentViewForm* FTorrentViewForm = nullptr;
  TDownloadForm* FDownloadForm = nullptr;
  TResultList* FResultList = nullptr;
  TSearchForm* FSearchForm = nullptr;
  TEngineSettingsForm* FEngineSettingsForm = nullptr;
  std::unique_ptr<TAppContext> FContext;
  std::unique_ptr<TWNStateThread> FStateThread;
  QList<QIcon> FIcon16;
  QList<QIcon> FIcon32;
  QStringList FStartErrors;
  QString FFolderError; // an own folder that could not be made, listed with the start's errors
  bool FShown = false;
  bool FStartedUp = false;
  bool FAwaitingFirstPaint = false;
  bool FClosing = false;
  bool FUnattendedClose = false;
};
