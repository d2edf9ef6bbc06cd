/*
 * Exercises the fixture site end to end over HTTP with httplib clients on 127.0.0.1. The tests
 * cover folder serving and its confinement to the root, the precedence of routes over files,
 * pattern routes and their captures, the 404 page, the basic routes, hung routes, port conflicts,
 * and the fixture-site program run as a child process. Each test asks the site for its port rather
 * than fixing one.
 */
#include "FixtureSite.h"
#include "FixtureCatalogue.h"
#include "TempFolder.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

httplib::Client ClientOf(const TFixtureSite& site) {
  httplib::Client client("127.0.0.1", site.Port());
  // A 10-second read timeout makes a server that stops answering fail the test instead of blocking
  // it.
  client.set_read_timeout(10, 0);
  return client;
}

class FixtureSiteFolder : public testkit::TSandboxedTest {
protected:
  void SetUp() override {
    Sandbox.Write("root/index.html", "<html>index</html>");
    Sandbox.Write("root/sub/a.torrent", "d4:infoe");
    Sandbox.Write("root/page.json", "{}");
    Sandbox.Write("secret.txt", "outside the root");
    // The link sits inside the root but points at a file outside it; the case table expects
    // /link.txt to answer 404.
    fs::create_symlink(FDir / "secret.txt", FDir / "root" / "link.txt");
  }

  // The sandbox holds root/, which is served, and secret.txt beside it, which must never be
  // reached.
  const fs::path FDir = Sandbox.Path();
};

TEST_F(FixtureSiteFolder, ServesFilesAndNothingOutsideTheRoot) {
  TFixtureSite site({.Port = 0, .Root = FDir / "root"});
  auto client = ClientOf(site);
  struct Case {
    const char* path;
    int status;
    std::string body;        // "" for the 404 page, checked by status only
    std::string contentType; // "" to skip
  };
  // Three ways to climb out of the root (a plain "..", ".." after a subfolder, and a
  // percent-encoded "..") plus the symlink must all answer 404.
  const Case cases[] = {
      {.path = "/", .status = 200, .body = "<html>index</html>", .contentType = "text/html; charset=utf-8"},
      {.path = "/sub/a.torrent",
       .status = 200,
       .body = "d4:infoe",
       .contentType = "application/x-bittorrent"},
      {.path = "/page.json", .status = 200, .body = "{}", .contentType = "application/json"},
      {.path = "/sub/missing", .status = 404, .body = "", .contentType = ""},
      {.path = "/../secret.txt", .status = 404, .body = "", .contentType = ""},
      {.path = "/sub/../../secret.txt", .status = 404, .body = "", .contentType = ""},
      {.path = "/%2e%2e/secret.txt", .status = 404, .body = "", .contentType = ""},
      {.path = "/link.txt", .status = 404, .body = "", .contentType = ""},
  };
  for (const auto& c : cases) {
    auto result = client.Get(c.path);
    ASSERT_TRUE(result) << c.path;
    EXPECT_EQ(result->status, c.status) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(result->body, c.body) << c.path;
    } else {
      // For failures only the absence of the secret's text is checked, so the exact 404 body may
      // change.
      EXPECT_EQ(result->body.find("outside the root"), std::string::npos) << c.path;
    }
    if (!c.contentType.empty()) {
      EXPECT_EQ(result->get_header_value("Content-Type"), c.contentType) << c.path;
    }
  }
}

TEST_F(FixtureSiteFolder, RoutesComeBeforeTheFolder) {
  TFixtureSite site({.Port = 0, .Root = FDir / "root"});
  // The route shadows the file of the same path, yet "/" still yields the folder's index.html, so
  // "/" is not resolved through the route.
  site.AddPage("/index.html", "from a route");
  auto client = ClientOf(site);
  EXPECT_EQ(client.Get("/index.html")->body, "from a route");
  EXPECT_EQ(client.Get("/")->body, "<html>index</html>");
}

TEST(FixtureSite, PatternRoutesCaptureAndExactRoutesWin) {
  TFixtureSite site;
  // Capture groups arrive in Matches starting at 1, and query parameters through Param.
  site.AddPatternRoute(R"(/search/(.+)/(\d+)-1\.html)", [](const TFixtureRequest& request) {
    TFixtureResponse r;
    r.Body = request.Matches.at(1) + "|" + request.Matches.at(2) + "|" + request.Param("q");
    return r;
  });
  site.AddPage("/search/fixed/1-1.html", "exact");
  auto client = ClientOf(site);
  // The percent-encoded bytes are decoded before matching, so the capture holds the character 磁
  // itself.
  EXPECT_EQ(client.Get("/search/%E7%A3%81/2-1.html?q=x")->body, "磁|2|x");
  EXPECT_EQ(client.Get("/search/fixed/1-1.html")->body, "exact");
  // "y" fails the \d+ group, so no route matches and the 404 page answers.
  EXPECT_EQ(client.Get("/search/x/y-1.html")->status, 404);
  // A later route for the same path replaces the earlier one.
  site.AddPage("/search/fixed/1-1.html", "replaced");
  EXPECT_EQ(client.Get("/search/fixed/1-1.html")->body, "replaced");
}

TEST(FixtureSite, UnknownPathGivesA404WithABody) {
  TFixtureSite site;
  auto result = ClientOf(site).Get("/no/such/page");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 404);
  // The 404 body names both the status and the requested path.
  EXPECT_NE(result->body.find("404 Not Found"), std::string::npos);
  EXPECT_NE(result->body.find("/no/such/page"), std::string::npos);
}

TEST(FixtureSite, BasicRoutes) {
  TFixtureSite site;
  InstallBasicRoutes(site);
  auto client = ClientOf(site);
  struct Case {
    const char* path;
    int status;
    const char* bodyPart;
  };
  const Case cases[] = {
      {.path = "/status/200", .status = 200, .bodyPart = "fixture site"},
      {.path = "/status/404", .status = 404, .bodyPart = "404 Not Found"},
      {.path = "/status/500", .status = 500, .bodyPart = "500 Internal Server Error"},
      {.path = "/redirect", .status = 302, .bodyPart = ""},
      {.path = "/trickle", .status = 200, .bodyPart = "slow"},
  };
  for (const auto& c : cases) {
    auto result = client.Get(c.path);
    ASSERT_TRUE(result) << c.path;
    EXPECT_EQ(result->status, c.status) << c.path;
    // An empty bodyPart is found at position 0 in any body, so the redirect case checks only its
    // status.
    EXPECT_NE(result->body.find(c.bodyPart), std::string::npos) << c.path;
  }
  EXPECT_EQ(client.Get("/redirect")->get_header_value("Location"), "/status/200");
}

TEST(FixtureSite, HungRequestIsLoggedAndEndsWhenTheSiteStops) {
  // The site is held in a unique_ptr so that it can be destroyed on another thread while the hung
  // request waits.
  auto site = std::make_unique<TFixtureSite>();
  site->AddHungRoute("/hang");
  const int port = site->Port();
  auto answer = std::async(std::launch::async, [port] {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    auto result = client.Get("/hang");
    return result ? result->status : -1;
  });
  // Polls for up to 500 × 10 ms = 5 s until the site has counted the request.
  for (int i = 0; i < 500 && site->RequestCount("/hang") == 0; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(site->LastRequest().Path, "/hang") << "a hung request is logged before its answer";
  // A 300 ms wait without an answer shows the route is holding the request.
  EXPECT_EQ(answer.wait_for(300ms), std::future_status::timeout) << "the hang answered early";

  // The destructor runs on its own thread so that, if it blocked on the hung request, the
  // 20-second wait would fail the test instead of hanging it.
  auto stopping = std::async(std::launch::async, [&site] { site.reset(); });
  ASSERT_EQ(stopping.wait_for(20s), std::future_status::ready) << "stopping waited for the hung request";
  ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
  // After the stop, the client sees either a failed request (-1) or a status other than 200.
  EXPECT_NE(answer.get(), 200);
}

TEST(FixtureSite, ReleaseHungEndsTheWaitingHangsOnly) {
  TFixtureSite site;
  site.AddHungRoute("/hang");
  const int port = site.Port();
  auto answer = std::async(std::launch::async, [port] {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    auto result = client.Get("/hang");
    return result ? result->status : -1;
  });
  for (int i = 0; i < 500 && site.RequestCount("/hang") == 0; ++i)
    std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(50ms); // the request has reached its handler
  site.ReleaseHung();
  ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
  // A released hang answers 503.
  EXPECT_EQ(answer.get(), 503);
}

TEST(FixtureSite, TakenPortIsAnError) {
  TFixtureSite first;
  // A second site on a port already in use throws std::runtime_error, and the first site keeps its
  // address.
  EXPECT_THROW(TFixtureSite({.Port = first.Port(), .Root = {}}), std::runtime_error);
  EXPECT_EQ(first.BaseUrl(), "http://127.0.0.1:" + std::to_string(first.Port()));
  EXPECT_EQ(first.Url("/a"), first.BaseUrl() + "/a");
}

// The demo program: prints its address, serves the catalogues and a folder, ends on SIGTERM.
TEST_F(FixtureSiteFolder, ProgramServesUntilTerminated) {
  // The pipe captures the child's stdout, where the program prints its base URL as its first line.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    const std::string root = (FDir / "root").string();
    execl(FIXTURE_SITE_PROGRAM, "fixture-site", "--port", "0", "--root", root.c_str(),
          static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit leaves the child without running the parent's test
    // teardown.
    _exit(127);
  }
  close(out[1]);
  FILE* stream = fdopen(out[0], "r");
  char line[256] = {};
  // The buffer starts zeroed, so a failed read leaves url empty.
  const bool gotLine = std::fgets(line, sizeof line, stream) != nullptr;
  std::string url = line;
  if (!url.empty() && url.back() == '\n')
    url.pop_back();
  std::string index, notFound;
  // Requests are made only when the line looks like an address, so a program that failed to start
  // is not queried.
  if (gotLine && url.starts_with("http://127.0.0.1:")) {
    httplib::Client client(url);
    client.set_read_timeout(10, 0);
    if (auto r = client.Get("/"))
      index = r->body;
    if (auto r = client.Get("/status/404"))
      notFound = r->body;
  }
  // The program waits in sigwait for this SIGTERM and then returns 0, which the last check
  // expects.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // fclose also closes out[0], which the stream owns.
  std::fclose(stream);
  EXPECT_TRUE(url.starts_with("http://127.0.0.1:")) << url;
  EXPECT_EQ(index, "<html>index</html>");
  EXPECT_NE(notFound.find("404"), std::string::npos);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(FixtureSite, ProgramRejectsBadArguments) {
  // Not a number, above 65535, and negative: each must end in Usage's exit code 2.
  for (const char* port : {"abc", "70000", "-1"}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Usage text goes to /dev/null to keep test output clean; exit code 126 tells a failed
      // freopen apart from the expected 2.
      if (!freopen("/dev/null", "w", stderr))
        _exit(126);
      execl(FIXTURE_SITE_PROGRAM, "fixture-site", "--port", port, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << port;
  }
}

} // namespace
