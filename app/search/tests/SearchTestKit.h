#pragma once
// The search windows as the main window sets them up, in a portable folder of their own: the two engine
// modules pointed at the fixture site (or the plug-in tests' modules), Config.ini, a message box answered
// through its seam, recorded sounds, and a main window holding the result list and the search dialog.

#include "AppContext.h"
#include "EngineScanner.h"
#include "EngineTestKit.h"
#include "FileDialogs.h"
#include "FixtureSite.h"
#include "Language.h"
#include "LuIniFile.h"
#include "LuMessageBox.h"
#include "LuPluginTools.h"
#include "LuSettings.h"
#include "LuUtf8.h"
#include "MessageBoxSeam.h"
#include "PluginItems.h"
#include "SearchSiteCatalogue.h"
#include "TempFolder.h"
#include "search/ResultList.h"
#include "search/SearchForm.h"
#include "search/SearchResultModel.h"
#include "tests/AppTestKit.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

// Texts in failure messages as text, not as code units.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace searchtest {

inline QString Q(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

/// testkit::WaitFor with room for a search on the fixture site.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  return testkit::WaitFor(done, timeoutMs);
}

/// What a row's tool tip shows: plain text lines (never read as markup, so never wrapped inside a word),
/// without the invisible joiners that keep a first line's "<" and "&" from looking like markup.
inline QString ShownHint(const QVariant& toolTip) {
  QString text = toolTip.toString();
  EXPECT_FALSE(Qt::mightBeRichText(text)) << text.toStdString();
  return text.remove(QChar(0x2060));
}

/// A 16-pixel picture of one colour, so icons can be told apart.
inline QIcon ColourIcon(Qt::GlobalColor colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return QIcon(pixmap);
}

enum class TEngines {
  None,       ///< an empty Engines folder
  Fixture,    ///< OstrelEngine (entry 0) and NimbrelEngine (entry 1) on the fixture site
  TestModule, ///< the plug-in tests' TwoFunctions module: "Alpha" and "Beta磁力", no network
  Effects     ///< the plug-in tests' Effects module: a peNone and a peLoad entry, no search entry
};

// Items of the dialog's engine list with the Fixture engines: "全部引擎" first, then the engines in
// registry order.
constexpr int kAllEngines = 0;
constexpr int kOstrel = 1;
constexpr int kNimbrel = 2;

struct TSetup {
  TEngines Engines = TEngines::Fixture;
  std::string Config;          ///< Config.ini's content; empty: no file
  bool ConfigIsFolder = false; ///< Config.ini is a folder, so every write fails
  std::string SiteRoot;        ///< where the engines search ("http://127.0.0.1:port"); empty: Site
  /// With Fixture: the TwoFunctions module as well, whose "Beta磁力" (entry 2) and "Alpha" (entry 3)
  /// answer at once without a site.
  bool WithTestModule = false;
  /// The Torznab and feed modules as well (after the others), with these settings files (none when empty).
  bool WithSourceModules = false;
  std::string TorznabIni;
  std::string FeedIni;
};

/// One program folder with the search windows. Boxes are answered through the seam (default buttons
/// unless answers are queued); the file dialog through its seam.
class TSearchEnv {
public:
  explicit TSearchEnv(const TSetup& setup = {}) : Folder("quillon-search") {
    TluMessageBoxSeam::Reset();
    TluMessageBoxSeam::Enable(true);
    TFileDialogSeam::Reset();
    TFileDialogSeam::Enable(true);
    // As the main window sets its box: in the language the windows are built in.
    Box.SetMessageLanguage(InstalledLanguage() == TLanguage::English ? TMessageLanguage::MlEnglish
                                                                     : TMessageLanguage::MlChinese);
    InstallSearchSites(Site);
    Folder.MakeFolder("Engines");
    if (setup.Engines == TEngines::Fixture) {
      const std::string root = setup.SiteRoot.empty() ? Site.BaseUrl() : setup.SiteRoot;
      enginetest::InstallModule(Folder.Path(), "OstrelEngine", root + std::string(kOstrelFixturePath));
      enginetest::InstallModule(Folder.Path(), "NimbrelEngine", root + std::string(kNimbrelFixturePath));
      if (setup.WithTestModule)
        std::filesystem::copy_file(std::filesystem::path(QUILLON_TEST_MODULES_DIR) / "TwoFunctions.so",
                                   Folder / "Engines" / "TwoFunctions.so");
    } else if (setup.Engines == TEngines::TestModule || setup.Engines == TEngines::Effects) {
      const std::string module = setup.Engines == TEngines::TestModule ? "TwoFunctions.so" : "Effects.so";
      std::filesystem::copy_file(std::filesystem::path(QUILLON_TEST_MODULES_DIR) / module,
                                 Folder / "Engines" / module);
    }
    if (setup.WithSourceModules) {
      for (const char* module : {"TorznabEngine", "FeedEngine"})
        enginetest::InstallModule(Folder.Path(), module, "");
      if (!setup.TorznabIni.empty())
        Folder.Write("Engines/TorznabEngine.ini", setup.TorznabIni);
      if (!setup.FeedIni.empty())
        Folder.Write("Engines/FeedEngine.ini", setup.FeedIni);
    }
    if (!setup.Config.empty())
      Folder.Write("Config.ini", setup.Config);
    if (setup.ConfigIsFolder)
      Folder.MakeFolder("Config.ini");

    Icons = {ColourIcon(Qt::white), ColourIcon(Qt::green), ColourIcon(Qt::red), ColourIcon(Qt::gray),
             ColourIcon(Qt::darkGray)};
    TEngineScanner scanner(Tools, Items, [this](std::span<const std::uint8_t> bytes) {
      QPixmap picture;
      picture.loadFromData(bytes.data(), static_cast<uint>(bytes.size()));
      Icons.append(QIcon(picture));
      return static_cast<int>(Icons.size()) - 1;
    });
    scanner.LoadEngines((Folder / "Engines").u16string());
    // Module order follows the file system; the tests name the engines by entry: Ostrel first, then
    // Nimbrel (then Beta磁力 and Alpha, then the sources).
    if (setup.Engines == TEngines::Fixture)
      SortEntries();

    Config = std::make_unique<TluIniFile>(Folder / "Config.ini");
    Settings = std::make_unique<TluSettings>(*Config);
    Hosts = THosts::Defaults();
    Hosts.MoreEngines = QString::fromStdString(Site.Url("/more-engines"));
    Context = std::make_unique<TAppContext>(TAppContext{
        .PluginItems = Items,
        .Settings = *Settings,
        .MessageBox = Box,
        .Options = Options,
        .Hosts = Hosts,
        .ProgramFolder = QString::fromStdString(Folder.Path().string()) + u'/',
        .TorrentFolder = QString::fromStdString(Folder.Path().string()) + QStringLiteral("/Torrent/"),
        .PlaySound = [this](TSoundEffect effect) { Sound(static_cast<int>(effect)); },
        .Icon16 = [this](int index) { return index >= 0 && index < Icons.size() ? Icons[index] : QIcon(); },
    });
    Window = std::make_unique<QMainWindow>();
    Window->resize(548, 615);
    Status = new QStatusBar(Window.get());
    Window->setStatusBar(Status);
    List = new TResultList(*Context, Status, Window.get());
    Window->setCentralWidget(List->Panel());
    Form = new TSearchForm(*Context, *List, Window.get());
  }

  ~TSearchEnv() {
    Close();
    TluMessageBoxSeam::Reset();
    TFileDialogSeam::Reset();
  }

  /// As the main window closes: the search lets go (returns whether none was running), then the
  /// windows go.
  bool Close() {
    bool idle = true;
    if (Form != nullptr)
      idle = Form->Shutdown();
    Window.reset();
    Form = nullptr;
    List = nullptr;
    return idle;
  }

  TSearchEnv(const TSearchEnv&) = delete;
  TSearchEnv& operator=(const TSearchEnv&) = delete;

  [[nodiscard]] TSearchResultModel& Model() const { return List->Model(); }
  [[nodiscard]] QTreeView& View() const { return *List->View(); }
  /// The list's pop-up menu and filter field.
  [[nodiscard]] QMenu* Menu() const { return testkit::Child<QMenu>(List->View(), "PM_SearchResultTree"); }
  [[nodiscard]] QLineEdit* Filter() const { return testkit::Child<QLineEdit>(List->Panel(), "Edit_Filter"); }

  /// Opens the dialog as the main window's button does.
  void OpenDialog() {
    Form->ShowSearchDialog();
    ASSERT_TRUE(Form->isVisible());
  }
  /// Types `phrase` into the emptied phrase field: key by key, or as an input method commits it when it
  /// holds more than ASCII (Chinese is typed through one).
  void TypePhrase(const QString& phrase) {
    QLineEdit* edit = testkit::Child<QComboBox>(Form, "cb_SearchNames")->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    bool ascii = true;
    for (const QChar c : phrase)
      ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
      QTest::keyClicks(edit, phrase);
      return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(phrase);
    QApplication::sendEvent(edit, &commit);
  }
  void ChooseEngine(int comboIndex) {
    testkit::Child<QComboBox>(Form, "cb_MagnetEngine")->setCurrentIndex(comboIndex);
  }
  void ClickSearch() { QTest::mouseClick(testkit::Child<QPushButton>(Form, "Btn_Search"), Qt::LeftButton); }
  void ClickNext() { QTest::mouseClick(testkit::Child<QPushButton>(Form, "Btn_Next"), Qt::LeftButton); }
  void ClickCancel() { QTest::mouseClick(testkit::Child<QPushButton>(Form, "Btn_Cancel"), Qt::LeftButton); }
  /// Waits until no run is going on.
  [[nodiscard]] bool WaitIdle(int timeoutMs = 20000) const {
    return WaitFor([this] { return !Form->BMDThread.Running(); }, timeoutMs);
  }
  /// Types, clicks "搜索" and waits for the run's end.
  void Search(const QString& phrase, int engine) {
    TypePhrase(phrase);
    ChooseEngine(engine);
    ClickSearch();
    ASSERT_TRUE(WaitIdle());
  }

  /// The captions of the group rows, in list order, as the list shows them.
  [[nodiscard]] QStringList GroupCaptions() const {
    QStringList captions;
    for (int row = 0; row < Model().rowCount(); ++row)
      captions << Model().index(row, 0).data().toString();
    return captions;
  }
  /// The texts of column `column` of group row `group`'s hits.
  [[nodiscard]] QStringList HitTexts(int group, int column = 0) const {
    QStringList texts;
    const QModelIndex parent = Model().index(group, 0);
    for (int row = 0; row < Model().rowCount(parent); ++row)
      texts << Model().index(row, column, parent).data().toString();
    return texts;
  }
  /// Makes row `row` (of `parent`) the current row as a click does.
  void ClickRow(int row, const QModelIndex& parent = {}) {
    View().setFocus();
    const QModelIndex index = Model().index(row, 0, parent);
    View().scrollTo(index);
    QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, View().visualRect(index).center());
    ASSERT_EQ(View().currentIndex().row(), row);
  }

  /// The boxes shown since the last call, as "kind: text".
  [[nodiscard]] static QStringList Boxes() {
    QStringList boxes;
    for (const TluShownBox& box : TluMessageBoxSeam::TakeShown())
      boxes << box.Kind + QStringLiteral(": ") + box.Text;
    return boxes;
  }

  /// The decoded paths that the site was asked for, in order.
  [[nodiscard]] std::vector<std::string> Requested() const {
    std::vector<std::string> paths;
    for (const TFixtureRequest& request : Site.Requests())
      paths.push_back(request.Path);
    return paths;
  }

  /// Sounds played so far; an action runs at each sound when set.
  std::vector<int> Sounds;
  std::function<void(int)> OnSound;

  TFixtureSite Site;
  testkit::TTempFolder Folder;
  TluPluginTools Tools;
  TPluginItems Items;
  std::unique_ptr<TluIniFile> Config;
  std::unique_ptr<TluSettings> Settings;
  TluMessageBox Box;
  TRunningOptions Options;
  THosts Hosts;
  QList<QIcon> Icons;
  std::unique_ptr<TAppContext> Context;
  std::unique_ptr<QMainWindow> Window;
  QStatusBar* Status = nullptr;
  TResultList* List = nullptr;
  TSearchForm* Form = nullptr;

private:
  void Sound(int index) {
    Sounds.push_back(index);
    if (OnSound)
      OnSound(index);
  }
  void SortEntries() {
    std::vector<std::unique_ptr<TPluginItem>> entries;
    while (Items.Count() > 0)
      entries.push_back(Items.Extract(&Items[0]));
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a->FunctionName() > b->FunctionName(); });
    for (auto& entry : entries)
      Items.Add(std::move(entry));
  }
};

/// A page of the fixture site that answers only when the test releases it (or after a minute), so a
/// search run lasts exactly as long as a test needs.
class THeldPage {
public:
  THeldPage(TFixtureSite& site, const std::string& path, std::string body)
      : FState(std::make_shared<TState>()), FSite(site), FPath(path) {
    site.AddRoute(path, [state = FState, body = std::move(body)](const TFixtureRequest&) {
      std::unique_lock lock(state->Mutex);
      state->Changed.wait_for(lock, std::chrono::minutes(1), [&] { return state->Released; });
      TFixtureResponse response;
      response.Body = body;
      return response;
    });
  }
  ~THeldPage() { Release(); }
  THeldPage(const THeldPage&) = delete;
  THeldPage& operator=(const THeldPage&) = delete;

  /// Waits until the page was asked for.
  [[nodiscard]] bool WaitAsked() const {
    return WaitFor([this] { return FSite.RequestCount(FPath) > 0; });
  }
  void Release() {
    {
      std::lock_guard lock(FState->Mutex);
      FState->Released = true;
    }
    FState->Changed.notify_all();
  }

private:
  struct TState {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Released = false;
  };
  std::shared_ptr<TState> FState;
  TFixtureSite& FSite;
  std::string FPath;
};

/// The decoded path of an Ostrel result page.
inline std::string OstrelPath(std::string_view phrase, int page) {
  return std::string(kOstrelFixturePath) + "/search/" + std::string(phrase) + "/" + std::to_string(page) +
         "-1.html";
}
/// The decoded path of a Nimbrel result page.
inline std::string NimbrelPath(std::string_view phrase, int page) {
  return std::string(kNimbrelFixturePath) + "/search/" + std::string(phrase) + "_ctime_" +
         std::to_string(page) + ".html";
}

/// The magnet link that an engine delivers for a catalogue hit.
inline std::string FixtureMagnet(const TFixtureHit& hit, bool nimbrel) {
  return nimbrel ? "magnet:?xt=urn:btih:" + enginetest::UpperHash(hit.Hash) : OstrelFixtureMagnet(hit);
}

/// The names of a catalogue page's hits, cut as the record cuts them.
inline QStringList FixtureNames(std::string_view phrase, int page) {
  QStringList names;
  for (const TFixtureHit& hit : FindFixtureSearch(phrase, page)->Hits)
    names << Q(lu::Utf8Cut(hit.Name, 72));
  return names;
}

/// A hit record with the given texts.
inline TSearchResultTag MakeTag(std::string_view name, std::string_view magnet,
                                std::string_view date = "2024-01-02", std::string_view size = "1.5 GB",
                                std::string_view number = "42") {
  TSearchResultTag tag{};
  tag.Video.Assign(name);
  tag.Magnet.Assign(magnet);
  tag.Date.Assign(date);
  tag.Size.Assign(size);
  tag.Number.Assign(number);
  return tag;
}

} // namespace searchtest
