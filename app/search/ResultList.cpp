#include "ResultList.h"

#include "FileDialogs.h"
#include "LuDialogs.h"
#include "MagnetOpener.h"
#include "SearchGate.h"
#include "SearchResultModel.h"
#include "VirtualNodes.h"
#include "torrent/DownloadForm.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QSaveFile>
#include <QStatusBar>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

namespace {

QString FieldText(std::string_view field) {
  return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

} // namespace

TResultList::TResultList(TAppContext& context, QStatusBar* statusBar, QWidget* parentWindow)
    : QObject(parentWindow), FContext(context), FStatusBar(statusBar), FParentWindow(parentWindow) {
  FModel = new TSearchResultModel(context.Icon16, this);
  FGate = TSearchGate::Create(this);
  FGate->SetHandlers([this](TNodeHandle node, const TSearchResultTag& value, const QString& engine,
                            const QString& home) { OnSearchResult(node, value, engine, home); },
                     [this](TNodeHandle node, bool success) { OnSearchComplete(node, success); });

  SearchResultTree = new QTreeView(parentWindow);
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
  header->setSortIndicatorShown(false);
  header->setSectionsClickable(false);
  for (int column = 0; column < 5; ++column)
    header->resizeSection(column, kColumnWidths[column]);

  connect(SearchResultTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { SearchResultTreeChange(current); });
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] { FSelectNode = 0; });
  connect(SearchResultTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // A right click selects the row under the pointer first.
    const QModelIndex index = SearchResultTree->indexAt(pos);
    if (index.isValid())
      SearchResultTree->setCurrentIndex(index);
    PM_SearchResultTree->popup(SearchResultTree->viewport()->mapToGlobal(pos));
  });

  BuildMenu();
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
  Open1 = item(PM_SearchResultTree, QStringLiteral("打开种子"), kTagOpen);
  M1 = item(PM_SearchResultTree, QStringLiteral("用下载工具打开磁力链接"), kTagOpenMagnet);
  D1 = new QMenu(QStringLiteral("复制"), PM_SearchResultTree);
  C2 = item(D1, QStringLiteral("复制名称"), kTagCopyName);
  C3 = item(D1, QStringLiteral("复制磁力链接"), kTagCopyMagnet);
  X1 = item(PM_SearchResultTree, QStringLiteral("删除"), kTagDelete);
  C1 = item(PM_SearchResultTree, QStringLiteral("清空"), kTagClear);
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
    V1 = new QAction(QStringLiteral("查看种子"), PM_SearchResultTree);
    V1->setData(static_cast<int>(kTagView));
    connect(V1, &QAction::triggered, this, [this] { PMSearchResultTreeMenuEvent(kTagView); });
    PM_SearchResultTree->insertAction(Open1, V1);
  } else if (!FViewTorrentFile && V1 != nullptr) {
    delete V1;
    V1 = nullptr;
  }
}

void TResultList::SetShowTorrentDownload(std::function<int(TNodeHandle)> showTorrentDownload) {
  FShowTorrentDownload = std::move(showTorrentDownload);
  if (FShowTorrentDownload && z1 == nullptr) {
    z1 = new QAction(QStringLiteral("下载种子"), PM_SearchResultTree);
    z1->setData(static_cast<int>(kTagDownload));
    connect(z1, &QAction::triggered, this, [this] { PMSearchResultTreeMenuEvent(kTagDownload); });
    const QList<QAction*> actions = PM_SearchResultTree->actions();
    PM_SearchResultTree->insertAction(actions.isEmpty() ? nullptr : actions.front(), z1);
  } else if (!FShowTorrentDownload && z1 != nullptr) {
    delete z1;
    z1 = nullptr;
  }
}

void TResultList::PlaySound(int index) {
  // A sound error never breaks a command or a search.
  try {
    if (FContext.PlaySound)
      FContext.PlaySound(index);
  } catch (...) {
  }
}

TNodeHandle TResultList::AddSearchResultNode(const QString& s, int imageIndex) {
  return FModel->AddGroup(s, imageIndex);
}

TNodeHandle TResultList::AddSearchResultNode(TNodeHandle parentNode, const TSearchResultTag& resultTag,
                                             const QString& engine, const QString& home, int imageIndex) {
  return FModel->AddHit(parentNode, resultTag, engine.toStdString(), home.toStdString(), imageIndex);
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
    AddNode(FParentNodes, node);
    ShowNodeStatus(node);
  } else {
    FModel->DeleteRow(node);
  }
  PlaySound(1);
}

void TResultList::ShowNodeStatus(TNodeHandle node) {
  const TSearchResultNode* record = FModel->Record(node);
  if (record == nullptr || FStatusBar == nullptr)
    return;
  if (record->NodeGroup == TNodeGroup::ngGroup)
    FStatusBar->showMessage(FModel->Caption(node) + QStringLiteral(" 搜索结果- ") +
                            QString::number(FModel->ChildCount(node)));
  else
    FStatusBar->showMessage(FieldText(record->ResultTag.Video.View()));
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
  const TNodeHandle node = FModel->HandleOf(SearchResultTree->currentIndex());
  const TSearchResultNode* record = FModel->Record(node);
  if (record == nullptr)
    return;
  PlaySound(2);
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
      if (!box.QuestionDlg(QStringLiteral("是否删除?\r\n") + FModel->Caption(node) +
                           QStringLiteral("\r\n这将删除该项所有的结果.")))
        return;
      DeleteNodeAt(FParentNodes, IndexOfNode(FParentNodes, node));
    }
    FModel->DeleteRow(node);
    break;
  case kTagClear:
    if (box.QuestionDlg(QStringLiteral("确认删除所有项的搜索结果?")))
      ClearAll();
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
      box.WarningDlg(QStringLiteral("未下载为种子的磁力链接."));
    break;
  }
  case kTagOpen: {
    const QString path = FModel->TorrentFile(node);
    if (!path.isEmpty() && QFileInfo(path).isFile())
      OpenTorrentFile(path);
    else
      box.WarningDlg(QStringLiteral("未下载为种子的磁力链接."));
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
    FContext.MessageBox.InformationDlg(QStringLiteral("未找到下载工具, 磁力链接已复制到剪贴板."));
    break;
  case TMagnetOpen::NotMagnet:
    FContext.MessageBox.WarningDlg(QStringLiteral("无效的磁力链接."));
    break;
  }
}

void TResultList::DownloadTorrentFile(TNodeHandle node) {
  TluMessageBox& box = FContext.MessageBox;
  const QString existing = FModel->TorrentFile(node);
  if (!existing.isEmpty() && QFileInfo(existing).isFile()) {
    box.WarningDlg(QStringLiteral("该磁力已下载为种子可以点击查看种子."));
    return;
  }
  // The row is known by its handle from here on: while the dialog is up it may be deleted (a failed
  // search takes its rows along), and then nothing below touches it.
  switch (FShowTorrentDownload(node)) {
  case kDownloadOutcomeDone: {
    FModel->SetImageIndex(node, 1);
    const QString path = FModel->TorrentFile(node);
    if (FContext.Options.DownloadOpen && FViewTorrentFile && !path.isEmpty() && QFileInfo(path).isFile())
      FViewTorrentFile(path);
    break;
  }
  case kDownloadOutcomeFailed:
    FModel->SetImageIndex(node, 2);
    box.ErrorDlg(QStringLiteral("下载失败."));
    break;
  case kDownloadOutcomeCancelled:
    box.WarningDlg(QStringLiteral("下载已取消."));
    break;
  case kDownloadOutcomeNoRecord:
    FModel->SetImageIndex(node, 2);
    box.WarningDlg(QStringLiteral("下载错误未执行."));
    break;
  default:
    break;
  }
}

void TResultList::OpenTorrentFile(const QString& path) {
  // The path is one argument of the chosen program, never part of a command line; without a program,
  // or when it does not start, the desktop's own association opens the file.
  const QString program = FContext.Options.TorrentDownloadTool.trimmed();
  if (!program.isEmpty() && QProcess::startDetached(program, {path}))
    return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TResultList::Btn_ClearClick() {
  PlaySound(2);
  if (FModel->GroupCount() == 0)
    return;
  if (FContext.MessageBox.QuestionDlg(QStringLiteral("是否清空所有搜索的结果?")))
    ClearAll();
}

QStringList TResultList::SaveLines() const {
  QStringList lines;
  const TPVirtualNodes groups = FParentNodes; // the list as it is now
  TPSearchResultNodes hits;
  for (const TNodeHandle group : groups) {
    if (FModel->Record(group) == nullptr)
      continue;
    CollectHitRows(group, hits);
    if (hits.Empty())
      continue;
    // One hit is one line: a line break or tab inside a field becomes a blank.
    lines.append(QStringLiteral("( ") + TSearchResultModel::OneLine(FModel->Caption(group).toStdString()) +
                 QStringLiteral(" )"));
    for (const PSearchResultNode hit : hits) {
      const TSearchResultTag& tag = hit->ResultTag;
      lines.append(TSearchResultModel::OneLine(tag.Video.View()) + u' ' +
                   TSearchResultModel::OneLine(tag.Magnet.View()) + u' ' +
                   TSearchResultModel::OneLine(tag.Date.View()) + u' ' +
                   TSearchResultModel::OneLine(tag.Size.View()) + u' ' +
                   TSearchResultModel::OneLine(tag.Number.View()));
    }
  }
  return lines;
}

void TResultList::Btn_SaveResultClick() {
  PlaySound(2);
  TluMessageBox& box = FContext.MessageBox;
  if (FParentNodes.Empty()) {
    box.WarningDlg(QStringLiteral("未搜索过内容."));
    return;
  }
  QString fileName = GetSaveFileName(FParentWindow, QStringLiteral("保存所有搜索的结果"),
                                     QStringLiteral("( TXT FILE ) (*.TXT *.txt)"), QStringLiteral("TXT"));
  if (fileName.isEmpty())
    return;
  if (!QFileInfo(fileName).fileName().contains(u'.'))
    fileName += QStringLiteral(".TXT");

  QByteArray bytes;
  for (const QString& line : SaveLines()) {
    bytes += line.toUtf8();
    bytes += "\r\n";
  }
  // Written beside the old file and put in its place only when complete, so a failed save keeps it.
  // Unbuffered: a buffered flush takes a short write (disk full, size limit) for success and would
  // commit a cut file; written directly, the short count shows.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
      !file.commit())
    box.ErrorDlg(QStringLiteral("保存失败: ") + fileName + QStringLiteral("\r\n") + file.errorString());
}
