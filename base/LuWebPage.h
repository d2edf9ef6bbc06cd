#pragma once
// Web page fetch and URL percent-encoding, shared by the program and the engine modules.
//
// The HTTP client library stays inside LuWebPage.cpp: callers see only the plain request and response
// structs below, so tests can point a fetch at the loopback fixture site and nothing else knows the library.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

/// Limits of one fetch. A site that never answers, stops sending, or sends without end would otherwise
/// hold the calling thread (a search worker) forever or exhaust memory.
struct TWebLimits {
  std::chrono::milliseconds ConnectTimeout{15'000}; ///< to establish the connection
  /// No byte for this long (before or during the answer) ends the fetch. A slow answer that keeps sending
  /// is never cut.
  std::chrono::milliseconds StallTimeout{30'000};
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
  TimedOut, ///< connect or stall time-out
  TooLarge, ///< the body passed Limits.MaxBodyBytes
};

/// The answer to one request. Body holds the bytes received only when Outcome is Ok.
struct TWebResponse {
  TWebOutcome Outcome = TWebOutcome::Failed;
  long Status = 0;          ///< HTTP status of the last answer after redirects; 0 when none arrived
  std::string Body;         ///< raw bytes, as sent (after content decoding)
  std::string EffectiveUrl; ///< address of the last answer after redirects
  std::string Error;        ///< why it failed, for logs; empty when Ok
};

/// Performs one blocking HTTP GET: redirects are followed, the proxy variables of the environment are
/// honoured, no HTTP status is treated as an error. Never throws for network conditions; any thread.
[[nodiscard]] TWebResponse FetchUrl(const TWebRequest& request);

/// Fetches `url` with the agent "MyApp" and returns the body as text (decoded as UTF-8 whichever
/// `decodeUtf8` says, UTF-8 being the system's ANSI code page; a leading byte-order mark is dropped,
/// malformed bytes become U+FFFD). The body of an error page (404, 500, ...) is returned like any other.
/// Returns "" on any failure: no connection, a broken or cut transfer, a time-out, a body over the cap.
[[nodiscard]] std::u16string GetWebPage(std::u16string_view url, bool decodeUtf8 = true,
                                        const TWebLimits& limits = {});

/// "%" and two upper-case hexadecimal digits for every UTF-8 byte of `text`; no character is left as is
/// ("a b" -> "%61%20%62").
[[nodiscard]] std::u16string URLEncode(std::u16string_view text);

/// Raised by URLDecode for a piece that is not a hexadecimal number.
class EluConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// The text whose UTF-8 bytes the percent-escapes of `text` give. `text` is split at every "%", CR and LF;
/// empty pieces are dropped; every other piece is a hexadecimal number (digits, A-F in either case) whose
/// low eight bits are one byte. Malformed UTF-8 becomes U+FFFD. Throws EluConvertError naming the first
/// piece that is not a hexadecimal number and its position (UTF-16 units from 1).
[[nodiscard]] std::u16string URLDecode(std::u16string_view text);
