#include "DownloadForm.h"

#include "FileDialogs.h"
#include "LuMessageBox.h"
#include "LuPathJoin.h"
#include "LuSettings.h"
#include "LuUtf8.h"
#include "WindowPlace.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// How often the fetch from the swarm is looked at.
constexpr int kSwarmStepMs = 100;
// Where the fields start, right of their captions, and the dialog's margin.
constexpr int kFieldLeft = 45;
constexpr int kMargin = 8;

// The folder edit's text without its final '/' (the root stays "/"), as the dialog shows a folder.
QString WithoutFinalSlash(const QString& folder) {
  const std::u16string text = folder.toStdU16String();
  const std::u16string_view trimmed = lu::WithoutFinalSlashes(text, 1);
  return QString::fromUtf16(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
}

int ProgressValue(std::int64_t bytes) {
  return static_cast<int>(std::clamp<std::int64_t>(bytes, 0, std::numeric_limits<int>::max()));
}

} // namespace

TDownloadForm::TDownloadForm(TAppContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      FContext(context), FHosts(ReadCacheHosts(context.Settings.File())), FDriver(FDownloader.Downloader()) {
  setObjectName(QStringLiteral("DownloadForm"));
  setWindowTitle(tr("种子下载"));
  setFixedSize(kClientWidth, kClientHeight);

  const auto label = [this](const char* name, const QString& text, int x, int y) {
    auto* control = new QLabel(text, this);
    control->setObjectName(QString::fromLatin1(name));
    control->move(x, y);
    control->adjustSize();
    // A caption longer than its place (another language's) would run under its field; it moves left
    // towards the margin instead.
    if (x + control->width() > kFieldLeft)
      control->move(std::max(kMargin, kFieldLeft - control->width()), y);
    return control;
  };
  sLabel1 = label("sLabel1", tr("磁力: "), 8, 8);
  sLabel3 = label("sLabel3", tr("路径: "), 8, 33);
  sLabel2 = label("sLabel2", tr("库: "), 20, 63);

  Edit_ShowMagnet = new QLineEdit(this);
  Edit_ShowMagnet->setObjectName(QStringLiteral("Edit_ShowMagnet"));
  Edit_ShowMagnet->setReadOnly(true);
  Edit_ShowMagnet->setGeometry(45, 6, 324, 21);

  Edit_Path = new QLineEdit(this);
  Edit_Path->setObjectName(QStringLiteral("Edit_Path"));
  Edit_Path->setGeometry(45, 33, 324, 21);
  Btn_Browse =
      Edit_Path->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  Btn_Browse->setObjectName(QStringLiteral("Btn_Browse"));
  connect(Btn_Browse, &QAction::triggered, this, [this] { Btn_BrowseClick(); });
  connect(Edit_Path, &QLineEdit::editingFinished, this, [this] { Edit_PathExit(); });
  connect(Edit_Path, &QLineEdit::textEdited, this, [this] { MarkFolder(false); });

  cb_TorrentLib = new QComboBox(this);
  cb_TorrentLib->setObjectName(QStringLiteral("cb_TorrentLib"));
  cb_TorrentLib->setEditable(false);
  cb_TorrentLib->setGeometry(45, 60, 176, 21);
  for (const std::u16string& host : FHosts)
    cb_TorrentLib->addItem(QString::fromStdU16String(host));
  // After the five services, so that their positions stay as they are.
  cb_TorrentLib->addItem(QString::fromStdU16String(SwarmServiceName()));

  Btn_Download = new QPushButton(tr("下载"), this);
  Btn_Download->setObjectName(QStringLiteral("Btn_Download"));
  Btn_Download->setGeometry(227, 60, 68, 21);
  connect(Btn_Download, &QPushButton::clicked, this, [this] { Btn_DownloadClick(); });

  Btn_Cancel = new QPushButton(tr("取消"), this);
  Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
  Btn_Cancel->setGeometry(301, 60, 68, 21);
  Btn_Cancel->setAutoDefault(false);
  connect(Btn_Cancel, &QPushButton::clicked, this, [this] { Btn_CancelClick(); });

  Lab_DownloadInfo = new QLabel(this);
  Lab_DownloadInfo->setObjectName(QStringLiteral("Lab_DownloadInfo"));
  Lab_DownloadInfo->setTextFormat(Qt::PlainText);
  Lab_DownloadInfo->setAlignment(Qt::AlignCenter);
  Lab_DownloadInfo->setGeometry(45, 90, 324, 17);

  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setGeometry(8, 113, 361, 16);
  ProgressBar->setTextVisible(false);
  ResetProgress();

  FDownloader.OnShowStats = [this] { DownloaderShowStats(); };
  FDownloader.OnDone = [this](const TTorrentDownloadResult& result) { DownloaderRequestDone(result); };

  FSwarmRequest.TimeLimit = ReadSwarmTimeout(context.Settings.File());
  FSwarmRequest.Dht = ReadSwarmDht(context.Settings.File());
  FSwarmTimer.setInterval(kSwarmStepMs);
  connect(&FSwarmTimer, &QTimer::timeout, this, [this] { FSwarm.Step(std::chrono::milliseconds(0)); });
  FSwarm.OnShowStats = [this] { SwarmShowStats(); };
  FSwarm.OnDone = [this](const TTorrentDownloadResult& result) {
    FSwarmTimer.stop();
    DownloaderRequestDone(result);
  };
}

TDownloadForm::~TDownloadForm() {
  FDownloader.OnShowStats = nullptr;
  FDownloader.OnDone = nullptr;
  FSwarm.OnShowStats = nullptr;
  FSwarm.OnDone = nullptr;
}

TDownloadOutcome TDownloadForm::ShowTorrentDownload(const TSearchResultNode* record,
                                                    TNoteTorrentFile noteFile) {
  if (record == nullptr)
    return TDownloadOutcome::NoRecord;
  const std::string_view magnet = record->ResultTag.Magnet.View();
  FNoteFile = std::move(noteFile);
  ShowFor(QString::fromUtf8(magnet.data(), static_cast<qsizetype>(magnet.size())));
  FNoteFile = nullptr;
  return FTag;
}

TDownloadOutcome TDownloadForm::ShowMagnetDownload(const QString& magnet) {
  FNoteFile = nullptr;
  return ShowFor(magnet);
}

TDownloadOutcome TDownloadForm::ShowFor(const QString& magnet) {
  Edit_ShowMagnet->setText(magnet);
  Edit_ShowMagnet->setCursorPosition(0);
  // Every showing starts as "cancelled": closing without a download must not read as one that finished.
  FTag = TDownloadOutcome::Cancelled;
  FSavedPath.clear();
  exec();
  return FTag;
}

void TDownloadForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TDownloadForm::FormShow() {
  Edit_Path->setText(WithoutFinalSlash(FContext.TorrentFolder));
  MarkFolder(false);
  cb_TorrentLib->setCurrentIndex(0);
  Lab_DownloadInfo->clear();
  ResetProgress();
  CentreOnDesktop(*this);
}

void TDownloadForm::ResetProgress() {
  // Maximum 0 would make the bar a busy indicator; an empty bar is what an idle dialog shows.
  ProgressBar->setRange(0, 1);
  ProgressBar->setValue(0);
}

void TDownloadForm::PlaySound(TSoundEffect effect) {
  if (FContext.PlaySound)
    FContext.PlaySound(effect);
}

void TDownloadForm::Btn_DownloadClick() {
  if (FDownloader.Running() || FSwarm.Running())
    return;
  // One transfer at a time: the button stays disabled until the transfer reports its end.
  Btn_Download->setEnabled(false);
  std::optional<TTorrentDownloadResult> refused;
  if (cb_TorrentLib->currentIndex() == kSwarmService) {
    TSwarmFetchRequest request = FSwarmRequest;
    request.Magnet = Edit_ShowMagnet->text().toStdU16String();
    request.Folder = Edit_Path->text().toStdU16String();
    refused = FSwarm.Start(request);
    if (!refused) {
      // No size to measure against: the bar runs as a busy indicator until the fetch ends.
      ProgressBar->setRange(0, 0);
      FSwarmTimer.start();
    }
  } else {
    TTorrentDownloadRequest request;
    request.Magnet = Edit_ShowMagnet->text().toStdU16String();
    request.Folder = Edit_Path->text().toStdU16String();
    request.Service = cb_TorrentLib->currentIndex();
    request.Hosts = FHosts;
    refused = FDownloader.Start(request);
  }
  if (!refused) {
    FTag = TDownloadOutcome::Done;
    return;
  }
  Btn_Download->setEnabled(true);
  QString text = QString::fromStdU16String(refused->Message);
  if (refused->End == TTorrentDownloadResult::TEnd::StartFailed) {
    // Nothing was fetched, but the user asked for a download that did not happen.
    FTag = TDownloadOutcome::Failed;
    if (const std::u16string reason = DownloadReasonText(*refused); !reason.empty())
      text += QStringLiteral("\r\n") + QString::fromStdU16String(reason);
  }
  FContext.MessageBox.ErrorDlg(text);
}

void TDownloadForm::Btn_CancelClick() {
  FTag = TDownloadOutcome::Cancelled;
  FDownloader.Abort();
  FSwarm.Abort();
}

void TDownloadForm::done(int result) {
  // Closing while a transfer runs cancels it; Abort() has ended it (and removed its temporary file) by
  // the time it returns.
  if (FDownloader.Running() || FSwarm.Running())
    Btn_CancelClick();
  QDialog::done(result);
}

void TDownloadForm::DownloaderShowStats() {
  const TMultipartHttpDownloader& downloader = FDownloader.Downloader();
  const std::int64_t length = downloader.ContentLength();
  if (length > 0) {
    if (ProgressBar->maximum() != ProgressValue(length))
      ProgressBar->setRange(0, ProgressValue(length));
    ProgressBar->setValue(ProgressValue(downloader.TotalCount()));
  }
  Lab_DownloadInfo->setText(QString::fromStdU16String(
      DownloadStatsText(length, downloader.TotalCount(), downloader.ElapsedTime())));
}

void TDownloadForm::DownloaderRequestDone(const TTorrentDownloadResult& result) {
  Lab_DownloadInfo->clear();
  ResetProgress();
  Btn_Download->setEnabled(true);

  using TEnd = TTorrentDownloadResult::TEnd;
  if (result.End == TEnd::Saved) {
    PlaySound(TSoundEffect::Done);
    if (FNoteFile)
      FNoteFile(QString::fromStdU16String(result.Path));
    FSavedPath = QString::fromStdU16String(result.Path);
    FTag = TDownloadOutcome::Done;
    accept();
    return;
  }
  if (result.End == TEnd::Cancelled) {
    FTag = TDownloadOutcome::Cancelled;
    return;
  }

  PlaySound(TSoundEffect::Failed);
  FTag = TDownloadOutcome::Failed;
  QString text = QString::fromStdU16String(result.Message);
  if (const std::u16string reason = DownloadReasonText(result); !reason.empty())
    text += QStringLiteral("\r\n") + QString::fromStdU16String(reason);
  // After the downloader's event has returned: a box waits in an event loop of its own, and the
  // downloader is still inside the call that raised this event.
  QMetaObject::invokeMethod(
      this, [this, text] { FContext.MessageBox.WarningDlg(text); }, Qt::QueuedConnection);
}

void TDownloadForm::SwarmShowStats() {
  Lab_DownloadInfo->setText(QString::fromStdU16String(
      SwarmStatsText(FSwarm.PeersFound(), FSwarm.PeersConnected(), FSwarm.ElapsedTime())));
}

void TDownloadForm::Edit_PathExit() {
  // A folder that does not exist is marked when the user leaves the field; "下载" refuses it anyway.
  const QString folder = Edit_Path->text();
  MarkFolder(!folder.isEmpty() && !QFileInfo(folder).isDir());
}

void TDownloadForm::MarkFolder(bool missing) {
  if (!missing) {
    Edit_Path->setPalette(QPalette());
    Edit_Path->setToolTip(QString());
    return;
  }
  QPalette palette = Edit_Path->palette();
  palette.setColor(QPalette::Text, Qt::red);
  Edit_Path->setPalette(palette);
  Edit_Path->setToolTip(tr("保持路径不正确."));
}

void TDownloadForm::Btn_BrowseClick() {
  const QString start = QFileInfo(Edit_Path->text()).isDir()
                            ? Edit_Path->text()
                            : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  const QString folder = GetExistingFolder(this, tr("选择保存种子的文件夹"), start);
  if (folder.isEmpty())
    return;
  Edit_Path->setText(WithoutFinalSlash(QDir::cleanPath(folder)));
  Edit_PathExit();
}
