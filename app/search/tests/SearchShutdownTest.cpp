// Closing the program while a search waits on a site that never answers: the windows go at once and
// the process ends within seconds, with nothing touched after the close. The real exit is checked in a
// child process (this test program run again with one child test selected), searching a site of the
// parent that keeps the page hanging for as long as the child lives.

#include "MainWindow.h"
#include "SearchTestKit.h"
#include "search/SearchGate.h"

#include <QAction>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using searchtest::OstrelPath;
using searchtest::TSearchEnv;
using testkit::Child;

constexpr const char* kHungSiteVariable = "QUILLON_TEST_HUNG_SITE";

std::int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// In process: Shutdown lets go of a run stuck in its fetch at once, and the run, once the site lets it
// go, ends without touching the windows that are gone.
TEST(SearchShutdown, LetsGoOfARunStuckInItsFetch) {
  auto env = std::make_unique<TSearchEnv>();
  env->Site.AddHungRoute(OstrelPath("hung", 1));
  env->OpenDialog();
  env->TypePhrase(QStringLiteral("hung"));
  env->ClickSearch();
  ASSERT_TRUE(searchtest::WaitFor([&] { return env->Site.RequestCount(OstrelPath("hung", 1)) == 1; }));
  const std::weak_ptr<TSearchGate> gate = env->List->Gate();

  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(env->Close()) << "the run was still going on";
  EXPECT_LT(timer.elapsed(), 1000) << "closing waits for no site";

  // The site answers (503, empty) only now; the run ends on its own and lets go of the gate.
  env->Site.ReleaseHung();
  EXPECT_TRUE(searchtest::WaitFor([&] { return gate.expired(); }, 20000));
}

// The program's main window with Ostrel searching `site`'s hung page "hung": the search dialog is open and
// its run waits on the site.
struct THungWindow {
  explicit THungWindow(TFixtureSite& site) : Site(site), Folder("quillon-shutdown-ask") {
    Site.AddHungRoute(OstrelPath("hung", 1));
    enginetest::InstallModule(Folder.Path(), "OstrelEngine",
                              Site.BaseUrl() + std::string(kOstrelFixturePath));
    TluMessageBoxSeam::Reset();
    TluMessageBoxSeam::Enable(true);
    Window = std::make_unique<TQuillonForm>(TStartOptions{
        .ProgramFolder = QString::fromStdString(Folder.Path().string()) + u'/', .StatusNotice = false});
    Window->show();
    EXPECT_TRUE(searchtest::WaitFor([&] { return Window->StartedUp(); }));
    Child<QAction>(Window.get(), "Btn_Search")->trigger();
    Form = Window->SearchForm();
    QTest::keyClicks(Child<QComboBox>(Form, "cb_SearchNames")->lineEdit(), QStringLiteral("hung"));
    QTest::mouseClick(Child<QPushButton>(Form, "Btn_Search"), Qt::LeftButton);
    EXPECT_TRUE(Form->BMDThread.Running());
    EXPECT_TRUE(searchtest::WaitFor([&] { return Site.RequestCount(OstrelPath("hung", 1)) >= 1; }));
    Gate = Window->ResultList()->Gate();
    (void)TluMessageBoxSeam::TakeShown();
  }
  // The engine modules go with the window, so the window outlives the run it let go: the site answers
  // first, and the window goes once the run has ended.
  ~THungWindow() {
    Site.ReleaseHung();
    EXPECT_TRUE(searchtest::WaitFor([&] { return !Form->BMDThread.Running(); }, 20000));
    QTest::qWait(100);
    Window.reset();
    EXPECT_TRUE(Gate.expired());
    TluMessageBoxSeam::Reset();
  }
  TFixtureSite& Site;
  testkit::TTempFolder Folder;
  std::unique_ptr<TQuillonForm> Window;
  TSearchForm* Form = nullptr;
  std::weak_ptr<TSearchGate> Gate;
};

// Quitting during a search with the dialog open asks first, while the main window is still there; "否"
// leaves everything as it was, "是" closes both windows and lets the search go.
TEST(SearchShutdown, QuittingAsksWhileTheWindowIsShown) {
  TFixtureSite site;
  THungWindow hung(site);
  TQuillonForm& window = *hung.Window;

  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kNo);
  Child<QAction>(&window, "Act_Quit")->trigger();
  std::vector<TluShownBox> shown = TluMessageBoxSeam::TakeShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Kind, QStringLiteral("question"));
  EXPECT_EQ(shown[0].Text, QStringLiteral("正在搜索中是否取消后退出?"));
  EXPECT_EQ(shown[0].Owner.data(), &window) << "asked over the main window";
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.Closing());
  EXPECT_TRUE(hung.Form->isVisible());
  EXPECT_TRUE(hung.Form->BMDThread.Running());
  EXPECT_EQ(window.ResultList()->Model().rowCount(), 1) << "the running search's group row stays";

  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
  QElapsedTimer timer;
  timer.start();
  Child<QAction>(&window, "Act_Quit")->trigger();
  EXPECT_LT(timer.elapsed(), 1000) << "the search is let go, not waited for";
  EXPECT_EQ(TluMessageBoxSeam::TakeShown().size(), 1u);
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(hung.Form->isVisible());
  EXPECT_TRUE(window.Closing());
}

// A close nobody can answer (SIGTERM, SIGINT) asks nothing and lets the search go.
TEST(SearchShutdown, AnUnattendedCloseAsksNothing) {
  TFixtureSite site;
  THungWindow hung(site);
  hung.Window->MarkUnattendedClose();
  EXPECT_TRUE(hung.Window->close());
  EXPECT_TRUE(TluMessageBoxSeam::TakeShown().empty());
  EXPECT_FALSE(hung.Form->isVisible());
}

// The child: the program's main window searching the parent's hung page, then the window's close; the
// process then leaves its main as the program does.
TEST(SearchShutdownChild, ClosesDuringAHungSearch) {
  const char* root = std::getenv(kHungSiteVariable);
  if (root == nullptr)
    GTEST_SKIP() << "run by SearchShutdown.TheProcessEndsWithinThreeSeconds";
  testkit::TTempFolder folder("quillon-shutdown-child");
  enginetest::InstallModule(folder.Path(), "OstrelEngine",
                            std::string(root) + std::string(kOstrelFixturePath));
  TluMessageBoxSeam::Enable(true);
  auto window = std::make_unique<TQuillonForm>(TStartOptions{
      .ProgramFolder = QString::fromStdString(folder.Path().string()) + u'/', .StatusNotice = false});
  window->show();
  ASSERT_TRUE(searchtest::WaitFor([&] { return window->StartedUp(); }));
  Child<QAction>(window.get(), "Btn_Search")->trigger();
  TSearchForm& form = *window->SearchForm();
  ASSERT_TRUE(form.isVisible());
  QTest::keyClicks(Child<QComboBox>(&form, "cb_SearchNames")->lineEdit(), QStringLiteral("hung"));
  QTest::mouseClick(Child<QPushButton>(&form, "Btn_Search"), Qt::LeftButton);
  ASSERT_TRUE(form.BMDThread.Running());
  // Time for the request to reach the parent's site.
  QTest::qWait(500);
  std::printf("closing at %lld\n", static_cast<long long>(MonotonicMs()));
  std::fflush(stdout);
  // "是" to the question about the running search.
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
  QElapsedTimer timer;
  timer.start();
  window->close();
  window.reset();
  EXPECT_LT(timer.elapsed(), 1000) << "the windows go at once";
  TluMessageBoxSeam::Reset();
  // The program leaves its main now; the worker still waits on the site.
}

TEST(SearchShutdown, TheProcessEndsWithinThreeSeconds) {
  TFixtureSite site;
  site.AddHungRoute(OstrelPath("hung", 1));
  testkit::TTempFolder scratch("quillon-shutdown");
  const std::string out = (scratch / "out.txt").string();
  const std::string variable = std::string(kHungSiteVariable) + "=" + site.BaseUrl();

  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
      _exit(127);
    putenv(const_cast<char*>(variable.c_str()));
    const char* argv[] = {"/proc/self/exe", "--gtest_filter=SearchShutdownChild.*", nullptr};
    execv("/proc/self/exe", const_cast<char* const*>(argv));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  std::int64_t ended = 0;
  const std::int64_t deadline = MonotonicMs() + 60'000;
  while (MonotonicMs() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = MonotonicMs();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  const std::string output = scratch.Read("out.txt");
  ASSERT_NE(ended, 0) << "the child did not end\n" << output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  EXPECT_EQ(site.RequestCount(OstrelPath("hung", 1)), 1u) << "the child searched the hung page";
  const std::size_t at = output.find("closing at ");
  ASSERT_NE(at, std::string::npos) << output;
  const std::int64_t closing = std::stoll(output.substr(at + 11));
  EXPECT_LT(ended - closing, 3000) << output;
}

} // namespace
