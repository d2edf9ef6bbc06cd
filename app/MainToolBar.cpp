#include "MainToolBar.h"

#include "Pictures.h"
#include "ShownText.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <utility>

namespace {

constexpr int kToolButtonWidth = 39;
constexpr int kToolButtonHeight = 38;
// The status notice's caption and address are network text; the caption shares the tool bar's row.
constexpr qsizetype kNoticeChars = 64;
constexpr qsizetype kNoticeAddressChars = 300;
// Room kept between the title-bar buttons and the window's right edge.
constexpr int kTitleButtonsMargin = 8;

} // namespace

TMainToolBar::TMainToolBar(const QList<QIcon>& icon32, const QList<QIcon>& icon16, THosts hosts,
                           TToolBarCommands commands, QWidget* parent)
    : QToolBar(parent), FHosts(std::move(hosts)), FCommands(std::move(commands)) {
  setObjectName(QStringLiteral("ToolBar"));
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(32, 32));
  setContextMenuPolicy(Qt::PreventContextMenu);
  AddCommands(icon32);
  AddLinkPanel(icon16);
}

void TMainToolBar::AddCommands(const QList<QIcon>& icon32) {
  const auto addButton = [this, &icon32](const char* name, TToolPicture picture, const QString& hint,
                                         const QKeySequence& shortcut, const std::function<void()>& command) {
    auto* action = new QAction(icon32[static_cast<int>(picture)], QString(), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(QString());
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [command] { command(); });
    addAction(action);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
      button->setObjectName(QString::fromLatin1(name));
      button->setFixedSize(kToolButtonWidth, kToolButtonHeight);
      button->setAutoRaise(true);
    }
  };
  addButton("Btn_Search", TToolPicture::Search, tr("搜索磁力链接."), QKeySequence(Qt::CTRL | Qt::Key_F),
            FCommands.Search);
  addSeparator();
  addButton("Btn_SaveResult", TToolPicture::Save, tr("保存所有搜索的结果."),
            QKeySequence(Qt::CTRL | Qt::Key_S), FCommands.SaveResult);
  addButton("Btn_OpenResult", TToolPicture::OpenResults, tr("打开搜索结果"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), FCommands.OpenResult);
  addSeparator();
  addButton("Btn_Clear", TToolPicture::Clear, tr("清空所有的搜索结果."), QKeySequence(), FCommands.Clear);
  addSeparator();
  addButton("Btn_DeleteTorrentFile", TToolPicture::DeleteTorrents, tr("删除全部下载的种子文件."),
            QKeySequence(), FCommands.DeleteTorrentFiles);
  addButton("Btn_Torrent2Magnet", TToolPicture::TorrentToMagnet, tr("种子转磁力链接."),
            QKeySequence(Qt::CTRL | Qt::Key_O), FCommands.TorrentToMagnet);
  addSeparator();
  addButton("Btn_Options", TToolPicture::Options, tr("软件设置选项."), QKeySequence(Qt::CTRL | Qt::Key_Comma),
            FCommands.Options);
  addSeparator();
  addButton("Btn_About", TToolPicture::About, tr("关于这软件."), QKeySequence(Qt::Key_F1), FCommands.About);
}

void TMainToolBar::AddLinkPanel(const QList<QIcon>& icon16) {
  // The link label fills the rest of the bar; the two title-bar buttons sit at its right end.
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("sPanel"));
  panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* panelLayout = new QHBoxLayout(panel);
  panelLayout->setContentsMargins(6, 0, kTitleButtonsMargin, 0);
  FLinkLabel = new QLabel(panel);
  FLinkLabel->setObjectName(QStringLiteral("Lab_Link"));
  // Network text: never markup, never a link Qt would follow by itself.
  FLinkLabel->setTextFormat(Qt::PlainText);
  FLinkLabel->setCursor(Qt::PointingHandCursor);
  FLinkLabel->setText(tr("访问软件主页"));
  FLinkAddress = FHosts.HomePage;
  FLinkLabel->setToolTip(FLinkAddress.toHtmlEscaped());
  FLinkLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Whatever the notice says, the label takes the room that is left and never pushes itself off the bar.
  FLinkLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  FLinkLabel->setStyleSheet(QStringLiteral("color: #1f7ad6;"));
  FLinkLabel->installEventFilter(this);
  panelLayout->addWidget(FLinkLabel, 1);
  const auto addTitleButton = [this, panel, panelLayout, &icon16](const char* name, TSmallPicture picture,
                                                                  const QString& address) {
    auto* button = new QToolButton(panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon16[static_cast<int>(picture)]);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setFixedSize(22, 22);
    connect(button, &QToolButton::clicked, this, [this, address] { FCommands.OpenAddress(address); });
    // On the label's middle line, like the text beside them.
    panelLayout->addWidget(button, 0, Qt::AlignVCenter);
  };
  addTitleButton("TitleBarItems0", TSmallPicture::Home, FHosts.HomePage);
  addTitleButton("TitleBarItems1", TSmallPicture::Web, FHosts.MakerPage);
  addWidget(panel);
}

void TMainToolBar::ShowNotice(const QString& name, const QString& url) {
  // Network text: one line of a bounded length, or it would push the label off the tool bar.
  FLinkLabel->setText(ShownLine(name, kNoticeChars));
  // A tool tip that looks like markup is rendered as rich text; the address is shown as it is.
  FLinkLabel->setToolTip(ShownLine(url, kNoticeAddressChars).toHtmlEscaped());
  FLinkAddress = url;
}

bool TMainToolBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FLinkLabel && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    FCommands.OpenAddress(FLinkAddress);
    return true;
  }
  return QToolBar::eventFilter(watched, event);
}
