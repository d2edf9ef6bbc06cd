#pragma once
// A small loopback HTTP site for tests and the demo. It listens on 127.0.0.1 only, on a free port unless
// told otherwise, and serves programmable routes, then files of an optional root folder, then a 404 page.
//
// Typical test use:
//
//   TFixtureSite site;                                   // listening once the constructor returns
//   site.AddPage("/a.html", "<html>hello</html>");
//   site.AddRedirect("/old", "/a.html");
//   auto body = GetWebPage(lu::FromUtf8(site.Url("/old")), true);
//   EXPECT_EQ(site.LastRequest().Header("User-Agent"), "MyApp");
//                                                        // the destructor stops the site; every hung or
//                                                        // trickling answer still open ends at that moment
//
// Route sets ("catalogues": result pages of a site format, torrent files, a status document, ...) are free
// functions `void InstallXxx(TFixtureSite&)` in their own file of this folder; list them in
// FixtureCatalogue.cpp so that the `fixture-site` program serves them too.
//
// The site never compresses, so trickles and partial answers reach the client as they are sent.
//
// The header is free of the HTTP library so that users of the site need none of its build flags.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// One request as the site saw it.
struct TFixtureRequest {
  std::string Method;
  std::string Target;                                       ///< as sent: raw path and query
  std::string Path;                                         ///< percent-decoded path without the query
  std::vector<std::pair<std::string, std::string>> Headers; ///< in arrival order
  std::vector<std::pair<std::string, std::string>> Params;  ///< query parameters, decoded
  std::vector<std::string> Matches;                         ///< captures of a pattern route; [0] is the path

  /// Value of the first header called `name` (compared ignoring case), or "" when there is none.
  [[nodiscard]] std::string Header(std::string_view name) const;
  /// Value of the first query parameter called `name`, or "" when there is none.
  [[nodiscard]] std::string Param(std::string_view name) const;
};

/// How a response's bytes go out.
enum class TFixtureDelivery {
  Whole,            ///< headers and the whole body at once, with Content-Length
  Trickle,          ///< chunked: ChunkBytes of the body, then Interval of silence, until the body is sent
  HangBeforeAnswer, ///< nothing at all is sent until the site stops (or ReleaseHung is called)
  HangAfterPart,    ///< headers and the first ChunkBytes of the body, then silence until the site stops
};

/// What a route answers.
struct TFixtureResponse {
  int Status = 200;
  std::string ContentType = "text/html; charset=utf-8";
  std::string Body;
  std::vector<std::pair<std::string, std::string>> Headers; ///< extra headers, e.g. {"Location", "/x"}
  TFixtureDelivery Delivery = TFixtureDelivery::Whole;
  std::size_t ChunkBytes = 1;              ///< Trickle and HangAfterPart only
  std::chrono::milliseconds Interval{100}; ///< Trickle only
  /// Whole only: "Accept-Ranges: bytes" is sent, and a request for one range ("Range: bytes=a-b", "a-" or
  /// "-n") of a 200 answer gets 206 with that slice, or 416 when it lies outside the body. Without it
  /// every Range header is ignored and the whole body goes out.
  bool AcceptRanges = false;
  /// Whole only: at most this many body bytes per second on each connection; 0: no limit.
  std::size_t RateBytesPerSecond = 0;
};

/// The answer to `request` for `body` when the client may ask for one range (what AcceptRanges does, for
/// handlers that keep a large body shared rather than copy it into every answer): 200 with the whole body,
/// 206 with the slice and its Content-Range, or 416; "Accept-Ranges: bytes" in every case. The content
/// type is application/octet-stream.
[[nodiscard]] TFixtureResponse RangeAnswer(const TFixtureRequest& request, std::string_view body);

/// A route's answer, computed per request. Runs on one of the site's worker threads.
using TFixtureHandler = std::function<TFixtureResponse(const TFixtureRequest&)>;

struct TFixtureSiteOptions {
  int Port = 0;               ///< 0: any free port
  std::filesystem::path Root; ///< folder served after the routes; empty: none
};

/// Removes the proxy variables (http_proxy, https_proxy, all_proxy, in either case) from this process's
/// environment, so that libcurl here, or in a program started from here, never sends a request meant for
/// the loopback site through a proxy set by the user.
void UnsetProxyVariables();

/// The site. Starts listening in the constructor (throws std::runtime_error when it cannot bind), stops and
/// joins its threads in the destructor. Every method may be called from any thread, also while requests
/// are being served; a route added while the site runs serves the next request.
/// `text` with &, <, > and " replaced by character references, for pages the catalogues build.
[[nodiscard]] std::string HtmlEscape(std::string_view text);

class TFixtureSite {
public:
  explicit TFixtureSite(TFixtureSiteOptions options = {});
  ~TFixtureSite();
  TFixtureSite(const TFixtureSite&) = delete;
  TFixtureSite& operator=(const TFixtureSite&) = delete;

  /// "http://127.0.0.1:<port>", without a final slash.
  [[nodiscard]] std::string BaseUrl() const;
  /// BaseUrl() + path; `path` starts with "/".
  [[nodiscard]] std::string Url(std::string_view path) const;
  [[nodiscard]] int Port() const;

  /// Answers GET and HEAD of exactly `path` (the raw or the percent-decoded form, without query) with the
  /// handler. A later route for the same path replaces the earlier one.
  void AddRoute(std::string path, TFixtureHandler handler);
  /// Answers every path that `pattern` matches whole (ECMAScript syntax, on the decoded path); its
  /// captures are in TFixtureRequest::Matches. Exact routes win over patterns; patterns are tried in the
  /// order added.
  void AddPatternRoute(const std::string& pattern, TFixtureHandler handler);

  /// A fixed answer: `body` with `status` and `contentType`.
  void AddPage(std::string path, std::string body, int status = 200,
               std::string contentType = "text/html; charset=utf-8");
  /// A redirect (302 unless told) to `location`, absolute or a path of this site.
  void AddRedirect(std::string path, std::string location, int status = 302);
  /// An answer that never comes: the request stays open until the site stops or ReleaseHung is called,
  /// then ends with 503 and an empty body.
  void AddHungRoute(std::string path);
  /// `body` sent `chunkBytes` at a time with `interval` between the pieces (chunked transfer).
  void AddTrickleRoute(std::string path, std::string body, std::size_t chunkBytes,
                       std::chrono::milliseconds interval);

  /// Ends every hang that is waiting now (HangBeforeAnswer answers 503; HangAfterPart closes the connection).
  void ReleaseHung();

  /// Every request seen so far, in arrival order (logged when its request line and headers have arrived,
  /// before the answer, so hung requests are listed too).
  [[nodiscard]] std::vector<TFixtureRequest> Requests() const;
  /// The latest request; an empty request when there is none.
  [[nodiscard]] TFixtureRequest LastRequest() const;
  /// Number of requests whose decoded path is `path`.
  [[nodiscard]] std::size_t RequestCount(std::string_view path) const;

  class TImpl;

private:
  std::unique_ptr<TImpl> FImpl;
};
