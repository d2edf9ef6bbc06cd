// The download dialog against the fixture site's cache services, driven as a user meets it: the real
// dialog is shown modally, the service picked in its list, "下载", "取消" and the close button clicked;
// message boxes are answered through their seam.

#include "torrent/DownloadForm.h"
#include "AppTestKit.h"
#include "CacheSiteCatalogue.h"
#include "FileDialogs.h"
#include "FixtureSite.h"
#include "LuIniFile.h"
#include "LuMessageBox.h"
#include "LuSettings.h"
#include "LuUtf8.h"
#include "MainWindow.h"
#include "MessageBoxSeam.h"
#include "PluginItems.h"
#include "TextAudit.h"
#include "search/ResultList.h"
#include "search/SearchResultModel.h"
#include "torrent/TorrentFilesModel.h"
#include "torrent/TorrentViewForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Texts in failure messages as text, not as code units.
void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace {

using testkit::Child;

using testkit::WaitFor;

// Links built by Magnet() are this prefix followed by the hash text exactly as given, with nothing
// after it, so the read-only magnet field shows the same string the row holds.
constexpr std::string_view kMagnetPrefix = "magnet:?xt=urn:btih:";
// The second catalogue torrent's info hash. The success cases fetch it from services 0 and 1, and
// the list and main-window tests download it through the default first service.
const std::string kMultiHash = kCacheTorrents[1].InfoHash; // tr-multi.torrent

// The hash is not checked here, so the refusal cases can pass malformed ones (too short, holding
// "../" or an encoded slash) and let the dialog judge them.
std::string Magnet(std::string_view hash) {
  return std::string(kMagnetPrefix) + std::string(hash);
}

// Converts by explicit length, so a std::string_view that does not end in a NUL converts
// correctly. The tests use it to compare UTF-8 hosts and Chinese expectations with widget texts.
QString Q(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Built with designated initializers. With the defaults, every service points at the fixture site
// and the program's Torrent/ folder exists.
struct TEnvOptions {
  /// Cache4's host; empty: the fixture site like the others.
  std::string Cache4;
  /// Another folder than the program folder's Torrent/ (which the dialog proposes) is made: none.
  bool MakeTorrentFolder = true;
};

/// A program folder with Config.ini pointing every cache service at the fixture site, a result model with
/// one group row, and the download dialog as a child of a main window.
class TDownloadEnv {
public:
  // The order matters. The seams are switched on before any widget exists, so no real box or file
  // dialog can appear. The fixture routes are installed and the port is known before Config.ini is
  // written. Config.ini is written before the settings read it, and the settings exist before the
  // dialog takes its service list from them.
  explicit TDownloadEnv(const TEnvOptions& options = {}) : Folder("quillon-download") {
    // Reset drops answers queued and boxes recorded by an earlier test, and Enable then sends
    // every box of this test to the seam instead of the screen.
    TluMessageBoxSeam::Reset();
    TluMessageBoxSeam::Enable(true);
    TFileDialogSeam::Reset();
    TFileDialogSeam::Enable(true);
    // Registers the cache services' routes on the fixture site. The tests' hashes are answered by
    // these routes.
    InstallCacheSites(Site);
    // Left out only for the MissingFolder refusal, so the folder the dialog proposes does not
    // exist.
    if (options.MakeTorrentFolder)
      Folder.MakeFolder("Torrent");
    // The fixture site's address as the dialog lists it. The tests compare list entries and the
    // warnings' first lines with this text.
    Host = "127.0.0.1:" + std::to_string(Site.Port());
    std::string config = "[Hosts]\n";
    for (int i = 0; i < kCacheServiceCount; ++i)
      config += "Cache" + std::to_string(i) + "=" +
                (i == 4 && !options.Cache4.empty() ? options.Cache4 : Host) + "\n";
    Folder.Write("Config.ini", config);
    // Opened after the file is written, so the settings built on it see the [Hosts] section.
    Config = std::make_unique<TluIniFile>(Folder / "Config.ini");
    Settings = std::make_unique<TluSettings>(*Config);
    // The context holds Items, Settings, Box and Options by reference, so these members are
    // declared before it and outlive it. PlaySound records the effect number, which the tests
    // compare: 1 after a saved torrent, 3 after a failed transfer.
    Context = std::make_unique<TAppContext>(TAppContext{
        .PluginItems = Items,
        .Settings = *Settings,
        .MessageBox = Box,
        .Options = Options,
        .Hosts = THosts::Defaults(),
        .ProgramFolder = QString::fromStdString(Folder.Path().string()) + u'/',
        .TorrentFolder = QString::fromStdString(Folder.Path().string()) + QStringLiteral("/Torrent/"),
        .PlaySound = [this](TSoundEffect effect) { Sounds.push_back(static_cast<int>(effect)); },
        .Icon16 = [](int) { return QIcon(); },
    });
    // The window owns the status bar, list, dialog and viewer as Qt children. Deleting it deletes
    // all four, which leaves the raw pointers below dangling.
    Window = std::make_unique<QMainWindow>();
    Status = new QStatusBar(Window.get());
    Window->setStatusBar(Status);
    // The result list and the two dialogs as the main window wires them.
    List = new TResultList(*Context, Status, Window.get());
    // Unlike the search windows' kit, the view itself is the central widget here, not the list's
    // panel.
    Window->setCentralWidget(List->View());
    // Points into the list. It stays valid only while Window lives.
    Model = &List->Model();
    // Parented to the main window, as the main window test checks for its own dialog.
    Form = new TDownloadForm(*Context, Window.get());
    // Shares Box, so the viewer's boxes go through the same seam.
    Viewer = new TTorrentViewForm(Box, Window.get());
    // The list calls this to open a saved torrent. The menu tests see the viewer only when
    // Options.DownloadOpen is set.
    List->SetViewTorrentFile([this](const QString& fileName) { Viewer->ViewTorrentFile(fileName); });
    // The list hands over the row's record and a writer bound to the same node. The saved path
    // therefore lands in the row the dialog was opened for, even if the current row changes during
    // the transfer.
    List->SetShowTorrentDownload(
        [this](TNodeHandle node) { return Form->ShowTorrentDownload(Model->Record(node), NoteOn(node)); });
    // AddHit puts every hit under this one group row.
    Group = Model->AddGroup(QStringLiteral("测试 1"), 0);
  }

  // The window goes first, so the dialogs and any transfer they own end while the seams still
  // record. The seams are then cleared for the next test.
  ~TDownloadEnv() {
    Window.reset();
    TluMessageBoxSeam::Reset();
    TFileDialogSeam::Reset();
  }
  // Copying is deleted because the callbacks given to the context and the list capture this.
  TDownloadEnv(const TDownloadEnv&) = delete;
  TDownloadEnv& operator=(const TDownloadEnv&) = delete;

  /// Writes a saved torrent's path into the row `node` while it is there, as the main window does.
  TNoteTorrentFile NoteOn(TNodeHandle node) const {
    // QPointer turns null if the model is destroyed, so a transfer that ends late writes nothing.
    // For a deleted node, SetTorrentFile's result is dropped, and the row-deleted tests check that
    // no other row takes the path.
    return [rows = QPointer<TSearchResultModel>(Model), node](const QString& path) {
      if (rows != nullptr)
        (void)rows->SetTorrentFile(node, path);
    };
  }

  /// A hit row under the group row with the magnet link `magnet`.
  TNodeHandle AddHit(const std::string& magnet, std::string_view name = "video") {
    // Zero-initialized, so every field but the magnet and the name stays empty.
    TSearchResultTag tag{};
    tag.Magnet.Assign(magnet);
    tag.Video.Assign(name);
    // Every hit gets the same engine and home texts. Only the magnet link and the name differ
    // between rows.
    return Model->AddHit(Group, tag, "engine", "home", 0);
  }

  /// Shows the dialog for `node` and runs `steps` inside its modal loop, as the user's actions; a dialog
  /// the steps leave open is closed with the window's close button. Returns the outcome.
  TDownloadOutcome Show(TNodeHandle node, const std::function<void()>& steps) {
    // Shows that the steps ran. If ShowTorrentDownload returns without running a modal loop, the
    // queued call never fires before the check below.
    bool ran = false;
    // A zero-delay call with the dialog as context. ShowTorrentDownload blocks in the dialog's
    // modal loop, and the call fires inside that loop, so the steps act on the visible dialog.
    QTimer::singleShot(0, Form, [&] {
      EXPECT_TRUE(Form->isVisible());
      steps();
      ran = true;
      // A dialog still open after the steps is closed as by its close button. This ends the modal
      // loop; the refusal cases then read the outcome this gives, Cancelled.
      if (Form->isVisible())
        Form->close();
    });
    // Returns only once the dialog is closed.
    const TDownloadOutcome outcome = Form->ShowTorrentDownload(Model->Record(node), NoteOn(node));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(Form->isVisible());
    return outcome;
  }

  /// Makes `node` the list's current row and chooses the pop-up menu's command `tag`, as a right click
  /// and a click on the item do. Returns when the command is done (its dialogs closed).
  void MenuCommand(TNodeHandle node, int tag) const {
    // The menu's commands act on the current row, so this picks the row the command is for.
    List->View()->setCurrentIndex(Model->IndexOf(node));
    // The action whose data equals the tag. If several match, the last one is taken.
    QAction* item = nullptr;
    for (QAction* action : Child<QMenu>(List->View(), "PM_SearchResultTree")->actions())
      if (action->data().toInt() == tag)
        item = action;
    // In a void function, a failed ASSERT returns at once without triggering anything.
    ASSERT_NE(item, nullptr) << tag;
    // Dialogs the command leaves up for longer than any test needs are closed, so a fault fails the
    // test instead of hanging it.
    QTimer watchdog;
    // Single shot: after 20 s, it records a failure and closes every modal widget in turn, so
    // trigger() returns instead of hanging the run. The timer lives on the stack and stops when
    // MenuCommand returns.
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [] {
      ADD_FAILURE() << "a dialog stayed open";
      while (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
    });
    // Started before trigger(). The command runs its dialogs in nested event loops, and those
    // loops also serve this timer.
    watchdog.start(20000);
    // Synchronous: it returns only after every dialog the command opened is closed.
    item->trigger();
  }

  /// Picks service `position` in the list with the keyboard, from the top.
  void ChooseService(int position) const {
    // Focus first, so the key presses reach the service list.
    Child<QComboBox>(Form, "cb_TorrentLib")->setFocus();
    // Home selects the first entry, and each Down moves one entry. The list is not editable, so
    // keys change its current index. For position 4: Home, then four Downs, gives index 4.
    QTest::keyClick(Child<QComboBox>(Form, "cb_TorrentLib"), Qt::Key_Home);
    for (int i = 0; i < position; ++i)
      QTest::keyClick(Child<QComboBox>(Form, "cb_TorrentLib"), Qt::Key_Down);
    // Checks that the keyboard reached the wanted entry before the test clicks "下载".
    ASSERT_EQ(Child<QComboBox>(Form, "cb_TorrentLib")->currentIndex(), position);
  }
  // A real mouse click, so the button must be visible and enabled for the dialog to react.
  void ClickDownload() const { QTest::mouseClick(Child<QPushButton>(Form, "Btn_Download"), Qt::LeftButton); }
  void ClickCancel() const { QTest::mouseClick(Child<QPushButton>(Form, "Btn_Cancel"), Qt::LeftButton); }
  /// Types `folder` into the emptied folder field and leaves it.
  void TypeFolder(const QString& folder) const {
    // Leaving a field is a focus change, which only an active window sees.
    Form->activateWindow();
    // Tab changes the focus, and only an active window sees that. Without this wait, the field's
    // check on leaving would not run.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
    // Select all and Backspace empty the field, so the typed text replaces the proposed folder.
    Child<QLineEdit>(Form, "Edit_Path")->setFocus();
    Child<QLineEdit>(Form, "Edit_Path")->selectAll();
    QTest::keyClick(Child<QLineEdit>(Form, "Edit_Path"), Qt::Key_Backspace);
    QTest::keyClicks(Child<QLineEdit>(Form, "Edit_Path"), folder);
    // Leaving the field runs the folder check. A missing folder gets the tool tip "保持路径不正确.", and
    // an existing one clears it.
    QTest::keyClick(Child<QLineEdit>(Form, "Edit_Path"), Qt::Key_Tab);
  }
  /// Waits until the transfer has ended.
  [[nodiscard]] bool WaitIdle(int timeoutMs = 10000) const {
    // Polls the dialog's transfer every 10 ms until it stops or the time runs out.
    return WaitFor([this] { return !Form->Downloader().Running(); }, timeoutMs);
  }

  /// The boxes shown since the last call, as "kind: text".
  [[nodiscard]] static QStringList Boxes() {
    // TakeShown empties the seam's record, so each call returns only the boxes shown since the
    // previous call.
    QStringList boxes;
    for (const TluShownBox& box : TluMessageBoxSeam::TakeShown())
      boxes << box.Kind + QStringLiteral(": ") + box.Text;
    return boxes;
  }
  /// Waits for the boxes a handler shows after its event has returned.
  [[nodiscard]] static QStringList WaitBoxes(int count) {
    // Gathers boxes until `count` have appeared, or until WaitFor's default 5 s pass. It then
    // waits 20 ms more and takes again, so a surplus box shown right after is caught, and the
    // tests' size checks fail on it.
    QStringList boxes;
    WaitFor([&] {
      boxes << Boxes();
      return boxes.size() >= count;
    });
    QTest::qWait(20);
    boxes << Boxes();
    return boxes;
  }

  /// The names in Torrent/, hidden ones (a partial file) too.
  [[nodiscard]] std::vector<std::string> TorrentFolderNames() const {
    std::vector<std::string> names;
    // With the error code, a missing Torrent/ folder gives an empty list instead of an exception,
    // as the MissingFolder case needs.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Folder / "Torrent", ignored))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // The name the dialog gives a saved torrent: the hash as the link holds it, plus ".torrent", in
  // the program's Torrent/ folder.
  [[nodiscard]] std::filesystem::path TorrentPath(std::string_view hash) const {
    return Folder / "Torrent" / (std::string(hash) + ".torrent");
  }
  /// The decoded paths the site was asked for, in order.
  [[nodiscard]] std::vector<std::string> Requested() const {
    // Taken from the site's record, so tests can check that nothing was fetched, or which path a
    // service asked for first.
    std::vector<std::string> paths;
    for (const TFixtureRequest& request : Site.Requests())
      paths.push_back(request.Path);
    return paths;
  }

  // Declared first, so it is destroyed last, after the folder and every other member.
  TFixtureSite Site;
  testkit::TTempFolder Folder;
  std::string Host;
  // Stays empty: these tests load no engines.
  TPluginItems Items;
  std::unique_ptr<TluIniFile> Config;
  std::unique_ptr<TluSettings> Settings;
  TluMessageBox Box;
  TRunningOptions Options;
  // Declared after the members it refers to.
  std::unique_ptr<TAppContext> Context;
  // Effect numbers in the order played; PlaySound appends to it.
  std::vector<int> Sounds;
  std::unique_ptr<QMainWindow> Window;
  // These four are owned by Window. A test that deletes Form itself sets the pointer to null.
  QStatusBar* Status = nullptr;
  TResultList* List = nullptr;
  TSearchResultModel* Model = nullptr;
  TDownloadForm* Form = nullptr;
  TTorrentViewForm* Viewer = nullptr;
  // Set by the constructor to the group row's handle. AddHit adds under it.
  TNodeHandle Group = 0;
};

// --- the window ------------------------------------------------------------------------------------------

TEST(Download, DialogShowsItsControlsAndResetsThemEachTime) {
  // A default environment: every service is the fixture site, and Torrent/ exists.
  TDownloadEnv env;
  const TNodeHandle hit = env.AddHit(Magnet(kMultiHash));
  TDownloadForm& form = *env.Form;
  // The proposed folder is the context's TorrentFolder without its final '/'.
  const QString torrentFolder = QString::fromStdString((env.Folder / "Torrent").string());

  // Every check runs inside the dialog's modal loop, while it is shown.
  env.Show(hit, [&] {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("种子下载"));
    // The fixed client size that the geometry checks below assume.
    EXPECT_EQ(form.size(), QSize(377, 137));
    EXPECT_EQ(Child<QLabel>(&form, "sLabel1")->text(), QStringLiteral("磁力: "));
    EXPECT_EQ(Child<QLabel>(&form, "sLabel3")->text(), QStringLiteral("路径: "));
    EXPECT_EQ(Child<QLabel>(&form, "sLabel2")->text(), QStringLiteral("库: "));
    EXPECT_EQ(Child<QLabel>(&form, "sLabel1")->pos(), QPoint(8, 8));
    EXPECT_EQ(Child<QLabel>(&form, "sLabel3")->pos(), QPoint(8, 33));
    EXPECT_EQ(Child<QLabel>(&form, "sLabel2")->pos(), QPoint(20, 63));
    EXPECT_EQ(Child<QLineEdit>(&form, "Edit_ShowMagnet")->text(), Q(Magnet(kMultiHash)));
    EXPECT_TRUE(Child<QLineEdit>(&form, "Edit_ShowMagnet")->isReadOnly());
    EXPECT_EQ(Child<QLineEdit>(&form, "Edit_ShowMagnet")->geometry(), QRect(45, 6, 324, 21));
    EXPECT_EQ(Child<QLineEdit>(&form, "Edit_Path")->geometry(), QRect(45, 33, 324, 21));
    EXPECT_EQ(Child<QComboBox>(&form, "cb_TorrentLib")->geometry(), QRect(45, 60, 176, 21));
    EXPECT_EQ(Child<QPushButton>(&form, "Btn_Download")->geometry(), QRect(227, 60, 68, 21));
    EXPECT_EQ(Child<QPushButton>(&form, "Btn_Cancel")->geometry(), QRect(301, 60, 68, 21));
    EXPECT_EQ(Child<QProgressBar>(&form, "ProgressBar")->geometry(), QRect(8, 113, 361, 16));
    EXPECT_EQ(Child<QLabel>(&form, "Lab_DownloadInfo")->x(), 45);
    EXPECT_EQ(Child<QLabel>(&form, "Lab_DownloadInfo")->y(), 90);
    EXPECT_EQ(Child<QPushButton>(&form, "Btn_Download")->text(), QStringLiteral("下载"));
    EXPECT_EQ(Child<QPushButton>(&form, "Btn_Cancel")->text(), QStringLiteral("取消"));
    // The folder beside the program without its final '/'; the five services by host, the first chosen.
    EXPECT_EQ(Child<QLineEdit>(&form, "Edit_Path")->text(), torrentFolder);
    // Six entries: the five services, then the swarm entry.
    ASSERT_EQ(Child<QComboBox>(&form, "cb_TorrentLib")->count(), 6);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(Child<QComboBox>(&form, "cb_TorrentLib")->itemText(i), Q(env.Host));
    // The swarm entry comes after the services, not among them.
    EXPECT_EQ(Child<QComboBox>(&form, "cb_TorrentLib")->itemText(5), QStringLiteral("DHT 网络"))
        << "the swarm after the five";
    EXPECT_FALSE(Child<QComboBox>(&form, "cb_TorrentLib")->isEditable());
    // The first service is chosen on showing.
    EXPECT_EQ(Child<QComboBox>(&form, "cb_TorrentLib")->currentIndex(), 0);
    EXPECT_TRUE(Child<QLabel>(&form, "Lab_DownloadInfo")->text().isEmpty());
    EXPECT_EQ(Child<QProgressBar>(&form, "ProgressBar")->value(), 0);
    EXPECT_TRUE(Child<QPushButton>(&form, "Btn_Download")->isEnabled());

    // Leaving the folder field marks a folder that does not exist.
    env.TypeFolder(torrentFolder + QStringLiteral("/missing"));
    EXPECT_EQ(Child<QLineEdit>(&form, "Edit_Path")->toolTip(), QStringLiteral("保持路径不正确."));
    // "/" exists, so leaving the field clears the mark.
    env.TypeFolder(QStringLiteral("/"));
    EXPECT_TRUE(Child<QLineEdit>(&form, "Edit_Path")->toolTip().isEmpty());
    // Leaves a wrong folder and service 3 chosen, so the next showing proves that both are reset.
    env.TypeFolder(QStringLiteral("/no-such-folder"));
    env.ChooseService(3);
  });

  // The next showing starts afresh: folder, its mark and the service reset.
  env.Show(hit, [&] {
    // The second showing proposes the folder again and clears the mark and the choice.
    EXPECT_EQ(Child<QLineEdit>(&form, "Edit_Path")->text(), torrentFolder);
    EXPECT_TRUE(Child<QLineEdit>(&form, "Edit_Path")->toolTip().isEmpty());
    EXPECT_EQ(Child<QComboBox>(&form, "cb_TorrentLib")->currentIndex(), 0);
  });
  // Showing and editing fetch nothing. A request starts only with "下载".
  EXPECT_TRUE(env.Requested().empty());
}

TEST(Download, ServicesComeFromConfigOrTheBuiltInDefaults) {
  // The env's Config.ini gives every service the fixture host, and CacheHosts returns them as
  // UTF-16.
  TDownloadEnv env;
  for (const std::u16string& host : env.Form->CacheHosts())
    EXPECT_EQ(host, lu::FromUtf8(env.Host));

  // Without [Hosts] the list shows the program's own five.
  env.Folder.Write("Config.ini", "");
  TluIniFile empty(env.Folder / "Config.ini");
  TluSettings emptySettings(empty);
  // The context holds references and cannot be reassigned, so a new one is built from a copy with
  // only Settings replaced. No sound or icon is needed, because this dialog is never shown.
  TAppContext bare = *env.Context;
  TAppContext context{.PluginItems = bare.PluginItems,
                      .Settings = emptySettings,
                      .MessageBox = bare.MessageBox,
                      .Options = bare.Options,
                      .Hosts = bare.Hosts,
                      .ProgramFolder = bare.ProgramFolder,
                      .TorrentFolder = bare.TorrentFolder,
                      .PlaySound = {},
                      .Icon16 = {}};
  // Declared after env, so it is destroyed first and leaves its parent window itself. Otherwise
  // the window would delete a stack object.
  TDownloadForm defaults(context, env.Window.get());
  // Without [Hosts], the five entries show DefaultCacheHosts() in its order, still followed by the
  // swarm entry.
  ASSERT_EQ(Child<QComboBox>(&defaults, "cb_TorrentLib")->count(), 6);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Child<QComboBox>(&defaults, "cb_TorrentLib")->itemText(i),
              QString::fromStdU16String(DefaultCacheHosts()[static_cast<std::size_t>(i)]));
}

TEST(Download, RowWithoutRecordIsNotShown) {
  TDownloadEnv env;
  const TNodeHandle hit = env.AddHit(Magnet(kMultiHash));
  // After deletion, Record(hit) has no record to give.
  ASSERT_TRUE(env.Model->DeleteRow(hit));
  // Both a deleted row and handle 0 give NoRecord, and the dialog is never shown.
  EXPECT_EQ(env.Form->ShowTorrentDownload(env.Model->Record(hit), env.NoteOn(hit)),
            TDownloadOutcome::NoRecord);
  EXPECT_EQ(env.Form->ShowTorrentDownload(env.Model->Record(0), env.NoteOn(0)), TDownloadOutcome::NoRecord);
  EXPECT_FALSE(env.Form->isVisible());
}

/// Runs `act` inside `dialog`'s modal loop once the dialog is up.
void WhenShown(QWidget* dialog, std::function<void()> act) {
  // The timer is a child of the dialog, so it and its connection go with the dialog. It ticks
  // every 5 ms, also inside the dialog's modal loop.
  auto* timer = new QTimer(dialog);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, dialog, [timer, dialog, act = std::move(act)] {
    // Until the dialog is up, the act would click hidden buttons, so each tick waits for
    // visibility.
    if (!dialog->isVisible())
      return;
    // Stopped and deleted later, so `act` runs once. It is deleted later because the timer's own
    // timeout is still running.
    timer->stop();
    timer->deleteLater();
    act();
  });
  timer->start();
}

// --- downloads ---------------------------------------------------------------------------------------

struct TSuccessCase {
  // The parameter's name, used as the test's suffix by the instantiation.
  const char* Name;
  int Service = 0;
  std::string Hash;         ///< as the link holds it
  // The decoded path expected as the site's first request. Each service builds it differently.
  std::string ExpectedPath; ///< what the service is asked for
  const char* TorrentFile;  ///< tests/data file the service sends
  // Set when the link's hash is not in the form the file is saved under.
  std::string SavedAs = {}; ///< the file's hash part; empty: Hash
};

class DownloadSuccess : public ::testing::TestWithParam<TSuccessCase> {};

TEST_P(DownloadSuccess, SavesTheTorrentAndRecordsItInItsRow) {
  // Each case gets a fresh environment, folder and site.
  const TSuccessCase& c = GetParam();
  TDownloadEnv env;
  // A second row, so the test can show that the path goes only to the dialog's own row.
  const TNodeHandle other = env.AddHit(Magnet(kCacheTorrents[0].InfoHash), "other");
  const TNodeHandle hit = env.AddHit(Magnet(c.Hash));

  const TDownloadOutcome outcome = env.Show(hit, [&] {
    env.ChooseService(c.Service);
    env.ClickDownload();
    // While a transfer runs, "下载" is disabled.
    EXPECT_FALSE(Child<QPushButton>(env.Form, "Btn_Download")->isEnabled());
    // On success, the dialog closes itself, which ends the modal loop.
    EXPECT_TRUE(WaitFor([&] { return !env.Form->isVisible(); }));
  });

  EXPECT_EQ(outcome, TDownloadOutcome::Done);
  // Base32 links are saved under the hexadecimal hash. The other cases keep the hash as the link
  // holds it.
  const std::filesystem::path saved = env.TorrentPath(c.SavedAs.empty() ? c.Hash : c.SavedAs);
  // The saved bytes equal the data file the service sent.
  EXPECT_EQ(env.Folder.Read(saved), FixtureTorrentBytes(c.TorrentFile));
  // Only the final file is left: no partial file remains.
  EXPECT_EQ(env.TorrentFolderNames(), std::vector<std::string>{saved.filename().string()});
  // Both the row's column and its record hold the full saved path.
  EXPECT_EQ(env.Model->TorrentFile(hit), QString::fromStdString(saved.string()));
  EXPECT_EQ(Q(env.Model->Record(hit)->TorrentFile.View()), QString::fromStdString(saved.string()));
  EXPECT_TRUE(env.Model->TorrentFile(other).isEmpty());
  // One sound, effect 1, for the saved torrent.
  EXPECT_EQ(env.Sounds, std::vector<int>{1});
  EXPECT_TRUE(env.Boxes().isEmpty());
  ASSERT_FALSE(env.Requested().empty());
  // The first request shows the URL layout of the chosen service.
  EXPECT_EQ(env.Requested().front(), c.ExpectedPath);
  // Enabled again after the transfer, ready for the next showing.
  EXPECT_TRUE(Child<QPushButton>(env.Form, "Btn_Download")->isEnabled());
}

// Service 0 asks with the hash under two folder levels, service 1 at the root, and services 2 and
// 4 under /torrent/. The Service4 case shows that a lower-case hash is asked for and saved as
// given.
INSTANTIATE_TEST_SUITE_P(
    Download, DownloadSuccess,
    ::testing::Values(TSuccessCase{.Name = "Service0",
                                   .Service = 0,
                                   .Hash = kMultiHash,
                                   .ExpectedPath = "/4F/88/" + kMultiHash + ".torrent",
                                   .TorrentFile = "tr-multi.torrent"},
                      TSuccessCase{.Name = "Service1",
                                   .Service = 1,
                                   .Hash = kMultiHash,
                                   .ExpectedPath = "/" + kMultiHash + ".torrent",
                                   .TorrentFile = "tr-multi.torrent"},
                      TSuccessCase{
                          .Name = "Service4LowerCaseKept",
                          .Service = 4,
                          .Hash = "db62571353ed9793f2edd6ad8c6350ac42e794ff",
                          .ExpectedPath = "/torrent/db62571353ed9793f2edd6ad8c6350ac42e794ff.torrent",
                          .TorrentFile = "tr-utf8.torrent"},
                      // The same 20 bytes as tr-deep's hash, in base32: saved under the hexadecimal
                      // hash, the one name of this torrent whatever form its link has.
                      TSuccessCase{.Name = "Service2Base32",
                                   .Service = 2,
                                   .Hash = "MLXHBLDIZEFGOJBVHAWWC3D5S3ZWBXEN",
                                   .ExpectedPath = "/torrent/MLXHBLDIZEFGOJBVHAWWC3D5S3ZWBXEN.torrent",
                                   .TorrentFile = "tr-deep.torrent",
                                   .SavedAs = "62EE70AC68C90A672435382D616C7D96F360DC8D"}),
    [](const ::testing::TestParamInfo<TSuccessCase>& info) { return std::string(info.param.Name); });

// One way a service can answer without a usable torrent. All cases use the default first service.
struct TFailureCase {
  const char* Name;
  std::string Hash;
  // Everything after the host in the warning's first line.
  const char* Warning; ///< how the warning box's first line ends
  const char* Reason;  ///< what its second line holds
};

class DownloadFailure : public ::testing::TestWithParam<TFailureCase> {};

TEST_P(DownloadFailure, WarnsKeepsTheDialogOpenAndLeavesNothing) {
  const TFailureCase& c = GetParam();
  // A fresh environment per case; the hash alone chooses the site's answer.
  TDownloadEnv env;
  const TNodeHandle hit = env.AddHit(Magnet(c.Hash));
  // A good file of the same name is never replaced by a failure.
  env.Folder.Write(env.TorrentPath(c.Hash), "old");

  QStringList boxes;
  const TDownloadOutcome outcome = env.Show(hit, [&] {
    env.ClickDownload();
    // The transfer ends first. The box is shown after the transfer's event has returned, so
    // WaitBoxes waits for it.
    ASSERT_TRUE(env.WaitIdle());
    boxes = env.WaitBoxes(1);
    // After a failure, the dialog stays open for another try, with "下载" enabled, no statistics and
    // an empty progress bar.
    EXPECT_TRUE(env.Form->isVisible());
    EXPECT_TRUE(Child<QPushButton>(env.Form, "Btn_Download")->isEnabled());
    EXPECT_TRUE(Child<QLabel>(env.Form, "Lab_DownloadInfo")->text().isEmpty());
    EXPECT_EQ(Child<QProgressBar>(env.Form, "ProgressBar")->value(), 0);
  });

  // The modal loop ends when Show closes the dialog, yet the outcome stays Failed.
  EXPECT_EQ(outcome, TDownloadOutcome::Failed);
  ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
  // The box holds two lines, split at "\r\n": the warning naming the service, then the reason.
  const QStringList lines = boxes.front().split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines.front(), QStringLiteral("warning: 从种子库 - ") + Q(env.Host) + Q(c.Warning));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].contains(Q(c.Reason))) << lines[1].toStdString();
  // One sound, effect 3, for the failure.
  EXPECT_EQ(env.Sounds, std::vector<int>{3});
  EXPECT_TRUE(env.Model->TorrentFile(hit).isEmpty());
  // The earlier file keeps its content, and no partial file is left beside it.
  EXPECT_EQ(env.Folder.Read(env.TorrentPath(c.Hash)), "old");
  EXPECT_EQ(env.TorrentFolderNames().size(), 1u);
}

// A 404, an HTML page sent with status 200, and a torrent whose hash differs from the link's.
INSTANTIATE_TEST_SUITE_P(Download, DownloadFailure,
                         ::testing::Values(TFailureCase{.Name = "NotFound",
                                                        .Hash = "ABCDEF0123456789ABCDEF0123456789ABCDEF01",
                                                        .Warning = " 下载种子失败 Error = 404",
                                                        .Reason = "服务器的回答是 HTTP/1.1 404"},
                                           TFailureCase{.Name = "HtmlPageWith200",
                                                        .Hash = std::string(kCacheHtmlHash),
                                                        .Warning = " 下载种子失败, 种子库没有发送这个种子.",
                                                        .Reason = "种子库发来的是一个网页."},
                                           TFailureCase{.Name = "AnotherTorrent",
                                                        .Hash = std::string(kCacheWrongHash),
                                                        .Warning = " 下载种子失败, 种子库没有发送这个种子.",
                                                        .Reason = "种子库发来的是另一个种子."}),
                         [](const ::testing::TestParamInfo<TFailureCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST(Download, FailedServiceThenAnotherSucceeds) {
  // Nothing listens on port 1: the fifth service refuses the connection.
  TDownloadEnv env({.Cache4 = "127.0.0.1:1"});
  // Service 4 is port 1, where nothing listens; service 0 is the fixture site.
  const TNodeHandle hit = env.AddHit(Magnet(kMultiHash));

  QStringList boxes;
  const TDownloadOutcome outcome = env.Show(hit, [&] {
    env.ChooseService(4);
    env.ClickDownload();
    ASSERT_TRUE(env.WaitIdle());
    // The refused connection gives one warning and re-enables "下载".
    boxes = env.WaitBoxes(1);
    ASSERT_TRUE(Child<QPushButton>(env.Form, "Btn_Download")->isEnabled());
    // A second try in the same showing, with a service that answers.
    env.ChooseService(0);
    env.ClickDownload();
    EXPECT_TRUE(WaitFor([&] { return !env.Form->isVisible(); }));
  });

  // The later success sets the outcome, so the earlier failure is not reported.
  EXPECT_EQ(outcome, TDownloadOutcome::Done);
  ASSERT_EQ(boxes.size(), 1);
  // The transport failure's code and its reason in the user's words.
  const QStringList lines = boxes.front().split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 2) << boxes.front().toStdString();
  // The warning names port 1's host and the transport's code.
  EXPECT_EQ(lines[0], QStringLiteral("warning: 从种子库 - 127.0.0.1:1 下载种子失败 Error = -7"));
  // curl names a refusal in words that differ between its versions.
  EXPECT_TRUE(lines[1] == QStringLiteral("服务器拒绝了连接.") ||
              lines[1] == QStringLiteral("无法连接到服务器."))
      << lines[1].toStdString();
  // The failure's sound, then the success's, in that order.
  EXPECT_EQ(env.Sounds, (std::vector<int>{3, 1}));
  EXPECT_FALSE(env.Model->TorrentFile(hit).isEmpty());
}

// --- refusals and starts that fail ---------------------------------------------------------------------

struct TRefusalCase {
  // One request the dialog refuses before it creates or fetches anything.
  const char* Name;
  std::string Magnet;
  // Set for the case whose Torrent/ folder is not made.
  bool MissingFolder = false;
  // The error box's whole text.
  const char* Box;
};

class DownloadRefusal : public ::testing::TestWithParam<TRefusalCase> {};

TEST_P(DownloadRefusal, RefusesBeforeAnythingIsCreatedOrFetched) {
  const TRefusalCase& c = GetParam();
  // The designated initializer lists Cache4 too, because the fields must be named in their
  // declared order.
  TDownloadEnv env({.Cache4 = {}, .MakeTorrentFolder = !c.MissingFolder});
  const TNodeHandle hit = env.AddHit(c.Magnet);

  const TDownloadOutcome outcome = env.Show(hit, [&] {
    env.ClickDownload();
    // After a refusal, no transfer runs and "下载" stays enabled.
    EXPECT_TRUE(Child<QPushButton>(env.Form, "Btn_Download")->isEnabled());
    EXPECT_FALSE(env.Form->Downloader().Running());
  });

  // Exactly one box, an error with the case's text.
  EXPECT_EQ(env.Boxes(), QStringList{QStringLiteral("error: ") + Q(c.Box)});
  // Nothing happened: closing reports the showing's "cancelled".
  EXPECT_EQ(outcome, TDownloadOutcome::Cancelled);
  EXPECT_TRUE(env.Requested().empty());
  EXPECT_TRUE(env.TorrentFolderNames().empty());
  // The path-climbing hash made no "etc" folder in the program folder.
  EXPECT_FALSE(std::filesystem::exists(env.Folder / "etc"));
  // A refusal plays no sound.
  EXPECT_TRUE(env.Sounds.empty());
}

// An empty link, a missing folder, a hash with "../" and an encoded slash, a hash that is too
// short, and a link that is not a magnet link.
INSTANTIATE_TEST_SUITE_P(
    Download, DownloadRefusal,
    ::testing::Values(TRefusalCase{.Name = "EmptyMagnet", .Magnet = "", .Box = "连接地址不能为空."},
                      TRefusalCase{.Name = "MissingFolder",
                                   .Magnet = Magnet(kMultiHash),
                                   .MissingFolder = true,
                                   .Box = "保持路径不正确."},
                      TRefusalCase{.Name = "HashClimbsOutOfTheFolder",
                                   .Magnet = Magnet("../../etc/passwd%2F0123456789abcdef0123"),
                                   .Box = "磁力链接不正确."},
                      TRefusalCase{
                          .Name = "HashTooShort", .Magnet = Magnet("ABCDEF"), .Box = "磁力链接不正确."},
                      TRefusalCase{.Name = "NotAMagnetLink",
                                   .Magnet = "http://example.com/" + kMultiHash,
                                   .Box = "磁力链接不正确."}),
    [](const ::testing::TestParamInfo<TRefusalCase>& info) { return std::string(info.param.Name); });

TEST(Download, StartThatFailsNamesTheReasonAndEnablesDownloadAgain) {
  // As root nothing is read-only: a folder where the file is to go makes the start fail instead.
  TDownloadEnv env;
  const TNodeHandle hit = env.AddHit(Magnet(kMultiHash));
  // A folder where the file is to go makes the start fail, even for a user whom file permissions
  // do not stop.
  std::filesystem::create_directories(env.TorrentPath(kMultiHash));

  const TDownloadOutcome outcome = env.Show(hit, [&] {
    env.ClickDownload();
    // The start fails synchronously, so "下载" is enabled again at once.
    EXPECT_TRUE(Child<QPushButton>(env.Form, "Btn_Download")->isEnabled());
  });

  const QStringList boxes = env.Boxes();
  ASSERT_EQ(boxes.size(), 1);
  // An error box: the failure, then the reason that the name is a folder, each on its own line.
  EXPECT_TRUE(boxes.front().startsWith(QStringLiteral("error: 创建种子文件失败.\r\n")))
      << boxes.front().toStdString();
  EXPECT_TRUE(boxes.front().endsWith(QStringLiteral("\r\n这是一个文件夹, 不是文件.")))
      << boxes.front().toStdString();
  // Failed, though nothing was fetched: the failure came at the start.
  EXPECT_EQ(outcome, TDownloadOutcome::Failed);
  EXPECT_TRUE(env.Requested().empty());
  // Only the blocking folder is there; the failed start left nothing else.
  EXPECT_EQ(env.TorrentFolderNames(), std::vector<std::string>{kMultiHash + ".torrent"});
  EXPECT_TRUE(env.Model->TorrentFile(hit).isEmpty());
}

TEST(Download, FolderTypedWithOrWithoutItsFinalSlash) {
  // Each pass gets its own environment, once without and once with a trailing '/'.
  for (const char* suffix : {"", "/"}) {
    TDownloadEnv env;
    const TNodeHandle hit = env.AddHit(Magnet(kMultiHash));
    const std::filesystem::path other = env.Folder.MakeFolder("elsewhere");
    const TDownloadOutcome outcome = env.Show(hit, [&] {
      env.TypeFolder(QString::fromStdString(other.string()) + QString::fromLatin1(suffix));
      env.ClickDownload();
      EXPECT_TRUE(WaitFor([&] { return !env.Form->isVisible(); }));
    });
    EXPECT_EQ(outcome, TDownloadOutcome::Done);
    // Either way, the path joins the folder and the name with one separator.
    EXPECT_EQ(env.Model->TorrentFile(hit),
              QString::fromStdString((other / (kMultiHash + ".torrent")).string()));
  }
}

TEST(Download, BrowseButtonPutsTheChosenFolderInTheField) {
  TDownloadEnv env;
  const TNodeHandle hit = env.AddHit(Magnet(kMultiHash));
  const std::filesystem::path chosen = env.Folder.MakeFolder("chosen");
  env.Show(hit, [&] {
    // The queued folder ends in '/'; the field shows it without that.
    TFileDialogSeam::QueueFileName(QString::fromStdString(chosen.string()) + u'/');
    Child<QAction>(env.Form, "Btn_Browse")->trigger();
    EXPECT_EQ(Child<QLineEdit>(env.Form, "Edit_Path")->text(), QString::fromStdString(chosen.string()));
    // Cancelling the folder dialog keeps the field.
    Child<QAction>(env.Form, "Btn_Browse")->trigger();
    EXPECT_EQ(Child<QLineEdit>(env.Form, "Edit_Path")->text(), QString::fromStdString(chosen.string()));
  });
  // Both folder dialogs went through the seam.
  EXPECT_EQ(TFileDialogSeam::TakeShown().size(), 2u);
}

// --- cancel, close, and a row that goes ------------------------------------------------------------------

TEST(Download, CancelDuringATransferEndsItAsCancelled) {
  TDownloadEnv env;
  // The slow hash keeps a transfer running long enough to cancel.
  const TNodeHandle hit = env.AddHit(Magnet(kCacheSlowHash));

  const TDownloadOutcome outcome = env.Show(hit, [&] {
    env.ClickDownload();
    // Waits for the first received bytes, so the cancel hits a transfer in progress.
    ASSERT_TRUE(WaitFor([&] { return env.Form->Downloader().Downloader().TotalCount() > 0; }));
    ASSERT_TRUE(env.Form->Downloader().Running());
    env.ClickCancel();
    // Aborted at once, and the dialog stays open for another try.
    EXPECT_FALSE(env.Form->Downloader().Running());
    EXPECT_TRUE(env.Form->isVisible());
    EXPECT_TRUE(Child<QPushButton>(env.Form, "Btn_Download")->isEnabled());
    EXPECT_TRUE(Child<QLabel>(env.Form, "Lab_DownloadInfo")->text().isEmpty());
    // Gives a late completion a chance to show a box or a sound, which the checks below would
    // catch.
    QTest::qWait(50);
  });

  // Cancelled: no box, no sound, no file, no path in the row.
  EXPECT_EQ(outcome, TDownloadOutcome::Cancelled);
  EXPECT_TRUE(env.Boxes().isEmpty());
  EXPECT_TRUE(env.Sounds.empty());
  EXPECT_TRUE(env.TorrentFolderNames().empty());
  EXPECT_TRUE(env.Model->TorrentFile(hit).isEmpty());
}

TEST(Download, CancelWithoutATransferOnlySetsTheOutcome) {
  // Service 4 refuses the connection, so the first try fails.
  TDownloadEnv env({.Cache4 = "127.0.0.1:1"});
  const TNodeHandle hit = env.AddHit(Magnet(kMultiHash));
  // A failed try, then "取消": the showing ends as cancelled, not as failed.
  const TDownloadOutcome outcome = env.Show(hit, [&] {
    env.ChooseService(4);
    env.ClickDownload();
    ASSERT_TRUE(env.WaitIdle());
    (void)env.WaitBoxes(1);
    // "取消" without a transfer keeps the dialog open; it only sets the outcome.
    env.ClickCancel();
    EXPECT_TRUE(env.Form->isVisible());
  });
  // The cancel overrides the failure's outcome.
  EXPECT_EQ(outcome, TDownloadOutcome::Cancelled);
}

TEST(Download, ClosingDuringATransferAbortsItAndWaits) {
  // A slow answer and one that hangs both end when the dialog is closed.
  for (const std::string_view hash : {kCacheSlowHash, kCacheHangHash}) {
    TDownloadEnv env;
    const TNodeHandle hit = env.AddHit(Magnet(hash));
    const TDownloadOutcome outcome = env.Show(hit, [&] {
      env.ClickDownload();
      ASSERT_TRUE(WaitFor([&] { return env.Form->Downloader().Downloader().TotalCount() > 0; }));
      // The window's close button.
      env.Form->close();
      // Close aborts and waits: nothing runs, and no partial file is left, before close() returns.
      EXPECT_FALSE(env.Form->Downloader().Running());
      EXPECT_TRUE(env.TorrentFolderNames().empty());
    });
    EXPECT_EQ(outcome, TDownloadOutcome::Cancelled) << hash;
    // Lets pending events run, so a late box or sound would show in the checks below.
    QTest::qWait(50);
    EXPECT_TRUE(env.Boxes().isEmpty()) << hash;
    EXPECT_TRUE(env.Sounds.empty()) << hash;
    EXPECT_TRUE(env.TorrentFolderNames().empty()) << hash;
  }
}

TEST(Download, EscapeDuringATransferAbortsItToo) {
  TDownloadEnv env;
  const TNodeHandle hit = env.AddHit(Magnet(kCacheSlowHash));
  // No wait for bytes: the transfer only has to be running.
  const TDownloadOutcome outcome = env.Show(hit, [&] {
    env.ClickDownload();
    ASSERT_TRUE(env.Form->Downloader().Running());
    // Escape closes the dialog like the close button, aborting the transfer.
    QTest::keyClick(env.Form, Qt::Key_Escape);
    EXPECT_FALSE(env.Form->isVisible());
  });
  // Cancelled, with no file left in Torrent/.
  EXPECT_EQ(outcome, TDownloadOutcome::Cancelled);
  EXPECT_TRUE(env.TorrentFolderNames().empty());
}

// tr-multi.torrent's bytes at a few hundred bytes a second with their length: a transfer long enough to
// watch, that ends well.
void AddSlowGoodAnswer(TDownloadEnv& env) {
  // Answers the /torrent/ layout with the file's length and RangeAnswer.
  env.Site.AddRoute("/torrent/" + kMultiHash + ".torrent", [](const TFixtureRequest& request) {
    TFixtureResponse answer = RangeAnswer(request, FixtureTorrentBytes("tr-multi.torrent"));
    // The statistics checks match a 448-byte length; at 300 bytes a second that takes about 1.5 s.
    // The statistics line can then be read mid-way, and its time stays "00:0x".
    answer.RateBytesPerSecond = 300;
    return answer;
  });
}

TEST(Download, StatisticsLineFollowsTheTransfer) {
  TDownloadEnv env;
  AddSlowGoodAnswer(env);
  const TNodeHandle hit = env.AddHit(Magnet(kMultiHash));
  // The file's length, which the progress bar's maximum must equal.
  const std::int64_t length = static_cast<std::int64_t>(FixtureTorrentBytes("tr-multi.torrent").size());

  QString line;
  int maximum = 0;
  int value = 0;
  const TDownloadOutcome outcome = env.Show(hit, [&] {
    // Service 2 asks under /torrent/, the path AddSlowGoodAnswer answers.
    env.ChooseService(2);
    env.ClickDownload();
    // Waits for a moment part-way: some bytes received but not all, and a statistics line shown.
    ASSERT_TRUE(WaitFor([&] {
      const auto received = env.Form->Downloader().Downloader().TotalCount();
      return received > 0 && received < length &&
             !Child<QLabel>(env.Form, "Lab_DownloadInfo")->text().isEmpty();
    }));
    // Read in mid-transfer, before the dialog closes itself.
    line = Child<QLabel>(env.Form, "Lab_DownloadInfo")->text();
    maximum = Child<QProgressBar>(env.Form, "ProgressBar")->maximum();
    value = Child<QProgressBar>(env.Form, "ProgressBar")->value();
    EXPECT_TRUE(WaitFor([&] { return !env.Form->isVisible(); }));
  });

  EXPECT_EQ(outcome, TDownloadOutcome::Done);
  // Size, received bytes and elapsed time run together without separators in Chinese.
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^大小: 448已完成: \\d+用时: 00:0\\d$")).match(line).hasMatch())
      << line.toStdString();
  // The progress bar's maximum is the file's length, and its value is part-way.
  EXPECT_EQ(maximum, length);
  EXPECT_GT(value, 0);
  EXPECT_LT(value, length);
}

// --- both languages ------------------------------------------------------------------------------------

struct TDialogLanguageCase {
  // The window language, set by TLanguageScope.
  TLanguage Language;
  // Set on the box separately, as the main window sets its box.
  TMessageLanguage BoxLanguage;
  const char* Statistics; ///< the statistics line while tr-multi.torrent comes in, as a pattern
  QString Failure;        ///< the warning's first line for a service that answers 404; %1 its host
  QString Swarm;          ///< the service list's last entry
};

// One case per language; the patterns and texts must match the library texts test.
const TDialogLanguageCase kDialogLanguageCases[] = {
    {.Language = TLanguage::Chinese,
     .BoxLanguage = TMessageLanguage::MlChinese,
     .Statistics = "^大小: 448已完成: \\d+用时: 00:0\\d$",
     .Failure = QStringLiteral("从种子库 - %1 下载种子失败 Error = 404"),
     .Swarm = QStringLiteral("DHT 网络")},
    {.Language = TLanguage::English,
     .BoxLanguage = TMessageLanguage::MlEnglish,
     .Statistics = "^Size: 448 Received: \\d+ Time: 00:0\\d$",
     .Failure = QStringLiteral("Downloading the torrent from %1 failed, Error = 404"),
     .Swarm = QStringLiteral("DHT network")},
};

// The dialog idle with its folder marked, downloading, finished and failed, built once in each language.
TEST(Download, DialogInBothLanguages) {
  // Collects the window texts per language and state, for comparing the two languages at the end.
  std::map<TLanguage, std::map<QString, testkit::TShownTexts>> shown;
  for (const TDialogLanguageCase& c : kDialogLanguageCases) {
    // Marks failures with the language's number, since both cases share the code below.
    SCOPED_TRACE(static_cast<int>(c.Language));
    // The windows built in this scope use the case's language.
    testkit::TLanguageScope scope(c.Language);
    TDownloadEnv env;
    env.Box.SetMessageLanguage(c.BoxLanguage);
    // Registered before any request, so the download below runs slowly enough to read its
    // statistics.
    AddSlowGoodAnswer(env);
    const TNodeHandle hit = env.AddHit(Magnet(kMultiHash));
    // A hash the fixture site answers with 404, as in the NotFound failure case.
    const TNodeHandle missing = env.AddHit(Magnet("ABCDEF0123456789ABCDEF0123456789ABCDEF01"));
    TDownloadForm& form = *env.Form;
    std::map<QString, testkit::TShownTexts>& states = shown[c.Language];
    const QString torrentFolder = QString::fromStdString((env.Folder / "Torrent").string());

    QString line;
    EXPECT_EQ(env.Show(hit,
                       [&] {
                         env.TypeFolder(torrentFolder + QStringLiteral("/missing"));
                         // The idle state, captured with the folder mark set by the missing
                         // folder.
                         states[QStringLiteral("idle")] = testkit::WindowTexts(&form);
                         // A translated caption never runs under its field.
                         for (const QLabel* label :
                              {Child<QLabel>(&form, "sLabel1"), Child<QLabel>(&form, "sLabel2"),
                               Child<QLabel>(&form, "sLabel3")})
                           EXPECT_LE(label->x() + label->width(), Child<QLineEdit>(&form, "Edit_Path")->x())
                               << label->objectName().toStdString();
                         // The swarm entry's index comes from kSwarmService, not from the number
                         // of hosts.
                         EXPECT_EQ(Child<QComboBox>(&form, "cb_TorrentLib")->itemText(kSwarmService),
                                   c.Swarm);
                         // The folder must exist again, or "下载" would be refused.
                         env.TypeFolder(torrentFolder);
                         env.ChooseService(2);
                         env.ClickDownload();
                         ASSERT_TRUE(WaitFor([&] {
                           const auto received = form.Downloader().Downloader().TotalCount();
                           // 448 is tr-multi.torrent's length, so this waits for a moment part-way
                           // through.
                           return received > 0 && received < 448 &&
                                  !Child<QLabel>(&form, "Lab_DownloadInfo")->text().isEmpty();
                         }));
                         line = Child<QLabel>(&form, "Lab_DownloadInfo")->text();
                         states[QStringLiteral("downloading")] = testkit::WindowTexts(&form);
                         EXPECT_TRUE(WaitFor([&] { return !form.isVisible(); }));
                       }),
              TDownloadOutcome::Done);
    // Captured after the dialog closed itself on success.
    states[QStringLiteral("finished")] = testkit::WindowTexts(&form);
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.Statistics)).match(line).hasMatch())
        << line.toStdString();

    std::vector<TluShownBox> boxes;
    EXPECT_EQ(env.Show(missing,
                       [&] {
                         env.ClickDownload();
                         ASSERT_TRUE(env.WaitIdle());
                         // The warning comes after the transfer's event has returned, so boxes are
                         // taken until one appears.
                         ASSERT_TRUE(WaitFor([&] {
                           for (TluShownBox& box : TluMessageBoxSeam::TakeShown())
                             boxes.push_back(std::move(box));
                           return !boxes.empty();
                         }));
                         // The failed state, captured while the dialog stays open after the
                         // failure.
                         states[QStringLiteral("failed")] = testkit::WindowTexts(&form);
                       }),
              TDownloadOutcome::Failed);
    ASSERT_EQ(boxes.size(), 1u);
    // The warning's first line, with the fixture host put in for %1.
    EXPECT_EQ(boxes[0].Text.split(QStringLiteral("\r\n")).front(), c.Failure.arg(Q(env.Host)));
    if (c.Language == TLanguage::English) {
      // English boxes must contain no Chinese text.
      testkit::ExpectNoChinese(boxes[0]);
    }
  }
  // Each state's texts must be translated: ExpectTranslated compares the Chinese with the English.
  for (const auto& [state, chinese] : shown[TLanguage::Chinese]) {
    SCOPED_TRACE(state.toStdString());
    testkit::ExpectTranslated(chinese, shown[TLanguage::English][state]);
  }
}

TEST(Download, RefusalsInBothLanguages) {
  for (const TDialogLanguageCase& c : kDialogLanguageCases) {
    SCOPED_TRACE(static_cast<int>(c.Language));
    testkit::TLanguageScope scope(c.Language);
    TDownloadEnv env;
    env.Box.SetMessageLanguage(c.BoxLanguage);
    // Not a magnet link, so "下载" is refused at once.
    const TNodeHandle hit = env.AddHit("http://example.com/" + kMultiHash);
    // The dialog is closed by Show after the click.
    env.Show(hit, [&] { env.ClickDownload(); });
    const auto boxes = TluMessageBoxSeam::TakeShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, QStringLiteral("error"));
    // One error box, its text in the language the box was set to.
    EXPECT_EQ(boxes[0].Text, c.Language == TLanguage::English
                                 ? QStringLiteral("The magnet link is not valid.")
                                 : QStringLiteral("磁力链接不正确."));
    if (c.Language == TLanguage::English) {
      testkit::ExpectNoChinese(boxes[0]);
    }
  }
}

// The download libraries' texts know no Qt: they follow the translator the program installs.
TEST(Download, LibraryTextsFollowTheInstalledLanguage) {
  testkit::TTempFolder folder("quillon-texts");
  // An existing folder, for the requests that must pass the folder check.
  const std::u16string here = lu::FromUtf8(folder.Path().string());
  const std::string hash = kMultiHash;
  const std::u16string magnet = lu::FromUtf8(Magnet(hash));
  // The final name taken by a folder: the temporary file is never made.
  testkit::TTempFolder blocked("quillon-blocked");
  // A folder takes the final name, so Create fails without making its temporary file.
  std::filesystem::create_directory(blocked / (hash + ".torrent"));

  struct TCase {
    const char* Name;
    std::function<std::u16string()> Text;
    QString Chinese;
    QString English;
  };
  // Each case is computed inside both language scopes.
  const TCase cases[] = {
      {.Name = "statistics",
       .Text = [] { return DownloadStatsText(2048, 512, std::chrono::seconds(75)); },
       .Chinese = QStringLiteral("大小: 2.00KB已完成: 512用时: 01:15"),
       .English = QStringLiteral("Size: 2.00KB Received: 512 Time: 01:15")},
      {.Name = "statistics of an unknown length",
       .Text = [] { return DownloadStatsText(-1, 0, std::chrono::seconds(3725)); },
       .Chinese = QStringLiteral("大小: ?已完成: 0用时: 02:05"),
       .English = QStringLiteral("Size: ? Received: 0 Time: 02:05")},
      {.Name = "swarm statistics",
       .Text = [] { return SwarmStatsText(3, 1, std::chrono::seconds(75)); },
       .Chinese = QStringLiteral("找到节点: 3 已连接: 1 用时: 01:15"),
       .English = QStringLiteral("Peers found: 3 Connected: 1 Time: 01:15")},
      {.Name = "swarm entry",
       .Text = [] { return SwarmServiceName(); },
       .Chinese = QStringLiteral("DHT 网络"),
       .English = QStringLiteral("DHT network")},
      // A host from Config.ini is put in once, its "%2" left alone.
      {.Name = "failure",
       .Text = [] { return DownloadFailureWarning(u"cache%2.example", 404); },
       .Chinese = QStringLiteral("从种子库 - cache%2.example 下载种子失败 Error = 404"),
       .English = QStringLiteral("Downloading the torrent from cache%2.example failed, Error = 404")},
      {.Name = "empty link",
       .Text = [&] { return CheckDownloadRequest(u"", here).Refusal->Message; },
       .Chinese = QStringLiteral("连接地址不能为空."),
       .English = QStringLiteral("The magnet link must not be empty.")},
      {.Name = "no folder",
       .Text = [&] { return CheckDownloadRequest(magnet, here + u"/missing").Refusal->Message; },
       .Chinese = QStringLiteral("保持路径不正确."),
       .English = QStringLiteral("The folder is not valid.")},
      {.Name = "bad link",
       .Text = [&] { return CheckDownloadRequest(u"magnet:?xt=urn:btih:ABCDEF", here).Refusal->Message; },
       .Chinese = QStringLiteral("磁力链接不正确."),
       .English = QStringLiteral("The magnet link is not valid.")},
      {.Name = "bad service",
       .Text =
           [&] {
             // Service is past the services and the swarm entry, so Start refuses it.
             TTorrentDownload job;
             TTorrentDownloadRequest request;
             request.Magnet = magnet;
             request.Folder = here;
             // kCacheServiceCount + 2 is out of range, so Start returns the refusal, not a
             // transfer.
             request.Service = kCacheServiceCount + 2;
             return job.Start(request)->Message;
           },
       .Chinese = QStringLiteral("种子库不正确."),
       .English = QStringLiteral("The torrent service is not valid.")},
      {.Name = "second start",
       .Text =
           [&] {
             // Undriven, the first transfer to port 1 stays running.
             TTorrentDownload job;
             TTorrentDownloadRequest request;
             request.Magnet = magnet;
             request.Folder = here;
             // Every host is port 1. The first Start returns no refusal, and, undriven, its
             // transfer stays running.
             request.Hosts.fill(u"127.0.0.1:1");
             EXPECT_FALSE(job.Start(request).has_value());
             // A second Start while one runs is refused with this message.
             std::u16string message = job.Start(request)->Message;
             // Ends the first transfer before the job goes out of scope.
             job.Abort();
             return message;
           },
       .Chinese = QStringLiteral("开始下载失败."),
       .English = QStringLiteral("Could not start the download.")},
      {.Name = "cannot create",
       .Text =
           [&] {
             TTorrentTarget target;
             // Fails because the final name is a folder.
             return target.Create(lu::FromUtf8(blocked.Path().string()), lu::FromUtf8(hash))->Message;
           },
       .Chinese = QStringLiteral("创建种子文件失败."),
       .English = QStringLiteral("Could not create the torrent file.")},
      {.Name = "not a torrent",
       .Text =
           [&] {
             TTorrentTarget target;
             // Created in an existing folder, then filled with HTML instead of a torrent.
             EXPECT_FALSE(target.Create(here, lu::FromUtf8(hash)).has_value());
             EXPECT_TRUE(target.WriteAt(0, "<html>no</html>"));
             // Commit checks the content and names the host in its message.
             return target.Commit(u"cache.example").Message;
           },
       .Chinese = QStringLiteral("从种子库 - cache.example 下载种子失败, 种子库没有发送这个种子."),
       .English = QStringLiteral(
           "Downloading the torrent from cache.example failed, the service did not send this torrent.")},
      {.Name = "cannot save",
       .Text = [] { return TTorrentTarget().Commit(u"cache.example").Message; },
       .Chinese = QStringLiteral("保存种子文件失败."),
       .English = QStringLiteral("Could not save the torrent file.")},
  };
  // The same texts, once per language; only the installed language changes between the passes.
  for (const TLanguage language : {TLanguage::Chinese, TLanguage::English}) {
    testkit::TLanguageScope scope(language);
    for (const TCase& c : cases) {
      EXPECT_EQ(QString::fromStdU16String(c.Text()), language == TLanguage::English ? c.English : c.Chinese)
          << c.Name;
    }
  }
}

TEST(Download, RowDeletedDuringTheTransferIsNotWritten) {
  TDownloadEnv env;
  AddSlowGoodAnswer(env);
  const TNodeHandle hit = env.AddHit(Magnet(kMultiHash));
  const TNodeHandle other = env.AddHit(Magnet(kCacheTorrents[0].InfoHash), "other");

  const TDownloadOutcome outcome = env.Show(hit, [&] {
    // Service 3 at the fixture host, with the row deleted while its transfer runs.
    env.ChooseService(3);
    env.ClickDownload();
    ASSERT_TRUE(env.Form->Downloader().Running());
    // The row goes while the transfer runs. The writer bound to the node then finds no row.
    ASSERT_TRUE(env.Model->DeleteRow(hit));
    EXPECT_TRUE(WaitFor([&] { return !env.Form->isVisible(); }));
  });

  // The download itself succeeded; only the row is gone, and no other row took its path.
  EXPECT_EQ(outcome, TDownloadOutcome::Done);
  EXPECT_TRUE(std::filesystem::is_regular_file(env.TorrentPath(kMultiHash)));
  // The row is gone, and the other row did not take its path.
  EXPECT_EQ(env.Model->Record(hit), nullptr);
  EXPECT_TRUE(env.Model->TorrentFile(hit).isEmpty());
  EXPECT_TRUE(env.Model->TorrentFile(other).isEmpty());
  // One success sound, as in the other saved-torrent tests.
  EXPECT_EQ(env.Sounds, std::vector<int>{1});
}

TEST(Download, DestroyingTheDialogDuringATransferLeavesNoPartialFile) {
  TDownloadEnv env;
  const TNodeHandle hit = env.AddHit(Magnet(kCacheSlowHash));
  env.Show(hit, [&] {
    env.ClickDownload();
    ASSERT_TRUE(WaitFor([&] { return env.Form->Downloader().Downloader().TotalCount() > 0; }));
    // The partial file is already in Torrent/.
    EXPECT_EQ(env.TorrentFolderNames().size(), 1u); // the partial file
    // Hidden without closing, as the program's end takes its windows away.
    env.Form->hide();
  });
  // The transfer is still running when the dialog is destroyed.
  ASSERT_TRUE(env.Form->Downloader().Running());
  // Deleting the dialog aborts its transfer and removes the partial file.
  delete env.Form;
  // Cleared so the environment never uses the deleted dialog.
  env.Form = nullptr;
  EXPECT_TRUE(env.TorrentFolderNames().empty());
  // Lets pending events run after the deletion.
  QTest::qWait(20);
}

// --- the result list's "下载种子" ----------------------------------------------------------------------

TEST(Download, ListMenuStartsWithDownload) {
  TDownloadEnv env;
  // The list's pop-up menu, as the environment's list built it.
  const QList<QAction*> actions = Child<QMenu>(env.List->View(), "PM_SearchResultTree")->actions();
  ASSERT_FALSE(actions.isEmpty());
  // The first action is the one named "z1".
  EXPECT_EQ(actions.front(), Child<QAction>(env.List->View(), "z1"));
  EXPECT_EQ(actions.front()->text(), QStringLiteral("下载种子"));
  // Its data is the tag MenuCommand looks for.
  EXPECT_EQ(actions.front()->data().toInt(), 5);
  EXPECT_EQ(actions[1]->text(), QStringLiteral("查看种子"));
  // Without a dialog the command is not offered.
  env.List->SetShowTorrentDownload({});
  EXPECT_EQ(env.List->View()->findChild<QAction*>(QStringLiteral("z1")), nullptr);
  EXPECT_NE(Child<QMenu>(env.List->View(), "PM_SearchResultTree")->actions().front()->text(),
            QStringLiteral("下载种子"));
}

TEST(Download, ListDownloadMarksTheRowAndOpensTheViewer) {
  // Once with the viewer opened after a download, once without.
  for (const bool downloadOpen : {true, false}) {
    TDownloadEnv env;
    env.Options.DownloadOpen = downloadOpen;
    const TNodeHandle hit = env.AddHit(Magnet(kMultiHash));
    const TNodeHandle other = env.AddHit(Magnet(kCacheTorrents[0].InfoHash), "other");
    QString viewed;
    // Clicks "下载" in the dialog, then moves the current row while the transfer runs.
    WhenShown(env.Form, [&] {
      env.ClickDownload();
      // The focus moves on while the transfer runs: the path still goes to the row the dialog is for.
      env.List->View()->setCurrentIndex(env.Model->IndexOf(other));
    });
    // The viewer is closed as soon as it shows, so MenuCommand can return.
    WhenShown(env.Viewer, [&] {
      viewed = QString::fromStdU16String(env.Viewer->TorrentFile().TorrentName());
      env.Viewer->close();
    });
    // Returns only after the dialog, and the viewer if it opened, are closed.
    env.MenuCommand(hit, TResultList::kTagDownload);

    // The downloaded row gets image 1; the other row keeps 0.
    EXPECT_EQ(env.Model->Record(hit)->ImageIndex, 1);
    EXPECT_EQ(env.Model->TorrentFile(hit), QString::fromStdString(env.TorrentPath(kMultiHash).string()));
    EXPECT_EQ(env.Model->Record(other)->ImageIndex, 0);
    EXPECT_TRUE(env.Model->TorrentFile(other).isEmpty());
    // Two sounds: effect 2, then effect 1.
    EXPECT_EQ(env.Sounds, (std::vector<int>{2, 1}));
    EXPECT_TRUE(env.Boxes().isEmpty());
    // With DownloadOpen, the viewer shows the saved torrent, named "multi".
    if (downloadOpen)
      EXPECT_EQ(viewed, QStringLiteral("multi")) << "the viewer shows the saved torrent";
    else
      EXPECT_TRUE(viewed.isEmpty());
    // Closed by the test; no viewer stays up.
    EXPECT_FALSE(env.Viewer->isVisible());
  }
}

TEST(Download, ListReportsEachOutcome) {
  // One way the list's command can end.
  struct TCase {
    const char* Name;
    std::string Hash;
    // When not set, the dialog is closed at once.
    bool Download; ///< click "下载" (else close at once)
    // The image the row gets afterwards.
    int Icon;
    // Each box must start with its entry, in order.
    QStringList Boxes;
  };
  // A failed transfer gives image 2, a warning and then an error box. A dialog closed without a
  // download keeps image 0 and gives one warning.
  const TCase cases[] = {
      {.Name = "failed",
       .Hash = "ABCDEF0123456789ABCDEF0123456789ABCDEF01",
       .Download = true,
       .Icon = 2,
       .Boxes = {QStringLiteral("warning: 从种子库 - "), QStringLiteral("error: 下载失败.")}},
      {.Name = "closed",
       .Hash = kMultiHash,
       .Download = false,
       .Icon = 0,
       .Boxes = {QStringLiteral("warning: 下载已取消.")}},
  };
  // A fresh environment per case.
  for (const TCase& c : cases) {
    TDownloadEnv env;
    // DownloadOpen is on, yet no case may open the viewer.
    env.Options.DownloadOpen = true;
    const TNodeHandle hit = env.AddHit(Magnet(c.Hash));
    WhenShown(env.Form, [&] {
      if (c.Download)
        env.ClickDownload();
      else
        env.Form->close();
    });
    // After a failure the user reads the warning and closes the dialog.
    auto* closer = new QTimer(env.Form);
    QObject::connect(closer, &QTimer::timeout, env.Form, [&env, closer] {
      // Acts once the dialog reports the failure and is still up.
      if (env.Form->isVisible() && env.Form->Tag() == TDownloadOutcome::Failed) {
        closer->stop();
        // The close comes 50 ms later, after the warning box has been recorded.
        QTimer::singleShot(50, env.Form, [&env] { env.Form->close(); });
      }
    });
    // Polled every 5 ms; it is a child of the dialog, so it goes with the environment.
    closer->start(5);
    // Returns once the dialog and any boxes after it are done.
    env.MenuCommand(hit, TResultList::kTagDownload);

    // The row's image tells the outcome.
    EXPECT_EQ(env.Model->Record(hit)->ImageIndex, c.Icon) << c.Name;
    const QStringList boxes = env.Boxes();
    // Each expected box appeared, and no other.
    ASSERT_EQ(boxes.size(), c.Boxes.size()) << c.Name << ": " << boxes.join(u'|').toStdString();
    for (qsizetype i = 0; i < boxes.size(); ++i)
      EXPECT_TRUE(boxes[i].startsWith(c.Boxes[i])) << c.Name << ": " << boxes[i].toStdString();
    EXPECT_FALSE(env.Viewer->isVisible());
    // No path is recorded for either outcome.
    EXPECT_TRUE(env.Model->TorrentFile(hit).isEmpty()) << c.Name;
  }
}

TEST(Download, ListWarnsForARowAlreadyDownloadedAndDownloadsAgainOnceTheFileIsGone) {
  TDownloadEnv env;
  const TNodeHandle hit = env.AddHit(Magnet(kMultiHash));
  // A first download, so the file exists.
  WhenShown(env.Form, [&] { env.ClickDownload(); });
  env.MenuCommand(hit, TResultList::kTagDownload);
  ASSERT_TRUE(std::filesystem::is_regular_file(env.TorrentPath(kMultiHash)));
  // The number of requests so far, to show that the next command fetches nothing.
  const std::size_t requests = env.Site.Requests().size();

  // The file is there: no dialog, a warning.
  env.MenuCommand(hit, TResultList::kTagDownload);
  EXPECT_EQ(env.Boxes(), QStringList{QStringLiteral("warning: 该磁力已下载为种子可以点击查看种子.")});
  // No request was added.
  EXPECT_EQ(env.Site.Requests().size(), requests);

  // Deleted since: the command downloads again.
  std::filesystem::remove(env.TorrentPath(kMultiHash));
  WhenShown(env.Form, [&] { env.ClickDownload(); });
  env.MenuCommand(hit, TResultList::kTagDownload);
  EXPECT_TRUE(env.Boxes().isEmpty());
  EXPECT_TRUE(std::filesystem::is_regular_file(env.TorrentPath(kMultiHash)));
  // It fetched the torrent again.
  EXPECT_GT(env.Site.Requests().size(), requests);
}

TEST(Download, ListViewerOnlyForAFileThatExists) {
  // The row is deleted during the transfer: the download is done, but no row holds its path, so there
  // is nothing to view and no icon to set.
  TDownloadEnv env;
  // The viewer would open after a download if a row held the file.
  env.Options.DownloadOpen = true;
  // Slow enough that the row is deleted while the transfer runs.
  AddSlowGoodAnswer(env);
  const TNodeHandle hit = env.AddHit(Magnet(kMultiHash));
  WhenShown(env.Form, [&] {
    // Service 2 asks under /torrent/, the slow route.
    env.ChooseService(2);
    env.ClickDownload();
    env.Model->DeleteRow(hit);
  });
  bool viewerShown = false;
  WhenShown(env.Viewer, [&] {
    viewerShown = true;
    env.Viewer->close();
  });
  env.MenuCommand(hit, TResultList::kTagDownload);
  // No viewer, no box, and the row stays gone.
  EXPECT_FALSE(viewerShown);
  EXPECT_TRUE(env.Boxes().isEmpty());
  EXPECT_EQ(env.Model->Record(hit), nullptr);
}

// --- the main window -----------------------------------------------------------------------------------

TEST(Download, MainWindowWiresTheDialogToTheResultList) {
  TFixtureSite site;
  // Only Cache0 is set to the fixture site; the main window takes its services from Config.ini.
  InstallCacheSites(site);
  testkit::TPortableFolder folder;
  folder.Folder().MakeFolder("Torrent");
  folder.WriteConfig("[Hosts]\nCache0=127.0.0.1:" + std::to_string(site.Port()) + "\n");
  // Switched on before the window exists, so no box of the main window reaches the screen.
  TluMessageBoxSeam::Reset();
  TluMessageBoxSeam::Enable(true);
  {
    // The real main window, on its own portable folder.
    TQuillonForm window({.ProgramFolder = folder.ProgramFolder(), .StatusNotice = false});
    TDownloadForm* form = window.DownloadForm();
    ASSERT_NE(form, nullptr);
    // The main window owns the dialog as its child.
    EXPECT_EQ(form->parent(), &window);
    // The first service shows Cache0's host from Config.ini.
    EXPECT_EQ(Child<QComboBox>(form, "cb_TorrentLib")->itemText(0),
              Q("127.0.0.1:" + std::to_string(site.Port())));

    TResultList& list = *window.ResultList();
    // Rows added through the list's own methods, as a search adds them.
    const TNodeHandle group = list.AddSearchResultNode(QStringLiteral("测试 1"), 0);
    TSearchResultTag tag{};
    tag.Magnet.Assign(Magnet(kMultiHash));
    tag.Video.Assign("video");
    const TNodeHandle hit = list.AddSearchResultNode(group, tag, QStringLiteral("e"), QStringLiteral("h"), 0);
    // The command acts on the current row.
    list.View()->setCurrentIndex(list.Model().IndexOf(hit));
    // The download command is the first action in the menu.
    QAction* download = Child<QMenu>(list.View(), "PM_SearchResultTree")->actions().front();
    ASSERT_EQ(download->text(), QStringLiteral("下载种子"));
    // Clicks "下载" once the dialog is up, inside its modal loop.
    WhenShown(form, [&] { QTest::mouseClick(Child<QPushButton>(form, "Btn_Download"), Qt::LeftButton); });
    // Synchronous: it returns after the dialog closes itself on success.
    download->trigger();

    // Saved in the portable folder's Torrent/ under the hash.
    const std::filesystem::path saved = folder.Path() / "Torrent" / (kMultiHash + ".torrent");
    EXPECT_TRUE(std::filesystem::is_regular_file(saved));
    EXPECT_EQ(list.Model().TorrentFile(hit), QString::fromStdString(saved.string()));
    // Image 1 marks the downloaded row, as in the list tests.
    EXPECT_EQ(list.Model().Record(hit)->ImageIndex, 1);
    EXPECT_TRUE(TluMessageBoxSeam::TakeShown().empty());
  }
  // Leaves the seam empty for the next test.
  TluMessageBoxSeam::Reset();
}

} // namespace
