// The search dialog driven as a user drives it (typing, clicks, keys), with both engine modules searching
// the fixture site on 127.0.0.1: pages, history, refusals, runs that are still waiting on the site while
// the user goes on, and what the user asked for staying what the run uses.

#include "LuStdCtrls.h"
#include "SearchTestKit.h"
#include "VirtualNodes.h"
#include "tests/TextAudit.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QCloseEvent>
#include <QRegularExpression>
#include <QTextDocument>

#include <tuple>

namespace {

using testkit::Child;

using searchtest::FixtureMagnet;
using searchtest::FixtureNames;
using searchtest::kAllEngines;
using searchtest::kNimbrel;
using searchtest::kOstrel;
using searchtest::NimbrelPath;
using searchtest::OstrelPath;
using searchtest::Q;
using searchtest::TEngines;
using searchtest::THeldPage;
using searchtest::TSearchEnv;

// The engines' registry indexes, which EngineIndex stores.
constexpr int kOstrelEntry = 0;
constexpr int kNimbrelEntry = 1;

// Each test of this fixture starts with the main window shown and the dialog open, which is the
// first show that fills its combos.
class SearchForm : public ::testing::Test {
protected:
  // The setup goes to TSearchEnv before anything is shown, so a derived fixture such as
  // SearchFormReadOnlyConfig can change the environment the dialog starts in.
  explicit SearchForm(const searchtest::TSetup& setup = {}) : Env(setup) {
    Env.Window->show();
    Env.OpenDialog();
  }
  TSearchEnv Env;
};

TEST_F(SearchForm, DialogControls) {
  TSearchForm& form = *Env.Form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("磁力搜索库"));
  EXPECT_FALSE(form.isModal());
  EXPECT_EQ(Child<QLabel>(&form, "sLabel1")->text(), QStringLiteral("搜索名称: "));
  EXPECT_EQ(Child<QLabel>(&form, "sLabel2")->text(), QStringLiteral("磁力引擎: "));
  EXPECT_EQ(Child<QPushButton>(&form, "Btn_Search")->text(), QStringLiteral("搜索"));
  EXPECT_EQ(Child<QPushButton>(&form, "Btn_Next")->text(), QStringLiteral("下一页"));
  EXPECT_EQ(Child<QPushButton>(&form, "Btn_Cancel")->text(), QStringLiteral("取消"));
  EXPECT_EQ(Child<TluLabelLink>(&form, "sWebLabel1")->text(), QStringLiteral("更多引擎库"));
  EXPECT_TRUE(Child<QComboBox>(&form, "cb_SearchNames")->isEditable());
  EXPECT_FALSE(Child<QComboBox>(&form, "cb_MagnetEngine")->isEditable());
  EXPECT_EQ(Child<QLabel>(&form, "Lab_Page")->text(), QString());
  EXPECT_EQ(Child<QComboBox>(&form, "cb_SearchNames")->count(), 0);
  // Three entries: 全部引擎 at kAllEngines, then one per search engine.
  ASSERT_EQ(Child<QComboBox>(&form, "cb_MagnetEngine")->count(), 3);
  EXPECT_EQ(Child<QComboBox>(&form, "cb_MagnetEngine")->itemText(kAllEngines), QStringLiteral("全部引擎"));
  EXPECT_EQ(Child<QComboBox>(&form, "cb_MagnetEngine")->itemText(kOstrel), QStringLiteral("Ostrel磁力引擎"));
  EXPECT_EQ(Child<QComboBox>(&form, "cb_MagnetEngine")->itemText(kNimbrel),
            QStringLiteral("Nimbrel磁力引擎"));
  EXPECT_EQ(Child<QComboBox>(&form, "cb_MagnetEngine")->currentIndex(), kOstrel)
      << "the first engine, without EngineIndex";
  EXPECT_EQ(Child<QLabel>(&form, "Lab_Status")->text(), QString()) << "no run yet";
  EXPECT_FALSE(Child<QComboBox>(&form, "cb_MagnetEngine")->itemIcon(kOstrel).isNull()) << "the engine's icon";
  EXPECT_FALSE(Child<QComboBox>(&form, "cb_MagnetEngine")->itemIcon(kAllEngines).isNull())
      << "lines up with the engines";
  // The note about the phrase's length stays hidden until a typed text is cut.
  EXPECT_TRUE(Child<QLabel>(&form, "Lab_PhraseNote")->isHidden());
  EXPECT_TRUE(form.focusWidget() == Child<QComboBox>(&form, "cb_SearchNames") ||
              form.focusWidget() == Child<QComboBox>(&form, "cb_SearchNames")->lineEdit())
      << "the phrase field takes the focus";
}

TEST_F(SearchForm, FindsPagesFromBothEngines) {
  Env.Search(QStringLiteral("ubuntu"), kOstrel);
  // One 下一页 after the search fetches page 2 of the same phrase and engine.
  Env.ClickNext();
  ASSERT_TRUE(Env.WaitIdle());
  EXPECT_EQ(Child<QLabel>(Env.Form, "Lab_Page")->text(), QStringLiteral("当前第 2 页"));
  // A new search restarts the page count, so the label goes back to page 1.
  Env.Search(QStringLiteral("电影"), kNimbrel);
  EXPECT_EQ(Child<QLabel>(Env.Form, "Lab_Page")->text(), QStringLiteral("当前第 1 页"));

  // Every page fetched becomes its own group row, captioned with engine, phrase and page, in the
  // order fetched.
  EXPECT_EQ(Env.GroupCaptions(), (QStringList{QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"),
                                              QStringLiteral("Ostrel磁力引擎 - ubuntu 2 页"),
                                              QStringLiteral("Nimbrel磁力引擎 - 电影 1 页")}));
  EXPECT_EQ(Env.HitTexts(0), FixtureNames("ubuntu", 1));
  EXPECT_EQ(Env.HitTexts(1), FixtureNames("ubuntu", 2));
  EXPECT_EQ(Env.HitTexts(2), FixtureNames("电影", 1));
  const TFixtureSearch& movies = *FindFixtureSearch("电影", 1);
  QStringList magnets;
  for (const TFixtureHit& hit : movies.Hits)
    magnets << Q(FixtureMagnet(hit, true));
  // Column 1 holds the magnet links, columns 2 to 4 the date, size and popularity texts as the
  // page gave them.
  EXPECT_EQ(Env.HitTexts(2, 1), magnets);
  EXPECT_EQ(Env.HitTexts(2, 2)[0], Q(movies.Hits[0].Date));
  EXPECT_EQ(Env.HitTexts(2, 3)[0], Q(movies.Hits[0].Size));
  EXPECT_EQ(Env.HitTexts(2, 4)[0], Q(movies.Hits[0].Popularity));

  // Each hit row keeps its engine's name and site; each group row its engine's icon.
  const TNodeHandle hit = Env.Model().HandleOf(Env.Model().index(0, 0, Env.Model().index(2, 0)));
  // The hit records the engine's short name, not the combo's caption.
  EXPECT_EQ(Env.Model().Record(hit)->Engine, std::string_view("Nimbrel"));
  // Home holds the engine site's address cut to 32 UTF-8 bytes by lu::Utf8Cut.
  EXPECT_EQ(Env.Model().Record(hit)->Home.Str(),
            lu::Utf8Cut(Env.Site.BaseUrl() + std::string(kNimbrelFixturePath), 32));
  EXPECT_EQ(Env.Model().Record(Env.Model().GroupAt(2))->ImageIndex, Env.Items[kNimbrelEntry].IconIndex());
  // ParentNodes lists the finished searches, one per page fetched here.
  EXPECT_EQ(Env.List->ParentNodes().Length(), 3);
  EXPECT_EQ(std::count(Env.Sounds.begin(), Env.Sounds.end(), 1), 3) << "sound 1 per completed page";
  // Requested lists the paths the fixture site was asked for, in order.
  EXPECT_EQ(Env.Requested(), (std::vector<std::string>{OstrelPath("ubuntu", 1), OstrelPath("ubuntu", 2),
                                                       NimbrelPath("电影", 1)}));
  EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
}

// The edge cases of the dialog, one row each: what the user does, and what the list and site see.
TEST(SearchFormEdges, Refusals) {
  struct TCase {
    const char* Name;
    TEngines Engines;
    const char* Phrase;
    const char* Box;
    const char* English;
  } const cases[] = {
      {.Name = "empty phrase",
       .Engines = TEngines::Fixture,
       .Phrase = "",
       .Box = "error: 未输入搜索名称.",
       .English = "error: No search name entered."},
      {.Name = "empty phrase, no engine",
       .Engines = TEngines::None,
       .Phrase = "",
       .Box = "error: 未输入搜索名称.",
       .English = "error: No search name entered."},
      {.Name = "no engine",
       .Engines = TEngines::None,
       .Phrase = "ubuntu",
       .Box = "error: 无磁力搜索引擎.",
       .English = "error: No magnet search engine."},
      {.Name = "no search engine",
       .Engines = TEngines::Effects,
       .Phrase = "ubuntu",
       .Box = "error: 无磁力搜索引擎.",
       .English = "error: No magnet search engine."},
  };
  // Each case runs in Chinese and in English, each with a fresh environment.
  for (const TLanguage language : {TLanguage::Chinese, TLanguage::English})
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (language == TLanguage::English ? ", English" : ""));
      testkit::TLanguageScope scope(language);
      TSearchEnv env({.Engines = c.Engines});
      env.OpenDialog();
      env.TypePhrase(Q(c.Phrase));
      // 搜索 and then 下一页 are both refused the same way, so two identical boxes are expected and
      // nothing reaches the site, the list, the page counter or the history.
      env.ClickSearch();
      EXPECT_TRUE(env.WaitIdle());
      env.ClickNext();
      EXPECT_TRUE(env.WaitIdle());
      const QString box = Q(language == TLanguage::English ? c.English : c.Box);
      EXPECT_EQ(TSearchEnv::Boxes(), (QStringList{box, box}));
      EXPECT_EQ(env.Model().rowCount(), 0);
      EXPECT_EQ(env.Form->PageCounter(), 0);
      EXPECT_TRUE(env.Site.Requests().empty());
      EXPECT_FALSE(env.Config->ValueExists(u"SearchNames", u"ubuntu"));
    }
}

// 下一页 before any 搜索 starts at page 1 with the typed phrase and the default engine.
TEST_F(SearchForm, NextBeforeSearchFetchesPageOne) {
  Env.TypePhrase(QStringLiteral("ubuntu"));
  Env.ClickNext();
  ASSERT_TRUE(Env.WaitIdle());
  EXPECT_EQ(Env.GroupCaptions(), QStringList{QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页")});
  EXPECT_EQ(Env.Requested(), std::vector<std::string>{OstrelPath("ubuntu", 1)});
  EXPECT_EQ(Child<QLabel>(Env.Form, "Lab_Page")->text(), QStringLiteral("当前第 1 页"));
}

TEST_F(SearchForm, NextPagesFollowThePhraseTyped) {
  Env.Search(QStringLiteral("ubuntu"), kOstrel);
  Env.ClickNext();
  ASSERT_TRUE(Env.WaitIdle());
  // Typing a new phrase does not reset the counter: 下一页 goes on to pages 3 and 4 with 电影, so only
  // 搜索 resets it.
  Env.TypePhrase(QStringLiteral("电影"));
  Env.ClickNext();
  ASSERT_TRUE(Env.WaitIdle());
  Env.ClickNext();
  ASSERT_TRUE(Env.WaitIdle());
  EXPECT_EQ(Env.Requested(), (std::vector<std::string>{OstrelPath("ubuntu", 1), OstrelPath("ubuntu", 2),
                                                       OstrelPath("电影", 3), OstrelPath("电影", 4)}));
  EXPECT_EQ(Child<QLabel>(Env.Form, "Lab_Page")->text(), QStringLiteral("当前第 4 页"));
  EXPECT_EQ(Env.Form->PageCounter(), 4);
  EXPECT_EQ(Env.GroupCaptions(), (QStringList{QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"),
                                              QStringLiteral("Ostrel磁力引擎 - ubuntu 2 页"),
                                              QStringLiteral("Ostrel磁力引擎 - 电影 3 页"),
                                              QStringLiteral("Ostrel磁力引擎 - 电影 4 页")}));
  // Pages the site does not have stay as empty groups and are not finished searches.
  EXPECT_EQ(Env.Model().ChildCount(Env.Model().GroupAt(3)), 0);
  // ParentNodes counts only the two pages of the first phrase.
  EXPECT_EQ(Env.List->ParentNodes().Length(), 2);
}

TEST_F(SearchForm, HistoryIgnoresLetterCase) {
  Env.Search(QStringLiteral("Ubuntu"), kOstrel);
  // "UBUNTU" matches the earlier entry without case, so the history keeps the first spelling and
  // gains no entry.
  Env.Search(QStringLiteral("UBUNTU"), kNimbrel);
  Env.Search(QStringLiteral("电影"), kOstrel);
  QStringList history;
  for (int i = 0; i < Child<QComboBox>(Env.Form, "cb_SearchNames")->count(); ++i)
    history << Child<QComboBox>(Env.Form, "cb_SearchNames")->itemText(i);
  EXPECT_EQ(history, (QStringList{QStringLiteral("Ubuntu"), QStringLiteral("电影")}));
  // The SearchNames section holds each phrase as a key with itself as value.
  const TStringArray keys = Env.Config->ReadSection(u"SearchNames");
  EXPECT_EQ(keys, (TStringArray{u"Ubuntu", u"电影"}));
  EXPECT_EQ(Env.Config->ReadString(u"SearchNames", u"电影", u""), u"电影");
  EXPECT_EQ(Child<QComboBox>(Env.Form, "cb_SearchNames")->currentText(), QStringLiteral("电影"))
      << "the typed text stays";
}

TEST_F(SearchForm, AFailedPageLeavesNoGroupRow) {
  // The fixture's "incomplete" page fails: no group row is added and nothing counts as finished,
  // yet sound 1 still plays and the label moves to page 1.
  Env.Search(QStringLiteral("incomplete"), kOstrel);
  EXPECT_EQ(Env.Model().rowCount(), 0);
  EXPECT_TRUE(Env.List->ParentNodes().Empty());
  EXPECT_EQ(Env.Sounds, std::vector<int>{1});
  EXPECT_EQ(Child<QLabel>(Env.Form, "Lab_Page")->text(), QStringLiteral("当前第 1 页"));
}

TEST_F(SearchForm, SearchDuringARunStartsNothingButResetsTheCounter) {
  Env.Search(QStringLiteral("ubuntu"), kOstrel);
  // THeldPage keeps page 2's answer back until Release, so the run stays waiting on the site.
  THeldPage held(Env.Site, OstrelPath("ubuntu", 2), OstrelFixturePage(*FindFixtureSearch("ubuntu", 2)));
  Env.ClickNext();
  ASSERT_TRUE(held.WaitAsked());
  EXPECT_EQ(Env.Form->PageCounter(), 2);
  // With a run going, 搜索 and 下一页 start nothing; 搜索 still sets the counter to 0 and 下一页 leaves it
  // there.
  Env.ClickSearch();
  Env.ClickNext();
  EXPECT_EQ(Env.Form->PageCounter(), 0) << "搜索 still resets the counter";
  // Two group rows: page 1, and page 2 already added while it waits.
  EXPECT_EQ(Env.Model().rowCount(), 2);
  held.Release();
  ASSERT_TRUE(Env.WaitIdle());
  EXPECT_EQ(Env.GroupCaptions(), (QStringList{QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"),
                                              QStringLiteral("Ostrel磁力引擎 - ubuntu 2 页")}));
  EXPECT_EQ(Env.HitTexts(1), FixtureNames("ubuntu", 2));
  EXPECT_EQ(Child<QLabel>(Env.Form, "Lab_Page")->text(), QStringLiteral("当前第 2 页"))
      << "the page the run fetched";
  // Only the two page requests reached the site.
  EXPECT_EQ(Env.Site.Requests().size(), 2u);
}

TEST_F(SearchForm, CancelDuringARun) {
  THeldPage held(Env.Site, OstrelPath("ubuntu", 1), OstrelFixturePage(*FindFixtureSearch("ubuntu", 1)));
  Env.TypePhrase(QStringLiteral("ubuntu"));
  Env.ClickSearch();
  ASSERT_TRUE(held.WaitAsked());

  // QueueAnswer sets what the next question box returns.
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kNo);
  Env.ClickCancel();
  // Each Boxes call here returns the boxes shown since the one before, which is why the second
  // click again shows exactly one.
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("question: 正在搜索中是否取消后退出?")});
  EXPECT_TRUE(Env.Form->isVisible());
  // "No" keeps the dialog open and the worker running.
  EXPECT_TRUE(Env.Form->BMDThread.Running());

  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
  Env.ClickCancel();
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("question: 正在搜索中是否取消后退出?")});
  // "Yes" hides the dialog without stopping the run: once the page is released it still fills its
  // group and finishes.
  EXPECT_FALSE(Env.Form->isVisible());
  held.Release();
  ASSERT_TRUE(Env.WaitIdle());
  EXPECT_EQ(Env.HitTexts(0), FixtureNames("ubuntu", 1)) << "the run still fills its group row";
  EXPECT_EQ(Env.List->ParentNodes().Length(), 1);
}

// The choices are remembered by "取消" (also Esc and the window's close), and the first show after a
// start restores them; later openings start with an empty phrase.
TEST(SearchFormEdges, FirstShowRestoresTheSelections) {
  // SearchIndex=1 picks the second history entry, beta; EngineIndex=1 is registry entry 1, shown
  // at combo index kNimbrel.
  TSearchEnv env({.Config = "[Options]\nSearchIndex=1\nEngineIndex=1\n[SearchNames]\nalpha=alpha\nbeta=beta\n"
                            "gamma=gamma\n"});
  env.OpenDialog();
  TSearchForm& form = *env.Form;
  EXPECT_EQ(Child<QComboBox>(&form, "cb_SearchNames")->count(), 3);
  EXPECT_EQ(Child<QComboBox>(&form, "cb_SearchNames")->currentText(), QStringLiteral("beta"));
  EXPECT_EQ(Child<QComboBox>(&form, "cb_MagnetEngine")->currentIndex(), kNimbrel);

  Child<QComboBox>(&form, "cb_SearchNames")->setCurrentIndex(2);
  env.ChooseEngine(kOstrel);
  // Esc acts as 取消: the dialog closes and stores history position 2 and Ostrel's registry index,
  // not its combo index.
  QTest::keyClick(Child<QComboBox>(&form, "cb_SearchNames")->lineEdit(), Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(env.Config->ReadInteger(u"Options", u"SearchIndex", -9), 2);
  EXPECT_EQ(env.Config->ReadInteger(u"Options", u"EngineIndex", -9), kOstrelEntry);

  // Reopening restores the engine but leaves the phrase empty.
  env.OpenDialog();
  EXPECT_EQ(Child<QComboBox>(&form, "cb_SearchNames")->currentText(), QString())
      << "later openings start empty";
  EXPECT_EQ(Child<QComboBox>(&form, "cb_SearchNames")->count(), 3);
  EXPECT_EQ(Child<QComboBox>(&form, "cb_MagnetEngine")->currentIndex(), kOstrel);
  env.TypePhrase(QStringLiteral("typed"));
  // The window's close is accepted and stores the choices too; a typed phrase that is no history
  // entry stores SearchIndex -1.
  QCloseEvent close;
  QApplication::sendEvent(&form, &close);
  EXPECT_TRUE(close.isAccepted());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(env.Config->ReadInteger(u"Options", u"SearchIndex", -9), -1) << "a typed phrase";
}

// SearchIndex 7 with one entry and EngineIndex 5 with two engines point past their lists, so
// nothing is selected and 搜索 is refused for want of an engine.
TEST(SearchFormEdges, StaleIndexesSelectNothing) {
  TSearchEnv env({.Config = "[Options]\nSearchIndex=7\nEngineIndex=5\n[SearchNames]\nalpha=alpha\n"});
  env.OpenDialog();
  EXPECT_EQ(Child<QComboBox>(env.Form, "cb_SearchNames")->currentText(), QString());
  EXPECT_EQ(Child<QComboBox>(env.Form, "cb_MagnetEngine")->currentIndex(), -1);
  env.TypePhrase(QStringLiteral("ubuntu"));
  env.ClickSearch();
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("error: 无磁力搜索引擎.")});
}

TEST_F(SearchForm, EnterInThePhraseFieldSearchesOnce) {
  Env.TypePhrase(QStringLiteral("ubuntu"));
  // Return in the phrase field runs 搜索 once and leaves the dialog open; the history holds just the
  // entry that search added.
  QTest::keyClick(Child<QComboBox>(Env.Form, "cb_SearchNames")->lineEdit(), Qt::Key_Return);
  ASSERT_TRUE(Env.WaitIdle());
  EXPECT_EQ(Env.GroupCaptions(), QStringList{QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页")});
  EXPECT_EQ(Child<QComboBox>(Env.Form, "cb_SearchNames")->count(), 1) << "Enter adds no history of its own";
  EXPECT_TRUE(Env.Form->isVisible());
}

// Enter runs "搜索" wherever the focus is in the dialog, once per key.
TEST_F(SearchForm, EnterAnywhereSearches) {
  TSearchForm& form = *Env.Form;
  Env.TypePhrase(QStringLiteral("ubuntu"));
  int runs = 0;
  for (QWidget* control : std::initializer_list<QWidget*>{
           Child<QComboBox>(&form, "cb_MagnetEngine"), Child<QComboBox>(&form, "cb_SearchNames"),
           Child<QComboBox>(&form, "cb_SearchNames")->lineEdit(), Child<QPushButton>(&form, "Btn_Next"),
           Child<QPushButton>(&form, "Btn_Cancel"), Child<TluLabelLink>(&form, "sWebLabel1")}) {
    // Return and keypad Enter on each of the six controls make 12 keys; each run adds one group
    // row, so the row count equals the runs so far, and Enter on 取消 or 下一页 runs 搜索 as well.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      control->setFocus();
      QTest::keyClick(control, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      ASSERT_TRUE(Env.WaitIdle());
      ++runs;
      EXPECT_EQ(Env.Model().rowCount(), runs) << control->objectName().toStdString() << " " << key;
    }
  }
  EXPECT_TRUE(form.isVisible());
  // The site saw page 1 once per key, 12 times.
  EXPECT_EQ(Env.Site.RequestCount(OstrelPath("ubuntu", 1)), static_cast<std::size_t>(runs));
}

// The phrase field takes only what the engines are given (32 UTF-8 bytes) and says so; the caption, the
// history and the request hold that same text.
TEST_F(SearchForm, ThePhraseFitsWhatTheEnginesTake) {
  TSearchForm& form = *Env.Form;
  struct {
    QString Typed;
    QString Kept;
  } const cases[] = {
      {QStringLiteral("一二三四五六七八九十甲乙"), QStringLiteral("一二三四五六七八九十")},
      {QString(40, u'a'), QString(32, u'a')},
      {QStringLiteral("abcdefghijklmnopqrstuvwxyz12345😀"), QStringLiteral("abcdefghijklmnopqrstuvwxyz12345")},
  };
  // The cut falls on whole characters within 32 UTF-8 bytes: ten CJK characters are 30 bytes and
  // an eleventh would make 33; 31 letters plus the 4-byte emoji would make 35, so the emoji goes.
  for (const auto& c : cases) {
    Env.TypePhrase(c.Typed);
    EXPECT_EQ(Child<QComboBox>(&form, "cb_SearchNames")->currentText(), c.Kept);
    EXPECT_FALSE(Child<QLabel>(&form, "Lab_PhraseNote")->isHidden()) << "the cut is told";
    EXPECT_EQ(Child<QLabel>(&form, "Lab_PhraseNote")->text(), QStringLiteral("最多 32 字节"));
  }
  // A pasted text is cut the same way.
  Child<QComboBox>(&form, "cb_SearchNames")->lineEdit()->clear();
  // An empty field hides the note.
  EXPECT_TRUE(Child<QLabel>(&form, "Lab_PhraseNote")->isHidden());
  QApplication::clipboard()->setText(QStringLiteral("一二三四五六七八九十甲乙"));
  Child<QComboBox>(&form, "cb_SearchNames")->lineEdit()->paste();
  EXPECT_EQ(Child<QComboBox>(&form, "cb_SearchNames")->currentText(), QStringLiteral("一二三四五六七八九十"));
  // The site has no page for the cut phrase, so one is added from the hits of another fixture
  // page.
  TFixtureSearch page = *FindFixtureSearch("ubuntu", 1);
  page.Phrase = "一二三四五六七八九十";
  Env.Site.AddPage(OstrelPath(page.Phrase, 1), OstrelFixturePage(page));
  Env.ChooseEngine(kOstrel);
  Env.ClickSearch();
  ASSERT_TRUE(Env.WaitIdle());
  EXPECT_EQ(Env.GroupCaptions(), QStringList{QStringLiteral("Ostrel磁力引擎 - 一二三四五六七八九十 1 页")});
  // The request, the caption, the history and Config all carry the cut text, never the typed one.
  EXPECT_EQ(Env.Site.RequestCount(OstrelPath("一二三四五六七八九十", 1)), 1u) << "searched as shown";
  ASSERT_EQ(Child<QComboBox>(&form, "cb_SearchNames")->count(), 1);
  EXPECT_EQ(Child<QComboBox>(&form, "cb_SearchNames")->itemText(0), QStringLiteral("一二三四五六七八九十"));
  EXPECT_EQ(Env.Config->ReadSection(u"SearchNames"), TStringArray{u"一二三四五六七八九十"});
  // Short text again: the note goes.
  Env.TypePhrase(QStringLiteral("ubuntu"));
  EXPECT_TRUE(Child<QLabel>(&form, "Lab_PhraseNote")->isHidden());
}

// A long phrase in the history (an old or edited Config.ini) is cut as the field would cut it, and never
// widens the dialog.
TEST(SearchFormEdges, ALongHistoryEntryNeitherStaysNorWidens) {
  // 1800 ASCII bytes in Config, shown in the combo as 32 'x'.
  const std::string longPhrase(1800, 'x');
  TSearchEnv shortHistory({.Config = "[SearchNames]\nubuntu=ubuntu\n"});
  TSearchEnv longHistory({.Config = "[Options]\nSearchIndex=1\n[SearchNames]\nubuntu=ubuntu\n" + longPhrase +
                                    "=" + longPhrase + "\n"});
  shortHistory.OpenDialog();
  longHistory.OpenDialog();
  TSearchForm& form = *longHistory.Form;
  ASSERT_EQ(Child<QComboBox>(&form, "cb_SearchNames")->count(), 2);
  EXPECT_EQ(Child<QComboBox>(&form, "cb_SearchNames")->itemText(1), QString(32, u'x'));
  // The dialog is as wide as one with only a short history, and stays so once the long entry is
  // selected.
  EXPECT_EQ(form.width(), shortHistory.Form->width());
  EXPECT_LT(form.width(), 700);
  Child<QComboBox>(&form, "cb_SearchNames")->setCurrentIndex(1);
  EXPECT_EQ(Child<QComboBox>(&form, "cb_SearchNames")->currentText(), QString(32, u'x'));
  EXPECT_EQ(form.width(), shortHistory.Form->width());
}

TEST_F(SearchForm, MoreEnginesOpensOnlyWebAddresses) {
  std::vector<TluOpenRequest> opened;
  // SetOpener puts in a recorder and returns the opener it replaced, which is put back at the end.
  const TDesktopOpener::TOpener previous =
      TDesktopOpener::SetOpener([&opened](const TluOpenRequest& request) {
        opened.push_back(request);
        return true;
      });
  QTest::mouseClick(Child<TluLabelLink>(Env.Form, "sWebLabel1"), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  // The link opens the Hosts address through the desktop opener.
  EXPECT_EQ(opened[0].Url, QUrl(Env.Hosts.MoreEngines));

  // An address that is not http or https is never handed to the desktop.
  Env.Context->Hosts.MoreEngines = QStringLiteral("file:///etc/passwd");
  {
    // A new form reads the changed address; the block ends its life before the count is checked.
    TSearchForm other(*Env.Context, *Env.List);
    QTest::mouseClick(Child<TluLabelLink>(&other, "sWebLabel1"), Qt::LeftButton);
  }
  // The file address never reaches the opener.
  EXPECT_EQ(opened.size(), 1u);
  TDesktopOpener::SetOpener(previous);
}

TEST(SearchFormEdges, OnlySearchEntriesAreOffered) {
  // TestModule adds a third engine; choosing combo index 2 runs it, giving the caption "Beta磁力 - x
  // 1 页" and its one hit.
  TSearchEnv env({.Engines = TEngines::TestModule});
  env.OpenDialog();
  ASSERT_EQ(Child<QComboBox>(env.Form, "cb_MagnetEngine")->count(), 3);
  EXPECT_EQ(Child<QComboBox>(env.Form, "cb_MagnetEngine")->itemText(2), QStringLiteral("Beta磁力"));
  env.TypePhrase(QStringLiteral("x"));
  env.ChooseEngine(2);
  env.ClickSearch();
  ASSERT_TRUE(env.WaitIdle());
  EXPECT_EQ(env.GroupCaptions(), QStringList{QStringLiteral("Beta磁力 - x 1 页")});
  EXPECT_EQ(env.HitTexts(0), QStringList{QStringLiteral("Beta:x")});
}

// What the user asked for is what the run uses: changing the phrase or the engine, emptying the phrase,
// or pressing "下一页" right after "搜索" cannot reach the run that is starting.
TEST_F(SearchForm, TheRunUsesWhatTheUserAskedFor) {
  Env.TypePhrase(QStringLiteral("ubuntu"));
  Env.ChooseEngine(kOstrel);
  // The phrase and engine at the click of 搜索 are what the run uses.
  Env.ClickSearch();
  // In the same turn of the event loop, before the worker could ask the window anything:
  Env.TypePhrase(QStringLiteral("电影"));
  Env.ChooseEngine(kNimbrel);
  Env.ClickNext();
  // Clearing the phrase after the click raises no box and does not stop the run.
  Child<QComboBox>(Env.Form, "cb_SearchNames")->clearEditText();
  ASSERT_TRUE(Env.WaitIdle());

  // Only page 1 is asked for: 下一页 during the run started nothing.
  EXPECT_EQ(Env.Requested(), std::vector<std::string>{OstrelPath("ubuntu", 1)});
  EXPECT_EQ(Env.GroupCaptions(), QStringList{QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页")});
  EXPECT_EQ(Env.HitTexts(0), FixtureNames("ubuntu", 1));
  const TNodeHandle hit = Env.Model().HandleOf(Env.Model().index(0, 0, Env.Model().index(0, 0)));
  EXPECT_EQ(Env.Model().Record(hit)->Engine, std::string_view("Ostrel"));
  EXPECT_EQ(Child<QLabel>(Env.Form, "Lab_Page")->text(), QStringLiteral("当前第 1 页"));
  EXPECT_EQ(Child<QComboBox>(Env.Form, "cb_SearchNames")->itemText(0), QStringLiteral("ubuntu"))
      << "the history has the phrase searched";
  EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
}

class SearchFormReadOnlyConfig : public SearchForm {
protected:
  // ConfigIsFolder puts a folder where the settings file would be, so writes to it fail.
  SearchFormReadOnlyConfig() : SearchForm({.ConfigIsFolder = true}) {}
};

// A settings file that cannot be written costs the history entry, never the search.
TEST_F(SearchFormReadOnlyConfig, AFailedHistoryWriteStillSearches) {
  Env.Search(QStringLiteral("ubuntu"), kOstrel);
  EXPECT_EQ(Env.HitTexts(0), FixtureNames("ubuntu", 1));
  // The combo still gains the phrase although Config could not store it, and no box is shown.
  EXPECT_EQ(Child<QComboBox>(Env.Form, "cb_SearchNames")->count(), 1);
  EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
  // "取消" cannot remember the choices either, but the dialog still closes.
  Env.ClickCancel();
  EXPECT_FALSE(Env.Form->isVisible());
  const QStringList boxes = TSearchEnv::Boxes();
  ASSERT_EQ(boxes.size(), 1);
  // Exactly one box, an error, when 取消 cannot store the choices.
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("error: "))) << boxes[0].toStdString();
}

// An error raised on the worker ends that run with a message and leaves the program searching.
TEST_F(SearchForm, AnErrorOnTheWorkerIsReported) {
  // A search entry naming a function the plugin system lacks; added after Ostrel and Nimbrel, it
  // appears at combo index 3.
  TPluginItem& broken = Env.Items.Add(Env.Items[kOstrelEntry].PluginSystem());
  broken.SetEffect(TPluginEffect::peSearch);
  broken.SetFunctionName(u"NoSuchFunction");
  // The combo was filled at the first show: a fresh dialog offers the new entry.
  TSearchForm form(*Env.Context, *Env.List);
  form.ShowSearchDialog();
  ASSERT_EQ(Child<QComboBox>(&form, "cb_MagnetEngine")->count(), 4);
  Child<QComboBox>(&form, "cb_SearchNames")->setEditText(QStringLiteral("ubuntu"));
  Child<QComboBox>(&form, "cb_MagnetEngine")->setCurrentIndex(3);
  QTest::mouseClick(Child<QPushButton>(&form, "Btn_Search"), Qt::LeftButton);
  // The message comes through a queued call once the run has ended.
  QStringList boxes;
  // Boxes are gathered across polls because each call takes only the new ones; the wait ends once
  // one has come and the worker has stopped.
  ASSERT_TRUE(searchtest::WaitFor([&] {
    boxes += TSearchEnv::Boxes();
    return !boxes.isEmpty() && !form.BMDThread.Running();
  }));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("error: Function \"NoSuchFunction\"")))
      << boxes[0].toStdString();
  // The group row is still made, captioned with the function name in place of an engine name.
  EXPECT_EQ(Env.GroupCaptions(), QStringList{QStringLiteral("NoSuchFunction - ubuntu 1 页")});

  Child<QComboBox>(&form, "cb_MagnetEngine")->setCurrentIndex(kNimbrel);
  QTest::mouseClick(Child<QPushButton>(&form, "Btn_Search"), Qt::LeftButton);
  // A later run on Nimbrel works and fills the second group.
  ASSERT_TRUE(searchtest::WaitFor([&] { return !form.BMDThread.Running(); }));
  EXPECT_EQ(Env.HitTexts(1), FixtureNames("ubuntu", 1));
}

// The whole group caption is shown, in the list, the status bar and the saved file, even where the
// record's 32 bytes cut it.
TEST_F(SearchForm, LongCaptionsStayWhole) {
  // Page 2 on Nimbrel gives a caption of 34 UTF-8 bytes: 7 for Nimbrel, 12 for the four CJK
  // characters, 6 for the phrase, 3 for 页 and 6 for the spaces, dash and digit.
  Env.Search(QStringLiteral("ubuntu"), kNimbrel);
  Env.ClickNext();
  ASSERT_TRUE(Env.WaitIdle());
  const QString caption = QStringLiteral("Nimbrel磁力引擎 - ubuntu 2 页");
  ASSERT_GT(caption.toUtf8().size(), 32);
  EXPECT_EQ(Env.GroupCaptions()[1], caption);
  // The status bar shows the whole caption with the result count.
  EXPECT_EQ(Env.Status->currentMessage(), caption + QStringLiteral(" 搜索结果- 2"));
  // QueueFileName answers the save dialog with a file in the test folder.
  TFileDialogSeam::QueueFileName(QString::fromStdString((Env.Folder / "saved.txt").string()));
  Env.List->Btn_SaveResultClick();
  const std::string saved = Env.Folder.Read("saved.txt");
  // The saved file holds the whole caption between "( " and " )" on its own CRLF line.
  EXPECT_NE(saved.find("\r\n( Nimbrel磁力引擎 - ubuntu 2 页 )\r\n"), std::string::npos) << saved;
}

// A site's text is text: shown as it is in cells and hints, one line per hit in the saved file.
TEST_F(SearchForm, SiteTextIsPlainText) {
  TFixtureSearch markup{.Phrase = "markup", .Page = 1, .Hits = {}, .LabelsInOneSpan = false};
  TFixtureHit hit = FindFixtureSearch("ubuntu", 1)->Hits[0];
  // The page carries the title entity-escaped and the hit's name is that text unescaped, so the
  // cell must show the tags as literal characters.
  hit.TitleHtml = "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;img src=x&gt;";
  hit.Name = "<b>bold</b> & <img src=x>";
  markup.Hits.push_back(hit);
  Env.Site.AddPage(OstrelPath("markup", 1), OstrelFixturePage(markup));
  Env.Search(QStringLiteral("markup"), kOstrel);
  ASSERT_EQ(Env.HitTexts(0), QStringList{Q(hit.Name)});
  const QModelIndex cell = Env.Model().index(0, 0, Env.Model().index(0, 0));
  // The first hint line is "种子名称 - " and the name, not rendered.
  EXPECT_EQ(searchtest::ShownHint(cell.data(Qt::ToolTipRole)).split(u'\n')[0],
            QStringLiteral("种子名称 - ") + Q(hit.Name));
  TFileDialogSeam::QueueFileName(QString::fromStdString((Env.Folder / "markup.txt").string()));
  Env.List->Btn_SaveResultClick();
  // The saved file holds the name followed by its magnet link on one CRLF line.
  EXPECT_NE(Env.Folder.Read("markup.txt").find("\r\n" + hit.Name + " magnet:"), std::string::npos);
}

// Rows deleted or cleared while their search still runs: the run neither touches nor brings them back.
TEST_F(SearchForm, DeleteAndClearDuringARun) {
  // The tester watches the model while rows are removed under a waiting run.
  QAbstractItemModelTester tester(&Env.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  for (const bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "clear" : "delete");
    const std::string phrase = clear ? "cleared" : "deleted";
    // Each pass holds page 1 of a new phrase, so the run is still waiting when the row goes.
    THeldPage held(Env.Site, OstrelPath(phrase, 1), OstrelFixturePage(*FindFixtureSearch("ubuntu", 1)));
    Env.TypePhrase(Q(phrase));
    Env.ClickSearch();
    ASSERT_TRUE(held.WaitAsked());
    ASSERT_EQ(Env.Model().rowCount(), 1);
    // Both ways ask a question first; "yes" lets the delete or the clear go ahead.
    TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
    if (clear) {
      Env.List->Btn_ClearClick();
    } else {
      Env.ClickRow(0);
      QTest::keyClick(&Env.View(), Qt::Key_Delete);
    }
    ASSERT_EQ(Env.Model().rowCount(), 0);
    // Once released, the run finds its group gone: it adds no row back and records no finished
    // search.
    held.Release();
    ASSERT_TRUE(Env.WaitIdle());
    EXPECT_EQ(Env.Model().rowCount(), 0);
    EXPECT_TRUE(Env.List->ParentNodes().Empty());
  }
  (void)TSearchEnv::Boxes();
  Env.List->Btn_SaveResultClick();
  // With nothing left, save warns that nothing has been searched.
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("warning: 未搜索过内容.")});
}

// Deletes while the hits arrive: the model stays consistent, late hits of a deleted group are dropped.
TEST_F(SearchForm, DeletesWhileHitsArrive) {
  QAbstractItemModelTester tester(&Env.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  TSearchResultModel& model = Env.Model();
  int inserted = 0;
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                   [&](const QModelIndex& parent, int first, int) {
                     // Group rows have an invalid parent and are skipped, so only hit rows count.
                     if (!parent.isValid())
                       return;
                     // When the second hit lands at row 1, the first hit is deleted while the page
                     // is still being added.
                     if (++inserted == 2 && first == 1) // the second hit: delete the first
                       model.DeleteRow(model.HandleOf(model.index(0, 0, parent)));
                   });
  Env.Search(QStringLiteral("ubuntu"), kOstrel);
  const QStringList names = FixtureNames("ubuntu", 1);
  // The first hit is gone and the other two stay, after all three were inserted.
  EXPECT_EQ(Env.HitTexts(0), (QStringList{names[1], names[2]}));
  EXPECT_EQ(inserted, 3);

  // The group itself goes at its first hit: the others are dropped and it never completes.
  QObject::disconnect(&model, &QAbstractItemModel::rowsInserted, &model, nullptr);
  // Now each group is deleted at its first hit, from inside the insert signal.
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                   [&](const QModelIndex& parent, int, int) {
                     if (parent.isValid())
                       model.DeleteRow(model.HandleOf(parent));
                   });
  Env.Search(QStringLiteral("电影"), kNimbrel);
  // The 电影 group never shows and never counts as finished; only the first search remains.
  EXPECT_EQ(Env.GroupCaptions(), QStringList{QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页")});
  EXPECT_EQ(Env.List->ParentNodes().Length(), 1);
}

/// What the search windows show in one language, driven the same way each time.
struct TSearchTexts {
  testkit::TShownTexts Idle;          ///< the dialog before a run
  testkit::TShownTexts Running;       ///< while "全部引擎" waits on one site, the other one refused
  testkit::TShownTexts CancelBox;     ///< "取消" during that run, answered "no"
  testkit::TShownTexts Ended;         ///< the dialog after the run
  testkit::TShownTexts ListChosen;    ///< the main window with the list, a group row chosen
  testkit::TShownTexts ListFiltered;  ///< ... and with the filter in use
  QString RunningStatus, EndedStatus; ///< the dialog's status lines
  QString Page;                       ///< the page label
  QString ChosenBar, FilteredBar;     ///< the status bar
  QString FilteredCaption;            ///< the first group row's caption with the filter in use
  QString HitHint;                    ///< the first hit's hint, as text
  std::string Saved;                  ///< the saved result file
};

TSearchTexts DriveSearch(TLanguage language) {
  testkit::TLanguageScope scope(language);
  TSearchTexts texts;
  TSearchEnv env;
  // Every item of the pop-up menu.
  env.List->SetViewTorrentFile([](const QString&) {});
  env.List->SetShowTorrentDownload([](TNodeHandle) { return TDownloadOutcome::Done; });
  // The Nimbrel page answers 503 while Ostrel's is held, so 全部引擎 has one engine refused and one
  // waiting.
  env.Site.AddPage(NimbrelPath("ubuntu", 1), "busy", 503);
  THeldPage held(env.Site, OstrelPath("ubuntu", 1), OstrelFixturePage(*FindFixtureSearch("ubuntu", 1)));
  env.Window->show();
  env.OpenDialog();
  texts.Idle = testkit::WindowTexts(env.Form);

  env.TypePhrase(QStringLiteral("ubuntu"));
  env.ChooseEngine(kAllEngines);
  env.ClickSearch();
  const QString started = Child<QLabel>(env.Form, "Lab_Status")->text();
  EXPECT_TRUE(held.WaitAsked());
  // The wait ends once the status has two lines and the second differs from what it held at the
  // click, that is once the Nimbrel line shows its refusal.
  EXPECT_TRUE(searchtest::WaitFor([&] {
    const QStringList lines = Child<QLabel>(env.Form, "Lab_Status")->text().split(u'\n');
    return lines.size() == 2 && lines[1] != started.split(u'\n').value(1);
  }));
  texts.Running = testkit::WindowTexts(env.Form);
  texts.RunningStatus = Child<QLabel>(env.Form, "Lab_Status")->text();
  (void)TluMessageBoxSeam::TakeShown();
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kNo);
  env.ClickCancel();
  const std::vector<TluShownBox> boxes = TluMessageBoxSeam::TakeShown();
  EXPECT_EQ(boxes.size(), 1u);
  if (!boxes.empty())
    texts.CancelBox = testkit::BoxTexts(boxes[0]);

  held.Release();
  EXPECT_TRUE(env.WaitIdle());
  texts.Ended = testkit::WindowTexts(env.Form);
  texts.EndedStatus = Child<QLabel>(env.Form, "Lab_Status")->text();
  texts.Page = Child<QLabel>(env.Form, "Lab_Page")->text();
  texts.HitHint =
      searchtest::ShownHint(env.Model().index(0, 0, env.Model().index(0, 0)).data(Qt::ToolTipRole));

  env.ClickRow(0);
  texts.ListChosen = testkit::WindowTexts(env.Window.get());
  texts.ChosenBar = env.Status->currentMessage();
  // Typing "22.04" into the filter leaves 1 of the 3 hits.
  QTest::keyClicks(env.Filter(), QStringLiteral("22.04"));
  texts.ListFiltered = testkit::WindowTexts(env.Window.get());
  texts.FilteredBar = env.Status->currentMessage();
  texts.FilteredCaption = env.GroupCaptions().value(0);

  TFileDialogSeam::QueueFileName(QString::fromStdString((env.Folder / "saved.txt").string()));
  env.List->Btn_SaveResultClick();
  texts.Saved = env.Folder.Read("saved.txt");
  return texts;
}

// The dialog and the list show every text in the user's language; engine names, hits and the saved file
// stay as they are.
TEST(SearchLanguage, DialogAndListInBothLanguages) {
  const TSearchTexts chinese = DriveSearch(TLanguage::Chinese);
  const TSearchTexts english = DriveSearch(TLanguage::English);
  // The engine names are data and stay alike in both languages.
  const QStringList data = {QStringLiteral("Ostrel磁力引擎"), QStringLiteral("Nimbrel磁力引擎")};
  for (const auto& [state, zh, en] : {std::tuple("idle", &chinese.Idle, &english.Idle),
                                      std::tuple("running", &chinese.Running, &english.Running),
                                      std::tuple("cancel box", &chinese.CancelBox, &english.CancelBox),
                                      std::tuple("ended", &chinese.Ended, &english.Ended),
                                      std::tuple("list", &chinese.ListChosen, &english.ListChosen),
                                      std::tuple("filtered", &chinese.ListFiltered, &english.ListFiltered)}) {
    SCOPED_TRACE(state);
    testkit::ExpectTranslated(*zh, *en, data);
  }
  EXPECT_EQ(english.CancelBox.at(QStringLiteral("box:text")),
            QStringLiteral("A search is running. Cancel it and close?"));

  // The texts put together from parts, which the catalogue holds only as patterns.
  EXPECT_EQ(chinese.RunningStatus,
            QStringLiteral("Ostrel磁力引擎: 搜索中...\nNimbrel磁力引擎: 站点无法访问 (HTTP 503)"));
  EXPECT_EQ(english.RunningStatus,
            QStringLiteral("Ostrel磁力引擎: searching...\nNimbrel磁力引擎: Site unreachable (HTTP 503)"));
  // The elapsed time varies, so it is matched as digits with one decimal place.
  const QRegularExpression zhHits(
      QStringLiteral("^Ostrel磁力引擎: 3 条, \\d+\\.\\d 秒\nNimbrel磁力引擎: 站点无法访问 \\(HTTP 503\\)$"));
  const QRegularExpression enHits(QStringLiteral(
      "^Ostrel磁力引擎: 3 hits, \\d+\\.\\d s\nNimbrel磁力引擎: Site unreachable \\(HTTP 503\\)$"));
  EXPECT_TRUE(zhHits.match(chinese.EndedStatus).hasMatch()) << chinese.EndedStatus.toStdString();
  EXPECT_TRUE(enHits.match(english.EndedStatus).hasMatch()) << english.EndedStatus.toStdString();
  EXPECT_EQ(chinese.Page, QStringLiteral("当前第 1 页"));
  EXPECT_EQ(english.Page, QStringLiteral("Page 1"));
  EXPECT_EQ(chinese.HitHint.split(u'\n').value(0), QStringLiteral("种子名称 - Ubuntu 22.04 Desktop amd64"));
  // In English the fifth hint line is the popularity.
  EXPECT_EQ(english.HitHint.split(u'\n').value(4), QStringLiteral("Popularity - 1520"));
  EXPECT_EQ(chinese.ChosenBar, QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页 搜索结果- 3"));
  EXPECT_EQ(english.ChosenBar, QStringLiteral("Ostrel磁力引擎 - ubuntu page 1 - results: 3"));
  EXPECT_EQ(chinese.FilteredBar, QStringLiteral("筛选结果- 1 / 3"));
  EXPECT_EQ(english.FilteredBar, QStringLiteral("Filtered results: 1 / 3"));
  EXPECT_EQ(chinese.FilteredCaption, QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页 (1 / 3)"));
  EXPECT_EQ(english.FilteredCaption, QStringLiteral("Ostrel磁力引擎 - ubuntu page 1 (1 / 3)"));

  // What the program writes is the same in every language.
  EXPECT_NE(chinese.Saved.find("( Ostrel磁力引擎 - ubuntu 1 页 )"), std::string::npos) << chinese.Saved;
  // The saved file is the same byte for byte in both languages.
  EXPECT_EQ(english.Saved, chinese.Saved);
}

} // namespace
