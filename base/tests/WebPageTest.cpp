/*
 * Checks the page fetch against a local fixture site. FetchUrl returns every answer with its
 * status, outcome, transfer code and error text. GetWebPage turns only a success into page text
 * and stores the reason for anything else in a per-thread LastFetchError. Tests cover redirects,
 * the agent header, encoded paths, body decoding, connect, stall and total time-outs, the cancel
 * flag, the body cap, proxy variables and concurrent fetches. Time-out tests run the fetch on
 * another thread with a deadline, so a fetch that ignores its limits ends the test instead of
 * hanging it. The last tests check URLEncode and URLDecode.
 */
#include "LuURLCoding.h"
#include "LuUtf8.h"
#include "LuWebPage.h"

#include "FixtureSite.h"
#include "NoProxyEnvironment.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::u16string U16(const std::string& utf8) {
  return lu::FromUtf8(utf8);
}

// Calls FetchUrl directly, so every answer is seen with its status; GetWebPage's rule that only a
// success is a page does not apply.
TWebResponse Fetch(const std::string& url, const TWebLimits& limits = {}) {
  TWebRequest request;
  request.Url = url;
  request.Limits = limits;
  return FetchUrl(request);
}

// Short limits so that a fetch that honours them ends in about a second.
TWebLimits ShortLimits() {
  TWebLimits limits;
  limits.ConnectTimeout = 500ms;
  limits.StallTimeout = 500ms;
  return limits;
}

// Runs `fetch` on another thread. If it has not finished within `deadline` the fetch ignored its
// time-outs: `release` then unblocks it (so the test ends instead of hanging) and nullopt is returned.
std::optional<TWebResponse> FetchWithDeadline(TWebRequest request, std::chrono::seconds deadline,
                                              const std::function<void()>& release) {
  // The lambda captures the request by value, so the thread works on its own copy.
  auto future = std::async(std::launch::async, [request] { return FetchUrl(request); });
  if (future.wait_for(deadline) == std::future_status::ready)
    return future.get();
  // future.wait() blocks until the fetch returns, so release must end whatever is holding it.
  release();
  future.wait();
  return std::nullopt;
}

// Declared ahead because tests above its definition already use it.
int ClosedPort();

// Every page is added first, then each is read twice. GetWebPage gives the body only for 200 and
// 204; otherwise it gives an empty page with "HTTP <status>" as the reason. Fetch reports Ok with
// the status and body for all of them.
TEST(BaseWebPage, OnlyASuccessAnswerIsAPage) {
  TFixtureSite site;
  struct Case {
    const char* path;
    int status;
    std::string body;
    std::u16string page;
    std::string reason;
  };
  const Case cases[] = {
      {.path = "/ok",
       .status = 200,
       .body = "<html>found</html>",
       .page = u"<html>found</html>",
       .reason = ""},
      {.path = "/ok-empty", .status = 204, .body = "", .page = u"", .reason = ""},
      {.path = "/missing",
       .status = 404,
       .body = "<html><h1>404 页面不存在</h1></html>",
       .page = u"",
       .reason = "HTTP 404"},
      {.path = "/broken",
       .status = 500,
       .body = "<div id=wall><a href='magnet:?xt=urn:btih:ab'>hit</a></div>",
       .page = u"",
       .reason = "HTTP 500"},
      {.path = "/forbidden", .status = 403, .body = "<p>no</p>", .page = u"", .reason = "HTTP 403"},
  };
  for (const auto& c : cases)
    site.AddPage(c.path, c.body, c.status);
  for (const auto& c : cases) {
    EXPECT_EQ(GetWebPage(U16(site.Url(c.path)), true), c.page) << c.path;
    EXPECT_EQ(LastFetchError(), c.reason) << c.path;
    // The fetch itself hands every answer over with its status; the page rule is GetWebPage's.
    TWebResponse response = Fetch(site.Url(c.path));
    EXPECT_EQ(response.Outcome, TWebOutcome::Ok) << c.path;
    EXPECT_EQ(response.Status, c.status) << c.path;
    EXPECT_EQ(response.Body, c.body) << c.path;
  }
  // A path never added also answers 404, and the default arguments give the same empty result.
  EXPECT_EQ(GetWebPage(U16(site.Url("/nowhere"))), u"");
  EXPECT_EQ(LastFetchError(), "HTTP 404");
}

// The reason is replaced on each call: a page clears an old value, and an oversize body and a
// refused connection give their own texts. A fresh thread starts with an empty reason while this
// thread keeps its own.
TEST(BaseWebPage, LastFetchErrorSaysWhyAndIsPerThread) {
  TFixtureSite site;
  site.AddPage("/page", "page");
  // 2 << 20 bytes is 2 MiB, twice the 1 MiB cap set below.
  site.AddPage("/big", std::string(2 << 20, 'x'));
  SetLastFetchError("left over");
  ASSERT_EQ(GetWebPage(U16(site.Url("/page"))), u"page");
  EXPECT_EQ(LastFetchError(), "") << "a page clears the reason";

  TWebLimits small;
  small.MaxBodyBytes = 1 << 20;
  EXPECT_EQ(GetWebPage(U16(site.Url("/big")), true, small), u"");
  EXPECT_EQ(LastFetchError(), "page over 1 MiB");
  EXPECT_EQ(GetWebPage(U16("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/")), u"");
  EXPECT_EQ(LastFetchError(), "connection refused");

  std::string other = "unset";
  std::thread([&] { other = LastFetchError(); }).join();
  EXPECT_EQ(other, "") << "another thread has a reason of its own";
  EXPECT_EQ(LastFetchError(), "connection refused");
}

// Two hops, one relative 301 and one absolute. GetWebPage and Fetch each reach the target once,
// giving the count of 2, and EffectiveUrl names the last address.
TEST(BaseWebPage, FollowsRedirects) {
  TFixtureSite site;
  site.AddPage("/target", "arrived");
  site.AddRedirect("/hop2", "/target", 301);
  site.AddRedirect("/hop1", site.Url("/hop2")); // absolute address
  EXPECT_EQ(GetWebPage(U16(site.Url("/hop1"))), u"arrived");
  TWebResponse response = Fetch(site.Url("/hop1"));
  EXPECT_EQ(response.Status, 200);
  EXPECT_EQ(response.EffectiveUrl, site.Url("/target"));
  EXPECT_EQ(site.RequestCount("/target"), 2u);
}

// A redirect to itself never ends by itself; the fetch must give up with Failed and GetWebPage
// with an empty page.
TEST(BaseWebPage, EndlessRedirectsGiveTheEmptyResult) {
  TFixtureSite site;
  site.AddRedirect("/loop", "/loop");
  EXPECT_EQ(GetWebPage(U16(site.Url("/loop"))), u"");
  EXPECT_EQ(Fetch(site.Url("/loop")).Outcome, TWebOutcome::Failed);
}

// Checks the method and User-Agent header the fixture received for an ordinary page request.
TEST(BaseWebPage, SendsTheAgentMyApp) {
  TFixtureSite site;
  site.AddPage("/agent", "x");
  ASSERT_EQ(GetWebPage(U16(site.Url("/agent"))), u"x");
  const TFixtureRequest seen = site.LastRequest();
  EXPECT_EQ(seen.Method, "GET");
  EXPECT_EQ(seen.Header("User-Agent"), "MyApp");
}

// URLEncode turns every byte into %XX, and the server must receive that target unchanged. The
// fixture decodes it into Path, which shows the bytes were the UTF-8 of the search word.
TEST(BaseWebPage, SendsAnEncodedPathAsIs) {
  TFixtureSite site;
  const std::string path = "/search/%E7%A3%81%E5%8A%9B/1-1.html";
  site.AddPage(path, "hits");
  EXPECT_EQ(GetWebPage(U16(site.BaseUrl()) + u"/search/" + URLEncode(u"磁力") + u"/1-1.html"), u"hits");
  EXPECT_EQ(site.LastRequest().Target, path);
  EXPECT_EQ(site.LastRequest().Path, "/search/磁力/1-1.html");
}

// A leading UTF-8 byte order mark is dropped, each malformed byte becomes U+FFFD, and a NUL byte
// is kept. The page length therefore comes from the bytes received, not from a terminator.
TEST(BaseWebPage, DecodesTheBodyAsUtf8) {
  TFixtureSite site;
  struct Case {
    const char* path;
    std::string body;
    std::u16string expected;
  };
  const Case cases[] = {
      {.path = "/plain", .body = "磁力 magnet", .expected = u"磁力 magnet"},
      {.path = "/bom", .body = "\xEF\xBB\xBF<html>页</html>", .expected = u"<html>页</html>"},
      {.path = "/bom-only", .body = "\xEF\xBB\xBF", .expected = u""},
      {.path = "/malformed", .body = "a\xC4\xE3z", .expected = u"a\uFFFD\uFFFDz"},
      {.path = "/nul", .body = std::string("a\0b", 3), .expected = std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases)
    site.AddPage(c.path, c.body);
  for (const auto& c : cases) {
    EXPECT_EQ(GetWebPage(U16(site.Url(c.path)), true), c.expected) << c.path;
    // The ANSI code page is UTF-8 here, so the flag changes nothing.
    EXPECT_EQ(GetWebPage(U16(site.Url(c.path)), false), c.expected) << c.path;
  }
}

// A free loopback port with nothing listening on it.
int ClosedPort() {
  // Binding to port 0 lets the kernel pick a free port, which getsockname reads back. Closing the
  // socket leaves nothing listening there, so a connect to it is refused.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

// An empty 200 body gives Ok with no error. Every other case gives Failed with an error text and
// an empty body, including file: addresses, whether given directly or reached through a redirect.
// GetWebPage gives an empty page for all of them.
TEST(BaseWebPage, FailuresGiveTheEmptyResult) {
  TFixtureSite site;
  site.AddPage("/empty", "");
  site.AddPage("/secret", "must not be read through a redirect");
  site.AddRedirect("/to-file", "file:///etc/hostname");
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  struct Case {
    const char* name;
    std::string url;
    TWebOutcome outcome;
  };
  const Case cases[] = {
      {.name = "empty body", .url = site.Url("/empty"), .outcome = TWebOutcome::Ok},
      {.name = "nothing listening", .url = closed, .outcome = TWebOutcome::Failed},
      {.name = "not an address", .url = "no address at all", .outcome = TWebOutcome::Failed},
      {.name = "empty address", .url = "", .outcome = TWebOutcome::Failed},
      {.name = "file scheme", .url = "file:///etc/hostname", .outcome = TWebOutcome::Failed},
      {.name = "redirect to a file", .url = site.Url("/to-file"), .outcome = TWebOutcome::Failed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetWebPage(U16(c.url)), u"") << c.name;
    TWebResponse response = Fetch(c.url);
    EXPECT_EQ(response.Outcome, c.outcome) << c.name;
    EXPECT_EQ(response.Body, "") << c.name;
    // The error text must be set exactly when the outcome is not Ok.
    EXPECT_EQ(response.Error.empty(), c.outcome == TWebOutcome::Ok) << c.name << ": " << response.Error;
  }
}

// /hang never answers, and /hang-after-part sends part of a 100-byte body in 10-byte chunks and
// then stops. Both must end as TimedOut with CURLE_OPERATION_TIMEDOUT once the 500 ms stall limit
// passes, well before the 15 s deadline.
TEST(BaseWebPage, HungAnswerEndsAtTheStallTimeout) {
  TFixtureSite site;
  TFixtureResponse part;
  part.Body = std::string(100, 'x');
  part.ChunkBytes = 10;
  part.Delivery = TFixtureDelivery::HangAfterPart;
  site.AddRoute("/hang-after-part", [part](const TFixtureRequest&) { return part; });
  site.AddHungRoute("/hang");
  for (const char* path : {"/hang", "/hang-after-part"}) {
    TWebRequest request{.Url = site.Url(path), .Limits = ShortLimits()};
    auto response = FetchWithDeadline(request, 15s, [&] { site.ReleaseHung(); });
    ASSERT_TRUE(response.has_value()) << path << " waited past its stall time-out";
    EXPECT_EQ(response->Outcome, TWebOutcome::TimedOut) << path;
    EXPECT_EQ(response->TransferCode, CURLE_OPERATION_TIMEDOUT) << path;
    EXPECT_EQ(response->Body, "") << path;
  }
  // The same through GetWebPage: the empty result.
  std::u16string page = u"unset";
  // GetWebPage runs on its own thread too, and ReleaseHung is called only past the deadline. The
  // test therefore ends either way and then checks the empty page.
  auto future =
      std::async(std::launch::async, [&] { page = GetWebPage(U16(site.Url("/hang")), true, ShortLimits()); });
  if (future.wait_for(15s) != std::future_status::ready)
    site.ReleaseHung();
  future.wait();
  EXPECT_EQ(page, u"");
}

// With the long default limits, only the cancel flag can end this fetch within 5 s. The 300 ms
// sleep and the check that the fetch is still running make sure the flag, not an early failure,
// ends it, with Failed and the error "cancelled".
TEST(BaseWebPage, CancelFlagEndsAHungFetchWithinAboutASecond) {
  TFixtureSite site;
  site.AddHungRoute("/hang");
  std::atomic<bool> cancel{false};
  TWebLimits limits; // the long defaults: only the flag can end this fetch in time
  limits.Cancel = &cancel;
  TWebRequest request{.Url = site.Url("/hang"), .Limits = limits};
  auto future = std::async(std::launch::async, [&] { return FetchUrl(request); });
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(future.wait_for(0s), std::future_status::timeout) << "the fetch ended before it was cancelled";
  cancel = true;
  const bool ended = future.wait_for(5s) == std::future_status::ready;
  if (!ended)
    site.ReleaseHung();
  // get() returns once the flag or ReleaseHung has ended the fetch.
  const TWebResponse response = future.get();
  EXPECT_TRUE(ended) << "the cancel flag was not noticed";
  EXPECT_EQ(response.Outcome, TWebOutcome::Failed);
  EXPECT_EQ(response.Error, "cancelled");
  EXPECT_EQ(response.Body, "");
}

TEST(BaseWebPage, TrickleThatKeepsSendingIsNotCut) {
  TFixtureSite site;
  // 8 pieces 250 ms apart: the whole answer takes longer than the stall time-out, but no gap reaches it.
  const std::string body = "<p>slow page</p>";
  site.AddTrickleRoute("/trickle", body, 2, 250ms);
  TWebLimits limits = ShortLimits();
  // The 16-byte body arrives as 2-byte pieces, about 2 s in all; each 250 ms gap stays well under
  // the 1000 ms stall limit, so the fetch must end Ok with the full body.
  limits.StallTimeout = 1000ms;
  TWebResponse response = Fetch(site.Url("/trickle"), limits);
  EXPECT_EQ(response.Outcome, TWebOutcome::Ok) << response.Error;
  EXPECT_EQ(response.Body, body);
}

TEST(BaseWebPage, DripThatNeverStallsEndsAtTheTotalTimeout) {
  TFixtureSite site;
  // One byte every 100 ms for 20 s: never quiet long enough to stall, so only the total time-out ends it.
  site.AddTrickleRoute("/drip", std::string(200, 'd'), 1, 100ms);
  TWebLimits limits = ShortLimits();
  limits.StallTimeout = 5s;
  limits.TotalTimeout = 1500ms;
  TWebRequest request{.Url = site.Url("/drip"), .Limits = limits};
  const auto started = std::chrono::steady_clock::now();
  auto response = FetchWithDeadline(request, 10s, [] {});
  ASSERT_TRUE(response.has_value()) << "the drip held the fetch past its total time-out";
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(response->Outcome, TWebOutcome::TimedOut) << response->Error;
  // The error text names the total limit in milliseconds, so 1500ms gives "after 1500 ms".
  EXPECT_EQ(response->Error, "timed out: no whole page after 1500 ms");
  EXPECT_EQ(response->Body, "");
  // Also pins the default total limit at 120 s.
  EXPECT_EQ(TWebLimits().TotalTimeout, 120s);
}

// A body of exactly the cap is accepted and one byte more is refused, whether the length is
// announced or only counted as 300-byte chunks arrive. Refusal gives TooLarge,
// CURLE_FILESIZE_EXCEEDED and no body bytes. GetWebPage returns as many characters as bytes, since
// the bodies are ASCII.
TEST(BaseWebPage, BodyOverTheCapGivesTheEmptyResult) {
  TFixtureSite site;
  constexpr std::size_t kCap = 1000;
  site.AddPage("/at-cap", std::string(kCap, 'a'));
  site.AddPage("/over-cap", std::string(kCap + 1, 'b'));
  // Chunked: no length is announced, so only the bytes received can trip the cap.
  site.AddTrickleRoute("/over-cap-chunked", std::string(5 * kCap, 'c'), 300, 0ms);
  site.AddTrickleRoute("/at-cap-chunked", std::string(kCap, 'd'), 300, 0ms);
  TWebLimits limits;
  limits.MaxBodyBytes = kCap;
  struct Case {
    const char* path;
    TWebOutcome outcome;
    std::size_t bodyBytes;
  };
  const Case cases[] = {
      {.path = "/at-cap", .outcome = TWebOutcome::Ok, .bodyBytes = kCap},
      {.path = "/over-cap", .outcome = TWebOutcome::TooLarge, .bodyBytes = 0},
      {.path = "/over-cap-chunked", .outcome = TWebOutcome::TooLarge, .bodyBytes = 0},
      {.path = "/at-cap-chunked", .outcome = TWebOutcome::Ok, .bodyBytes = kCap},
  };
  for (const auto& c : cases) {
    TWebResponse response = Fetch(site.Url(c.path), limits);
    EXPECT_EQ(response.Outcome, c.outcome) << c.path << ": " << response.Error;
    EXPECT_EQ(response.Body.size(), c.bodyBytes) << c.path;
    EXPECT_EQ(response.TransferCode, c.outcome == TWebOutcome::Ok ? CURLE_OK : CURLE_FILESIZE_EXCEEDED)
        << c.path;
    EXPECT_EQ(GetWebPage(U16(site.Url(c.path)), true, limits).size(), c.bodyBytes) << c.path;
  }
}

// A loopback listener whose accept queue is full: the kernel drops further connection attempts, so a
// client's connect neither succeeds nor fails until its own time-out.
class TFullListener {
public:
  // A backlog of 0 and eight connects fill the accept queue, and nothing is ever accepted. The
  // connects are non-blocking, so the constructor does not wait on the ones the kernel leaves
  // pending.
  TFullListener() {
    FListener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FListener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(FListener, 0);
    socklen_t len = sizeof addr;
    getsockname(FListener, reinterpret_cast<sockaddr*>(&addr), &len);
    FPort = ntohs(addr.sin_port);
    for (int i = 0; i < 8; ++i) {
      int client = socket(AF_INET, SOCK_STREAM, 0);
      fcntl(client, F_SETFL, O_NONBLOCK);
      connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      FClients.push_back(client);
    }
  }
  ~TFullListener() { Close(); }
  // Closes the pending clients and the listener. FListener becomes -1, so the destructor's later
  // call does not close it a second time.
  void Close() {
    for (int fd : FClients)
      close(fd);
    FClients.clear();
    if (FListener >= 0)
      close(FListener);
    FListener = -1;
  }
  int Port() const { return FPort; }

private:
  int FListener = -1;
  int FPort = 0;
  std::vector<int> FClients;
};

// The stall limit is raised to 60 s, so only the 500 ms connect limit can bring TimedOut within
// the 15 s deadline. If it does not, closing the listener releases the connect.
TEST(BaseWebPage, UnansweredConnectEndsAtTheConnectTimeout) {
  TFullListener listener;
  TWebLimits limits = ShortLimits();
  limits.StallTimeout = 60s; // only the connect time-out may end this one
  TWebRequest request{.Url = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/", .Limits = limits};
  auto response = FetchWithDeadline(request, 15s, [&] { listener.Close(); });
  ASSERT_TRUE(response.has_value()) << "the connect waited past its time-out";
  EXPECT_EQ(response->Outcome, TWebOutcome::TimedOut) << response->Error;
}

TEST(BaseWebPage, HonoursTheProxyVariables) {
  TFixtureSite proxy;
  proxy.AddPatternRoute(".*", [](const TFixtureRequest&) {
    TFixtureResponse r;
    r.Body = "via proxy";
    return r;
  });
  // http_proxy is set only around the single GetWebPage call and removed before the checks, so it
  // does not stay set for later tests.
  setenv("http_proxy", proxy.BaseUrl().c_str(), 1);
  // The host is never looked up: the request goes to the proxy on the loopback address.
  std::u16string page = GetWebPage(u"http://quillon.invalid/page.html");
  unsetenv("http_proxy");
  EXPECT_EQ(page, u"via proxy");
  // Through a proxy, the request target is the full absolute address, not just the path.
  EXPECT_EQ(proxy.LastRequest().Target, "http://quillon.invalid/page.html");
}

// Eight fetches run on their own threads at once, and each must get back its own page, matched by
// index.
TEST(BaseWebPage, ConcurrentFetchesAreIndependent) {
  TFixtureSite site;
  for (int i = 0; i < 8; ++i)
    site.AddPage("/p" + std::to_string(i), "page " + std::to_string(i));
  std::vector<std::future<std::u16string>> pages;
  for (int i = 0; i < 8; ++i)
    pages.push_back(std::async(std::launch::async,
                               [&site, i] { return GetWebPage(U16(site.Url("/p" + std::to_string(i)))); }));
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(pages[i].get(), U16("page " + std::to_string(i)));
}

// Every byte is encoded, unreserved characters and '/' included. Text is converted to UTF-8 first,
// so U+00FF becomes two bytes and a character outside the BMP four.
TEST(BaseUrlCoding, EncodesEveryByte) {
  struct Case {
    std::u16string text;
    std::u16string encoded;
  };
  const Case cases[] = {
      {.text = u"", .encoded = u""},
      {.text = u"A", .encoded = u"%41"},
      {.text = u"中", .encoded = u"%E4%B8%AD"},
      {.text = u"a b", .encoded = u"%61%20%62"},
      {.text = u"-._~/", .encoded = u"%2D%2E%5F%7E%2F"},
      {.text = u"é%", .encoded = u"%C3%A9%25"},
      {.text = u"\U0001F600", .encoded = u"%F0%9F%98%80"},
      {.text = std::u16string(u"\0\xFF", 2), .encoded = u"%00%C3%BF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(URLEncode(c.text), c.encoded) << lu::ToUtf8(c.encoded);
}

// Input is split at '%' and at line breaks, and each non-empty piece is read as a hexadecimal
// number whose low eight bits give one byte. The bytes are then read as UTF-8.
TEST(BaseUrlCoding, DecodesPieces) {
  struct Case {
    std::u16string encoded;
    std::u16string text;
  };
  const Case cases[] = {
      {.encoded = u"", .text = u""},
      {.encoded = u"%E4%B8%AD", .text = u"中"},
      {.encoded = u"%e4%b8%ad", .text = u"中"},
      {.encoded = u"%%41", .text = u"A"},
      {.encoded = u"%41%", .text = u"A"},
      {.encoded = u"%%%", .text = u""},
      {.encoded = u"41%42", .text = u"AB"},        // text before the first "%" is a piece
      {.encoded = u"%41\r\n%42\n", .text = u"AB"}, // line breaks separate and vanish
      {.encoded = u"%41\r42", .text = u"AB"},
      {.encoded = u"%4142", .text = u"B"}, // the low eight bits of 0x4142
      {.encoded = u"%FFFFFFFFFFFFFFFFFF41", .text = u"A"},
      {.encoded = u"%9", .text = u"\t"},
      {.encoded = u"%C3", .text = u"\uFFFD"}, // cut UTF-8
      {.encoded = u"%F0%9F%98%80", .text = u"\U0001F600"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(URLDecode(c.encoded), c.text) << lu::ToUtf8(c.encoded);
}

// Pieces with spaces, signs, a 0x prefix, non-hex letters or non-ASCII characters raise
// EluConvertError. Its text quotes the piece and the 1-based position of its first character, so
// "%41%zz" reports position 5.
TEST(BaseUrlCoding, PieceThatIsNoHexNumberRaisesAConversionError) {
  struct Case {
    std::u16string encoded;
    std::string message; // part of the message: the piece and its position
  };
  const Case cases[] = {
      {.encoded = u"%4G", .message = "\"4G\" at position 2"},
      {.encoded = u"%41%zz", .message = "\"zz\" at position 5"},
      {.encoded = u"% 41", .message = "\" 41\" at position 2"},
      {.encoded = u"%+41", .message = "\"+41\" at position 2"},
      {.encoded = u"%0x41", .message = "\"0x41\" at position 2"},
      {.encoded = u"%4\u4E2D", .message = "\"4中\" at position 2"},
      {.encoded = u"hello", .message = "\"hello\" at position 1"},
  };
  for (const auto& c : cases) {
    try {
      (void)URLDecode(c.encoded);
      // Reached only when URLDecode returned without throwing.
      ADD_FAILURE() << c.message << ": no error";
    } catch (const EluConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("not a hexadecimal number"), std::string::npos) << e.what();
    }
  }
}

// Encoding then decoding must give back each text, including '%', line breaks, NUL characters,
// characters outside the BMP and a 300-character run.
TEST(BaseUrlCoding, DecodeUndoesEncode) {
  const std::u16string texts[] = {
      u"",
      u"magnet",
      u"磁力链接 搜索",
      u"a%b%%c",
      u"\r\n\t ",
      u"\U0001F600\U00010348 é ß",
      std::u16string(u"\0x\0", 3),
      std::u16string(300, u'漢'),
  };
  for (const auto& t : texts)
    EXPECT_EQ(URLDecode(URLEncode(t)), t) << lu::ToUtf8(t);
}

} // namespace
