// "引擎设置" driven as a user drives it: indexers and feeds added, edited and removed through the real
// dialogs, with the settings files and the search dialog's engine list checked after each step; the
// refusals that write nothing; "测试" against the fixture site's Torznab API, also closed while it runs;
// the search dialog's note when no engine has a source; and the API key on no screen and in no box.

#include "EngineScanner.h"
#include "FeedSiteCatalogue.h"
#include "Language.h"
#include "LuProgramPaths.h"
#include "engines/EngineSettingsForm.h"
#include "engines/EngineSourceForm.h"
#include "search/SearchGate.h"
#include "search/tests/SearchTestKit.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>

#include <sys/stat.h>

namespace {

using testkit::Child;

using searchtest::Q;
using searchtest::TSearchEnv;

const QString kKey = Q(kTorznabFixtureKey);

/// The search windows with "引擎设置" wired as the main window wires it.
class TSettingsEnv {
public:
  explicit TSettingsEnv(searchtest::TSetup setup) : Env((setup.WithSourceModules = true, setup)) {
    InstallFeedSites(Env.Site);
    TEngineSettingsForm::TServices services{
        .Tools = Env.Tools,
        .Items = Env.Items,
        .MessageBox = Env.Box,
        .SettingsFileOf = {},
        .SearchRunning = [this] { return Env.Form != nullptr && Env.Form->BMDThread.Running(); },
        .ReloadModule =
            [this](const QString& module, QString& error) {
              TEngineScanner scanner(Env.Tools, Env.Items, {});
              if (scanner.ReloadModule(module.toStdU16String()))
                return true;
              error = QStringLiteral("reload failed");
              return false;
            },
        .EnginesChanged = [this] { Env.Form->RefreshEngines(); },
    };
    Settings = new TEngineSettingsForm(std::move(services), Env.Window.get());
    Env.Form->OnEngineSettings = [this] { Settings->ShowSettings(); };
    Env.Form->HasUsableSource = [this] {
      return AnyUsableSource(EngineModules(Env.Tools, Env.Items,
                                           [](const std::filesystem::path& module) {
                                             return TluProgramPaths::Running().EngineSettingsFile(module);
                                           }),
                             Env.Folder / "index.db");
    };
    Env.Window->show();
  }
  ~TSettingsEnv() {
    // Every text the windows showed was checked for the key on the way; the boxes are checked here.
    ExpectNoKeyInBoxes();
  }

  void ShowTab(int tab) {
    Settings->ShowSettings();
    Child<QTabWidget>(Settings, "Tabs")->setCurrentIndex(tab);
  }
  QTreeWidget* List() const {
    return qobject_cast<QTreeWidget*>(Child<QTabWidget>(Settings, "Tabs")->currentWidget());
  }
  void ChooseRow(int row) {
    QTreeWidget* list = List();
    ASSERT_LT(row, list->topLevelItemCount());
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(list->currentItem(), list->topLevelItem(row));
  }
  void ChooseRowNamed(const QString& name) {
    const QList<QTreeWidgetItem*> found = List()->findItems(name, Qt::MatchExactly, 0);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    ChooseRow(List()->indexOfTopLevelItem(found.front()));
  }
  /// The rows of the current tab, columns joined by '|'.
  QStringList Rows() const {
    QStringList rows;
    for (int i = 0; i < List()->topLevelItemCount(); ++i) {
      QStringList columns;
      for (int c = 0; c < List()->columnCount(); ++c)
        columns << List()->topLevelItem(i)->text(c);
      rows << columns.join(u'|');
    }
    return rows;
  }
  static void Type(QLineEdit* edit, const QString& text) {
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    bool ascii = true;
    for (const QChar c : text)
      ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
      QTest::keyClicks(edit, text);
      return;
    }
    // Chinese comes through an input method.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
  }
  /// Fills the open add/edit dialog (fields given as non-null) and clicks "确定".
  struct TFields {
    const char* Name = nullptr;
    std::string Url;
    const char* ApiKey = nullptr;
    const char* Categories = nullptr;
    const char* Limit = nullptr;
  };
  void FillAndConfirm(const TFields& fields) {
    TEngineSourceForm* form = Settings->SourceForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    if (fields.Name != nullptr)
      Type(Child<QLineEdit>(form, "Edit_Name"), Q(fields.Name));
    Type(Child<QLineEdit>(form, "Edit_Url"), Q(fields.Url));
    if (fields.ApiKey != nullptr)
      Type(Child<QLineEdit>(form, "Edit_ApiKey"), Q(fields.ApiKey));
    if (fields.Categories != nullptr)
      Type(Child<QLineEdit>(form, "Edit_Categories"), Q(fields.Categories));
    if (fields.Limit != nullptr)
      Type(Child<QLineEdit>(form, "Edit_Limit"), Q(fields.Limit));
    ExpectNoKeyShown(*form);
    QTest::mouseClick(Child<QPushButton>(form, "Btn_Ok"), Qt::LeftButton);
  }
  void Add(const TFields& fields) {
    QTest::mouseClick(Child<QPushButton>(Settings, "Btn_Add"), Qt::LeftButton);
    FillAndConfirm(fields);
  }
  /// The combo items of the search dialog.
  QStringList EngineList() const {
    QStringList names;
    for (int i = 0; i < Child<QComboBox>(Env.Form, "cb_MagnetEngine")->count(); ++i)
      names << Child<QComboBox>(Env.Form, "cb_MagnetEngine")->itemText(i);
    return names;
  }
  /// The same, sorted: where a module's entries go in the registry is the scanner's business.
  QStringList SortedEngines() const {
    QStringList names = EngineList();
    names.sort();
    return names;
  }

  /// No text that `window` shows (labels, fields that are not masked, list cells, hints, captions)
  /// holds the key.
  static void ExpectNoKeyShown(const QWidget& window) {
    QStringList texts{window.windowTitle(), window.toolTip()};
    for (const QLabel* label : window.findChildren<QLabel*>())
      texts << label->text() << label->toolTip();
    for (const QLineEdit* edit : window.findChildren<QLineEdit*>()) {
      if (edit->echoMode() == QLineEdit::Normal)
        texts << edit->text();
      texts << edit->displayText() << edit->toolTip();
    }
    for (const QTreeWidget* list : window.findChildren<QTreeWidget*>())
      for (int i = 0; i < list->topLevelItemCount(); ++i)
        for (int c = 0; c < list->columnCount(); ++c)
          texts << list->topLevelItem(i)->text(c) << list->topLevelItem(i)->toolTip(c);
    for (const QString& text : texts)
      EXPECT_FALSE(text.contains(kKey)) << text.toStdString();
  }
  void ExpectNoKeyInBoxes() {
    for (const QString& box : Boxes)
      EXPECT_FALSE(box.contains(kKey)) << box.toStdString();
  }
  /// The boxes shown since the last call (kept for the key check at the end).
  QStringList TakeBoxes() {
    const QStringList boxes = TSearchEnv::Boxes();
    Boxes << boxes;
    return boxes;
  }

  TSearchEnv Env;
  TEngineSettingsForm* Settings = nullptr;
  QStringList Boxes;
};

constexpr int kTorznabTab = 0;
constexpr int kFeedTab = 1;
constexpr int kSiteTab = 2;

int FileMode(const std::filesystem::path& file) {
  struct stat status {};
  return ::stat(file.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
}

TEST(EngineSettings, AddEditRemoveSaveAndReachTheSearchDialog) {
  TSettingsEnv s({});
  s.Env.OpenDialog();
  const QStringList before = s.SortedEngines();
  const auto with = [&before](std::initializer_list<const char*> added) {
    QStringList names = before;
    for (const char* name : added)
      names << Q(name);
    names.sort();
    return names;
  };
  const std::string api = s.Env.Site.Url(kTorznabFixturePath);

  s.ShowTab(kTorznabTab);
  EXPECT_TRUE(s.Rows().isEmpty());
  s.Add({.Name = "Jackett",
         .Url = api,
         .ApiKey = kTorznabFixtureKey.data(),
         .Categories = "2000,5000",
         .Limit = "50"});
  EXPECT_EQ(s.Settings->SourceForm(), nullptr) << "saved and closed";
  EXPECT_TRUE(s.TakeBoxes().isEmpty());
  const std::filesystem::path torznab = s.Env.Folder / "Engines" / "TorznabEngine.ini";
  EXPECT_EQ(s.Env.Folder.Read(torznab), "[Jackett]\nUrl=" + api +
                                            "\nApiKey=" + std::string(kTorznabFixtureKey) +
                                            "\nCategories=2000,5000\nLimit=50\n");
  EXPECT_EQ(FileMode(torznab), 0600);
  EXPECT_EQ(s.Rows(),
            QStringList{QStringLiteral("Jackett|") + Q(api) + QStringLiteral("|已设置|2000,5000|50")});
  // The search dialog lists the new indexer at once, after the engines it had.
  EXPECT_EQ(s.SortedEngines(), with({"Jackett"}));
  TSettingsEnv::ExpectNoKeyShown(*s.Settings);

  // Edited: renamed, the limit emptied; the key stays as it was.
  s.ChooseRow(0);
  QTest::mouseClick(Child<QPushButton>(s.Settings, "Btn_Edit"), Qt::LeftButton);
  ASSERT_NE(s.Settings->SourceForm(), nullptr);
  EXPECT_EQ(Child<QLineEdit>(s.Settings->SourceForm(), "Edit_ApiKey")->echoMode(), QLineEdit::Password);
  s.FillAndConfirm({.Name = "Prowlarr", .Url = api, .Limit = ""});
  EXPECT_EQ(s.Env.Folder.Read(torznab), "[Prowlarr]\nUrl=" + api + "\nApiKey=" +
                                            std::string(kTorznabFixtureKey) + "\nCategories=2000,5000\n");
  EXPECT_EQ(FileMode(torznab), 0600);
  EXPECT_EQ(s.SortedEngines(), with({"Prowlarr"}));

  // A feed beside it.
  s.ShowTab(kFeedTab);
  const std::string feed = s.Env.Site.Url(kFeedRssTemplate);
  s.Add({.Name = "Fixture RSS", .Url = feed});
  EXPECT_EQ(s.Env.Folder.Read(s.Env.Folder / "Engines" / "FeedEngine.ini"),
            "[Fixture RSS]\nUrl=" + feed + "\n");
  EXPECT_EQ(s.SortedEngines(), with({"Fixture RSS", "Prowlarr"}));

  // A site root.
  s.ShowTab(kSiteTab);
  ASSERT_EQ(s.Rows().size(), 2);
  s.ChooseRowNamed(QStringLiteral("Ostrel磁力引擎"));
  QTest::mouseClick(Child<QPushButton>(s.Settings, "Btn_Edit"), Qt::LeftButton);
  s.FillAndConfirm({.Url = "https://ostrel.example.org"});
  const std::string ostrelIni = s.Env.Folder.Read(s.Env.Folder / "Engines" / "OstrelEngine.ini");
  EXPECT_NE(ostrelIni.find("Root=https://ostrel.example.org\n"), std::string::npos) << ostrelIni;

  // Removed after the question, answered Yes; a No removes nothing.
  s.ShowTab(kTorznabTab);
  s.ChooseRow(0);
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kNo);
  QTest::mouseClick(Child<QPushButton>(s.Settings, "Btn_Remove"), Qt::LeftButton);
  EXPECT_EQ(s.TakeBoxes(), QStringList{QStringLiteral("question: 删除 \"Prowlarr\"?")});
  EXPECT_EQ(s.Rows().size(), 1);
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
  QTest::mouseClick(Child<QPushButton>(s.Settings, "Btn_Remove"), Qt::LeftButton);
  (void)s.TakeBoxes();
  EXPECT_EQ(s.Env.Folder.Read(torznab), "");
  EXPECT_TRUE(s.Rows().isEmpty());
  EXPECT_EQ(s.SortedEngines(), with({"Fixture RSS"}));

  // What the search dialog lists searches: the feed, by its new entry.
  s.Env.Search(QStringLiteral("ubuntu"),
               static_cast<int>(s.EngineList().indexOf(QStringLiteral("Fixture RSS"))));
  EXPECT_EQ(s.Env.GroupCaptions().size(), 1);
  EXPECT_TRUE(Child<QLabel>(s.Env.Form, "Lab_Status")->text().startsWith(QStringLiteral("Fixture RSS: 3 条")))
      << Child<QLabel>(s.Env.Form, "Lab_Status")->text().toStdString();
}

TEST(EngineSettings, RefusalsWriteNothing) {
  TSettingsEnv s({.TorznabIni = "[Jackett]\nUrl=http://127.0.0.1:1/api\nApiKey=k\n",
                  .FeedIni = "[Fixture RSS]\nUrl=http://127.0.0.1:1/rss?q={query}\n"});
  struct TCase {
    int Tab;
    TSettingsEnv::TFields Fields;
    const char* Box;
  } const cases[] = {
      {.Tab = kTorznabTab,
       .Fields = {.Name = "jackett", .Url = "http://127.0.0.1:2/api"},
       .Box = "error: 名称 \"jackett\" 已被使用, 请换一个名称."},
      {.Tab = kTorznabTab,
       .Fields = {.Name = "Fixture RSS", .Url = "http://127.0.0.1:2/api"},
       .Box = "error: 名称 \"Fixture RSS\" 已被使用, 请换一个名称."},
      {.Tab = kTorznabTab,
       .Fields = {.Name = "全部引擎", .Url = "http://127.0.0.1:2/api"},
       .Box = "error: 名称 \"全部引擎\" 已被使用, 请换一个名称."},
      {.Tab = kTorznabTab,
       .Fields = {.Name = "Other", .Url = "ftp://127.0.0.1/api"},
       .Box = "error: 地址必须是 http:// 或 https:// 开头的网址."},
      {.Tab = kTorznabTab,
       .Fields = {.Name = "Other", .Url = "javascript:alert(1)"},
       .Box = "error: 地址必须是 http:// 或 https:// 开头的网址."},
      {.Tab = kTorznabTab, .Fields = {.Name = "Other", .Url = ""}, .Box = "error: 请输入地址."},
      {.Tab = kTorznabTab,
       .Fields = {.Name = "", .Url = "http://127.0.0.1:2/api"},
       .Box = "error: 请输入名称."},
      {.Tab = kTorznabTab,
       .Fields = {.Name = "Other", .Url = "http://127.0.0.1:2/api", .Categories = "movies"},
       .Box = "error: 分类必须是以逗号分隔的数字, 例如 2000,5000."},
      {.Tab = kFeedTab,
       .Fields = {.Name = "JACKETT", .Url = "http://127.0.0.1:2/rss?q={query}"},
       .Box = "error: 名称 \"JACKETT\" 已被使用, 请换一个名称."},
      {.Tab = kFeedTab,
       .Fields = {.Name = "Other", .Url = "file:///etc/passwd?{query}"},
       .Box = "error: 地址必须是 http:// 或 https:// 开头的网址."},
      {.Tab = kFeedTab,
       .Fields = {.Name = "Other", .Url = "http://127.0.0.1:2/rss"},
       .Box = "error: 订阅源地址必须含有 {query} (搜索词的位置)."},
      {.Tab = kSiteTab, .Fields = {.Url = ""}, .Box = "error: 请输入地址."},
      {.Tab = kSiteTab,
       .Fields = {.Url = "ostrel.example.org"},
       .Box = "error: 地址必须是 http:// 或 https:// 开头的网址."},
  };
  const std::filesystem::path engines = s.Env.Folder / "Engines";
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Fields.Name != nullptr ? c.Fields.Name : "site") + " " + c.Fields.Url);
    const std::string torznab = s.Env.Folder.Read(engines / "TorznabEngine.ini");
    const std::string feed = s.Env.Folder.Read(engines / "FeedEngine.ini");
    const std::string ostrel = s.Env.Folder.Read(engines / "OstrelEngine.ini");
    s.ShowTab(c.Tab);
    if (c.Tab == kSiteTab) {
      s.ChooseRowNamed(QStringLiteral("Ostrel磁力引擎"));
      QTest::mouseClick(Child<QPushButton>(s.Settings, "Btn_Edit"), Qt::LeftButton);
      s.FillAndConfirm(c.Fields);
    } else {
      s.Add(c.Fields);
    }
    EXPECT_EQ(s.TakeBoxes(), QStringList{Q(c.Box)});
    ASSERT_NE(s.Settings->SourceForm(), nullptr) << "what the user typed stays";
    s.Settings->SourceForm()->close();
    EXPECT_EQ(s.Env.Folder.Read(engines / "TorznabEngine.ini"), torznab);
    EXPECT_EQ(s.Env.Folder.Read(engines / "FeedEngine.ini"), feed);
    EXPECT_EQ(s.Env.Folder.Read(engines / "OstrelEngine.ini"), ostrel);
  }
}

// A settings file that cannot be written (a folder in its place: root writes any file) keeps the dialog
// open and the engines as they were.
TEST(EngineSettings, AFileThatCannotBeWrittenSaysSo) {
  TSettingsEnv s({});
  s.Env.Folder.MakeFolder("Engines/TorznabEngine.ini");
  const int entries = s.Env.Items.Count();
  s.ShowTab(kTorznabTab);
  s.Add({.Name = "Jackett", .Url = s.Env.Site.Url(kTorznabFixturePath), .ApiKey = kTorznabFixtureKey.data()});
  const QStringList boxes = s.TakeBoxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("error: 无法保存引擎设置: "))) << boxes[0].toStdString();
  EXPECT_NE(s.Settings->SourceForm(), nullptr);
  EXPECT_EQ(s.Env.Items.Count(), entries);
}

TEST(EngineSettings, NothingChangesWhileASearchRuns) {
  TSettingsEnv s({});
  searchtest::THeldPage held(s.Env.Site, searchtest::OstrelPath("ubuntu", 1), "<html></html>");
  s.Env.OpenDialog();
  s.Env.TypePhrase(QStringLiteral("ubuntu"));
  s.Env.ChooseEngine(searchtest::kOstrel);
  s.Env.ClickSearch();
  ASSERT_TRUE(held.WaitAsked());
  const std::size_t entries = static_cast<std::size_t>(s.Env.Items.Count());
  s.ShowTab(kTorznabTab);
  s.Add({.Name = "Jackett", .Url = s.Env.Site.Url(kTorznabFixturePath), .ApiKey = kTorznabFixtureKey.data()});
  EXPECT_EQ(s.TakeBoxes(), QStringList{QStringLiteral("error: 正在搜索中, 请在搜索结束后再更改引擎设置.")});
  EXPECT_FALSE(std::filesystem::exists(s.Env.Folder / "Engines" / "TorznabEngine.ini"));
  EXPECT_EQ(static_cast<std::size_t>(s.Env.Items.Count()), entries);
  held.Release();
  ASSERT_TRUE(s.Env.WaitIdle());
  // Once the search has ended the same fields are saved.
  ASSERT_NE(s.Settings->SourceForm(), nullptr);
  QTest::mouseClick(Child<QPushButton>(s.Settings->SourceForm(), "Btn_Ok"), Qt::LeftButton);
  EXPECT_TRUE(s.TakeBoxes().isEmpty());
  EXPECT_EQ(s.Env.Items.Count(), static_cast<int>(entries) + 1);
}

// "测试" says what the indexer answered in the window's language, whatever the module knows of languages.
TEST(EngineSettings, TestShowsTheServerOrItsReason) {
  struct TCase {
    int Row;
    QString Text;
  };
  struct TLanguageCase {
    TLanguage Language;
    std::vector<TCase> Cases;
    QString ClosedFeed; // a feed is checked with one search
  } const languages[] = {
      {TLanguage::Chinese,
       {{0, QStringLiteral("Jackett: 测试通过 - 服务器 \"") + Q(kTorznabFixtureTitle) +
                QStringLiteral("\": 可以搜索.")},
        {1, QStringLiteral("Wrong key: 测试失败 - 服务器回答错误: 100 Invalid API Key")},
        {2, QStringLiteral("Closed: 测试失败 - 服务器拒绝了连接.")}},
       QStringLiteral("Closed feed: 测试失败 - 站点无法访问 (服务器拒绝了连接)")},
      {TLanguage::English,
       {{0, QStringLiteral("Jackett: works - Server \"") + Q(kTorznabFixtureTitle) +
                QStringLiteral("\": search available.")},
        {1, QStringLiteral("Wrong key: failed - The server answered with an error: 100 Invalid API Key")},
        {2, QStringLiteral("Closed: failed - The server refused the connection.")}},
       QStringLiteral("Closed feed: failed - Site unreachable (The server refused the connection)")},
  };
  for (const TLanguageCase& language : languages) {
    ASSERT_TRUE(InstallLanguage(language.Language));
    {
      TSettingsEnv s({});
      const std::string api = s.Env.Site.Url(kTorznabFixturePath);
      // Nothing listens on port 1 of the loopback address.
      s.Env.Folder.Write("Engines/TorznabEngine.ini",
                         "[Jackett]\nUrl=" + api + "\nApiKey=" + std::string(kTorznabFixtureKey) +
                             "\n[Wrong key]\nUrl=" + api +
                             "\nApiKey=wrong-key\n[Closed]\nUrl=http://127.0.0.1:1/api\n");
      s.Env.Folder.Write("Engines/FeedEngine.ini", "[Closed feed]\nUrl=http://127.0.0.1:1/rss?q={query}\n");
      ASSERT_TRUE(TEngineScanner(s.Env.Tools, s.Env.Items, {}).ReloadModule(u"TorznabEngine"));
      ASSERT_TRUE(TEngineScanner(s.Env.Tools, s.Env.Items, {}).ReloadModule(u"FeedEngine"));
      s.ShowTab(kTorznabTab);
      ASSERT_EQ(s.Rows().size(), 3);
      for (const TCase& c : language.Cases) {
        s.ChooseRow(c.Row);
        QTest::mouseClick(Child<QPushButton>(s.Settings, "Btn_Test"), Qt::LeftButton);
        // The dialog stays usable meanwhile: the test button waits, the tabs do not.
        EXPECT_TRUE(s.Settings->Testing());
        EXPECT_FALSE(Child<QPushButton>(s.Settings, "Btn_Test")->isEnabled());
        ASSERT_TRUE(searchtest::WaitFor([&] { return !s.Settings->Testing(); }));
        EXPECT_EQ(Child<QLabel>(s.Settings, "Lab_Test")->text(), c.Text);
        EXPECT_TRUE(Child<QPushButton>(s.Settings, "Btn_Test")->isEnabled());
        TSettingsEnv::ExpectNoKeyShown(*s.Settings);
      }
      s.ShowTab(kFeedTab);
      s.ChooseRowNamed(QStringLiteral("Closed feed"));
      QTest::mouseClick(Child<QPushButton>(s.Settings, "Btn_Test"), Qt::LeftButton);
      ASSERT_TRUE(searchtest::WaitFor([&] { return !s.Settings->Testing(); }));
      EXPECT_EQ(Child<QLabel>(s.Settings, "Lab_Test")->text(), language.ClosedFeed);
      if (language.Language == TLanguage::Chinese) {
        // A site engine is checked with one search.
        s.ShowTab(kSiteTab);
        s.ChooseRowNamed(QStringLiteral("Ostrel磁力引擎"));
        QTest::mouseClick(Child<QPushButton>(s.Settings, "Btn_Test"), Qt::LeftButton);
        ASSERT_TRUE(searchtest::WaitFor([&] { return !s.Settings->Testing(); }));
        EXPECT_TRUE(Child<QLabel>(s.Settings, "Lab_Test")
                        ->text()
                        .startsWith(QStringLiteral("Ostrel磁力引擎: 测试通过 - ")))
            << Child<QLabel>(s.Settings, "Lab_Test")->text().toStdString();
      }
      EXPECT_TRUE(s.TakeBoxes().isEmpty());
    }
    ASSERT_TRUE(InstallLanguage(TLanguage::Chinese));
  }
}

TEST(EngineSettings, ClosingWhileATestRunsNeitherHangsNorCrashes) {
  TSettingsEnv s({});
  searchtest::THeldPage held(s.Env.Site, "/held/api", "<rss/>");
  s.Env.Folder.Write("Engines/TorznabEngine.ini", "[Slow]\nUrl=" + s.Env.Site.Url("/held/api") +
                                                      "\nApiKey=" + std::string(kTorznabFixtureKey) + "\n");
  ASSERT_TRUE(TEngineScanner(s.Env.Tools, s.Env.Items, {}).ReloadModule(u"TorznabEngine"));
  s.ShowTab(kTorznabTab);
  s.ChooseRow(0);
  QTest::mouseClick(Child<QPushButton>(s.Settings, "Btn_Test"), Qt::LeftButton);
  ASSERT_TRUE(held.WaitAsked());
  // Closed: hidden at once; a change is still refused while the test runs.
  QTest::mouseClick(Child<QPushButton>(s.Settings, "Btn_Close"), Qt::LeftButton);
  EXPECT_FALSE(s.Settings->isVisible());
  s.ShowTab(kTorznabTab);
  s.ChooseRow(0);
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
  QTest::mouseClick(Child<QPushButton>(s.Settings, "Btn_Remove"), Qt::LeftButton);
  EXPECT_EQ(s.TakeBoxes(),
            (QStringList{QStringLiteral("question: 删除 \"Slow\"?"),
                         QStringLiteral("error: 正在测试引擎, 请在测试结束后再更改引擎设置.")}));
  EXPECT_EQ(s.Rows().size(), 1);
  // Gone while the test still waits on its server: the test is let go, and its outcome reaches no one.
  delete s.Settings;
  s.Settings = nullptr;
  held.Release();
  QTest::qWait(300);
}

// The program closed while a search and a test still wait on their sites: the modules go as the main
// window lets them go, the workers come back from the sites only afterwards, and they run no module code
// on anything that is gone (the address sanitizer build sees every such touch).
TEST(EngineSettings, ModulesOutliveTheWorkersStillInThem) {
  TSettingsEnv s({});
  searchtest::THeldPage held(s.Env.Site, "/held/api", "<rss/>");
  s.Env.Site.AddHungRoute(searchtest::OstrelPath("hung", 1));
  s.Env.Folder.Write("Engines/TorznabEngine.ini", "[Slow]\nUrl=" + s.Env.Site.Url("/held/api") +
                                                      "\nApiKey=" + std::string(kTorznabFixtureKey) + "\n");
  ASSERT_TRUE(TEngineScanner(s.Env.Tools, s.Env.Items, {}).ReloadModule(u"TorznabEngine"));
  s.Env.OpenDialog();
  s.Env.TypePhrase(QStringLiteral("hung"));
  s.Env.ChooseEngine(searchtest::kOstrel);
  s.Env.ClickSearch();
  ASSERT_TRUE(
      searchtest::WaitFor([&] { return s.Env.Site.RequestCount(searchtest::OstrelPath("hung", 1)) == 1; }));
  s.ShowTab(kTorznabTab);
  s.ChooseRow(0);
  QTest::mouseClick(Child<QPushButton>(s.Settings, "Btn_Test"), Qt::LeftButton);
  ASSERT_TRUE(held.WaitAsked());
  const std::weak_ptr<TSearchGate> gate = s.Env.List->Gate();

  // As the main window closes: the settings dialog goes, the search lets go, then the modules.
  delete s.Settings;
  s.Settings = nullptr;
  EXPECT_FALSE(s.Env.Close()) << "the search was still waiting";
  QElapsedTimer timer;
  timer.start();
  s.Env.Tools.Clear();
  EXPECT_LT(timer.elapsed(), 3000) << "the modules wait a bounded time for the workers";
  EXPECT_EQ(s.Env.Tools.Count(), 0);

  // Only now do the sites answer; both workers come back into module code and end.
  held.Release();
  s.Env.Site.ReleaseHung();
  EXPECT_TRUE(searchtest::WaitFor([&] { return gate.expired(); }, 20000));
  QTest::qWait(300);
}

TEST(EngineSettings, FirstRunSaysWhatToSetUp) {
  // The site engines at their placeholder roots, no indexer, no feed, no DHT index.
  TSettingsEnv s({.SiteRoot = "http://site.invalid"});
  s.Env.OpenDialog();
  EXPECT_TRUE(Child<QPushButton>(s.Env.Form, "Btn_Settings")->isVisible());
  EXPECT_EQ(
      Child<QLabel>(s.Env.Form, "Lab_Status")->text(),
      QStringLiteral(
          "还没有可用的搜索来源.\n请在 \"引擎设置\" 中添加 Torznab 索引器或订阅源, 或设置站点引擎的地址."));
  // "搜索" starts nothing that can only fail.
  s.Env.TypePhrase(QStringLiteral("ubuntu"));
  s.Env.ClickSearch();
  EXPECT_FALSE(s.Env.Form->BMDThread.Running());
  EXPECT_EQ(s.Env.Model().rowCount(), 0);
  EXPECT_TRUE(s.Env.Requested().empty());
  EXPECT_TRUE(s.TakeBoxes().isEmpty());

  // "引擎设置" opens the settings; a feed added there ends the note.
  QTest::mouseClick(Child<QPushButton>(s.Env.Form, "Btn_Settings"), Qt::LeftButton);
  ASSERT_TRUE(s.Settings->isVisible());
  Child<QTabWidget>(s.Settings, "Tabs")->setCurrentIndex(kFeedTab);
  s.Add({.Name = "Fixture RSS", .Url = s.Env.Site.Url(kFeedRssTemplate)});
  EXPECT_TRUE(s.TakeBoxes().isEmpty());
  EXPECT_EQ(Child<QLabel>(s.Env.Form, "Lab_Status")->text(), QString());
  s.Env.ChooseEngine(0);
  s.Env.ClickSearch();
  ASSERT_TRUE(s.Env.WaitIdle());
  EXPECT_FALSE(s.Env.Requested().empty());
}

// The window's status line carries the module's note, as quillon-cli's does.
TEST(EngineSettings, StatusLineShowsWhatTheEngineLeftOut) {
  TSettingsEnv s({});
  s.Env.Folder.Write("Engines/TorznabEngine.ini", "[Jackett]\nUrl=" + s.Env.Site.Url(kTorznabFixturePath) +
                                                      "\nApiKey=" + std::string(kTorznabFixtureKey) + "\n");
  ASSERT_TRUE(TEngineScanner(s.Env.Tools, s.Env.Items, {}).ReloadModule(u"TorznabEngine"));
  s.Env.OpenDialog();
  s.Env.Form->RefreshEngines();
  s.Env.Search(QStringLiteral("kinds"), static_cast<int>(s.EngineList().indexOf(QStringLiteral("Jackett"))));
  const QString line = Child<QLabel>(s.Env.Form, "Lab_Status")->text();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Jackett: \\d+ 条, \\d+\\.\\d 秒 \\(1 条没有磁力链接\\)$"))
                  .match(line)
                  .hasMatch())
      << line.toStdString();
}

} // namespace
