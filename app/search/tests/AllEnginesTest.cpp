// "全部引擎" and the engines' status lines, driven as a user drives the dialog: every engine searching the
// fixture site side by side (one held back by the test, one refused), the test module answering at once,
// pages, "取消" and deletes while engines still run, and EngineIndex in Config.ini.

#include "SearchTestKit.h"
#include "VirtualNodes.h"
#include "tests/TextAudit.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>

namespace {

using testkit::Child;

using searchtest::FixtureNames;
using searchtest::kAllEngines;
using searchtest::kNimbrel;
using searchtest::kOstrel;
using searchtest::NimbrelPath;
using searchtest::OstrelPath;
using searchtest::Q;
using searchtest::THeldPage;
using searchtest::TSearchEnv;

/// The hint of group row `row` as text.
QString GroupHint(const TSearchEnv& env, int row) {
  return searchtest::ShownHint(env.Model().index(row, 0).data(Qt::ToolTipRole));
}

/// The dialog's status lines.
QStringList StatusLines(const TSearchEnv& env) {
  const QString text = Child<QLabel>(env.Form, "Lab_Status")->text();
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

/// `text` is "<engine>: <hits> 条, <seconds with one decimal> 秒" ("<hits> hits, <seconds> s" in English).
::testing::AssertionResult IsHitsLine(const QString& text, const QString& engine, int hits,
                                      TLanguage language = TLanguage::Chinese) {
  const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(engine) +
                                   QStringLiteral(": ") + QString::number(hits) +
                                   (language == TLanguage::English ? QStringLiteral(" hits, \\d+\\.\\d s$")
                                                                   : QStringLiteral(" 条, \\d+\\.\\d 秒$")));
  if (pattern.match(text).hasMatch())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\"";
}

class AllEngines : public ::testing::Test {
protected:
  explicit AllEngines(const searchtest::TSetup& setup = {}) : Env(setup) {
    Env.Window->show();
    Env.OpenDialog();
  }
  TSearchEnv Env;
};

class AllEnginesWithTestModule : public AllEngines {
protected:
  AllEnginesWithTestModule() : AllEngines({.WithTestModule = true}) {}
};

// One engine held back, one refused, two that answer at once: the quick ones' rows are there while the
// held one still waits, and every engine ends with its own status line.
TEST_F(AllEnginesWithTestModule, RowsArriveAsEachEngineDelivers) {
  THeldPage held(Env.Site, OstrelPath("ubuntu", 1), OstrelFixturePage(*FindFixtureSearch("ubuntu", 1)));
  Env.Site.AddPage(NimbrelPath("ubuntu", 1), "busy", 503);
  ASSERT_EQ(Child<QComboBox>(Env.Form, "cb_MagnetEngine")->count(), 5);
  Env.TypePhrase(QStringLiteral("ubuntu"));
  Env.ChooseEngine(kAllEngines);
  Env.ClickSearch();
  // The start event makes every group row at once, in registry order.
  EXPECT_EQ(Env.GroupCaptions(),
            (QStringList{QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"),
                         QStringLiteral("Nimbrel磁力引擎 - ubuntu 1 页"),
                         QStringLiteral("Beta磁力 - ubuntu 1 页"), QStringLiteral("Alpha - ubuntu 1 页")}));
  EXPECT_EQ(
      StatusLines(Env),
      (QStringList{QStringLiteral("Ostrel磁力引擎: 搜索中..."), QStringLiteral("Nimbrel磁力引擎: 搜索中..."),
                   QStringLiteral("Beta磁力: 搜索中..."), QStringLiteral("Alpha: 搜索中...")}));

  ASSERT_TRUE(held.WaitAsked());
  ASSERT_TRUE(searchtest::WaitFor([&] {
    const QStringList lines = StatusLines(Env);
    return lines.size() == 4 && !lines[1].endsWith(QStringLiteral("搜索中...")) &&
           !lines[2].endsWith(QStringLiteral("搜索中...")) && !lines[3].endsWith(QStringLiteral("搜索中..."));
  }));
  EXPECT_TRUE(Env.Form->BMDThread.Running()) << "the held engine still runs";
  EXPECT_EQ(Env.HitTexts(2), QStringList{QStringLiteral("Beta:ubuntu")});
  EXPECT_EQ(Env.HitTexts(3), QStringList{QStringLiteral("Alpha:ubuntu")});
  EXPECT_EQ(Env.Model().ChildCount(Env.Model().GroupAt(0)), 0);
  EXPECT_EQ(StatusLines(Env)[0], QStringLiteral("Ostrel磁力引擎: 搜索中..."));
  EXPECT_EQ(StatusLines(Env)[1], QStringLiteral("Nimbrel磁力引擎: 站点无法访问 (HTTP 503)"));
  EXPECT_TRUE(IsHitsLine(StatusLines(Env)[2], QStringLiteral("Beta磁力"), 1));
  EXPECT_EQ(Child<QLabel>(Env.Form, "Lab_Page")->text(), QString())
      << "the page shows once every engine has ended";

  held.Release();
  ASSERT_TRUE(Env.WaitIdle());
  EXPECT_EQ(Env.HitTexts(0), FixtureNames("ubuntu", 1));
  const QStringList lines = StatusLines(Env);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(IsHitsLine(lines[0], QStringLiteral("Ostrel磁力引擎"), 3));
  EXPECT_EQ(lines[1], QStringLiteral("Nimbrel磁力引擎: 站点无法访问 (HTTP 503)"));
  EXPECT_TRUE(IsHitsLine(lines[2], QStringLiteral("Beta磁力"), 1));
  EXPECT_TRUE(IsHitsLine(lines[3], QStringLiteral("Alpha"), 1));
  EXPECT_EQ(Child<QLabel>(Env.Form, "Lab_Page")->text(), QStringLiteral("当前第 1 页"));

  // The refused engine's group row stays, empty and unfinished, as a single search leaves it; each
  // finished one tells its own line.
  EXPECT_EQ(Env.GroupCaptions().size(), 4);
  EXPECT_EQ(GroupHint(Env, 0), lines[0]);
  EXPECT_EQ(GroupHint(Env, 1), QString());
  EXPECT_EQ(GroupHint(Env, 3), lines[3]);
  std::vector<TNodeHandle> finished(Env.List->ParentNodes().begin(), Env.List->ParentNodes().end());
  std::sort(finished.begin(), finished.end());
  EXPECT_EQ(finished, (std::vector<TNodeHandle>{Env.Model().GroupAt(0), Env.Model().GroupAt(2),
                                                Env.Model().GroupAt(3)}));
  EXPECT_EQ(Env.List->ParentNodes()[2], Env.Model().GroupAt(0)) << "the held engine finished last";
  EXPECT_EQ(std::count(Env.Sounds.begin(), Env.Sounds.end(), 1), 3) << "sound 1 per completed page";
  EXPECT_EQ(Child<QComboBox>(Env.Form, "cb_SearchNames")->count(), 1) << "the phrase joins the history once";
  EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
}

TEST_F(AllEngines, NextPageAdvancesEveryEngine) {
  Env.Search(QStringLiteral("ubuntu"), kAllEngines);
  Env.ClickNext();
  ASSERT_TRUE(Env.WaitIdle());
  EXPECT_EQ(Env.GroupCaptions(), (QStringList{QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"),
                                              QStringLiteral("Nimbrel磁力引擎 - ubuntu 1 页"),
                                              QStringLiteral("Ostrel磁力引擎 - ubuntu 2 页"),
                                              QStringLiteral("Nimbrel磁力引擎 - ubuntu 2 页")}));
  EXPECT_EQ(Env.HitTexts(2), FixtureNames("ubuntu", 2));
  EXPECT_EQ(Env.HitTexts(3), FixtureNames("ubuntu", 2));
  std::vector<std::string> requested = Env.Requested();
  std::sort(requested.begin(), requested.end());
  std::vector<std::string> expected{OstrelPath("ubuntu", 1), OstrelPath("ubuntu", 2),
                                    NimbrelPath("ubuntu", 1), NimbrelPath("ubuntu", 2)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(requested, expected);
  EXPECT_EQ(Child<QLabel>(Env.Form, "Lab_Page")->text(), QStringLiteral("当前第 2 页"));
  EXPECT_EQ(Env.Form->PageCounter(), 2);
  const QStringList lines = StatusLines(Env);
  ASSERT_EQ(lines.size(), 2) << "the last run's lines only";
  EXPECT_TRUE(IsHitsLine(lines[0], QStringLiteral("Ostrel磁力引擎"), 2));
  EXPECT_TRUE(IsHitsLine(lines[1], QStringLiteral("Nimbrel磁力引擎"), 2));

  // A page that only one engine lacks: the other still fills its row.
  Env.ClickNext();
  ASSERT_TRUE(Env.WaitIdle());
  EXPECT_EQ(StatusLines(Env), (QStringList{QStringLiteral("Ostrel磁力引擎: 站点无法访问 (HTTP 404)"),
                                           QStringLiteral("Nimbrel磁力引擎: 站点无法访问 (HTTP 404)")}));
  EXPECT_EQ(Child<QLabel>(Env.Form, "Lab_Page")->text(), QStringLiteral("当前第 3 页"));
  EXPECT_EQ(Env.List->ParentNodes().Length(), 4);
}

// "取消" during a run of every engine asks once, whatever the number of engines still running.
TEST_F(AllEngines, CancelDuringTheRunAsksOnce) {
  THeldPage ostrel(Env.Site, OstrelPath("ubuntu", 1), OstrelFixturePage(*FindFixtureSearch("ubuntu", 1)));
  THeldPage nimbrel(Env.Site, NimbrelPath("ubuntu", 1), NimbrelFixturePage(*FindFixtureSearch("ubuntu", 1)));
  Env.TypePhrase(QStringLiteral("ubuntu"));
  Env.ChooseEngine(kAllEngines);
  Env.ClickSearch();
  ASSERT_TRUE(ostrel.WaitAsked());
  ASSERT_TRUE(nimbrel.WaitAsked());

  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kNo);
  Env.ClickCancel();
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("question: 正在搜索中是否取消后退出?")});
  EXPECT_TRUE(Env.Form->isVisible());

  nimbrel.Release();
  ASSERT_TRUE(searchtest::WaitFor([&] { return Env.Model().ChildCount(Env.Model().GroupAt(1)) == 3; }));
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
  Env.ClickCancel();
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("question: 正在搜索中是否取消后退出?")});
  EXPECT_FALSE(Env.Form->isVisible());
  EXPECT_EQ(Env.Config->ReadInteger(u"Options", u"EngineIndex", 0), TSearchForm::kAllEngines);

  ostrel.Release();
  ASSERT_TRUE(Env.WaitIdle());
  EXPECT_EQ(Env.HitTexts(0), FixtureNames("ubuntu", 1)) << "the run still fills every group row";
  EXPECT_EQ(Env.List->ParentNodes().Length(), 2);
}

// A group row deleted while the other engines still run: its late hits are dropped, the others fill.
TEST_F(AllEngines, DeleteAGroupWhileTheOthersRun) {
  QAbstractItemModelTester tester(&Env.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  THeldPage ostrel(Env.Site, OstrelPath("ubuntu", 1), OstrelFixturePage(*FindFixtureSearch("ubuntu", 1)));
  THeldPage nimbrel(Env.Site, NimbrelPath("ubuntu", 1), NimbrelFixturePage(*FindFixtureSearch("ubuntu", 1)));
  Env.TypePhrase(QStringLiteral("ubuntu"));
  Env.ChooseEngine(kAllEngines);
  Env.ClickSearch();
  ASSERT_TRUE(ostrel.WaitAsked());
  ASSERT_TRUE(nimbrel.WaitAsked());

  Env.ClickRow(0);
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
  QTest::keyClick(&Env.View(), Qt::Key_Delete);
  ASSERT_EQ(Env.GroupCaptions(), QStringList{QStringLiteral("Nimbrel磁力引擎 - ubuntu 1 页")});

  ostrel.Release();
  nimbrel.Release();
  ASSERT_TRUE(Env.WaitIdle());
  EXPECT_EQ(Env.GroupCaptions(), QStringList{QStringLiteral("Nimbrel磁力引擎 - ubuntu 1 页")});
  EXPECT_EQ(Env.HitTexts(0), FixtureNames("ubuntu", 1));
  EXPECT_EQ(Env.List->ParentNodes().Length(), 1);
  EXPECT_EQ(Env.List->ParentNodes()[0], Env.Model().GroupAt(0));
  // The deleted row's engine still delivered its page; only the rows were dropped.
  EXPECT_TRUE(IsHitsLine(StatusLines(Env)[0], QStringLiteral("Ostrel磁力引擎"), 3));
  EXPECT_EQ(std::count(Env.Sounds.begin(), Env.Sounds.end(), 1), 1);
}

// Why an engine gave nothing, one single-engine search per row, and what its group row then shows.
TEST_F(AllEngines, StatusLinesSayWhy) {
  Env.Site.AddPage(OstrelPath("refused", 1), OstrelFixturePage(*FindFixtureSearch("ubuntu", 1)), 500);
  struct TCase {
    const char* Phrase;
    const char* Line;    // "" : the hits line
    const char* English; // the line in English
    int Groups;          // group rows left
  } const cases[] = {
      {.Phrase = "ubuntu", .Line = "", .English = "", .Groups = 1},
      {.Phrase = "empty",
       .Line = "Ostrel磁力引擎: 页面无结果",
       .English = "Ostrel磁力引擎: No results on the page",
       .Groups = 1},
      {.Phrase = "noregion",
       .Line = "Ostrel磁力引擎: 页面无结果",
       .English = "Ostrel磁力引擎: No results on the page",
       .Groups = 1},
      {.Phrase = "nothing-here",
       .Line = "Ostrel磁力引擎: 站点无法访问",
       .English = "Ostrel磁力引擎: Site unreachable",
       .Groups = 1},
      {.Phrase = "refused",
       .Line = "Ostrel磁力引擎: 站点无法访问",
       .English = "Ostrel磁力引擎: Site unreachable",
       .Groups = 1},
      {.Phrase = "incomplete",
       .Line = "Ostrel磁力引擎: 页面不完整",
       .English = "Ostrel磁力引擎: Incomplete page",
       .Groups = 0},
  };
  // The lines are made as each engine ends, in the language of that moment.
  for (const TLanguage language : {TLanguage::Chinese, TLanguage::English})
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Phrase) + (language == TLanguage::English ? ", English" : ""));
      testkit::TLanguageScope scope(language);
      const char* line = language == TLanguage::English ? c.English : c.Line;
      if (Env.Model().rowCount() > 0) {
        TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
        Env.List->Btn_ClearClick();
        ASSERT_EQ(Env.Model().rowCount(), 0);
      }
      (void)TSearchEnv::Boxes();
      Env.Search(Q(c.Phrase), kOstrel);
      const QStringList lines = StatusLines(Env);
      ASSERT_EQ(lines.size(), 1);
      if (*line == '\0')
        EXPECT_TRUE(IsHitsLine(lines[0], QStringLiteral("Ostrel磁力引擎"), 3, language));
      else // the module's reason follows, in its own words
        EXPECT_TRUE(lines[0] == Q(line) || lines[0].startsWith(Q(line) + QStringLiteral(" (")))
            << lines[0].toStdString();
      ASSERT_EQ(Env.Model().rowCount(), c.Groups);
      if (c.Groups == 1) {
        EXPECT_EQ(GroupHint(Env, 0), *line == '\0' ? lines[0] : QString()) << "only a finished row tells";
      }
    }
}

// EngineIndex stays a registry index, "全部引擎" is -2, and the first show reads what "取消" wrote.
TEST(AllEnginesConfig, EngineIndexRoundTrip) {
  struct TCase {
    const char* Config; // Options section's EngineIndex line, "" for none
    int Shown;          // the item the first show selects
    int Chosen;         // the item chosen before "取消"
    int Written;        // EngineIndex afterwards
  } const cases[] = {
      {.Config = "EngineIndex=-2\n", .Shown = kAllEngines, .Chosen = kNimbrel, .Written = 1},
      {.Config = "EngineIndex=0\n", .Shown = kOstrel, .Chosen = kAllEngines, .Written = -2},
      {.Config = "EngineIndex=1\n", .Shown = kNimbrel, .Chosen = kOstrel, .Written = 0},
      {.Config = "", .Shown = kOstrel, .Chosen = kAllEngines, .Written = -2},
      {.Config = "EngineIndex=-1\n", .Shown = -1, .Chosen = -1, .Written = -1},
      {.Config = "EngineIndex=2\n", .Shown = -1, .Chosen = kNimbrel, .Written = 1},
      {.Config = "EngineIndex=-3\n", .Shown = -1, .Chosen = kAllEngines, .Written = -2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Config);
    TSearchEnv env({.Config = std::string("[Options]\n") + c.Config});
    env.OpenDialog();
    EXPECT_EQ(Child<QComboBox>(env.Form, "cb_MagnetEngine")->currentIndex(), c.Shown);
    env.ChooseEngine(c.Chosen);
    env.ClickCancel();
    EXPECT_EQ(env.Config->ReadInteger(u"Options", u"EngineIndex", -9), c.Written);

    // What was written is what the next start shows.
    TSearchForm next(*env.Context, *env.List);
    next.ShowSearchDialog();
    EXPECT_EQ(Child<QComboBox>(&next, "cb_MagnetEngine")->currentIndex(), c.Chosen);
    next.hide();
  }
}

} // namespace
