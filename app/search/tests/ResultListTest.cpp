// The result list as the user meets it: the view's columns, the pop-up menu and its commands, the keys,
// the status bar, the tool bar's clear and save, and what a finished or failed search does to the rows.
// Rows come in through the list's own operations, as a search run adds them.

#include "SearchTestKit.h"
#include "VirtualNodes.h"
#include "search/MagnetOpener.h"
#include "tests/TextAudit.h"
#include "torrent/DownloadForm.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QUrl>

#include <csignal>
#include <sys/resource.h>

namespace {

using searchtest::MakeTag;
using searchtest::Q;
using searchtest::TEngines;
using searchtest::TSearchEnv;

/// Receives the addresses the desktop is asked to open (QDesktopServices' handler seam).
class TUrlRecorder : public QObject {
  Q_OBJECT
public:
  // Registers this object's Open slot as the handler for the scheme. QDesktopServices::openUrl
  // with that scheme then calls Open instead of asking the desktop.
  explicit TUrlRecorder(const QString& scheme) : FScheme(scheme) {
    QDesktopServices::setUrlHandler(FScheme, this, "Open");
  }
  // Unregisters on destruction, so the handler never points to a destroyed recorder.
  ~TUrlRecorder() override { QDesktopServices::unsetUrlHandler(FScheme); }
  QList<QUrl> Urls;

public slots:
  void Open(const QUrl& url) { Urls.append(url); }

private:
  QString FScheme;
};

class ResultList : public ::testing::Test {
protected:
  // Chinese unless a subclass asks otherwise; ResultListInEnglish passes English.
  explicit ResultList(TLanguage language = TLanguage::Chinese)
      : Language(language), Env({.Engines = TEngines::None}) {
    Env.Window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Env.Window.get()));
  }

  /// A finished search: a group row with `names` as hits, completed with success.
  TNodeHandle Finished(const QString& caption, const std::vector<std::string>& names) {
    // Links are numbered from 1 on each call. Two groups built this way share links, such as
    // "magnet:?xt=urn:btih:1". MakeTag's defaults give each hit the date, size and popularity seen
    // in the saved bytes: "2024-01-02", "1.5 GB" and "42".
    const TNodeHandle group = Env.List->AddSearchResultNode(caption, 5);
    int i = 0;
    for (const std::string& name : names)
      Env.List->OnSearchResult(group, MakeTag(name, "magnet:?xt=urn:btih:" + std::to_string(++i)),
                               QStringLiteral("Ostrel"), QStringLiteral("http://127.0.0.1"));
    Env.List->OnSearchComplete(group, true);
    return group;
  }
  QAction* MenuAction(const QString& caption) {
    // findChildren also reaches the Copy submenu's items. The first action whose text matches
    // exactly is returned.
    for (QAction* action : Env.Menu()->findChildren<QAction*>())
      if (action->text() == caption)
        return action;
    // The failure is recorded but nullptr is still returned, so every caller checks it before use.
    ADD_FAILURE() << "no menu item " << caption.toStdString();
    return nullptr;
  }
  /// Right-clicks row `row` of `parent` and chooses `caption` from the pop-up menu.
  void Choose(const QString& caption, int row, const QModelIndex& parent = {}) {
    const QModelIndex index = Env.Model().index(row, 0, parent);
    // Scrolling first keeps visualRect on screen, so the click lands on the row itself.
    Env.View().scrollTo(index);
    QTest::mouseClick(Env.View().viewport(), Qt::RightButton, {}, Env.View().visualRect(index).center());
    // The right button selects the row; the menu then opens through the context menu request.
    emit Env.View().customContextMenuRequested(Env.View().visualRect(index).center());
    // The request must have opened the menu; a hidden menu means the list ignored it.
    ASSERT_TRUE(Env.Menu()->isVisible());
    QAction* action = MenuAction(caption);
    // The menu is closed before the action runs, as when the user picks an item.
    Env.Menu()->hide();
    ASSERT_NE(action, nullptr);
    action->trigger();
  }
  /// Saves through the tool bar command into `name` in the test's folder and reads the file back.
  std::string SavedFile(const std::string& name) {
    TFileDialogSeam::QueueFileName(QString::fromStdString((Env.Folder / name).string()));
    Env.List->Btn_SaveResultClick();
    return Env.Folder.Read(name);
  }
  /// The pop-up menu's items in order, a submenu as "caption > item|item", a separator empty.
  QStringList MenuCaptions() const {
    // Separators show as empty strings, and a submenu as its caption, " > " and its items joined
    // by "|".
    QStringList texts;
    for (QAction* action : Env.Menu()->actions()) {
      if (action->menu() == nullptr) {
        texts << action->text();
        continue;
      }
      QStringList sub;
      for (QAction* item : action->menu()->actions())
        sub << item->text();
      texts << action->text() + QStringLiteral(" > ") + sub.join(u'|');
    }
    return texts;
  }
  // One body, run by both the Chinese and the English fixture.
  void ExpectEveryBox();

  // Built before the windows, which take their texts from it.
  testkit::TLanguageScope Language;
  TSearchEnv Env;
};

class ResultListInEnglish : public ResultList {
protected:
  // Only the language differs; the windows are built in English.
  ResultListInEnglish() : ResultList(TLanguage::English) {}
};

TEST_F(ResultList, ColumnsAndHeaders) {
  QTreeView& view = Env.View();
  QHeaderView* header = view.header();
  EXPECT_FALSE(header->isHidden());
  EXPECT_TRUE(header->sectionsMovable());
  // Sorting stays off in the view: header clicks sort through the list itself, as ResultFileTest's
  // header test shows.
  EXPECT_FALSE(view.isSortingEnabled());
  EXPECT_EQ(view.selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
  const QStringList titles = {QStringLiteral("名称"), QStringLiteral("磁力链接"), QStringLiteral("日期"),
                              QStringLiteral("大小"), QStringLiteral("热度")};
  // The starting widths in pixels, one per column, in header order.
  const int widths[] = {268, 188, 100, 100, 80};
  for (int column = 0; column < 5; ++column) {
    EXPECT_EQ(Env.Model().headerData(column, Qt::Horizontal).toString(), titles[column]);
    EXPECT_EQ(header->sectionSize(column), widths[column]);
    EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::Interactive);
  }
  // Moving logical section 4 to the front shows the sections can be reordered.
  header->moveSection(4, 0);
  EXPECT_EQ(header->logicalIndex(0), 4) << "headers can be dragged to another order";
}

TEST_F(ResultList, PopUpMenuItemsInOrder) {
  const auto captions = [this] { return MenuCaptions(); };
  EXPECT_EQ(captions(),
            (QStringList{QStringLiteral("打开种子"), QStringLiteral("复制 > 复制名称|复制磁力链接"),
                         QStringLiteral("删除"), QStringLiteral("清空"), QString(),
                         QStringLiteral("用下载工具打开磁力链接")}));
  // Setting a viewer adds "查看种子" in front of the other commands; without one it is absent.
  Env.List->SetViewTorrentFile([](const QString&) {});
  EXPECT_EQ(captions(),
            (QStringList{QStringLiteral("查看种子"), QStringLiteral("打开种子"),
                         QStringLiteral("复制 > 复制名称|复制磁力链接"), QStringLiteral("删除"),
                         QStringLiteral("清空"), QString(), QStringLiteral("用下载工具打开磁力链接")}));
  // An "&" in a caption would mark an accelerator key.
  for (QAction* action : Env.Menu()->findChildren<QAction*>())
    EXPECT_FALSE(action->text().contains(u'&')) << "no accelerator keys";
}

// A right click acts on the row under the pointer; on empty space the row commands are off, so "删除"
// can never take the row of an earlier click.
TEST_F(ResultList, RightClickActsOnlyOnTheRowUnderThePointer) {
  // Two hits, and a click that selects the first, so a stale current row exists before the right
  // clicks.
  const TNodeHandle group = Finished(QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"), {"first", "second"});
  const QModelIndex parent = Env.Model().IndexOf(group);
  Env.View().expand(parent);
  Env.ClickRow(0, parent);
  const QStringList rowCommands = {QStringLiteral("打开种子"), QStringLiteral("复制名称"),
                                   QStringLiteral("复制磁力链接"), QStringLiteral("删除"),
                                   QStringLiteral("用下载工具打开磁力链接")};
  const auto rightClick = [this](const QPoint& at) {
    QTest::mouseClick(Env.View().viewport(), Qt::RightButton, {}, at);
    emit Env.View().customContextMenuRequested(at);
    EXPECT_TRUE(Env.Menu()->isVisible());
  };

  // Empty space below the last row.
  const QRect last = Env.View().visualRect(Env.Model().index(1, 0, parent));
  // Three row heights below the last row's bottom edge, where no row lies. The assertion checks
  // that.
  const QPoint empty(last.center().x(), last.bottom() + 3 * last.height());
  ASSERT_FALSE(Env.View().indexAt(empty).isValid());
  rightClick(empty);
  for (const QString& caption : rowCommands) {
    QAction* action = MenuAction(caption);
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->isEnabled()) << caption.toStdString();
  }
  // "清空" needs no row under the pointer, only rows in the list.
  EXPECT_TRUE(MenuAction(QStringLiteral("清空"))->isEnabled()) << "the list still has rows";
  // A disabled QAction ignores trigger(), so the rows must stay as they were.
  MenuAction(QStringLiteral("删除"))->trigger();
  Env.Menu()->hide();
  EXPECT_EQ(Env.HitTexts(0), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
  // The Delete key has no row either.
  QTest::keyClick(&Env.View(), Qt::Key_Delete);
  // The row picked by the earlier click is not deleted: the right click on empty space left no
  // current row.
  EXPECT_EQ(Env.HitTexts(0), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

  // On a row: that row, with every command.
  rightClick(Env.View().visualRect(Env.Model().index(1, 0, parent)).center());
  for (const QString& caption : rowCommands)
    EXPECT_TRUE(MenuAction(caption)->isEnabled()) << caption.toStdString();
  MenuAction(QStringLiteral("删除"))->trigger();
  Env.Menu()->hide();
  EXPECT_EQ(Env.HitTexts(0), QStringList{QStringLiteral("first")});
}

// The hints as the tool tip shows them: plain lines as long as their text, never wrapped inside a word
// ("Nimbrel磁力引 / 擎") or after "magnet:?".
TEST_F(ResultList, HintsAreLinesThatNeverWrap) {
  // Built by hand rather than with Finished, so that ShowSearchStatus can set the group row's
  // hint.
  const TNodeHandle group = Env.List->AddSearchResultNode(QStringLiteral("Nimbrel磁力引擎 - ubuntu 1 页"), 5);
  const std::string magnet = "magnet:?xt=urn:btih:0123456789ABCDEF0123456789ABCDEF01234567&dn=ubuntu";
  Env.List->OnSearchResult(group, MakeTag("<b>Ubuntu</b> 22.04 Desktop amd64 全部", magnet),
                           QStringLiteral("Nimbrel"), QStringLiteral("http://127.0.0.1"));
  Env.List->OnSearchComplete(group, true);
  Env.List->ShowSearchStatus(group, QStringLiteral("Nimbrel磁力引擎: 1 条结果, 0.4 s"));
  const QModelIndex groupIndex = Env.Model().IndexOf(group);
  Env.View().expand(groupIndex);

  // Sends a ToolTip help event at the row's centre and returns the visible label whose object name
  // Qt gives its tool tip.
  const auto tipAt = [this](const QModelIndex& index) -> QLabel* {
    const QPoint at = Env.View().visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, Env.View().viewport()->mapToGlobal(at));
    QApplication::sendEvent(Env.View().viewport(), &help);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == QStringLiteral("qtooltip_label") && widget->isVisible())
        return qobject_cast<QLabel*>(widget);
    }
    return nullptr;
  };
  struct {
    QModelIndex Row;
    QStringList Lines;
  } const cases[] = {
      {groupIndex, {QStringLiteral("Nimbrel磁力引擎: 1 条结果, 0.4 s")}},
      {Env.Model().index(0, 0, groupIndex),
       {QStringLiteral("种子名称 - <b>Ubuntu</b> 22.04 Desktop amd64 全部"),
        QStringLiteral("磁力链接 - ") + Q(magnet), QStringLiteral("发布日期 - 2024-01-02"),
        QStringLiteral("种子大小 - 1.5 GB"), QStringLiteral("种子热度 - 42")}},
  };
  for (const auto& c : cases) {
    QLabel* tip = tipAt(c.Row);
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->wordWrap()) << "a tool tip read as markup wraps wherever its width ends";
    // U+2060 word joiners in the tip's text keep lines from breaking inside words. They are
    // removed before comparing with the expected lines.
    const QString shown = QString(tip->text()).remove(QChar(0x2060));
    EXPECT_EQ(shown.split(u'\n'), c.Lines);
    const QFontMetrics metrics(tip->font());
    int widest = 0;
    for (const QString& line : c.Lines)
      widest = std::max(widest, metrics.horizontalAdvance(line));
    // The label must be at least as wide as its widest line measured in its own font.
    EXPECT_GE(tip->contentsRect().width(), widest) << "room for the longest line";
    // For 5 lines the label must stay under 6 line spacings high. A wrapped line would add at
    // least one more.
    EXPECT_LT(tip->height(), static_cast<int>(c.Lines.size() + 1) * metrics.lineSpacing())
        << "no line wrapped";
    QToolTip::hideText();
  }
}

TEST_F(ResultList, CopyNameAndMagnetLink) {
  const TNodeHandle group = Finished(QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"), {"first", "second"});
  const QModelIndex parent = Env.Model().IndexOf(group);
  Env.View().expand(parent);
  QClipboard* clipboard = QGuiApplication::clipboard();

  // Row 1 of the group is "second".
  Choose(QStringLiteral("复制名称"), 1, parent);
  EXPECT_EQ(clipboard->text(), QStringLiteral("second"));
  Choose(QStringLiteral("复制磁力链接"), 0, parent);
  EXPECT_EQ(clipboard->text(), QStringLiteral("magnet:?xt=urn:btih:1"));

  // A magnet link as stored: within 72 bytes, whole parameters only.
  const std::string longMagnet =
      "magnet:?xt=urn:btih:" + std::string(40, 'A') + "&dn=" + std::string(40, 'x');
  // Added after completion, the long hit becomes row 2 of the same group.
  Env.List->OnSearchResult(group, MakeTag("long", longMagnet), QString(), QString());
  Choose(QStringLiteral("复制磁力链接"), 2, parent);
  EXPECT_EQ(clipboard->text(), Q(longMagnet.substr(0, 60)));

  // Ctrl+C on a hit row copies its magnet link.
  clipboard->clear();
  // The clipboard was just cleared, so a stale copy cannot satisfy the check.
  Env.ClickRow(1, parent);
  QTest::keyClick(&Env.View(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), QStringLiteral("magnet:?xt=urn:btih:2"));

  // A group row has no magnet link.
  Choose(QStringLiteral("复制磁力链接"), 0);
  // A group row has no link, so the copy leaves the clipboard empty.
  EXPECT_EQ(clipboard->text(), QString());
  // The count covers two menu copies, the long copy, Ctrl+C and the group copy. Completion plays
  // sound 1, not 2.
  EXPECT_EQ(std::count(Env.Sounds.begin(), Env.Sounds.end(), 2), 5) << "every command plays sound 2";
}

TEST_F(ResultList, DeleteHitAndGroupRows) {
  const TNodeHandle a = Finished(QStringLiteral("A - a 1 页"), {"a1", "a2", "a3"});
  const TNodeHandle b = Finished(QStringLiteral("B - b 1 页"), {"b1"});
  ASSERT_EQ(Env.List->ParentNodes().Length(), 2);
  const QModelIndex parentA = Env.Model().IndexOf(a);
  Env.View().expand(parentA);

  // A hit row goes at once, without a question.
  Choose(QStringLiteral("删除"), 1, parentA);
  // Deleting a hit row asks nothing: no box is shown.
  EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
  EXPECT_EQ(Env.HitTexts(0), (QStringList{QStringLiteral("a1"), QStringLiteral("a3")}));

  // The Delete key on a hit row does the same.
  Env.ClickRow(0, Env.Model().IndexOf(a));
  // The Delete key on a clicked hit row removes it, just as the menu command does.
  QTest::keyClick(&Env.View(), Qt::Key_Delete);
  EXPECT_EQ(Env.HitTexts(0), (QStringList{QStringLiteral("a3")}));

  // A group row asks first; No keeps it.
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kNo);
  // Top-level row 1 is group B.
  Choose(QStringLiteral("删除"), 1);
  EXPECT_EQ(TSearchEnv::Boxes(),
            QStringList{QStringLiteral("question: 是否删除?\r\nB - b 1 页\r\n这将删除该项所有的结果.")});
  EXPECT_EQ(Env.GroupCaptions().size(), 2);

  // Yes deletes it with its hits and its entry in ParentNodes.
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
  // Selects group B with a plain click, so the Delete key gets the same question, answered yes.
  Env.ClickRow(1);
  QTest::keyClick(&Env.View(), Qt::Key_Delete);
  EXPECT_EQ(Env.GroupCaptions(), QStringList{QStringLiteral("A - a 1 页")});
  // The deleted group's handle is gone from ParentNodes, not only from the view.
  EXPECT_EQ(IndexOfNode(Env.List->ParentNodes(), b), kNodeNotFound);
  EXPECT_EQ(Env.List->ParentNodes().Length(), 1);
  // Group A is now written with only a3 in it; B is gone from the file.
  EXPECT_EQ(SavedFile("after-delete.txt"),
            "( A - a 1 页 )\r\na3 magnet:?xt=urn:btih:3 2024-01-02 1.5 GB 42\r\n");
}

TEST_F(ResultList, ClearFromTheMenuAndTheToolBar) {
  // The tool bar's clear with an empty list only plays its sound.
  Env.List->Btn_ClearClick();
  // With no rows, clearing shows no question and only plays sound 2.
  EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
  EXPECT_EQ(Env.Sounds, std::vector<int>{2});

  Finished(QStringLiteral("A"), {"a1"});
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kNo);
  Env.List->Btn_ClearClick();
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("question: 是否清空所有搜索的结果?")});
  EXPECT_EQ(Env.Model().rowCount(), 1);
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
  Env.List->Btn_ClearClick();
  // The tool bar's question differs in wording from the menu's "清空" question below.
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("question: 是否清空所有搜索的结果?")});
  EXPECT_EQ(Env.Model().rowCount(), 0);
  EXPECT_TRUE(Env.List->ParentNodes().Empty());

  Finished(QStringLiteral("B"), {"b1"});
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
  Choose(QStringLiteral("清空"), 0);
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("question: 确认删除所有项的搜索结果?")});
  EXPECT_EQ(Env.Model().rowCount(), 0);
  // After clearing, SelectNode is 0, meaning no row is current.
  EXPECT_EQ(Env.List->SelectNode(), 0u);

  // Nothing left to save.
  Env.List->Btn_SaveResultClick();
  // With nothing finished to save, a warning replaces the file dialog.
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("warning: 未搜索过内容.")});
  EXPECT_TRUE(TFileDialogSeam::TakeShown().empty()) << "no file dialog without a finished search";
}

TEST_F(ResultList, StatusBarShowsTheCurrentRow) {
  const QString caption = QStringLiteral("Nimbrel磁力引擎 - ubuntu 2 页");
  const TNodeHandle group = Finished(caption, {"Ubuntu Studio 23.10", "Kubuntu 22.04"});
  // Completion writes the caption and the hit count to the status bar.
  EXPECT_EQ(Env.Status->currentMessage(), caption + QStringLiteral(" 搜索结果- 2")) << "on completion";
  Env.Status->clearMessage();
  Env.View().expand(Env.Model().IndexOf(group));
  Env.ClickRow(1, Env.Model().IndexOf(group));
  EXPECT_EQ(Env.Status->currentMessage(), QStringLiteral("Kubuntu 22.04"));
  // SelectNode follows the view's current index.
  EXPECT_EQ(Env.List->SelectNode(), Env.Model().HandleOf(Env.View().currentIndex()));
  Env.ClickRow(0);
  EXPECT_EQ(Env.Status->currentMessage(), caption + QStringLiteral(" 搜索结果- 2"));
  Env.List->ShowNodeStatus(12345);
  // A handle that no row has leaves the status text as it was.
  EXPECT_EQ(Env.Status->currentMessage(), caption + QStringLiteral(" 搜索结果- 2")) << "no row, no change";
}

// The completion does the list work first and plays its sound after; a sound that fails breaks nothing.
TEST_F(ResultList, CompletionOrderAndLateCallbacks) {
  std::vector<std::pair<int, int>> atSound; // sound, rows at that moment
  // Records each sound with the row count at that moment. Sound 1 throws, to show a failing sound
  // cannot stop the completion.
  Env.OnSound = [this, &atSound](int index) {
    atSound.emplace_back(index, Env.Model().rowCount());
    if (index == 1)
      throw std::runtime_error("no audio device");
  };
  const TNodeHandle failed = Env.List->AddSearchResultNode(QStringLiteral("failed"), 5);
  Env.List->OnSearchResult(failed, MakeTag("x", "m"), QString(), QString());
  Env.List->OnSearchComplete(failed, false);
  EXPECT_EQ(Env.Model().rowCount(), 0);
  EXPECT_FALSE(Env.Model().Contains(failed));
  // The failed group was removed before sound 1 played, and the exception from the sound did not
  // escape.
  EXPECT_EQ(atSound, (std::vector<std::pair<int, int>>{{1, 0}}))
      << "the failed group was gone before sound 1";

  const TNodeHandle done = Finished(QStringLiteral("done"), {"d1"});
  // A successful completion adds its row before the sound plays.
  EXPECT_EQ(atSound.back(), (std::pair<int, int>{1, 1}));
  EXPECT_EQ(IndexOfNode(Env.List->ParentNodes(), done), 0);

  // Callbacks for a group row the user removed meanwhile are dropped.
  const TNodeHandle removed = Env.List->AddSearchResultNode(QStringLiteral("removed"), 5);
  // The user removes the group row while its search is still running.
  ASSERT_TRUE(Env.Model().DeleteRow(removed));
  Env.List->OnSearchResult(removed, MakeTag("late", "m"), QString(), QString());
  const std::size_t sounds = Env.Sounds.size();
  Env.List->OnSearchComplete(removed, true);
  EXPECT_EQ(Env.Model().rowCount(), 1);
  EXPECT_EQ(Env.List->ParentNodes().Length(), 1);
  // A late completion for the removed row plays no sound and adds nothing to ParentNodes.
  EXPECT_EQ(Env.Sounds.size(), sounds);
}

TEST_F(ResultList, SavedFileBytes) {
  // Two searches, one hit's name with a line break and a tab; a group whose hits were all deleted; a
  // group that never completed.
  Finished(QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"), {"Ubuntu 22.04", "two\r\nlines\tand tab"});
  const TNodeHandle emptied = Finished(QStringLiteral("Ostrel磁力引擎 - gone 1 页"), {"gone"});
  // Deletes the only hit of the second group, leaving it empty.
  ASSERT_TRUE(
      Env.Model().DeleteRow(Env.Model().HandleOf(Env.Model().index(0, 0, Env.Model().IndexOf(emptied)))));
  // This group never completes.
  Env.List->AddSearchResultNode(QStringLiteral("running"), 5);
  Finished(QStringLiteral("Nimbrel磁力引擎 - 电影 1 页"), {"流浪地球 电影 1080p"});

  // Only completed groups that still hold hits are written. "two\r\nlines\tand tab" becomes "two
  // lines and tab", with CR, LF and the tab each becoming one blank. Nimbrel's hit has link 1
  // because Finished numbers its links per call.
  const std::string expected = "( Ostrel磁力引擎 - ubuntu 1 页 )\r\n"
                               "Ubuntu 22.04 magnet:?xt=urn:btih:1 2024-01-02 1.5 GB 42\r\n"
                               "two  lines and tab magnet:?xt=urn:btih:2 2024-01-02 1.5 GB 42\r\n"
                               "( Nimbrel磁力引擎 - 电影 1 页 )\r\n"
                               "流浪地球 电影 1080p magnet:?xt=urn:btih:1 2024-01-02 1.5 GB 42\r\n";
  EXPECT_EQ(SavedFile("results.TXT"), expected);
  const std::vector<TFileDialogRequest> shown = TFileDialogSeam::TakeShown();
  ASSERT_EQ(shown.size(), 1u);
  // The text format is the first filter the save dialog offers.
  EXPECT_TRUE(shown[0].Filter.startsWith(QStringLiteral("( TXT FILE ) (*.TXT *.txt);;")))
      << "the designed text comes first: " << shown[0].Filter.toStdString();
  EXPECT_EQ(shown[0].DefaultSuffix, QStringLiteral("TXT"));

  // A name typed without an extension gets ".TXT"; a cancelled dialog writes nothing.
  TFileDialogSeam::QueueFileName(QString::fromStdString((Env.Folder / "plain").string()));
  // The bare name "plain" gets the default suffix: the file written is plain.TXT and no file named
  // "plain" appears.
  Env.List->Btn_SaveResultClick();
  EXPECT_EQ(Env.Folder.Read("plain.TXT"), expected);
  EXPECT_FALSE(std::filesystem::exists(Env.Folder / "plain"));
  Env.List->Btn_SaveResultClick(); // nothing queued: the user cancels
  // A cancelled dialog writes nothing and shows no box.
  EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
}

TEST_F(ResultList, AFailedSaveKeepsTheOldFileAndSaysSoOnce) {
  Finished(QStringLiteral("A - a 1 页"), {std::string(60, 'n')});
  const std::filesystem::path target = Env.Folder.Write("old.txt", "old content\r\n");
  const QString name = QString::fromStdString(target.string());

  // A file size limit makes the write itself fail (file permissions stop nothing for root).
  rlimit saved{};
  // The limit in force is saved so that it can be put back.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Past the size limit, writes raise SIGXFSZ, whose default action ends the process. Ignoring the
  // signal makes the write fail instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 16;
  // A 16-byte limit, far below the one hit line of 60 characters plus its group line.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  TFileDialogSeam::QueueFileName(name);
  Env.List->Btn_SaveResultClick();
  // The old limit and handler come back right after the click, before anything else in the test
  // writes files.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, oldHandler);
  // The failed save leaves the old file's content as it was.
  EXPECT_EQ(Env.Folder.Read("old.txt"), "old content\r\n");
  QStringList boxes = TSearchEnv::Boxes();
  ASSERT_EQ(boxes.size(), 1);
  // One error box, starting with "保存失败" and the target path; the system's reason follows.
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("error: 保存失败: ") + name)) << boxes[0].toStdString();
  for (const auto& entry : std::filesystem::directory_iterator(Env.Folder.Path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("old.txt.")) << "no temporary file is left";

  // A folder where the file should go.
  Env.Folder.MakeFolder("folder.TXT");
  // Saving onto a folder fails with an error box.
  TFileDialogSeam::QueueFileName(QString::fromStdString((Env.Folder / "folder.TXT").string()));
  Env.List->Btn_SaveResultClick();
  boxes = TSearchEnv::Boxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("error: "))) << boxes[0].toStdString();
}

// "打开种子" hands the whole path to the chosen program as one argument, never through a shell, and
// falls back to the desktop's own association.
TEST_F(ResultList, OpenTorrentFile) {
  const TNodeHandle group = Finished(QStringLiteral("A"), {"a1", "a2"});
  const QModelIndex parent = Env.Model().IndexOf(group);
  Env.View().expand(parent);
  const TNodeHandle hit = Env.Model().HandleOf(Env.Model().index(0, 0, parent));

  // Not downloaded yet (or the file is gone).
  Choose(QStringLiteral("打开种子"), 0, parent);
  // Without a torrent file on the row, opening shows a warning.
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("warning: 未下载为种子的磁力链接.")});
  Env.Model().SetTorrentFile(hit, QString::fromStdString((Env.Folder / "missing.torrent").string()));
  Choose(QStringLiteral("打开种子"), 0, parent);
  // A torrent path that points to no file counts as not downloaded.
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("warning: 未下载为种子的磁力链接.")});

  // A path longer than the record's field, with blanks, quotes and shell characters.
  const std::string fileName = "a \"b\" $(touch pwned); " + std::string(50, 'x') + " 种子.torrent";
  // The path has blanks, quotes, "$(...)" and ";". A shell reading it would run the touch command.
  // It is nested deep enough to pass 128 UTF-8 bytes.
  const std::filesystem::path torrent = Env.Folder.Write(
      std::filesystem::path("Torrent") / std::string(60, 'd') / fileName, "d4:infod4:name1:aee");
  const QString path = QString::fromStdString(torrent.string());
  ASSERT_GT(path.toUtf8().size(), 128);
  Env.Model().SetTorrentFile(hit, path);
  const std::filesystem::path args = Env.Folder / "args.txt";
  // The tool writes each argument it gets in brackets, one per line, so each bracket line stands
  // for one argument.
  const std::filesystem::path tool = Env.Folder.Write(
      "tool.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + args.string() + "'\n");
  // owner_all makes the script executable for the test's user.
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  Env.Options.TorrentDownloadTool = QString::fromStdString(tool.string());
  Choose(QStringLiteral("打开种子"), 0, parent);
  // The tool runs in its own process. The file can appear before its content, so the test waits
  // for both.
  ASSERT_TRUE(searchtest::WaitFor([&] { return std::filesystem::exists(args); }));
  ASSERT_TRUE(searchtest::WaitFor([&] { return !Env.Folder.Read("args.txt").empty(); }));
  EXPECT_EQ(Env.Folder.Read("args.txt"), "[" + torrent.string() + "]\n");
  // The "pwned" file does not exist, so no shell ran the path.
  EXPECT_FALSE(std::filesystem::exists(Env.Folder.Path() / "pwned"));

  // A program with options of its own, one of them quoted: the torrent stays one argument after them.
  std::filesystem::remove(args);
  // The program's own options are split like command words, with the quoted "two words" kept
  // together. The torrent path comes after them as one argument.
  Env.Options.TorrentDownloadTool =
      QString::fromStdString(tool.string()) + QStringLiteral(" --add \"two words\"");
  Choose(QStringLiteral("打开种子"), 0, parent);
  ASSERT_TRUE(searchtest::WaitFor([&] { return std::filesystem::exists(args); }));
  ASSERT_TRUE(searchtest::WaitFor([&] { return !Env.Folder.Read("args.txt").empty(); }));
  EXPECT_EQ(Env.Folder.Read("args.txt"), "[--add]\n[two words]\n[" + torrent.string() + "]\n");

  // No program, or one that does not start: the desktop opens the file.
  TUrlRecorder files(QStringLiteral("file"));
  // An empty program and one that cannot start each fall back to the desktop opening the file.
  for (const QString& program : {QString(), QString::fromStdString((Env.Folder / "no-such-tool").string())}) {
    Env.Options.TorrentDownloadTool = program;
    Choose(QStringLiteral("打开种子"), 0, parent);
  }
  // Two openings of the same file URL, one for each program tried, and no box.
  EXPECT_EQ(files.Urls, (QList<QUrl>{QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)}));
  EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
}

TEST_F(ResultList, ViewTorrentFile) {
  QStringList viewed;
  // The viewer callback receives the path.
  Env.List->SetViewTorrentFile([&viewed](const QString& path) { viewed << path; });
  const TNodeHandle group = Finished(QStringLiteral("A"), {"a1"});
  const QModelIndex parent = Env.Model().IndexOf(group);
  Env.View().expand(parent);
  Choose(QStringLiteral("查看种子"), 0, parent);
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("warning: 未下载为种子的磁力链接.")});
  const QString path =
      QString::fromStdString(Env.Folder.Write("Torrent/" + std::string(130, 'l') + ".torrent", "x").string());
  Env.Model().SetTorrentFile(Env.Model().HandleOf(Env.Model().index(0, 0, parent)), path);
  Choose(QStringLiteral("查看种子"), 0, parent);
  EXPECT_EQ(viewed, QStringList{path});
}

// Every box the list shows, each brought up by its command, in the language the windows were built in:
// the commands are chosen by their captions in that language too.
void ResultList::ExpectEveryBox() {
  // The language the windows were built in decides which caption of each pair is used.
  const bool english = InstalledLanguage() == TLanguage::English;
  const auto text = [english](const char* chinese, const char* inEnglish) {
    return Q(english ? inEnglish : chinese);
  };
  TDownloadOutcome outcome = TDownloadOutcome::Failed;
  // The download callback reads outcome by reference, so each case can change the result before
  // choosing "下载种子".
  Env.List->SetShowTorrentDownload([&outcome](TNodeHandle) { return outcome; });
  Env.List->SetViewTorrentFile([](const QString&) {});
  // The desktop has no program for magnet links.
  const TMagnetOpener::THandlerQuery previousQuery =
      TMagnetOpener::SetHandlerQuery([] { return std::optional<QString>(QString()); });
  // Full paths in the test folder, used both for the dialog answers and in the expected texts.
  const auto path = [this](const std::string& name) {
    return QString::fromStdString((Env.Folder / name).string());
  };
  const auto open = [this, &path](const std::string& name) {
    TFileDialogSeam::QueueFileName(path(name));
    Env.List->Btn_OpenResultClick();
  };
  // A folder, an empty file, three lines without links and 25 such lines: each opening gives a
  // different box.
  Env.Folder.MakeFolder("folder.txt");
  Env.Folder.Write("empty.txt", "");
  Env.Folder.Write("three.txt", "x\r\ny\r\nz\r\n");
  std::string lines;
  for (int i = 0; i < 25; ++i)
    lines += "no link\r\n";
  Env.Folder.Write("many.txt", lines);
  // The second case sets parent. The cases after it use it, so they must run in the order listed.
  QModelIndex parent; // the group row's, once it is there

  struct TCase {
    const char* Name;
    std::function<void()> Do;
    QString Box;         ///< "kind: text"
    bool Prefix = false; ///< the text goes on with what the system says
    int Answer = 0;
  };
  // Each case must raise exactly one box. Questions are answered no, so the group from the second
  // case stays to the end. Its row 1 holds an http link, which is what the "no magnet link" case
  // picks.
  const TCase cases[] = {
      {.Name = "save before any search",
       .Do = [this] { Env.List->Btn_SaveResultClick(); },
       .Box = text("warning: 未搜索过内容.", "warning: Nothing has been searched yet.")},
      {.Name = "view a torrent not downloaded",
       .Do =
           [&] {
             const TNodeHandle group = Finished(QStringLiteral("A - a 1 页"), {"a1"});
             // Row 1 gets an http address instead of a magnet link.
             Env.List->OnSearchResult(group, MakeTag("web", "http://127.0.0.1/elsewhere"),
                                      QStringLiteral("Ostrel"), QString());
             parent = Env.Model().IndexOf(group);
             Env.View().expand(parent);
             Choose(text("查看种子", "View torrent"), 0, parent);
           },
       .Box = text("warning: 未下载为种子的磁力链接.",
                   "warning: The magnet link has not been downloaded as a torrent.")},
      {.Name = "open a torrent not downloaded",
       .Do = [&] { Choose(text("打开种子", "Open torrent"), 0, parent); },
       .Box = text("warning: 未下载为种子的磁力链接.",
                   "warning: The magnet link has not been downloaded as a torrent.")},
      {.Name = "download failed",
       .Do = [&] { Choose(text("下载种子", "Download torrent"), 0, parent); },
       .Box = text("error: 下载失败.", "error: Download failed.")},
      {.Name = "download cancelled",
       .Do =
           [&] {
             outcome = TDownloadOutcome::Cancelled;
             Choose(text("下载种子", "Download torrent"), 0, parent);
           },
       .Box = text("warning: 下载已取消.", "warning: Download cancelled.")},
      {.Name = "download without a record",
       .Do =
           [&] {
             outcome = TDownloadOutcome::NoRecord;
             Choose(text("下载种子", "Download torrent"), 0, parent);
           },
       .Box = text("warning: 下载错误未执行.", "warning: Download error, nothing was done.")},
      {.Name = "download again",
       .Do =
           [&] {
             // Once the row has a torrent file, downloading again warns instead of downloading.
             Env.Model().SetTorrentFile(Env.Model().HandleOf(Env.Model().index(0, 0, parent)),
                                        QString::fromStdString(Env.Folder.Write("a1.torrent", "x").string()));
             Choose(text("下载种子", "Download torrent"), 0, parent);
           },
       .Box = text(
           "warning: 该磁力已下载为种子可以点击查看种子.",
           "warning: This magnet link is already downloaded as a torrent, click View torrent to see it.")},
      {.Name = "no download tool",
       .Do =
           [&] { Choose(text("用下载工具打开磁力链接", "Open magnet link with download tool"), 0, parent); },
       .Box = text("information: 未找到下载工具, 磁力链接已复制到剪贴板.",
                   "information: No download tool found, the magnet link was copied to the clipboard.")},
      {.Name = "no magnet link",
       .Do =
           [&] { Choose(text("用下载工具打开磁力链接", "Open magnet link with download tool"), 1, parent); },
       .Box = text("warning: 无效的磁力链接.", "warning: Invalid magnet link.")},
      {.Name = "delete a group row",
       .Do = [&] { Choose(text("删除", "Delete"), 0); },
       .Box = text("question: 是否删除?\r\nA - a 1 页\r\n这将删除该项所有的结果.",
                   "question: Delete?\r\nA - a page 1\r\nThis deletes all results of this item."),
       .Answer = TluBoxResult::kNo},
      {.Name = "clear from the menu",
       .Do = [&] { Choose(text("清空", "Clear"), 0); },
       .Box =
           text("question: 确认删除所有项的搜索结果?", "question: Delete the search results of all items?"),
       .Answer = TluBoxResult::kNo},
      {.Name = "clear from the tool bar",
       .Do = [this] { Env.List->Btn_ClearClick(); },
       .Box = text("question: 是否清空所有搜索的结果?", "question: Clear all search results?"),
       .Answer = TluBoxResult::kNo},
      {.Name = "save into a folder",
       .Do =
           [&] {
             TFileDialogSeam::QueueFileName(path("folder.txt"));
             Env.List->Btn_SaveResultClick();
           },
       .Box = (english ? QStringLiteral("error: Save failed: %1\r\n")
                       : QStringLiteral("error: 保存失败: %1\r\n"))
                  .arg(path("folder.txt")),
       .Prefix = true},
      {.Name = "open a folder",
       .Do = [&] { open("folder.txt"); },
       .Box = (english ? QStringLiteral("error: Open failed: %1\r\n")
                       : QStringLiteral("error: 打开失败: %1\r\n"))
                  .arg(path("folder.txt")),
       .Prefix = true},
      {.Name = "open an empty file",
       .Do = [&] { open("empty.txt"); },
       .Box = (english ? QStringLiteral("warning: %1\r\nThe file holds no search results.")
                       : QStringLiteral("warning: %1\r\n文件中没有搜索结果."))
                  .arg(path("empty.txt"))},
      {.Name = "open a file of bad lines",
       .Do = [&] { open("three.txt"); },
       .Box =
           (english ? QStringLiteral("warning: %1\r\nThese lines could not be read and were skipped: 1, 2, 3")
                    : QStringLiteral("warning: %1\r\n以下行无法读取, 已跳过: 第 1, 2, 3 行"))
               .arg(path("three.txt"))},
      {.Name = "open a file of many bad lines",
       .Do = [&] { open("many.txt"); },
       .Box =
           (english ? QStringLiteral("warning: %1\r\nThese lines could not be read and were skipped: "
                                     "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 "
                                     "and more, 25 lines in all")
                    : QStringLiteral(
                          "warning: %1\r\n以下行无法读取, 已跳过: 第 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "
                          "13, 14, 15, 16, 17, 18, 19, 20 行 等 25 行"))
               .arg(path("many.txt"))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // An Answer of 0 queues nothing, for boxes that ask no question.
    if (c.Answer != 0)
      TluMessageBoxSeam::QueueAnswer(c.Answer);
    c.Do();
    // TakeShown drains the boxes, so each case sees only its own.
    const std::vector<TluShownBox> boxes = TluMessageBoxSeam::TakeShown();
    ASSERT_EQ(boxes.size(), 1u);
    const QString shown = boxes[0].Kind + QStringLiteral(": ") + boxes[0].Text;
    // Prefix cases end in text from the system, so only their start is fixed.
    if (c.Prefix)
      EXPECT_TRUE(shown.startsWith(c.Box)) << shown.toStdString();
    else
      EXPECT_EQ(shown, c.Box);
    if (english) {
      // The English box text, including the translated caption "A - a page 1", must contain no
      // Chinese.
      testkit::ExpectNoChinese(boxes[0]);
    }
  }
  // Every question was answered no, so the single group made in the second case is still there.
  EXPECT_EQ(Env.Model().GroupCount(), 1) << "every question was answered no";

  // The file dialogs' captions and the kinds of file they offer.
  const std::vector<TFileDialogRequest> dialogs = TFileDialogSeam::TakeShown();
  // The save before any search opens no dialog. The save into the folder and the four openings
  // make 5.
  ASSERT_EQ(dialogs.size(), 5u);
  EXPECT_EQ(dialogs[0].Caption, text("保存所有搜索的结果", "Save all search results"));
  EXPECT_EQ(dialogs[1].Caption, text("打开搜索结果", "Open search results"));
  EXPECT_EQ(dialogs[1].Filter,
            text("( 搜索结果 ) (*.TXT *.txt *.csv *.CSV *.json *.JSON);;( 所有文件 ) (*)",
                 "( Search results ) (*.TXT *.txt *.csv *.CSV *.json *.JSON);;( All files ) (*)"));
  // Puts back the handler query replaced at the start.
  TMagnetOpener::SetHandlerQuery(previousQuery);
}

TEST_F(ResultList, EveryBox) {
  ExpectEveryBox();
}

TEST_F(ResultListInEnglish, EveryBox) {
  ExpectEveryBox();
}

// The list in English: columns, the pop-up menu, the filter field, the row hints and the status bar.
TEST_F(ResultListInEnglish, ColumnsMenuAndHints) {
  // The column titles come from the model in English.
  QStringList titles;
  for (int column = 0; column < TSearchResultModel::kColumnCount; ++column)
    titles << Env.Model().headerData(column, Qt::Horizontal).toString();
  EXPECT_EQ(titles,
            (QStringList{QStringLiteral("Name"), QStringLiteral("Magnet link"), QStringLiteral("Date"),
                         QStringLiteral("Size"), QStringLiteral("Popularity")}));
  // Setting a download callback adds "Download torrent" first, ahead of "View torrent".
  Env.List->SetShowTorrentDownload([](TNodeHandle) { return TDownloadOutcome::Cancelled; });
  Env.List->SetViewTorrentFile([](const QString&) {});
  EXPECT_EQ(MenuCaptions(),
            (QStringList{QStringLiteral("Download torrent"), QStringLiteral("View torrent"),
                         QStringLiteral("Open torrent"), QStringLiteral("Copy > Copy name|Copy magnet link"),
                         QStringLiteral("Delete"), QStringLiteral("Clear"), QString(),
                         QStringLiteral("Open magnet link with download tool")}));
  EXPECT_EQ(Env.Filter()->placeholderText(), QStringLiteral("Filter: words -exclude >1GB <4GB (Ctrl+K)"));

  // A saved file's page rows show their page part in English too; the hit hints are English throughout.
  const TNodeHandle group = Finished(QStringLiteral("Nimbrel磁力引擎 - ubuntu 2 页"), {"Kubuntu 22.04"});
  // "My own 页" does not end in a page number, so it is not treated as a page part.
  Finished(QStringLiteral("My own 页"), {"other"});
  // Only the trailing " 2 页" becomes " page 2"; the engine name keeps its Chinese.
  EXPECT_EQ(Env.GroupCaptions(),
            (QStringList{QStringLiteral("Nimbrel磁力引擎 - ubuntu page 2"), QStringLiteral("My own 页")}))
      << "only a page part is the program's own";
  // The status bar shows the last completion, "My own 页", in the English form "caption - results:
  // count".
  EXPECT_EQ(Env.Status->currentMessage(), QStringLiteral("My own 页 - results: 1"));
  // Each hint line's label is English, while the values stay as stored.
  EXPECT_EQ(searchtest::ShownHint(Env.Model().index(0, 0, Env.Model().IndexOf(group)).data(Qt::ToolTipRole)),
            QStringLiteral("Torrent name - Kubuntu 22.04\nMagnet link - magnet:?xt=urn:btih:1\nPublished - "
                           "2024-01-02\nTorrent size - 1.5 GB\nPopularity - 42"));
}

} // namespace

#include "ResultListTest.moc"
