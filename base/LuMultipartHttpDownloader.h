#pragma once
// A multi-part HTTP downloader on libcurl's multi interface, driven by whatever event loop its owner runs.
//
// One transfer at a time. The first request asks for "bytes=0-": a server that can serve ranges answers
// 206 with the whole length in Content-Range, one that cannot answers 200, and either way the answer is
// the file from its first byte, so no round trip is spent on probing. When ranges work, the first
// request's speed decides whether parts gain anything: once the rest of the file would take SplitWhenLeft
// or longer at that speed, the rest is divided among up to PartCount parts. The first request keeps the
// first share and is cut off at its end; Range requests of their own fetch the others. Every part writes
// at its own offset of the target.
//
//                      0          p        p+s       p+2s              L
//   first request      [bytes=0- ...........)  cut off once its share is written
//   part 2                                 [p+s .. p+2s-1]
//   ...                                              [ ......... L-1]
//   (p: what the first request had written when the parts were planned; s: each part's share)
//
// Driving: no thread of its own. Every event (content length, statistics, completion) is raised on the
// thread that drives the downloader, from inside SocketAction(), Timeout(), Step() or Run(), or from
// Abort(). Two ways to drive it:
//   - an event loop: set OnWatchSocket and OnWatchTimer before Start(); watch each socket as told and call
//     SocketAction() when it is ready; run a single-shot timer as told and call Timeout() when it fires;
//   - a plain loop: call Step() until it returns false, or Run() once (blocking).
// The two can be mixed: Step() polls the sockets the downloader keeps track of itself.
//
// The target receives the bytes at their offsets, in no particular order; the downloader never keeps the
// body in memory. The proxy variables of the environment (http_proxy, https_proxy, all_proxy, no_proxy)
// are honoured; only http and https are fetched, redirects included.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// Raised by Start() when the downloader refuses a transfer; what() says why.
class EluDownloader : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// How a transfer ended.
enum class TDownloadEnd {
  Ok,        ///< every byte is at the target; code 200
  Http,      ///< the server answered with an error status; the code is that status
  Transport, ///< connection, time-out, size cap, a bad part answer or a failed write; the code is < 0
  Cancelled, ///< Abort(); code kDownloadCancelled
};

/// The completion code of a transfer that ended well.
inline constexpr int kDownloadOk = 200;
/// Codes below 0 are the negated curl error code that best names the failure (-7 no connection, -28 time-out,
/// -63 size cap, -23 a failed write, -33 a part answered without its range, -18 a cut answer, ...).
inline constexpr int kDownloadCancelled = -42;

/// Limits of one transfer. A server that never answers, stops sending, or sends without end would
/// otherwise hold the transfer for ever or fill the disk.
struct TDownloadLimits {
  std::chrono::milliseconds ConnectTimeout{15'000}; ///< to establish each connection
  /// No byte for this long on a part that is not finished (before or during its answer) ends the transfer.
  /// A slow part that keeps sending is never cut.
  std::chrono::milliseconds StallTimeout{30'000};
  /// The whole transfer, redirects and parts included, ends after this long however the server sends: one
  /// that drips a byte just before every stall time-out would otherwise hold it for ever.
  std::chrono::milliseconds TotalTimeout{120'000};
  /// A part slower than LowSpeedBytes a second, on average over LowSpeedTime, ends the transfer (curl's
  /// low-speed rule); a LowSpeedBytes of 0 switches the rule off.
  std::uint32_t LowSpeedBytes = 256;
  std::chrono::seconds LowSpeedTime{30};
  std::uint64_t MaxBytes = 64u << 20; ///< a longer file ends the transfer
};

/// What the completion event hands over.
struct TDownloadResult {
  TDownloadEnd End = TDownloadEnd::Transport;
  int Code = 0;       ///< kDownloadOk, an HTTP status, or a negative code (see above)
  std::string Reason; ///< why it failed, in curl's words where curl failed; empty for Ok
};

/// What a socket is to be watched for. Remove: stop watching it (it may be closed right after).
enum class TSocketWatch { Remove, In, Out, InOut };

class TMultipartHttpDownloader {
public:
  /// Writes `bytes` at `offset` of the target; false when it could not (the transfer then fails with -23).
  using TWriteAt = std::function<bool(std::uint64_t offset, std::string_view bytes)>;

  /// Throws EluDownloader when libcurl cannot make its multi handle.
  TMultipartHttpDownloader();
  /// Ends a running transfer without raising any event.
  ~TMultipartHttpDownloader();
  TMultipartHttpDownloader(const TMultipartHttpDownloader&) = delete;
  TMultipartHttpDownloader& operator=(const TMultipartHttpDownloader&) = delete;

  // Settings, read by Start().
  std::string Url;                        ///< http:// or https:// only
  TWriteAt Target;                        ///< where the bytes go; required
  int PartCount = 0;                      ///< most parts at once; 0 or 1: a single stream
  std::uint64_t MinPartBytes = 16u << 10; ///< no part is smaller than this
  /// Parts are added once the first request's speed says that the rest of the file would take at least
  /// this long with it alone; 0: as soon as the answer shows that ranges work.
  std::chrono::milliseconds SplitWhenLeft{1000};
  TDownloadLimits Limits;
  std::string UserAgent = "MyApp";

  // Events, raised on the driving thread. A handler may call Abort() or Start(), but must not destroy
  // the downloader.
  /// The length is known (or known to be unknown, -1): once per transfer, before the first statistics.
  std::function<void(std::int64_t contentLength)> OnContentLength;
  /// Statistics changed: a few times a second while the transfer runs, and once right before completion.
  std::function<void()> OnShowStats;
  /// The transfer ended. Raised exactly once per successful Start().
  std::function<void(const TDownloadResult& result)> OnRequestDone;

  // Driver hooks (optional; see the top of this file). Set them before Start().
  /// Watch `fd` for what `watch` says, replacing what was asked for it before.
  std::function<void(int fd, TSocketWatch watch)> OnWatchSocket;
  /// (Re)arm the single-shot timer to call Timeout() in `milliseconds`; below 0: stop the timer.
  std::function<void(long milliseconds)> OnWatchTimer;

  /// Starts a transfer of Url into Target. Throws EluDownloader when a transfer is running, Target is
  /// empty, or Url is not an http or https address; nothing has been requested then.
  void Start();
  /// Ends the running transfer as cancelled: the completion event is raised before Abort() returns.
  /// Nothing happens when no transfer runs.
  void Abort();
  [[nodiscard]] bool Running() const { return FRunning; }

  /// `fd` became ready (readable, writable, or in error).
  void SocketAction(int fd, bool readable, bool writable, bool error = false);
  /// The timer armed through OnWatchTimer fired.
  void Timeout();
  /// Waits up to `maxWait` (less when a timer is due) for the sockets of the transfer, then acts on what
  /// happened. False when no transfer runs (any more).
  bool Step(std::chrono::milliseconds maxWait = std::chrono::milliseconds(1000));
  /// Steps until the transfer ends; returns immediately when none runs.
  void Run();
  /// How long a plain loop may wait before it must call Timeout(); -1 when no transfer runs.
  [[nodiscard]] long NextWaitMilliseconds() const;

  // Values of the current (or last) transfer.
  /// The file's length; -1 until it is known, and when the server does not tell (until the end).
  [[nodiscard]] std::int64_t ContentLength() const { return FContentLength; }
  /// Bytes written to the target.
  [[nodiscard]] std::int64_t TotalCount() const { return FTotalCount; }
  /// Time since Start(); frozen when the transfer ends.
  [[nodiscard]] std::chrono::milliseconds ElapsedTime() const;
  /// Parts of the transfer (1 for a single stream); 0 before the first answer.
  [[nodiscard]] int PartsUsed() const { return FPartsUsed; }
  /// Address of the answer after redirects, once known.
  [[nodiscard]] const std::string& EffectiveUrl() const { return FEffectiveUrl; }

  struct TPart;

private:
  friend struct TPartWriter;

  using TClock = std::chrono::steady_clock;

  static int SocketCallback(void* easy, int fd, int what, void* user, void* socketData);
  static int TimerCallback(void* multi, long milliseconds, void* user);

  TPart& AddPart(std::uint64_t begin, std::optional<std::uint64_t> end, bool first);
  void RemovePart(TPart& part);
  void RemoveAllParts();
  void Process();
  void OnFirstAnswer(TPart& part);
  void PlanParts();
  void ConsiderSplit(std::chrono::steady_clock::time_point now);
  void Fail(TDownloadEnd end, int code, std::string reason);
  void Finish(TDownloadResult result);
  void ArmTimer();
  [[nodiscard]] std::string TooLargeReason() const;
  [[nodiscard]] std::string PartName(const TPart& part) const;

  void* FMulti = nullptr; // CURLM*; kept opaque so that this header needs no curl
  void* Multi();          // FMulti, made on first use
  std::vector<std::unique_ptr<TPart>> FParts;
  std::map<int, TSocketWatch> FSockets;
  std::optional<TClock::time_point> FCurlDeadline;
  bool FRunning = false;
  unsigned FGeneration = 0; // counts transfers, so a handler that aborts or restarts is noticed
  std::optional<TDownloadResult> FFailure;
  bool FCanSplit = false;                                        // ranges work and no split was made yet
  std::vector<std::pair<std::uint64_t, std::uint64_t>> FPlanned; // parts to request: [begin, end)
  bool FLengthPending = false;
  std::int64_t FContentLength = -1;
  std::int64_t FTotalCount = 0;
  int FPartsUsed = 0;
  std::string FEffectiveUrl;
  TClock::time_point FStartTime{};
  TClock::time_point FEndTime{};
  TClock::time_point FLastStats{};
  bool FStatsDirty = false;
};
