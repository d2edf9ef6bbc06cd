#pragma once
// Web page fetch, shared by the program and the engine modules.
//
// The HTTP client library stays inside LuWebPage.cpp: callers see only the plain request and response
// structs below, so tests can point a fetch at the loopback fixture site and nothing else knows the library.
//
// GetWebPage answers only with a page or "", as its callers (the engines, whose boundary has no room for
// more) expect; why it gave "" is kept per thread in LastFetchError, beside that answer, for whoever
// reports the failure to a user.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

/// Limits of one fetch. A site that never answers, stops sending, or sends without end would otherwise
/// hold the calling thread (a search worker) forever or exhaust memory.
struct TWebLimits {
  std::chrono::milliseconds ConnectTimeout{15'000}; ///< to establish the connection
  /// No byte for this long (before or during the answer) ends the fetch. A slow answer that keeps sending
  /// is never cut.
  std::chrono::milliseconds StallTimeout{30'000};
  /// The whole fetch, redirects included, ends after this long however the site sends: a site that drips
  /// a byte every few seconds never stalls, and would otherwise hold a search for ever.
  std::chrono::milliseconds TotalTimeout{120'000};
  std::size_t MaxBodyBytes = 64u << 20; ///< a longer body ends the fetch
  /// When set and true, the fetch ends within about a second as Failed ("cancelled"), so an owner that
  /// goes away need not wait for a site that never answers. The flag must outlive the fetch.
  const std::atomic<bool>* Cancel = nullptr;
};

/// One GET request.
struct TWebRequest {
  std::string Url; ///< http:// or https:// only
  std::string UserAgent = "MyApp";
  TWebLimits Limits;
};

enum class TWebOutcome {
  Ok,       ///< the whole body arrived (whatever the HTTP status)
  Failed,   ///< bad address, unknown host, refused or broken connection, unsupported scheme
  TimedOut, ///< connect, stall or total time-out
  TooLarge, ///< the body passed Limits.MaxBodyBytes
};

/// The answer to one request. Body holds the bytes received only when Outcome is Ok.
struct TWebResponse {
  TWebOutcome Outcome = TWebOutcome::Failed;
  long Status = 0;          ///< HTTP status of the last answer after redirects; 0 when none arrived
  std::string Body;         ///< raw bytes, as sent (after content decoding)
  std::string EffectiveUrl; ///< address of the last answer after redirects
  /// Why it failed, short enough to show a user ("connection refused", "unknown host", "timed out: no data
  /// for 30 s", "page over 64 MiB", "cancelled"); empty when Ok.
  std::string Error;
  /// curl's code (a CURLcode) for why it failed, so that a window can say it in the user's words: a stall
  /// counts as CURLE_OPERATION_TIMEDOUT, a body over the cap as CURLE_FILESIZE_EXCEEDED, a cancel as
  /// CURLE_ABORTED_BY_CALLBACK; 0 when Ok.
  int TransferCode = 0;
};

/// Performs one blocking HTTP GET: redirects are followed, the proxy variables of the environment are
/// honoured, no HTTP status is treated as an error. Never throws for network conditions; any thread.
[[nodiscard]] TWebResponse FetchUrl(const TWebRequest& request);

/// Fetches `url` with the agent "MyApp" and returns the body as text (decoded as UTF-8 whichever
/// `decodeUtf8` says, UTF-8 being the system's ANSI code page; a leading byte-order mark is dropped,
/// malformed bytes become U+FFFD). Only a 2xx answer is a page: the body of an error page (404, 500, ...)
/// is no result page, however much it looks like one. Returns "" on any failure: an HTTP error status, no
/// connection, a broken or cut transfer, a time-out, a body over the cap; LastFetchError() then says why.
[[nodiscard]] std::u16string GetWebPage(std::u16string_view url, bool decodeUtf8 = true,
                                        const TWebLimits& limits = {});

/// Why the calling thread's last GetWebPage gave "" ("HTTP 404", "connection refused", "timed out: ...",
/// "page over 64 MiB", ...); empty after a fetch that gave a page, and before the first fetch.
[[nodiscard]] const std::string& LastFetchError();

/// curl's code (TWebResponse::TransferCode) of the calling thread's last GetWebPage, or of the reason set
/// last; 0 when that fetch gave a page or an answer (an HTTP error status), or when the reason is no
/// transfer's.
[[nodiscard]] int LastFetchCode();

/// Sets the calling thread's LastFetchError and LastFetchCode: for a caller that decides not to fetch at
/// all and wants its reason to reach the same reader (an engine without a site root), or that fetched
/// with FetchUrl itself.
void SetLastFetchError(std::string reason, int transferCode = 0);
