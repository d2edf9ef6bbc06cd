/*
 * Builds the fixed-size viewer dialog and fills it from one torrent per call. Each view first
 * clears the previous torrent, file model and status line, then loads from a file or a stream and
 * hands the result to ShowLoaded. ShowLoaded either shows the error box or fills the labels, the
 * tree model and the status line and runs the dialog with exec(), so the view call returns only
 * after the user has closed it.
 */
#include "TorrentViewForm.h"

#include "LuBasisUnits.h"
#include "LuMessageBox.h"
#include "ShownText.h"
#include "TorrentFilesModel.h"
#include "WindowPlace.h"

#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kClientWidth = 415;
constexpr int kClientHeight = 326;
constexpr int kPanelHeight = 64;
constexpr int kLabelLeft = 8;
constexpr int kLabelTops[] = {6, 25, 44};
constexpr int kLabelHeight = 19;
constexpr int kNameColumnWidth = 350;
constexpr int kSizeColumnWidth = 60;

// The date as YYYY-MM-DD; `days` counts from 1899-12-30. A torrent without a creation date shows no date
// rather than that starting day.
QString CreationDateText(double days) {
  if (days == 0 || !std::isfinite(days))
    return {};
  // floor keeps the day of a fractional value, also below zero: 1.75 gives 1899-12-31 and -0.5
  // gives 1899-12-29.
  const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days)));
  return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TTorrentViewForm::TTorrentViewForm(TluMessageBox& messageBox, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      FMessageBox(messageBox) {
  setObjectName(QStringLiteral("TorrentViewForm"));
  setWindowTitle(tr("Torrent文件查看"));
  setFixedSize(kClientWidth, kClientHeight);

  Panel_Torrent = new QWidget(this);
  Panel_Torrent->setObjectName(QStringLiteral("Panel_Torrent"));
  Panel_Torrent->setFixedHeight(kPanelHeight);
  // Pointers to the three label members let one loop make them all; names[i] is the object name of
  // the label at labels[i].
  QLabel** labels[] = {&Lab_Video, &Lab_CreateBy, &Lab_CreateDate};
  const QString names[] = {QStringLiteral("Lab_Video"), QStringLiteral("Lab_CreateBy"),
                           QStringLiteral("Lab_CreateDate")};
  for (int i = 0; i < 3; ++i) {
    QLabel* label = new QLabel(Panel_Torrent);
    label->setObjectName(names[i]);
    // Torrent texts are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    // Each label is 415 - 2 * 8 = 399 px wide with 8 px free on both sides; tops 6, 25 and 44 with
    // height 19 end at 63, inside the 64 px panel.
    label->setGeometry(kLabelLeft, kLabelTops[i], kClientWidth - 2 * kLabelLeft, kLabelHeight);
    *labels[i] = label;
  }

  FFilesModel = new TTorrentFilesModel(this);
  FilesTree = new QTreeView(this);
  FilesTree->setObjectName(QStringLiteral("FilesTree"));
  FilesTree->setModel(FFilesModel);
  FilesTree->setHeaderHidden(true);
  FilesTree->setSortingEnabled(false);
  FilesTree->setRootIsDecorated(true);
  FilesTree->setUniformRowHeights(true);
  FilesTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  FilesTree->setSelectionMode(QAbstractItemView::SingleSelection);
  FilesTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Without stretching, the columns keep 350 and 60 px, 410 in all, within the 415 px client
  // width.
  FilesTree->header()->setStretchLastSection(false);
  FilesTree->header()->resizeSection(0, kNameColumnWidth);
  FilesTree->header()->resizeSection(1, kSizeColumnWidth);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  FStatusText = new QLabel(StatusBar);
  FStatusText->setObjectName(QStringLiteral("StatusText"));
  FStatusText->setTextFormat(Qt::PlainText);
  StatusBar->addWidget(FStatusText, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel_Torrent);
  // The panel keeps its fixed height, the tree takes the rest (stretch 1) and the status bar sits
  // at the bottom, with no margins or gaps.
  layout->addWidget(FilesTree, 1);
  layout->addWidget(StatusBar);
}

TTorrentViewForm::~TTorrentViewForm() = default;

// The labels are not cleared here: a failed load returns before the dialog shows, and the next
// successful one overwrites them.
void TTorrentViewForm::ClearView() {
  FTorrentFile.Clear();
  FFilesModel->Clear();
  FStatusText->clear();
}

void TTorrentViewForm::ViewTorrentFile(const QString& fileName) {
  ClearView();
  ShowLoaded(FTorrentFile.LoadFromFile(QFile::encodeName(fileName).toStdString()));
}

void TTorrentViewForm::ViewTorrentStream(std::istream& stream) {
  ClearView();
  ShowLoaded(FTorrentFile.LoadFromStream(stream));
}

void TTorrentViewForm::ShowLoaded(bool loaded) {
  if (!loaded) {
    FMessageBox.ErrorDlg(tr("加载种子文件错误."));
    return;
  }
  // The torrent's own texts: one line each, without characters that would reorder or break them.
  Lab_Video->setText(tr("名称 %1").arg(ShownLine(QString::fromStdU16String(FTorrentFile.TorrentName()))));
  Lab_CreateBy->setText(tr("发布人 %1").arg(ShownLine(QString::fromStdU16String(FTorrentFile.Createdby()))));
  Lab_CreateDate->setText(tr("创建日期 %1").arg(CreationDateText(FTorrentFile.Creationdate())));
  // A torrent that lists no files leaves the tree and the status line empty, as ClearView left
  // them.
  if (FTorrentFile.FileCount() > 0) {
    const std::int64_t total = FFilesModel->Build(FTorrentFile.Files());
    FStatusText->setText(tr("文件数 - %1 资源大小 - %2")
                             .arg(QString::number(FTorrentFile.FileCount()),
                                  QString::fromStdU16String(FormatFileSize(total))));
  }
  exec();
}

void TTorrentViewForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnDesktop(*this);
}
