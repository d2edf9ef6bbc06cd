#include "ResultList.h"

#include "DesktopOpener.h"
#include "FileDialogs.h"
#include "LuMessageBox.h"
#include "MagnetOpener.h"
#include "Pictures.h"
#include "PluginItems.h"
#include "ResultFilter.h"
#include "SavedResults.h"
#include "SearchGate.h"
#include "SearchResultModel.h"
#include "ShownText.h"
#include "ToolCommand.h"
#include "VirtualNodes.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSaveFile>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Up to this many hits the filter's count is shown with the key; above it the count follows in slices
// of kTotalSliceHits, a few milliseconds each.
constexpr int kEagerTotalHits = 100'000;
constexpr int kTotalSliceHits = 50'000;

// The save dialog's formats, in the order of its filters.
const TResultFormat kSaveFormats[] = {TResultFormat::Text, TResultFormat::Csv, TResultFormat::Json};

} // namespace

TResultList::TResultList(TAppContext& context, QStatusBar* statusBar, QWidget* parentWindow)
    : QObject(parentWindow), FContext(context), FStatusBar(statusBar), FParentWindow(parentWindow) {
  FModel = new TSearchResultModel(context.Icon16, this);
  FSaved = std::make_unique<TSavedResults>(context, *FModel);
  FGate = TSearchGate::Create(this);
  FGate->SetHandlers([this](TNodeHandle node, const TSearchResultTag& value, const QString& engine,
                            const QString& home) { OnSearchResult(node, value, engine, home); },
                     [this](TNodeHandle node, bool success) { OnSearchComplete(node, success); });

  ResultPanel = new QWidget(parentWindow);
  ResultPanel->setObjectName(QStringLiteral("ResultPanel"));
  SearchResultTree = new QTreeView(ResultPanel);
  SearchResultTree->setObjectName(QStringLiteral("SearchResultTree"));
  SearchResultTree->setModel(FModel);
  SearchResultTree->setSelectionMode(QAbstractItemView::SingleSelection);
  SearchResultTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  SearchResultTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SearchResultTree->setSortingEnabled(false);
  SearchResultTree->setUniformRowHeights(true);
  SearchResultTree->setContextMenuPolicy(Qt::CustomContextMenu);
  QHeaderView* header = SearchResultTree->header();
  header->setSectionsMovable(true);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  // A click sorts the hits (HeaderClicked); the view's own sorting stays off, it would sort the groups.
  header->setSortIndicatorShown(false);
  header->setSectionsClickable(true);
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
  for (int column = 0; column < 5; ++column)
    header->resizeSection(column, kColumnWidths[column]);

  connect(SearchResultTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { SearchResultTreeChange(current); });
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] { FSelectNode = 0; });
  connect(SearchResultTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // A right click selects the row under the pointer first; on empty space no row is meant, so the
    // row commands cannot act on the row of an earlier click.
    const QModelIndex index = SearchResultTree->indexAt(pos);
    if (index.isValid())
      SearchResultTree->setCurrentIndex(index);
    else
      SearchResultTree->setCurrentIndex(QModelIndex());
    for (QAction* action : {z1, V1, Open1, M1, C2, C3, X1})
      if (action != nullptr)
        action->setEnabled(index.isValid());
    D1->setEnabled(index.isValid());
    C1->setEnabled(FModel->rowCount() > 0);
    PM_SearchResultTree->popup(SearchResultTree->viewport()->mapToGlobal(pos));
  });

  BuildMenu();
  BuildFilter();
}

TResultList::~TResultList() {
  Shutdown();
}

void TResultList::Shutdown() {
  FGate->Close();
}

void TResultList::BuildMenu() {
  PM_SearchResultTree = new QMenu(SearchResultTree);
  PM_SearchResultTree->setObjectName(QStringLiteral("PM_SearchResultTree"));
  const auto item = [this](QObject* parent, const QString& caption, int tag) {
    auto* action = new QAction(caption, parent);
    action->setData(tag);
    connect(action, &QAction::triggered, this, [this, tag] { PMSearchResultTreeMenuEvent(tag); });
    return action;
  };
  // "下载种子" (kTagDownload) goes first once a download dialog is set (SetShowTorrentDownload);
  // "查看种子" is added before "打开种子" when a viewer is set (SetViewTorrentFile).
  Open1 = item(PM_SearchResultTree, tr("打开种子"), kTagOpen);
  M1 = item(PM_SearchResultTree, tr("用下载工具打开磁力链接"), kTagOpenMagnet);
  D1 = new QMenu(tr("复制"), PM_SearchResultTree);
  C2 = item(D1, tr("复制名称"), kTagCopyName);
  C3 = item(D1, tr("复制磁力链接"), kTagCopyMagnet);
  X1 = item(PM_SearchResultTree, tr("删除"), kTagDelete);
  C1 = item(PM_SearchResultTree, tr("清空"), kTagClear);
  Open1->setObjectName(QStringLiteral("Open1"));
  M1->setObjectName(QStringLiteral("M1"));
  D1->setObjectName(QStringLiteral("D1"));
  C2->setObjectName(QStringLiteral("C2"));
  C3->setObjectName(QStringLiteral("C3"));
  X1->setObjectName(QStringLiteral("X1"));
  C1->setObjectName(QStringLiteral("C1"));
  D1->addAction(C2);
  D1->addAction(C3);
  PM_SearchResultTree->addAction(Open1);
  PM_SearchResultTree->addMenu(D1);
  PM_SearchResultTree->addAction(X1);
  PM_SearchResultTree->addAction(C1);
  // After the designed items, which keep their places.
  PM_SearchResultTree->addSeparator();
  PM_SearchResultTree->addAction(M1);

  // The list's own keys (eventFilter): the menu only shows them.
  X1->setShortcut(QKeySequence::Delete);
  C3->setShortcut(QKeySequence::Copy);
  for (QAction* action : {X1, C3}) {
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
  }
  SearchResultTree->installEventFilter(this);
}

bool TResultList::eventFilter(QObject* watched, QEvent* event) {
  // Esc in the filter field empties it.
  if (watched == Edit_Filter && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !Edit_Filter->text().isEmpty()) {
    Edit_Filter->clear();
    return true;
  }
  // Delete on a row is "删除", Ctrl+C "复制磁力链接" (instead of the view's own copy of a cell), Enter on
  // a hit row "用下载工具打开磁力链接".
  if (watched == SearchResultTree && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
      const TSearchResultNode* record = FModel->Record(FModel->HandleOf(SearchResultTree->currentIndex()));
      if (record != nullptr && record->NodeGroup == TNodeGroup::ngMember) {
        PMSearchResultTreeMenuEvent(kTagOpenMagnet);
        return true;
      }
    }
    if (key->matches(QKeySequence::Delete)) {
      PMSearchResultTreeMenuEvent(kTagDelete);
      return true;
    }
    if (key->matches(QKeySequence::Copy)) {
      PMSearchResultTreeMenuEvent(kTagCopyMagnet);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void TResultList::SetViewTorrentFile(std::function<void(const QString&)> viewTorrentFile) {
  FViewTorrentFile = std::move(viewTorrentFile);
  if (FViewTorrentFile && V1 == nullptr) {
    V1 = new QAction(tr("查看种子"), PM_SearchResultTree);
    V1->setObjectName(QStringLiteral("V1"));
    V1->setData(static_cast<int>(kTagView));
    connect(V1, &QAction::triggered, this, [this] { PMSearchResultTreeMenuEvent(kTagView); });
    PM_SearchResultTree->insertAction(Open1, V1);
  } else if (!FViewTorrentFile && V1 != nullptr) {
    delete V1;
    V1 = nullptr;
  }
}

void TResultList::SetShowTorrentDownload(std::function<TDownloadOutcome(TNodeHandle)> showTorrentDownload) {
  FShowTorrentDownload = std::move(showTorrentDownload);
  if (FShowTorrentDownload && z1 == nullptr) {
    z1 = new QAction(tr("下载种子"), PM_SearchResultTree);
    z1->setObjectName(QStringLiteral("z1"));
    z1->setData(static_cast<int>(kTagDownload));
    connect(z1, &QAction::triggered, this, [this] { PMSearchResultTreeMenuEvent(kTagDownload); });
    const QList<QAction*> actions = PM_SearchResultTree->actions();
    PM_SearchResultTree->insertAction(actions.isEmpty() ? nullptr : actions.front(), z1);
  } else if (!FShowTorrentDownload && z1 != nullptr) {
    delete z1;
    z1 = nullptr;
  }
}

void TResultList::PlaySound(TSoundEffect effect) {
  // A sound error never breaks a command or a search.
  try {
    if (FContext.PlaySound)
      FContext.PlaySound(effect);
  } catch (...) {
  }
}

TNodeHandle TResultList::AddSearchResultNode(const QString& s, int imageIndex) {
  return FModel->AddGroup(s, imageIndex);
}

TNodeHandle TResultList::AddSearchResultNode(TNodeHandle parentNode, const TSearchResultTag& resultTag,
                                             const QString& engine, const QString& home, int imageIndex) {
  // Every hit of a page names the same engine and site: each is converted once, not once a hit.
  const auto utf8 = [](const QString& text, TUtf8Text& last) -> const std::string& {
    if (text != last.Text) {
      last.Text = text;
      last.Utf8 = text.toStdString();
    }
    return last.Utf8;
  };
  return FModel->AddHit(parentNode, resultTag, utf8(engine, FLastEngine), utf8(home, FLastHome), imageIndex);
}

TNodeHandle TResultList::BeginSearchGroup(std::u16string_view engine, const QString& phrase, int page,
                                          int imageIndex) {
  const QString caption = QString::fromStdU16String(std::u16string(engine)) + QStringLiteral(" - ") + phrase +
                          u' ' + QString::number(page) + QStringLiteral(" 页");
  return FModel->AddGroup(caption, imageIndex);
}

void TResultList::ShowSearchStatus(TNodeHandle group, const QString& line) {
  FModel->SetGroupStatus(group, line);
}

void TResultList::OnSearchResult(TNodeHandle node, const TSearchResultTag& value, const QString& engine,
                                 const QString& home) {
  AddSearchResultNode(node, value, engine, home, 0);
}

void TResultList::OnSearchComplete(TNodeHandle node, bool success) {
  // Deleted or cleared while its search ran: the user has removed it, and nothing may bring it back.
  if (!FModel->Contains(node))
    return;
  if (success) {
    FModel->TrimGroup(node);
    AddNode(FParentNodes, node);
    ShowNodeStatus(node);
  } else {
    FModel->DeleteRow(node);
  }
  PlaySound(TSoundEffect::Done);
}

void TResultList::ShowNodeStatus(TNodeHandle node) {
  FTotals->stop(); // a row's status is newer than the count still being made
  const TSearchResultNode* record = FModel->Record(node);
  if (record == nullptr || FStatusBar == nullptr)
    return;
  if (record->NodeGroup == TNodeGroup::ngGroup)
    FStatusBar->showMessage(tr("%1 搜索结果- %2")
                                .arg(ShownLine(TResultTexts::ShownCaption(FModel->Caption(node))),
                                     QString::number(FModel->ChildCount(node))));
  else
    FStatusBar->showMessage(TResultTexts::OneLine(record->ResultTag.Video.View()));
}

void TResultList::CollectHitRows(TNodeHandle groupRow, TPSearchResultNodes& list) const {
  list.SetLength(0);
  const std::vector<const TSearchResultNode*> records = FModel->HitRecords(groupRow);
  list.SetLength(static_cast<int>(records.size()));
  for (std::size_t i = 0; i < records.size(); ++i)
    list[static_cast<int>(i)] = const_cast<PSearchResultNode>(records[i]);
}

void TResultList::SearchResultTreeChange(const QModelIndex& current) {
  FSelectNode = FModel->HandleOf(current);
  if (FSelectNode != 0)
    ShowNodeStatus(FSelectNode);
}

void TResultList::ClearAll() {
  FParentNodes.SetLength(0);
  FModel->Clear();
}

void TResultList::PMSearchResultTreeMenuEvent(int tag) {
  // "清空" needs no row: it is there on empty space too.
  if (tag == kTagClear) {
    if (FModel->rowCount() == 0)
      return;
    PlaySound(TSoundEffect::Command);
    if (FContext.MessageBox.QuestionDlg(tr("确认删除所有项的搜索结果?")))
      ClearAll();
    return;
  }
  const TNodeHandle node = FModel->HandleOf(SearchResultTree->currentIndex());
  const TSearchResultNode* record = FModel->Record(node);
  if (record == nullptr)
    return;
  PlaySound(TSoundEffect::Command);
  const bool group = record->NodeGroup == TNodeGroup::ngGroup;
  TluMessageBox& box = FContext.MessageBox;
  switch (tag) {
  case kTagCopyName:
    QGuiApplication::clipboard()->setText(FieldText(record->ResultTag.Video.View()));
    break;
  case kTagCopyMagnet:
    QGuiApplication::clipboard()->setText(FieldText(record->ResultTag.Magnet.View()));
    break;
  case kTagDelete:
    if (group) {
      if (!box.QuestionDlg(tr("是否删除?\r\n%1\r\n这将删除该项所有的结果.")
                               .arg(TResultTexts::ShownCaption(FModel->Caption(node)))))
        return;
      DeleteNodeAt(FParentNodes, IndexOfNode(FParentNodes, node));
    }
    FModel->DeleteRow(node);
    break;
  case kTagDownload:
    if (FShowTorrentDownload)
      DownloadTorrentFile(node);
    break;
  case kTagView: {
    const QString path = FModel->TorrentFile(node);
    if (FViewTorrentFile && !path.isEmpty() && QFileInfo(path).isFile())
      FViewTorrentFile(path);
    else
      box.WarningDlg(tr("未下载为种子的磁力链接."));
    break;
  }
  case kTagOpen: {
    const QString path = FModel->TorrentFile(node);
    if (!path.isEmpty() && QFileInfo(path).isFile())
      OpenTorrentFile(path);
    else
      box.WarningDlg(tr("未下载为种子的磁力链接."));
    break;
  }
  case kTagOpenMagnet:
    if (!group)
      OpenMagnetLink(FieldText(record->ResultTag.Magnet.View()));
    break;
  default:
    break;
  }
}

void TResultList::OpenMagnetLink(const QString& magnet) {
  switch (TMagnetOpener::Open(magnet)) {
  case TMagnetOpen::Opened:
    break;
  case TMagnetOpen::NoHandler:
    // The user can still paste it into a torrent client.
    QGuiApplication::clipboard()->setText(magnet);
    FContext.MessageBox.InformationDlg(tr("未找到下载工具, 磁力链接已复制到剪贴板."));
    break;
  case TMagnetOpen::NotMagnet:
    FContext.MessageBox.WarningDlg(tr("无效的磁力链接."));
    break;
  }
}

void TResultList::DownloadTorrentFile(TNodeHandle node) {
  TluMessageBox& box = FContext.MessageBox;
  const QString existing = FModel->TorrentFile(node);
  if (!existing.isEmpty() && QFileInfo(existing).isFile()) {
    box.WarningDlg(tr("该磁力已下载为种子可以点击查看种子."));
    return;
  }
  // The row is known by its handle from here on: while the dialog is up it may be deleted (a failed
  // search takes its rows along), and then nothing below touches it.
  switch (FShowTorrentDownload(node)) {
  case TDownloadOutcome::Done: {
    FModel->SetImageIndex(node, static_cast<int>(TSmallPicture::Downloaded));
    const QString path = FModel->TorrentFile(node);
    if (FContext.Options.DownloadOpen && FViewTorrentFile && !path.isEmpty() && QFileInfo(path).isFile())
      FViewTorrentFile(path);
    break;
  }
  case TDownloadOutcome::Failed:
    FModel->SetImageIndex(node, static_cast<int>(TSmallPicture::DownloadFailed));
    box.ErrorDlg(tr("下载失败."));
    break;
  case TDownloadOutcome::Cancelled:
    box.WarningDlg(tr("下载已取消."));
    break;
  case TDownloadOutcome::NoRecord:
    FModel->SetImageIndex(node, static_cast<int>(TSmallPicture::DownloadFailed));
    box.WarningDlg(tr("下载错误未执行."));
    break;
  default:
    break;
  }
}

void TResultList::OpenTorrentFile(const QString& path) {
  // The path is one argument of the chosen program, never part of a command line; without a program,
  // or when it does not start, the desktop's own association opens the file.
  if (StartTorrentTool(FContext.Options.TorrentDownloadTool, path))
    return;
  (void)TDesktopOpener::OpenUrl(QUrl::fromLocalFile(path));
}

void TResultList::Btn_ClearClick() {
  PlaySound(TSoundEffect::Command);
  if (FModel->GroupCount() == 0)
    return;
  if (FContext.MessageBox.QuestionDlg(tr("是否清空所有搜索的结果?")))
    ClearAll();
}

std::vector<TSavedGroup> TResultList::SavedGroups() const {
  return FSaved->Groups(FParentNodes);
}

bool TResultList::WriteResultFile(QIODevice& device, TResultFormat format) const {
  return FSaved->Write(FParentNodes, format, device);
}

qsizetype TResultList::DefaultReopenRowLimit() {
  return TSavedResults::DefaultRowLimit();
}

bool TResultList::OpenResultFile(const QString& fileName) {
  return FSaved->Open(fileName, ReopenRowLimit, [this](const std::vector<TNodeHandle>& groups) {
    AddNodes(FParentNodes, groups);
    if (!groups.empty())
      ShowNodeStatus(groups.back());
  });
}

QStringList TResultList::SaveLines() const {
  // One hit is one line: a line break or tab inside a field becomes a blank.
  return ResultTextLines(SavedGroups());
}

void TResultList::Btn_SaveResultClick() {
  PlaySound(TSoundEffect::Command);
  TluMessageBox& box = FContext.MessageBox;
  if (FParentNodes.Empty()) {
    box.WarningDlg(tr("未搜索过内容."));
    return;
  }
  // The designed text first; CSV and JSON hold every field as it is.
  int chosen = 0;
  QString fileName = GetSaveFileName(FParentWindow, tr("保存所有搜索的结果"),
                                     {QStringLiteral("( TXT FILE ) (*.TXT *.txt)"),
                                      QStringLiteral("( CSV FILE ) (*.csv *.CSV)"),
                                      QStringLiteral("( JSON FILE ) (*.json *.JSON)")},
                                     {ResultSuffix(TResultFormat::Text), ResultSuffix(TResultFormat::Csv),
                                      ResultSuffix(TResultFormat::Json)},
                                     chosen);
  if (fileName.isEmpty())
    return;
  // An extension the user typed says what the file is; the filter only speaks for a name without one.
  TResultFormat format = kSaveFormats[std::clamp(chosen, 0, 2)];
  const QString suffix = QFileInfo(fileName).suffix();
  if (const auto typed = std::find_if(
          std::begin(kSaveFormats), std::end(kSaveFormats),
          [&](TResultFormat known) { return suffix.compare(ResultSuffix(known), Qt::CaseInsensitive) == 0; });
      typed != std::end(kSaveFormats))
    format = *typed;
  else if (!QFileInfo(fileName).fileName().contains(u'.'))
    fileName += u'.' + ResultSuffix(format);

  // Written beside the old file and put in its place only when complete, so a failed save keeps it.
  // Unbuffered: a buffered flush takes a short write (disk full, size limit) for success and would
  // commit a cut file; written directly, the short count shows. The writer hands on pieces of the file
  // as the hits come, so a long list is never held twice.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !WriteResultFile(file, format) ||
      !file.commit())
    box.ErrorDlg(tr("保存失败: %1\r\n%2").arg(fileName, file.errorString()));
}

void TResultList::BuildFilter() {
  Edit_Filter = new QLineEdit(ResultPanel);
  Edit_Filter->setObjectName(QStringLiteral("Edit_Filter"));
  Edit_Filter->setPlaceholderText(tr("筛选: 关键词 -排除 >1GB <4GB (Ctrl+K)"));
  Edit_Filter->installEventFilter(this);
  FTotals = new QTimer(this);
  // A moment between slices lets keys and paints in first.
  FTotals->setInterval(1);
  connect(FTotals, &QTimer::timeout, this, [this] {
    if (FModel->SettleSome(kTotalSliceHits)) {
      FTotals->stop();
      ShowTotals();
    }
  });
  connect(Edit_Filter, &QLineEdit::textChanged, this, [this](const QString& text) { FilterChanged(text); });

  auto* layout = new QVBoxLayout(ResultPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(Edit_Filter);
  layout->addWidget(SearchResultTree, 1);

  Act_Filter = new QAction(ResultPanel);
  Act_Filter->setObjectName(QStringLiteral("Act_Filter"));
  Act_Filter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
  Act_Filter->setShortcutContext(Qt::WindowShortcut);
  connect(Act_Filter, &QAction::triggered, this, [this] {
    Edit_Filter->setFocus(Qt::ShortcutFocusReason);
    Edit_Filter->selectAll();
  });
  ResultPanel->addAction(Act_Filter);
}

void TResultList::AddFilterClearButton() {
  Edit_Filter->setClearButtonEnabled(true);
}

void TResultList::FilterChanged(const QString& text) {
  FModel->SetFilter(TResultFilter(text));
  // A long list is tested as the view asks for its groups; the count over all of them follows in slices
  // between events, so that the key shows in the next frame and the next key is not kept waiting.
  if (FModel->HitCount() <= kEagerTotalHits) {
    ShowTotals();
    return;
  }
  FTotals->start();
}

void TResultList::ShowTotals() {
  if (FStatusBar != nullptr)
    FStatusBar->showMessage(
        tr("筛选结果- %1 / %2")
            .arg(QString::number(FModel->ShownHitCount()), QString::number(FModel->HitCount())));
}

void TResultList::HeaderClicked(int column) {
  // Ascending, descending, then page order again.
  int sortColumn = column;
  Qt::SortOrder order = Qt::AscendingOrder;
  if (column == FModel->SortColumn()) {
    if (FModel->SortOrder() == Qt::AscendingOrder)
      order = Qt::DescendingOrder;
    else
      sortColumn = -1;
  }
  FModel->SetSort(sortColumn, order);
  QHeaderView* header = SearchResultTree->header();
  header->setSortIndicatorShown(sortColumn >= 0);
  header->setSortIndicator(sortColumn, order);
}

void TResultList::SetMergeDuplicates(bool on) {
  FModel->SetMergeDuplicates(on);
}

void TResultList::Btn_OpenResultClick() {
  PlaySound(TSoundEffect::Command);
  const QString fileName =
      GetOpenFileName(FParentWindow, tr("打开搜索结果"),
                      QStringLiteral("%1 (*.TXT *.txt *.csv *.CSV *.json *.JSON);;%2 (*)")
                          .arg(tr("( 搜索结果 )"), tr("( 所有文件 )")),
                      QStringLiteral("TXT"));
  if (!fileName.isEmpty())
    (void)OpenResultFile(fileName);
}
