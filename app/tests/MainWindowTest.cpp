/*
 * Tests the main window TQuillonForm with GoogleTest and Qt Test. Each fixture test fills a
 * temporary portable program folder with engines, sound data, Config.ini or torrent files, then
 * starts the window on that folder. Message boxes are recorded through TluMessageBoxSeam, and
 * desktop opens are collected in Opened. The tests drive actions, shortcuts and dialogs, then
 * check texts, options, files on disk and the config. A modal dialog is examined from a
 * QTimer::singleShot callback queued before the call that opens it; the check right after that
 * call expects the callback to have run. Language tests repeat the same steps under TLanguageScope
 * for Chinese and English and compare the English against the translation catalogue.
 */
#include "AppTestKit.h"

#include "DesktopOpener.h"
#include "DhtIndexStore.h"
#include "DhtSwarm.h"
#include "FileDialogs.h"
#include "FixtureSite.h"
#include "LuAboutDialog.h"
#include "LuBass.h"
#include "LuMessageBox.h"
#include "LuStdCtrls.h"
#include "LuVersion.h"
#include "MainWindow.h"
#include "MessageBoxSeam.h"
#include "OptionsForm.h"
#include "PlaySound.h"
#include "PluginItems.h"
#include "QuillonApplication.h"
#include "StateCatalogue.h"
#include "StateThread.h"
#include "TextAudit.h"
#include "engines/EngineSettingsForm.h"
#include "search/ResultList.h"
#include "search/SearchForm.h"
#include "search/SearchResultModel.h"
#include "torrent/DownloadForm.h"
#include "torrent/TorrentViewForm.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using testkit::Child;
using testkit::TLanguageScope;
using testkit::TPortableFolder;
using testkit::WaitFor;

namespace {

// Every window test answers boxes through the seam and starts without the network unless it asks.
class MainWindowTest : public ::testing::Test {
protected:
  // Reset comes before Enable, so each test starts with no recorded boxes left over from an
  // earlier test and with boxes answered by the seam.
  void SetUp() override {
    TluMessageBoxSeam::Reset();
    TluMessageBoxSeam::Enable(true);
  }
  // The reset is repeated on the way out, so no recorded boxes or seam state reach the next test.
  void TearDown() override { TluMessageBoxSeam::Reset(); }

  /// Starts the window on Folder; a real portable folder has its sound effects.
  std::unique_ptr<TQuillonForm> Start(bool statusNotice = false, bool sound = true) {
    // Passing sound=false leaves the sound data out, which lets a test start without it or add it
    // another way itself.
    if (sound)
      Folder.AddSound();
    // StatusNotice is passed straight through; only callers that pass true get the notice request
    // at start.
    auto form = std::make_unique<TQuillonForm>(
        TStartOptions{.ProgramFolder = Folder.ProgramFolder(), .StatusNotice = statusNotice});
    form->show();
    // EXPECT rather than ASSERT because gtest's ASSERT macros need a void function, and this one
    // returns the window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The window returns only after its start has finished, so callers may read Options,
    // PluginItems and StartErrors at once.
    EXPECT_TRUE(WaitFor([&form] { return form->StartedUp(); }));
    return form;
  }

  // Each test gets a fresh fixture, so this folder and everything written to it belong to one test
  // only.
  TPortableFolder Folder;
  // The URLs handed to the desktop opener, in the order they were asked for;
  // TitleBarButtonsOpenTheMakersPagesFromConfig reads them by index.
  QList<QUrl> Opened;
  // For the fixture's lifetime, the desktop opener is replaced by this lambda, which records each
  // request's Url and reports success.
  TDesktopOpener::TScoped Desktop{[this](const TluOpenRequest& request) {
    Opened.append(request.Url);
    return true;
  }};
};

/// The catalogue's English for a Chinese source text (whatever its context); empty when it has none.
QString CatalogueEnglish(const char* source) {
  // A missing source gives an empty list from value(), and value(0) of an empty list gives an
  // empty QString, hence "empty when it has none".
  return testkit::TranslationsBySource().value(QString::fromUtf8(source)).value(0);
}

/// The window's own texts: without the dialogs it owns and without the result list in its client area,
/// which their own tests check.
testkit::TShownTexts OwnTexts(TQuillonForm& form) {
  // Collects the widget paths to leave out: direct children that are windows of their own (owned
  // dialogs) and the central widget (the result list panel).
  QStringList others;
  for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow() || child == form.centralWidget())
      others.append(testkit::detail::WidgetPath(child, &form));
  }
  testkit::TShownTexts texts = testkit::WindowTexts(&form);
  // An entry is dropped when its path continues an excluded path with '/' or ':'. A path P removes
  // "P/..." and "P:..." but keeps a sibling such as "P2/...".
  std::erase_if(texts, [&others](const auto& entry) {
    return std::any_of(others.begin(), others.end(), [&entry](const QString& path) {
      return entry.first.startsWith(path + QLatin1Char('/')) ||
             entry.first.startsWith(path + QLatin1Char(':'));
    });
  });
  return texts;
}

// Flattens the tool bar to names: a separator becomes "|", a named action becomes its objectName,
// and an unnamed action is left out of the layout.
std::vector<std::string> ToolBarLayout(const TQuillonForm& form) {
  std::vector<std::string> items;
  for (QAction* action : Child<QToolBar>(&form, "ToolBar")->actions()) {
    if (action->isSeparator())
      items.emplace_back("|");
    else if (!action->objectName().isEmpty())
      items.push_back(action->objectName().toStdString());
  }
  return items;
}

} // namespace

// The Engines folder exists but is empty, so no engine loads and no engine icon is added.
TEST_F(MainWindowTest, FirstStartWithNothingShowsTheDesignedWindowAndWritesNothing) {
  Folder.Folder().MakeFolder("Engines");
  auto form = Start();

  // Only the Chinese title is checked here; WindowsShowTheirTextsInTheInstalledLanguage covers the
  // English one.
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Tovik  磁力链接搜索工具"));
  EXPECT_EQ(form->size(), QSize(548, 615));
  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the client area is fixed";
  EXPECT_EQ(ToolBarLayout(*form),
            (std::vector<std::string>{"Btn_Search", "|", "Btn_SaveResult", "Btn_OpenResult", "|", "Btn_Clear",
                                      "|", "Btn_DeleteTorrentFile", "Btn_Torrent2Magnet", "|", "Btn_Options",
                                      "|", "Btn_About"}));

  struct TButton {
    QAction* Action;
    const char* Hint;
    QKeySequence Shortcut;
  };
  const QToolBar* toolBar = Child<QToolBar>(form.get(), "ToolBar");
  // Each tool bar button's expected tool tip and shortcut. An empty QKeySequence means the button
  // has no shortcut.
  const TButton buttons[] = {
      {Child<QAction>(form.get(), "Btn_Search"), "搜索磁力链接.", QKeySequence(Qt::CTRL | Qt::Key_F)},
      {Child<QAction>(form.get(), "Btn_SaveResult"), "保存所有搜索的结果.",
       QKeySequence(Qt::CTRL | Qt::Key_S)},
      {Child<QAction>(form.get(), "Btn_OpenResult"), "打开搜索结果",
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
      {Child<QAction>(form.get(), "Btn_Clear"), "清空所有的搜索结果.", QKeySequence()},
      {Child<QAction>(form.get(), "Btn_DeleteTorrentFile"), "删除全部下载的种子文件.", QKeySequence()},
      {Child<QAction>(form.get(), "Btn_Torrent2Magnet"), "种子转磁力链接.",
       QKeySequence(Qt::CTRL | Qt::Key_O)},
      {Child<QAction>(form.get(), "Btn_Options"), "软件设置选项.", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
      {Child<QAction>(form.get(), "Btn_About"), "关于这软件.", QKeySequence(Qt::Key_F1)},
  };
  for (const TButton& b : buttons) {
    EXPECT_EQ(b.Action->toolTip(), QString::fromUtf8(b.Hint)) << b.Action->objectName().toStdString();
    EXPECT_EQ(b.Action->shortcut(), b.Shortcut) << b.Action->objectName().toStdString();
    // The tool button Qt made for the action. It must exist before its size can be read, hence
    // ASSERT rather than EXPECT.
    QWidget* button = toolBar->widgetForAction(b.Action);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(39, 38)) << b.Action->objectName().toStdString();
  }
  EXPECT_EQ(toolBar->iconSize(), QSize(32, 32));
  EXPECT_EQ(Child<QAction>(form.get(), "Act_Quit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  // Eight 32-pixel icons and five 16-pixel ones without engines. The next test expects six
  // 16-pixel icons once one engine loads.
  EXPECT_EQ(form->Icon32().size(), 8);
  EXPECT_EQ(form->Icon16().size(), 5) << "no engine adds an icon";
  // Every icon must give a pixmap at 16x16 for ratio 1. At ratio 2 its device-independent size
  // must still be 16x16, so the icon has a 32-pixel image for high-DPI screens.
  for (const QIcon& icon : form->Icon16() + form->Icon32()) {
    EXPECT_FALSE(icon.pixmap(QSize(16, 16), 1.0).isNull());
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 2.0).deviceIndependentSize(), QSizeF(16, 16)) << "crisp at 2x";
  }

  // The title-bar buttons sit right of the link label, at the end of the tool bar.
  const auto left = [&form](const char* name) {
    // The widget's left edge in window coordinates, so widgets on different parents can be
    // compared.
    return Child<QWidget>(form.get(), name)->mapTo(form.get(), QPoint()).x();
  };
  EXPECT_GT(left("TitleBarItems0"), left("Lab_Link"));
  EXPECT_GT(left("TitleBarItems1"), left("TitleBarItems0"));
  // The central widget is the result list's panel itself, which holds the filter field and the
  // tree.
  EXPECT_EQ(form->centralWidget(), form->ResultList()->Panel()) << "the filter field above the list";
  EXPECT_TRUE(form->centralWidget()->isAncestorOf(Child<QTreeView>(form.get(), "SearchResultTree")));

  // The defaults that hold with no Config.ini: no plugins, no download-open, no tool, no deletion
  // on exit, and the options dialog's boxes to match.
  EXPECT_EQ(form->PluginItems().Count(), 0);
  EXPECT_FALSE(form->Options().DownloadOpen);
  EXPECT_TRUE(form->Options().TorrentDownloadTool.isEmpty());
  EXPECT_FALSE(form->Options().DeleteTorrentFile);
  EXPECT_FALSE(Child<QCheckBox>(form->OptionsForm(), "cb_DownOvOpen")->isChecked());
  EXPECT_FALSE(Child<QCheckBox>(form->OptionsForm(), "cb_DeleteTorrentFile")->isChecked());
  EXPECT_TRUE(form->StartErrors().isEmpty()) << form->StartErrors().join(u'\n').toStdString();
  EXPECT_TRUE(TluMessageBoxSeam::TakeShown().empty());

  // The window is closed and destroyed before the check, so a config written during close or
  // destruction would also be caught.
  form->close();
  form.reset();
  EXPECT_FALSE(Folder.HasConfig()) << "a start and a close write nothing";
}

TEST_F(MainWindowTest, BadModuleAndMissingSoundDataAreListedInOneBoxAndStartUpGoesOn) {
  // Broken.so holds plain text and so fails to load. The good engine added after it shows that one
  // bad module does not stop the loading of others.
  Folder.AddEngineFile("Broken.so", "this is no shared object");
  Folder.AddEngine("OstrelEngine.so");
  Folder.AddAudioLibraryOnly(); // data/Sound.dat is missing
  // DownloadOpen=1 is set to show that reading the options still happens after both start errors.
  Folder.WriteConfig("[Options]\nDownloadOpen=1\n");
  // The loader's reason for the module that is none, as the box words it in each language.
  const char* const reason = "不是 ELF 文件 (文件头的标记不对).";
  // The Chinese case expects the source text. The English case expects the catalogue's English,
  // which is looked up before the scope changes the language.
  for (const auto& [language, why] : {std::pair{TLanguage::Chinese, QString::fromUtf8(reason)},
                                      std::pair{TLanguage::English, CatalogueEnglish(reason)}}) {
    SCOPED_TRACE(language == TLanguage::English ? "English" : "Chinese");
    TLanguageScope scope(language);
    // Sound is false so that Start does not add the sound data that AddAudioLibraryOnly left out
    // on purpose.
    auto form = Start(false, false);

    // TakeShown empties the record, so each language iteration sees only its own start's boxes.
    const auto shown = TluMessageBoxSeam::TakeShown();
    ASSERT_EQ(shown.size(), 1u) << "one box for every failure";
    EXPECT_EQ(shown[0].Kind, QStringLiteral("error"));
    EXPECT_TRUE(shown[0].Text.contains(QStringLiteral("Broken.so"))) << shown[0].Text.toStdString();
    EXPECT_TRUE(shown[0].Text.contains(QStringLiteral("Sound.dat"))) << shown[0].Text.toStdString();
    // An empty expected reason would be contained in any text, so the contains check below would
    // pass for nothing.
    ASSERT_FALSE(why.isEmpty());
    EXPECT_TRUE(shown[0].Text.contains(why)) << shown[0].Text.toStdString();
    if (language == TLanguage::English) {
      testkit::ExpectNoChinese(shown[0]);
    }
    // Two errors, one for Broken.so and one for the missing Sound.dat, gathered into the one box
    // checked above.
    EXPECT_EQ(form->StartErrors().size(), 2);

    EXPECT_TRUE(form->isVisible());
    EXPECT_GE(form->PluginItems().Count(), 1) << "the good engine after the bad one is loaded";
    EXPECT_EQ(form->Icon16().size(), 6) << "the good engine's icon is appended";
    EXPECT_TRUE(form->Options().DownloadOpen) << "the options are read after the failures";
    EXPECT_FALSE(form->Sounds().SoundLoaded()) << "failed sound stays silent";
    form->close();
  }
}

TEST_F(MainWindowTest, OptionsComeFromConfigAndTheDialogChangesOnlyTheRunningValues) {
  // Three options are read from config. The snapshot taken next shows later that neither the
  // dialog nor closing rewrites the file.
  Folder.WriteConfig("[Options]\nDownloadOpen=1\nTorrentDownloadTool=/usr/bin/transmission-gtk\n"
                     "DeleteTorrentFile=0\n");
  const std::string before = Folder.ReadConfig();
  auto form = Start();
  EXPECT_TRUE(form->Options().DownloadOpen);
  EXPECT_EQ(form->Options().TorrentDownloadTool, QStringLiteral("/usr/bin/transmission-gtk"));
  EXPECT_FALSE(form->Options().DeleteTorrentFile);

  bool sawDialog = false;
  // Queued 50 ms ahead, this callback runs while the options dialog opened by Ctrl+, is up;
  // sawDialog proves it ran.
  QTimer::singleShot(50, form.get(), [&] {
    TOptionsForm* dialog = form->OptionsForm();
    sawDialog = QTest::qWaitForWindowExposed(dialog) && dialog->isModal();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("选项"));
    EXPECT_EQ(Child<QLabel>(dialog, "sLabel1")->text(), QStringLiteral("默认下载种子关联程序 ↓"));
    EXPECT_EQ(Child<QCheckBox>(dialog, "cb_DownOvOpen")->text(), QStringLiteral("种子下载完成查看种子信息"));
    EXPECT_EQ(Child<QCheckBox>(dialog, "cb_DeleteTorrentFile")->text(),
              QStringLiteral("退出程序删除所有种子文件"));
    QLineEdit* tool = Child<QLineEdit>(dialog, "Edit_OpenTorrent");
    EXPECT_EQ(tool->maxLength(), 255);
    EXPECT_EQ(tool->text(), QStringLiteral("/usr/bin/transmission-gtk"));
    // On the box itself: a check box stretched by the layout does not react right of its text.
    for (QCheckBox* box :
         {Child<QCheckBox>(dialog, "cb_DownOvOpen"), Child<QCheckBox>(dialog, "cb_DeleteTorrentFile")})
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    tool->selectAll();
    // Typing replaces the selected tool path. The browse button then overwrites it, so the
    // expected final value is "/opt/chosen", not "/opt/qbt".
    QTest::keyClicks(tool, QStringLiteral("/opt/qbt"));
    TFileDialogSeam::Enable(true);
    // With the file-dialog seam enabled, the browse button gets the queued name instead of showing
    // a real file dialog. The seam is reset straight after, so it cannot affect later dialogs.
    TFileDialogSeam::QueueFileName(QStringLiteral("/opt/chosen"));
    QTest::mouseClick(Child<QToolButton>(dialog, "Btn_Browse"), Qt::LeftButton);
    TFileDialogSeam::Reset();
    // Escape closes the dialog, yet the changes made in it stay in Options, as the checks after it
    // expect.
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  // The call returns only after the callback above has closed the dialog, so the checks below see
  // its effect.
  QTest::keyClick(form.get(), Qt::Key_Comma, Qt::ControlModifier); // Ctrl+, opens the options
  EXPECT_TRUE(sawDialog);
  EXPECT_FALSE(form->Options().DownloadOpen);
  EXPECT_TRUE(form->Options().DeleteTorrentFile);
  EXPECT_EQ(form->Options().TorrentDownloadTool, QStringLiteral("/opt/chosen"));
  // Config.ini is compared byte for byte before destruction and again after, so neither the dialog
  // nor the shutdown may write it.
  EXPECT_EQ(Folder.ReadConfig(), before) << "the options dialog writes nothing";
  form->close();
  form.reset();
  EXPECT_EQ(Folder.ReadConfig(), before);
}

TEST_F(MainWindowTest, DeleteAllRemovesDownloadsOnlyAndCountsWhatWentAway) {
  // Both texts carry %1. The information box fills it with the count removed, and the warning with
  // the count left behind.
  const char* const deletedText = "清理完毕,共删除 - %1 个种子文件.";
  const char* const remainingText = "有 %1 个种子文件无法删除.";
  struct TLanguageCase {
    TLanguage Language;
    QString Deleted;   // the information box's text, %1 the count
    QString Remaining; // the warning's
  };
  const TLanguageCase languages[] = {
      {TLanguage::Chinese, QString::fromUtf8(deletedText), QString::fromUtf8(remainingText)},
      {TLanguage::English, CatalogueEnglish(deletedText), CatalogueEnglish(remainingText)},
  };
  // Names as the downloads give them: a hash text of either form, in any letter case, and ".torrent".
  const std::string hex = "b47e77f1c18e3d4bcfac1ec05d6a16203bcd0fe0";
  // Download names are checked in three forms: a lowercase hash, an uppercase one, and a base32
  // one, each followed by ".torrent".
  const std::string upper = "B47E77F1C18E3D4BCFAC1EC05D6A16203BCD0FE1";
  const std::string base32 = "WR7HP4OBRY6UXT5MD3AF22QWEA542D7A";
  // A name shaped like a download, which the RemoveFile wrapper below refuses to delete in the
  // failure cases.
  const std::string locked = "0123456789abcdef0123456789abcdef01234567.torrent";
  struct TCase {
    const char* Name;
    std::vector<std::string> Files; // under Torrent/
    bool MakeFolder = true;
    std::string Undeletable; // a file the seam refuses to delete
    int Deleted;
    std::vector<std::string> Kept;
    std::vector<std::string> Boxes;        // kinds shown, in order
    std::vector<std::string> Links = {};   // under Torrent/, each to ../outside.torrent
    std::vector<std::string> Folders = {}; // under Torrent/, each holding a file
  };
  // First case: four files go (the three hash names and the dotted ".part" leftover), while the
  // box counts 3. Different letter case in ".TORRENT", a ".part" without the leading dot or with a
  // non-matching middle, a subfolder, other names, links and folders all stay.
  const TCase cases[] = {
      {.Name = "downloads and their leftovers go, nothing else",
       .Files = {hex + ".torrent", upper + ".torrent", base32 + ".torrent",
                 "." + hex + ".torrent.0badf00d.part", "a.torrent", "B.TORRENT", hex + ".TORRENT",
                 "notes.txt", hex + ".torrent.part", "." + hex + ".torrent.random.part",
                 "sub/" + upper + ".torrent"},
       .Undeletable = {},
       .Deleted = 3,
       .Kept = {"a.torrent", "B.TORRENT", hex + ".TORRENT", "notes.txt", hex + ".torrent.part",
                "." + hex + ".torrent.random.part", "sub/" + upper + ".torrent"},
       .Boxes = {"information"},
       .Links = {"0000000000000000000000000000000000000000.torrent",
                 ".0000000000000000000000000000000000000000.torrent.12345678.part"},
       .Folders = {"1111111111111111111111111111111111111111.torrent"}},
      {.Name = "only a link and a folder named like downloads",
       .Files = {},
       .Undeletable = {},
       .Deleted = 0,
       .Kept = {},
       .Boxes = {},
       .Links = {"0000000000000000000000000000000000000000.torrent"},
       .Folders = {"1111111111111111111111111111111111111111.torrent"}},
      {.Name = "empty folder", .Files = {}, .Undeletable = {}, .Deleted = 0, .Kept = {}, .Boxes = {}},
      {.Name = "missing folder",
       .Files = {},
       .MakeFolder = false,
       .Undeletable = {},
       .Deleted = 0,
       .Kept = {},
       .Boxes = {}},
      {.Name = "a file that cannot be deleted",
       .Files = {hex + ".torrent", locked},
       .Undeletable = locked,
       .Deleted = 1,
       .Kept = {locked},
       .Boxes = {"information", "warning"}},
      {.Name = "nothing could be deleted",
       .Files = {locked},
       .Undeletable = locked,
       .Deleted = 0,
       .Kept = {locked},
       .Boxes = {"warning"}},
  };
  for (const TLanguageCase& l : languages)
    for (const TCase& c : cases) {
      SCOPED_TRACE(l.Language == TLanguage::English ? "English" : "Chinese");
      TLanguageScope scope(l.Language);
      // A fresh folder per language and case, so one case's deletions never affect the next.
      TPortableFolder folder;
      if (c.MakeFolder)
        folder.Folder().MakeFolder("Torrent");
      for (const std::string& file : c.Files)
        folder.Folder().Write(std::filesystem::path("Torrent") / file, "d4:infode");
      // The file every link points to. It sits outside Torrent/ and must keep its content however
      // the links are handled.
      folder.Folder().Write("outside.torrent", "d4:infode");
      for (const std::string& link : c.Links)
        std::filesystem::create_symlink("../outside.torrent", folder.Path() / "Torrent" / link);
      for (const std::string& inner : c.Folders)
        folder.Folder().Write(std::filesystem::path("Torrent") / inner / "inside", "x");
      // The window is only constructed, not shown or started; triggering the action directly does
      // not need a visible window.
      TQuillonForm form(TStartOptions{.ProgramFolder = folder.ProgramFolder(), .StatusNotice = false});
      // The original remover is copied before the hook is replaced, so the wrapper delegates to it
      // instead of calling itself.
      const auto defaultRemove = form.RemoveFile;
      form.RemoveFile = [&](const std::filesystem::path& file) {
        return file.filename() != c.Undeletable && defaultRemove(file);
      };
      (void)TluMessageBoxSeam::TakeShown();
      Child<QAction>(&form, "Btn_DeleteTorrentFile")->trigger();
      const auto shown = TluMessageBoxSeam::TakeShown();
      std::vector<std::string> kinds;
      for (const auto& box : shown)
        kinds.push_back(box.Kind.toStdString());
      EXPECT_EQ(kinds, c.Boxes) << c.Name;
      if (!shown.empty() && shown[0].Kind == QStringLiteral("information")) {
        EXPECT_EQ(shown[0].Text, l.Deleted.arg(c.Deleted)) << c.Name;
      }
      if (!shown.empty() && shown.back().Kind == QStringLiteral("warning")) {
        // Every warning case has exactly one undeletable file, so the remaining count is always 1.
        EXPECT_EQ(shown.back().Text, l.Remaining.arg(1)) << c.Name;
      }
      if (l.Language == TLanguage::English) {
        SCOPED_TRACE(c.Name);
        for (const auto& box : shown)
          testkit::ExpectNoChinese(box);
      }
      for (const std::string& kept : c.Kept)
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Torrent" / kept)) << c.Name << ": " << kept;
      // Every file the case wrote must exist exactly when it is listed in Kept. This is what
      // proves that the files not listed were removed.
      for (const std::string& file : c.Files) {
        const bool kept = std::find(c.Kept.begin(), c.Kept.end(), file) != c.Kept.end();
        EXPECT_EQ(std::filesystem::exists(folder.Path() / "Torrent" / file), kept) << c.Name << ": " << file;
      }
      // Links stay links, their target untouched; folders keep what they hold.
      for (const std::string& link : c.Links)
        EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "Torrent" / link)) << c.Name << ": " << link;
      EXPECT_EQ(folder.Folder().Read("outside.torrent"), "d4:infode") << c.Name;
      for (const std::string& inner : c.Folders)
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Torrent" / inner / "inside")) << c.Name;
    }
}

TEST_F(MainWindowTest, ClosingWithTheOptionDeletesTheTorrentFiles) {
  // The same removal rules on close as for the tool bar action. The download and its leftover go,
  // while keep.txt, mine.torrent, a folder and a link named like downloads, and the link's target
  // stay.
  const std::string hash = "b47e77f1c18e3d4bcfac1ec05d6a16203bcd0fe0";
  const std::filesystem::path torrents = Folder.Path() / "Torrent";
  Folder.Folder().Write("Torrent/" + hash + ".torrent", "x");
  Folder.Folder().Write("Torrent/." + hash + ".torrent.0123abcd.part", "x");
  Folder.Folder().Write("Torrent/keep.txt", "x");
  Folder.Folder().Write("Torrent/mine.torrent", "x");
  Folder.Folder().Write("Torrent/" + std::string(40, '1') + ".torrent/inside", "x");
  Folder.Folder().Write("elsewhere.torrent", "x");
  std::filesystem::create_symlink("../elsewhere.torrent", torrents / (std::string(40, '2') + ".torrent"));
  auto form = Start();
  // The option is set on the running values only, without the dialog; close reads it from there.
  form->Options().DeleteTorrentFile = true;
  form->close();
  EXPECT_FALSE(std::filesystem::exists(torrents / (hash + ".torrent")));
  EXPECT_FALSE(std::filesystem::exists(torrents / ("." + hash + ".torrent.0123abcd.part")));
  EXPECT_TRUE(std::filesystem::exists(torrents / "keep.txt"));
  EXPECT_TRUE(std::filesystem::exists(torrents / "mine.torrent"));
  EXPECT_TRUE(std::filesystem::exists(torrents / (std::string(40, '1') + ".torrent") / "inside"));
  EXPECT_TRUE(std::filesystem::is_symlink(torrents / (std::string(40, '2') + ".torrent")));
  EXPECT_TRUE(std::filesystem::exists(Folder.Path() / "elsewhere.torrent"));
  // Unlike the tool bar action, removal on close shows no box.
  EXPECT_TRUE(TluMessageBoxSeam::TakeShown().empty()) << "without a message";
}

TEST_F(MainWindowTest, StatusNoticeTakesOnlyGoodDocumentsAndOpensOnlyWebAddresses) {
  // A local HTTP fixture. InstallStateDocuments serves one state document per /state/... root used
  // below.
  TFixtureSite site;
  InstallStateDocuments(site);
  struct TCase {
    const char* Root;
    bool Changes;
    QString Caption;
    QString Url;
    bool ClickOpens;
  };
  // Per root: whether the caption changes, the caption and address expected, and whether a click
  // opens anything. For the file URL the caption changes, but the click opens nothing.
  const TCase cases[] = {
      {"/state/good", true, QString::fromUtf8(kStateGoodName), QString::fromUtf8(kStateGoodUrl), true},
      {"/state/no-url", false, {}, {}, true},
      {"/state/empty-name", false, {}, {}, true},
      {"/state/not-json", false, {}, {}, true},
      {"/state/html-caption", true, QString::fromUtf8(kStateHtmlCaption),
       QStringLiteral("https://quillon.app/"), true},
      {"/state/file-url", true, QStringLiteral("本地文件"), QStringLiteral("file:///etc/passwd"), false},
      {"/state/missing", false, {}, {}, true},
  };
  for (const TCase& c : cases) {
    TPortableFolder folder;
    // Each case starts a window whose state server is that case's root. HomePage gives the address
    // that stays in use when the document is rejected.
    folder.WriteConfig("[Hosts]\nStateServer=" + site.Url(c.Root) + "\nHomePage=https://home.example/\n");
    TQuillonForm form(TStartOptions{.ProgramFolder = folder.ProgramFolder(), .StatusNotice = true});
    QList<QUrl> opened;
    // This case's own opener records the clicks in its own list, separate from the fixture's
    // Opened.
    const TDesktopOpener::TScoped desktop([&opened](const TluOpenRequest& request) {
      opened.append(request.Url);
      return true;
    });
    QLabel* link = Child<QLabel>(&form, "Lab_Link");
    const QString initialCaption = link->text();
    form.show();
    // The window asks for "tovik/State.txt" under the configured root. For "/state/good" the
    // request path is "/state/good/tovik/State.txt".
    const std::string path = std::string(c.Root) + "/tovik/State.txt";
    // Waiting for the request first means the checks below run after the window has asked, not
    // before.
    ASSERT_TRUE(WaitFor([&] { return site.RequestCount(path) > 0; })) << c.Root;
    if (c.Changes) {
      EXPECT_TRUE(WaitFor([&] { return link->text() != initialCaption; })) << c.Root;
      EXPECT_EQ(link->text(), c.Caption) << c.Root;
      // The HTML caption case must appear as plain text, so markup in a notice is never rendered.
      EXPECT_EQ(link->textFormat(), Qt::PlainText) << c.Root;
      EXPECT_EQ(form.LinkAddress(), c.Url) << c.Root;
    } else {
      // A rejected document gives no event to wait for, so a fixed 300 ms wait gives a late wrong
      // change the time to show.
      QTest::qWait(300);
      EXPECT_EQ(link->text(), initialCaption) << c.Root;
      EXPECT_EQ(form.LinkAddress(), QStringLiteral("https://home.example/")) << c.Root;
    }
    QTest::mouseClick(link, Qt::LeftButton);
    // The file URL case sets its caption and address, yet clicking it opens nothing; every other
    // case opens exactly one address.
    EXPECT_EQ(opened.size(), c.ClickOpens ? 1 : 0) << c.Root;
    if (c.ClickOpens && !opened.isEmpty()) {
      EXPECT_EQ(opened[0].toString(), c.Changes ? c.Url : QStringLiteral("https://home.example/")) << c.Root;
    }
    form.close();
  }
}

TEST_F(MainWindowTest, ClosingWhileTheStatusServerNeverAnswersIsImmediate) {
  TFixtureSite site;
  InstallStateDocuments(site);
  // The "/state/hang" root never answers, so the notice request is still pending when the window
  // closes.
  Folder.WriteConfig("[Hosts]\nStateServer=" + site.Url("/state/hang") + "\n");
  auto form = Start(true);
  ASSERT_TRUE(WaitFor([&] { return site.RequestCount("/state/hang/tovik/State.txt") > 0; }));
  // The time is measured across close and destruction. A shutdown that waited on the pending
  // request would exceed 2500 ms.
  const auto started = std::chrono::steady_clock::now();
  form->close();
  EXPECT_FALSE(form->isVisible()) << "the window leaves the screen at once";
  form.reset();
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, std::chrono::milliseconds(2500)) << "closing waited for the silent server";
}

TEST_F(MainWindowTest, NoticeArrivingAfterCloseBeganIsDropped) {
  auto form = Start();
  form->close();
  // The window has no notice request here, so the call stands in for a notice arriving after
  // close; the label must not take it.
  form->ShowStateNotice(QStringLiteral("late"), QStringLiteral("https://late.example/"));
  EXPECT_NE(Child<QLabel>(form.get(), "Lab_Link")->text(), QStringLiteral("late"));
}

TEST(MainWindowStateDocument, ParsesOnlyStrictDocumentsWithBothTexts) {
  struct TCase {
    const char16_t* Text;
    bool Valid;
  };
  // Valid only with a top-level StateBar object holding a non-empty string name and a url; extra
  // keys are ignored. Single quotes, a trailing comma, an array or empty text fail.
  const TCase cases[] = {
      {u"{\"StateBar\":{\"name\":\"a\",\"url\":\"http://x\"}}", true},
      {u"{\"StateBar\":{\"name\":\"a\",\"url\":\"http://x\",\"more\":1},\"x\":2}", true},
      {u"{\"StateBar\":{\"name\":\"a\"}}", false},
      {u"{\"StateBar\":{\"name\":\"\",\"url\":\"http://x\"}}", false},
      {u"{\"StateBar\":{\"name\":1,\"url\":\"http://x\"}}", false},
      {u"{\"StateBar\":\"text\"}", false},
      {u"{'StateBar':{'name':'a','url':'b'}}", false},
      {u"{\"StateBar\":{\"name\":\"a\",\"url\":\"http://x\"},}", false},
      {u"[1,2]", false},
      {u"", false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ParseStateDocument(c.Text).has_value(), c.Valid) << QString::fromUtf16(c.Text).toStdString();
}

TEST_F(MainWindowTest, TitleBarButtonsOpenTheMakersPagesFromConfig) {
  // TitleBarItems0 opens HomePage and TitleBarItems1 opens MakerPage. Opened keeps the click
  // order, so the indices below follow the clicks.
  Folder.WriteConfig("[Hosts]\nHomePage=https://home.example/\nMakerPage=http://maker.example/\n");
  auto form = Start();
  QTest::mouseClick(Child<QToolButton>(form.get(), "TitleBarItems0"), Qt::LeftButton);
  QTest::mouseClick(Child<QToolButton>(form.get(), "TitleBarItems1"), Qt::LeftButton);
  ASSERT_EQ(Opened.size(), 2);
  EXPECT_EQ(Opened[0].toString(), QStringLiteral("https://home.example/"));
  EXPECT_EQ(Opened[1].toString(), QStringLiteral("http://maker.example/"));
  form->close();
}

TEST_F(MainWindowTest, AboutBoxShowsItsTextsAndPlaysSoundZeroWhileOpen) {
  Folder.AddSound();
  auto form = Start();
  ASSERT_TRUE(form->Sounds().SoundLoaded());
  QStringList soundLog;
  // The hooks log each play and stop call, so their order around the about box can be checked.
  form->luBass().OnPlay = [&] { soundLog << QStringLiteral("play"); };
  form->luBass().OnStop = [&] { soundLog << QStringLiteral("stop"); };

  bool checked = false;
  // Runs while the about box opened by F1 is up. The box must already have started sound 0 once,
  // with no stop yet.
  QTimer::singleShot(50, form.get(), [&] {
    QDialog* dialog = form->luAboutDialog().AboutDlg();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("关于."));
    // The 98 x 139 picture with Width 258 and Height 0: 98 + 258 + 16 by 139 + 0 + 16.
    EXPECT_EQ(dialog->size(), QSize(372, 155));
    const QStringList lines = form->luAboutDialog().Text();
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("软件: Tovik  磁力链接搜索工具"));
    EXPECT_EQ(lines[1], QStringLiteral("版本: 1.0.0.1"));
    // Each of the seven lines must start with its label. Only the first two are checked in full,
    // since the rest come from data.
    const char* labels[] = {"软件: ", "版本: ", "作者: ", "版权所有(C): ", "QQ: ", "E-Mail: ", "网站: "};
    for (int i = 0; i < 7; ++i)
      EXPECT_TRUE(lines[i].startsWith(QString::fromUtf8(labels[i]))) << i;
    EXPECT_EQ(soundLog, QStringList{QStringLiteral("play")}) << "sound 0 starts when the box appears";
    checked = true;
    dialog->reject();
  });
  QTest::keyClick(form.get(), Qt::Key_F1);
  EXPECT_TRUE(checked);
  // The second entry proves the stop comes when the box is rejected, after the single play.
  EXPECT_EQ(soundLog, (QStringList{QStringLiteral("play"), QStringLiteral("stop")}))
      << "the sound stops when the box closes";
  form->close();
}

// The main window, its options dialog and its about box, each built once in Chinese and once in English.
TEST_F(MainWindowTest, WindowsShowTheirTextsInTheInstalledLanguage) {
  // Values set in config show up in the dialogs, so they are listed as data that must not change
  // between languages.
  Folder.WriteConfig("[Options]\nTorrentDownloadTool=/usr/bin/transmission-gtk\nDownloadOpen=1\n"
                     "[Hosts]\nMakerPage=https://maker.example/\n");
  struct TShown {
    testkit::TShownTexts Main;
    testkit::TShownTexts Options;
    testkit::TShownTexts About;
    QStringList AboutLines;
    QImage Picture;
  };
  // Builds a whole window in the given language and collects the texts of the main window, the
  // options dialog and the about box, the about lines and the about picture. The window is closed
  // before the scope restores the language.
  const auto collect = [this](TLanguage language) {
    TLanguageScope scope(language);
    TShown shown;
    auto form = Start();
    shown.Main = OwnTexts(*form);
    QTimer::singleShot(50, form.get(), [&] {
      TOptionsForm* dialog = form->OptionsForm();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
      shown.Options = testkit::WindowTexts(dialog);
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    Child<QAction>(form.get(), "Btn_Options")->trigger();
    // A null about dialog returns early without texts, so the ASSERT on chinese.About below
    // reports that the box never appeared.
    QTimer::singleShot(50, form.get(), [&] {
      QDialog* dialog = form->luAboutDialog().AboutDlg();
      if (dialog == nullptr)
        return;
      shown.About = testkit::WindowTexts(dialog);
      dialog->reject();
    });
    Child<QAction>(form.get(), "Btn_About")->trigger();
    shown.AboutLines = form->luAboutDialog().Text();
    shown.Picture = form->luAboutDialog().Image().toImage();
    form->close();
    return shown;
  };
  // The two languages run one after the other on the same Folder, each with its own window.
  const TShown chinese = collect(TLanguage::Chinese);
  const TShown english = collect(TLanguage::English);

  ASSERT_FALSE(chinese.Options.empty());
  ASSERT_FALSE(chinese.About.empty()) << "the about box was not shown";
  EXPECT_EQ(chinese.Main.at(QStringLiteral(".:title")), QStringLiteral("Tovik  磁力链接搜索工具"));
  // Settings and addresses are data: the same in both.
  const QStringList data{QStringLiteral("/usr/bin/transmission-gtk"),
                         QStringLiteral("https://maker.example/")};
  // Every shown text must differ between the two languages except the listed data values.
  testkit::ExpectTranslated(chinese.Main, english.Main, data);
  testkit::ExpectTranslated(chinese.Options, english.Options, data);
  testkit::ExpectTranslated(chinese.About, english.About, data);
  // The about box's lines are filled patterns: the catalogue holds the patterns, not the lines.
  ASSERT_EQ(english.AboutLines.size(), 7);
  EXPECT_EQ(english.AboutLines[0],
            CatalogueEnglish("软件: %1").arg(CatalogueEnglish("Tovik  磁力链接搜索工具")));
  EXPECT_EQ(english.AboutLines[1], CatalogueEnglish("版本: %1").arg(QString::fromLatin1(kProgramVersion)));
  EXPECT_EQ(english.AboutLines[6],
            CatalogueEnglish("网站: %1").arg(QStringLiteral("https://maker.example/")));
  EXPECT_EQ(chinese.AboutLines[6], QStringLiteral("网站: https://maker.example/"));
  // The painted caption under the picture's icon follows the language too.
  EXPECT_NE(chinese.Picture, english.Picture);
}

TEST_F(MainWindowTest, EscapedExceptionIsShownAndTheProgramGoesOn) {
  auto form = Start();
  (void)TluMessageBoxSeam::TakeShown();
  // The exception leaves a slot run by the event loop. The window must catch it, show its what()
  // text in an error box and keep running.
  QTimer::singleShot(0, form.get(), [] { throw std::runtime_error("处理程序出错"); });
  bool shown = false;
  // Boxes are drained on every poll, so the flag remembers a match seen in an earlier poll.
  EXPECT_TRUE(WaitFor([&shown] {
    for (const auto& box : TluMessageBoxSeam::TakeShown())
      shown = shown || (box.Kind == QStringLiteral("error") && box.Text == QStringLiteral("处理程序出错"));
    return shown;
  }));
  EXPECT_TRUE(form->isVisible());
  form->close();
}

TEST_F(MainWindowTest, AnExceptionWithoutAMessageIsShownAsUnknownInTheInstalledLanguage) {
  const char* const unknown = "未知的错误!";
  for (const auto& [language, expected] : {std::pair{TLanguage::Chinese, QString::fromUtf8(unknown)},
                                           std::pair{TLanguage::English, CatalogueEnglish(unknown)}}) {
    TLanguageScope scope(language);
    auto form = Start();
    (void)TluMessageBoxSeam::TakeShown();
    // An exception that is not a std::exception carries no message. The box must show the fixed
    // "unknown error" text in the language in force.
    QTimer::singleShot(0, form.get(), [] { throw 42; });
    QStringList texts;
    EXPECT_TRUE(WaitFor([&texts] {
      for (const auto& box : TluMessageBoxSeam::TakeShown())
        texts.append(box.Text);
      return !texts.isEmpty();
    }));
    // Exactly one box with that text: nothing before it and no second box for the same exception.
    EXPECT_EQ(texts, QStringList{expected});
    form->close();
  }
}

// The viewer and the options dialog open centred on the desktop, wherever the main window was moved.
TEST_F(MainWindowTest, ViewerAndOptionsOpenCentredOnTheDesktop) {
  auto form = Start();
  // The main window is moved to the corner, so a dialog centred on it would miss the desktop
  // centre.
  form->move(0, 0);
  const QPoint desktopCentre = form->screen()->availableGeometry().center();
  const auto expectCentred = [&desktopCentre](QWidget* window) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    const QPoint off = window->frameGeometry().center() - desktopCentre;
    // One pixel of Manhattan distance is allowed, because an odd size cannot centre exactly.
    EXPECT_LE(off.manhattanLength(), 1)
        << window->objectName().toStdString() << " off by " << off.x() << "," << off.y();
  };
  bool sawOptions = false;
  QTimer::singleShot(50, form.get(), [&] {
    sawOptions = true;
    expectCentred(form->OptionsForm());
    QTest::keyClick(form->OptionsForm(), Qt::Key_Escape);
  });
  QTest::keyClick(form.get(), Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_TRUE(sawOptions);

  bool sawViewer = false;
  QTimer::singleShot(50, form.get(), [&] {
    sawViewer = true;
    expectCentred(form->TorrentViewForm());
    QTest::keyClick(form->TorrentViewForm(), Qt::Key_Escape);
  });
  // The viewer is opened directly on a test torrent; the callback above checks it and closes it
  // with Escape.
  form->TorrentViewForm()->ViewTorrentFile(QStringLiteral(QUILLON_TEST_DATA_DIR "/tr-multi.torrent"));
  EXPECT_TRUE(sawViewer);
  form->close();
}

// The notice is network text: one line of bounded length without controls on the label, the address
// kept as it came for the click.
TEST_F(MainWindowTest, TheNoticeIsShownAsOneBoundedLine) {
  auto form = Start();
  // The name mixes a right-to-left override, a CR LF pair and 200 'x' characters, so replacement,
  // line joining and truncation can all be seen in one label.
  const QString name = QStringLiteral("Free\u202Egpj.exe\r\nsecond line ") + QString(200, u'x');
  const QString url = QStringLiteral("https://notice.example/\u202Epath");
  form->ShowStateNotice(name, url);
  QLabel* link = Child<QLabel>(form.get(), "Lab_Link");
  const QString shown = link->text();
  // The override becomes U+FFFD, and each of CR and LF becomes a space, giving two spaces before
  // "second line".
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Free\uFFFDgpj.exe  second line x"))) << shown.toStdString();
  // At most 65 characters, ending in an ellipsis (U+2026), because the 200 'x' characters run past
  // the limit.
  EXPECT_LE(shown.size(), 65);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  EXPECT_EQ(link->toolTip(), QStringLiteral("https://notice.example/\uFFFDpath"));
  // The tool tip shows the cleaned address, while the click still uses the unchanged one.
  EXPECT_EQ(form->LinkAddress(), url) << "the address stays as it came";
  const QToolBar* toolBar = Child<QToolBar>(form.get(), "ToolBar");
  // The label is the tool bar's last action. A long notice must not push it into the overflow,
  // where it would be hidden.
  EXPECT_TRUE(toolBar->widgetForAction(toolBar->actions().constLast())->isVisible())
      << "the label stays on the tool bar";
  form->close();
}

// The two title-bar buttons sit on the link label's middle line and keep a margin from the right edge.
TEST_F(MainWindowTest, TitleBarButtonsLineUpWithTheLinkLabel) {
  auto form = Start();
  const auto middle = [&form](QWidget* widget) {
    // A widget's vertical middle in window coordinates, so the buttons and the label can be
    // compared across parents.
    return widget->mapTo(form.get(), widget->rect().center()).y();
  };
  QToolButton* const home = Child<QToolButton>(form.get(), "TitleBarItems0");
  QToolButton* const web = Child<QToolButton>(form.get(), "TitleBarItems1");
  for (QToolButton* button : {home, web})
    EXPECT_LE(std::abs(middle(button) - middle(Child<QLabel>(form.get(), "Lab_Link"))), 1)
        << button->objectName().toStdString();
  const int right = web->mapTo(form.get(), QPoint(web->width(), 0)).x();
  // The right edge of the web button must leave at least 6 pixels before the window's edge.
  EXPECT_GE(form->width() - right, 6) << "room at the right edge";
  form->close();
}

TEST_F(MainWindowTest, CtrlQClosesTheWindow) {
  auto form = Start();
  QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form->isVisible());
  // Closing is set once close has begun. The window is hidden but not destroyed, so both can still
  // be read.
  EXPECT_TRUE(form->Closing());
}

// The whole link by default; "磁力链接只含哈希值" (`[Options]` `MagnetHashOnly`) gives the bare one.
TEST_F(MainWindowTest, CtrlOTurnsAChosenTorrentIntoAMagnetLinkOnTheClipboard) {
  const QString bare = QStringLiteral("magnet:?xt=urn:btih:4F03210FC31DE56B088C790F6C5F4B053B95B588");
  // The whole link adds the name and both trackers URL-encoded. The bare link is just the hash
  // URN.
  const QString whole = bare + QStringLiteral("&dn=multi&tr=http%3A%2F%2Ft1.example%2Fannounce"
                                              "&tr=udp%3A%2F%2Ft2.example%3A6969%2Fannounce");
  // By the key, or through the tool bar's action (the window may not have the focus back after a dialog).
  const auto toMagnet = [](TQuillonForm& form, bool byKey) {
    // Each call starts from a clean seam and a cleared clipboard and drains old boxes. The
    // clipboard text returned therefore comes from this conversion only.
    TFileDialogSeam::Reset();
    TFileDialogSeam::Enable(true);
    TFileDialogSeam::QueueFileName(QStringLiteral(QUILLON_TEST_DATA_DIR "/tr-multi.torrent"));
    QGuiApplication::clipboard()->clear();
    (void)TluMessageBoxSeam::TakeShown();
    if (byKey)
      QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    else
      Child<QAction>(&form, "Btn_Torrent2Magnet")->trigger();
    const auto shown = TluMessageBoxSeam::TakeShown();
    // One information box reports a successful conversion.
    EXPECT_EQ(shown.size(), 1u);
    if (!shown.empty()) {
      EXPECT_EQ(shown[0].Kind, QStringLiteral("information"));
    }
    TFileDialogSeam::Reset();
    return QGuiApplication::clipboard()->text();
  };
  auto form = Start();
  EXPECT_FALSE(form->Options().MagnetHashOnly) << "off by default";
  EXPECT_EQ(toMagnet(*form, true), whole);
  QTimer::singleShot(50, form.get(), [&] {
    TOptionsForm* dialog = form->OptionsForm();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QCheckBox* hashOnly = Child<QCheckBox>(dialog, "cb_MagnetHashOnly");
    EXPECT_EQ(hashOnly->text(), QStringLiteral("磁力链接只含哈希值"));
    EXPECT_FALSE(hashOnly->isChecked());
    // Clicking the box indicator turns MagnetHashOnly on in the running options, as checked once
    // the dialog closes.
    QTest::mouseClick(hashOnly, Qt::LeftButton, {}, QPoint(6, hashOnly->height() / 2));
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  Child<QAction>(form.get(), "Btn_Options")->trigger();
  EXPECT_TRUE(form->Options().MagnetHashOnly);
  // The second conversion goes through the action, because after the dialog the window may not
  // take Ctrl+O.
  EXPECT_EQ(toMagnet(*form, false), bare);
  form->close();
  form.reset();

  // Config.ini sets it at start.
  Folder.WriteConfig("[Options]\nMagnetHashOnly=1\n");
  auto configured = Start();
  EXPECT_TRUE(configured->Options().MagnetHashOnly);
  EXPECT_TRUE(Child<QCheckBox>(configured->OptionsForm(), "cb_MagnetHashOnly")->isChecked());
  configured->close();
}

// The window's ways into the result list's own commands: Ctrl+K to the filter field and Esc to empty it,
// Ctrl+Shift+O to open a saved file, and "合并重复结果", which alone of the options is kept in Config.ini.
TEST_F(MainWindowTest, FilterKeysOpeningSavedResultsAndTheMergeOption) {
  Folder.WriteConfig("[Options]\nDownloadOpen=1\n");
  const std::string hash = "magnet:?xt=urn:btih:" + std::string(40, 'A');
  // Two groups in CRLF lines, with both result rows carrying the same hash; the merge checks below
  // rely on that.
  const std::filesystem::path saved =
      Folder.Folder().Write("saved.txt", "( Ostrel磁力引擎 - ubuntu 1 页 )\r\nUbuntu 22.04 " + hash +
                                             " 2022-04-21 3.4 GB 1520\r\n"
                                             "( Nimbrel磁力引擎 - ubuntu 1 页 )\r\nKubuntu " +
                                             hash + " 2022-04-22 3.6 GB 7\r\n");
  auto form = Start();
  TResultList& list = *form->ResultList();
  TFileDialogSeam::Enable(true);
  TFileDialogSeam::QueueFileName(QString::fromStdString(saved.string()));
  // Ctrl+Shift+O takes the queued file name and loads both groups; the seam records the dialog
  // caption it was asked with.
  QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(list.Model().GroupCount(), 2);
  EXPECT_EQ(list.ParentNodes().Length(), 2) << "opened groups are finished searches";
  EXPECT_EQ(TFileDialogSeam::TakeShown().at(0).Caption, QStringLiteral("打开搜索结果"));
  EXPECT_TRUE(TluMessageBoxSeam::TakeShown().empty());

  // Focus goes to the tree first, so Ctrl+K is shown to move focus to the filter from elsewhere in
  // the window.
  Child<QTreeView>(form.get(), "SearchResultTree")->setFocus();
  QTest::keyClick(form.get(), Qt::Key_K, Qt::ControlModifier);
  QLineEdit* filter = Child<QLineEdit>(list.Panel(), "Edit_Filter");
  EXPECT_TRUE(filter->hasFocus());
  EXPECT_TRUE(filter->isClearButtonEnabled()) << "added once the window has painted";
  QTest::keyClicks(filter, QStringLiteral("kubuntu"));
  // Only the Kubuntu row matches. The status bar shows shown over total, "1 / 2".
  EXPECT_EQ(list.Model().ShownHitCount(), 1);
  EXPECT_EQ(form->statusBar()->currentMessage(), QStringLiteral("筛选结果- 1 / 2"));
  // Escape in the filter empties it, and both hits show again.
  QTest::keyClick(filter, Qt::Key_Escape);
  EXPECT_TRUE(filter->text().isEmpty());
  EXPECT_EQ(list.Model().ShownHitCount(), 2);

  EXPECT_FALSE(form->Options().MergeDuplicates) << "off by default";
  QTimer::singleShot(50, form.get(), [&] {
    TOptionsForm* dialog = form->OptionsForm();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QCheckBox* merge = Child<QCheckBox>(dialog, "cb_MergeDuplicates");
    EXPECT_EQ(merge->text(), QStringLiteral("合并重复结果"));
    EXPECT_FALSE(merge->isChecked());
    // Turning merging on hides the second row, which repeats the first one's hash. It also writes
    // MergeDuplicates=1 after the existing line in Config.ini.
    QTest::mouseClick(merge, Qt::LeftButton, {}, QPoint(6, merge->height() / 2));
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  Child<QAction>(form.get(), "Btn_Options")->trigger();
  EXPECT_TRUE(form->Options().MergeDuplicates);
  EXPECT_TRUE(list.Model().MergeDuplicates());
  EXPECT_EQ(list.Model().ShownHitCount(), 1) << "the second row has the first one's hash";
  EXPECT_EQ(Folder.ReadConfig(), "[Options]\nDownloadOpen=1\nMergeDuplicates=1\n");
  form->close();
  form.reset();

  // A new window reads the merge choice back into the options, the model and the dialog box.
  auto again = Start();
  EXPECT_TRUE(again->Options().MergeDuplicates);
  EXPECT_TRUE(again->ResultList()->Model().MergeDuplicates());
  EXPECT_TRUE(Child<QCheckBox>(again->OptionsForm(), "cb_MergeDuplicates")->isChecked());
  TFileDialogSeam::Reset();
  again->close();
}

namespace {

// Opens the options dialog with Ctrl+, and clicks "在后台建立 DHT 索引" on it.
void ClickDhtIndexOption(TQuillonForm& form) {
  // Queued before the shortcut, this callback finds the modal dialog once it is up. Each call
  // toggles the box, so two calls turn indexing on and then off.
  QTimer::singleShot(50, &form, [&form] {
    TOptionsForm* dialog = form.OptionsForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QCheckBox* box = Child<QCheckBox>(dialog, "cb_DhtIndex");
    EXPECT_EQ(box->text(), QStringLiteral("在后台建立 DHT 索引"));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  // The shortcut answers in the active window only; a dialog closed before may have left none active.
  form.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_Comma, Qt::ControlModifier);
}

QLabel* IndexStatus(const TQuillonForm& form) {
  // Null when the window has no such label; callers ASSERT on it before use.
  return form.findChild<QLabel*>(QStringLiteral("DhtIndexStatus"));
}

} // namespace

// Indexing against a small DHT of libtorrent sessions on 127.0.0.1: started and stopped from the options
// dialog, the choice kept in Config.ini, the index's size in the status bar while it runs.
TEST_F(MainWindowTest, DhtIndexingStartsFromTheOptionsShowsTheIndexAndStops) {
  testkit::TTempFolder swarmFolder{"window-dht"};
  // A local swarm of libtorrent sessions. The test waits up to 60 s for its announces before the
  // window starts crawling.
  testkit::TDhtSwarm swarm(swarmFolder.Path(), 3, 2);
  ASSERT_TRUE(swarm.WaitForAnnounces(std::chrono::seconds(60)));
  // Port 0 lets the system choose the listen port. Bootstrapping from the swarm's first node keeps
  // the crawl on 127.0.0.1.
  Folder.WriteConfig("[DhtIndex]\nListen=127.0.0.1:0\nBootstrap=" + swarm.NodeAddress(0) + "\n");
  auto form = Start();
  QLabel* status = IndexStatus(*form);
  ASSERT_NE(status, nullptr);
  EXPECT_FALSE(status->isVisible()) << "off by default";
  EXPECT_FALSE(Child<QCheckBox>(form->OptionsForm(), "cb_DhtIndex")->isChecked());

  ClickDhtIndexOption(*form);
  EXPECT_TRUE(form->Options().DhtIndex);
  EXPECT_NE(Folder.ReadConfig().find("DhtIndex=1"), std::string::npos) << Folder.ReadConfig();
  EXPECT_TRUE(status->isVisible());
  // The status must reach the swarm's full torrent count, with a 90 s limit for the crawl.
  const QString indexed = QStringLiteral("DHT 索引: %1 个种子, ").arg(swarm.Torrents().size());
  EXPECT_TRUE(WaitFor([&] { return status->text().startsWith(indexed); }, 90000))
      << status->text().toStdString();
  EXPECT_TRUE(status->text().contains(QStringLiteral("每分钟"))) << status->text().toStdString();

  ClickDhtIndexOption(*form);
  EXPECT_FALSE(form->Options().DhtIndex);
  EXPECT_NE(Folder.ReadConfig().find("DhtIndex=0"), std::string::npos) << Folder.ReadConfig();
  EXPECT_FALSE(status->isVisible());
  // After indexing is stopped, the database is opened read-only and must hold exactly the swarm's
  // torrents.
  TDhtIndexStore store(Folder.Path() / "data" / "index.db", TDhtIndexStore::TAccess::ReadOnly);
  EXPECT_EQ(store.Count(), static_cast<std::int64_t>(swarm.Torrents().size()));
}

// The choice comes back at the next start; an index that cannot be opened stops the crawler with its reason
// in the status bar, and closing the window ends everything.
TEST_F(MainWindowTest, DhtIndexingChosenBeforeStartsWithTheWindowAndShowsWhyItStopped) {
  Folder.WriteConfig("[Options]\nDhtIndex=1\n[DhtIndex]\nListen=127.0.0.1:0\nBootstrap=127.0.0.1:1\n");
  // A folder where the database file should be makes the index impossible to open. The crawler
  // then stops, and the status names the reason.
  Folder.Folder().MakeFolder("data/index.db"); // a folder where the database should be
  auto form = Start();
  EXPECT_TRUE(Child<QCheckBox>(form->OptionsForm(), "cb_DhtIndex")->isChecked());
  QLabel* status = IndexStatus(*form);
  ASSERT_NE(status, nullptr);
  // The status must show the stopped prefix within 30 s and stay visible with the reason.
  EXPECT_TRUE(WaitFor([&] { return status->text().startsWith(QStringLiteral("DHT 索引已停止: ")); }, 30000))
      << status->text().toStdString();
  EXPECT_TRUE(status->text().contains(QStringLiteral("index"))) << status->text().toStdString();
  EXPECT_TRUE(status->isVisible());
  form->close();
  form.reset();
}

// A first start with only a site engine at its placeholder root: the search dialog says what to set up and
// opens "引擎设置", as the options dialog does.
TEST_F(MainWindowTest, TheSearchDialogListsTheEnginesOfTheStart) {
  Folder.AddEngine("OstrelEngine.so");
  Folder.AddEngine("NimbrelEngine.so");
  Folder.AddSound();
  // The search dialog is opened once before the start finishes and once after. Both times it must
  // list the engines that start loaded.
  for (const bool openedEarly : {false, true}) {
    SCOPED_TRACE(openedEarly ? "opened before the start finished" : "opened after the start");
    auto form = std::make_unique<TQuillonForm>(TStartOptions{.ProgramFolder = Folder.ProgramFolder()});
    form->show();
    if (openedEarly)
      Child<QAction>(form.get(), "Btn_Search")->trigger();
    ASSERT_TRUE(WaitFor([&form] { return form->StartedUp(); }));
    if (!openedEarly)
      Child<QAction>(form.get(), "Btn_Search")->trigger();
    TSearchForm* search = form->SearchForm();
    ASSERT_TRUE(search->isVisible());
    const QComboBox* engineList = Child<QComboBox>(search, "cb_MagnetEngine");
    QStringList engines;
    for (int i = 0; i < engineList->count(); ++i)
      engines << engineList->itemText(i);
    // Three entries: the "all engines" item first, then the two engines added above.
    EXPECT_EQ(engines.size(), 3) << engines.join(u',').toStdString();
    EXPECT_EQ(engines.value(0), QStringLiteral("全部引擎"));
    // The first real engine is selected, not the "all engines" item.
    EXPECT_EQ(engineList->currentIndex(), 1) << "the first engine is chosen";
    EXPECT_TRUE(TluMessageBoxSeam::TakeShown().empty());
    // The cancel handler is called directly to close the search dialog before the window closes.
    search->Btn_CancelClick();
    form->close();
  }
}

// The engine settings, like the download dialog and the about box, are made on first use rather than with
// the window; both ways in then share the one dialog.
TEST_F(MainWindowTest, EngineSettingsOpenFromTheOptionsAndTheSearchDialog) {
  Folder.AddEngine("OstrelEngine.so");
  auto form = Start();
  // None of the three dialogs exists before first use; findChild returns null until they are made.
  EXPECT_EQ(form->findChild<TEngineSettingsForm*>(), nullptr);
  EXPECT_EQ(form->findChild<TDownloadForm*>(), nullptr);
  EXPECT_EQ(form->findChild<TluAboutDialog*>(), nullptr);

  TEngineSettingsForm* settings = nullptr;
  bool openedFromOptions = false;
  QTimer::singleShot(50, form.get(), [&] {
    TOptionsForm* dialog = form->OptionsForm();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QPushButton* engines = Child<QPushButton>(dialog, "Btn_EngineSettings");
    EXPECT_EQ(engines->text(), QStringLiteral("引擎设置..."));
    QTest::mouseClick(engines, Qt::LeftButton);
    // The settings dialog is made by this click. It is looked up here so the same instance can be
    // compared later.
    settings = form->findChild<TEngineSettingsForm*>();
    openedFromOptions =
        settings != nullptr && settings->isVisible() && settings->windowTitle() == QStringLiteral("引擎设置");
    if (settings != nullptr)
      QTest::mouseClick(Child<QPushButton>(settings, "Btn_Close"), Qt::LeftButton);
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  Child<QAction>(form.get(), "Btn_Options")->trigger();
  EXPECT_TRUE(openedFromOptions);
  ASSERT_NE(settings, nullptr);
  // EngineSettingsForm returns the instance made from the options dialog rather than a new one.
  EXPECT_EQ(form->EngineSettingsForm(), settings);
  EXPECT_FALSE(settings->isVisible());

  Child<QAction>(form.get(), "Btn_Search")->trigger();
  TSearchForm* search = form->SearchForm();
  ASSERT_TRUE(search->isVisible());
  // With only a placeholder engine, the search dialog says no source can be used yet and shows its
  // settings button.
  EXPECT_TRUE(Child<QLabel>(search, "Lab_Status")->text().startsWith(QStringLiteral("还没有可用的搜索来源.")))
      << Child<QLabel>(search, "Lab_Status")->text().toStdString();
  ASSERT_TRUE(Child<QPushButton>(search, "Btn_Settings")->isVisible());
  // The search dialog's settings button reopens the very dialog made from the options, so the same
  // pointer becomes visible again.
  QTest::mouseClick(Child<QPushButton>(search, "Btn_Settings"), Qt::LeftButton);
  EXPECT_TRUE(settings->isVisible());
  settings->close();
  search->Btn_CancelClick();
  form->close();
}
