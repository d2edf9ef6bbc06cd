#include "LuMultipartHttpDownloader.h"

#include "LuAsciiCase.h"
#include "LuCurl.h"
#include "LuFileReader.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <utility>

namespace {

using TClock = std::chrono::steady_clock;

// How often a running transfer is looked at even when no socket wakes it: statistics, the stall check and
// the cancel flag need no more than this.
constexpr std::chrono::milliseconds kHeartbeat{250};
constexpr std::chrono::milliseconds kStatsInterval{250};
// How long the first request's speed is watched before it is trusted to say whether parts would gain.
constexpr std::chrono::milliseconds kSpeedWindow{250};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// "30 s" for whole seconds, else "500 ms".
std::string DurationText(std::chrono::milliseconds duration) {
  const auto ms = duration.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

} // namespace

struct TMultipartHttpDownloader::TPart {
  TMultipartHttpDownloader* Owner = nullptr;
  CURL* Easy = nullptr;
  int Index = 0; // 0: the first request, which also learns the length
  std::uint64_t Begin = 0;
  std::optional<std::uint64_t> End; // one past the part's last byte; unknown for a stream of unknown length
  std::uint64_t Written = 0;
  bool Answered = false; // the answer's status and headers have been checked
  bool Complete = false; // every byte of the part is at the target
  TClock::time_point LastActivity{};
  TClock::time_point FirstByte{}; // when the first body byte was written
  // Of the latest answer (a redirect starts a new one).
  std::string StatusLine;
  bool HasContentRange = false;
  std::uint64_t RangeFirst = 0;
  std::uint64_t RangeLast = 0;
  std::optional<std::uint64_t> RangeTotal;
  char ErrorText[CURL_ERROR_SIZE] = {};
};

namespace {

using TPart = TMultipartHttpDownloader::TPart;

// "bytes 0-99/1234" or "bytes 0-99/*".
void ParseContentRange(std::string_view value, TPart& part) {
  value = Trim(value);
  if (!lu::StartsIgnoringAsciiCase(value, "bytes "))
    return;
  value.remove_prefix(6);
  const std::size_t dash = value.find('-');
  const std::size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash)
    return;
  const auto first = ParseNumber(Trim(value.substr(0, dash)));
  const auto last = ParseNumber(Trim(value.substr(dash + 1, slash - dash - 1)));
  const std::string_view total = Trim(value.substr(slash + 1));
  if (!first || !last || *last < *first)
    return;
  part.HasContentRange = true;
  part.RangeFirst = *first;
  part.RangeLast = *last;
  part.RangeTotal = total == "*" ? std::nullopt : ParseNumber(total);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& part = *static_cast<TPart*>(user);
  const size_t n = size * count;
  part.LastActivity = TClock::now();
  const std::string_view line(data, n);
  if (lu::StartsIgnoringAsciiCase(line, "HTTP/")) {
    part.StatusLine = std::string(Trim(line));
    part.HasContentRange = false;
    part.RangeTotal.reset();
  } else if (lu::StartsIgnoringAsciiCase(line, "Content-Range:")) {
    ParseContentRange(line.substr(14), part);
  }
  return n;
}

} // namespace

// The write callback needs the owner's private state, so it is a friend in all but name: a static member
// would put curl's types into the header.
struct TPartWriter {
  static size_t OnBody(char* data, size_t size, size_t count, void* user);
};

size_t TPartWriter::OnBody(char* data, size_t size, size_t count, void* user) {
  auto& part = *static_cast<TPart*>(user);
  TMultipartHttpDownloader& owner = *part.Owner;
  const size_t n = size * count;
  part.LastActivity = TClock::now();
  if (!part.Answered)
    owner.OnFirstAnswer(part);
  if (owner.FFailure)
    return CURL_WRITEFUNC_ERROR;
  // The first request goes on sending past its part until it is removed; those bytes are another part's.
  if (part.Complete)
    return n;
  std::uint64_t take = n;
  const std::uint64_t offset = part.Begin + part.Written;
  if (part.End) {
    take = std::min<std::uint64_t>(take, *part.End - offset);
  } else if (offset + n > owner.Limits.MaxBytes) {
    owner.Fail(TDownloadEnd::Transport, -CURLE_FILESIZE_EXCEEDED, owner.TooLargeReason());
    return CURL_WRITEFUNC_ERROR;
  }
  if (part.Written == 0)
    part.FirstByte = TClock::now();
  if (take > 0 && !owner.Target(offset, std::string_view(data, static_cast<std::size_t>(take)))) {
    owner.Fail(TDownloadEnd::Transport, -CURLE_WRITE_ERROR,
               "the received bytes could not be written at offset " + std::to_string(offset));
    return CURL_WRITEFUNC_ERROR;
  }
  part.Written += take;
  owner.FTotalCount += static_cast<std::int64_t>(take);
  if (part.End && part.Begin + part.Written == *part.End)
    part.Complete = true;
  return n;
}

// The transfer handle is made for the first part: a download dialog is built with its window, and the
// program maps libcurl only once something is fetched.
TMultipartHttpDownloader::TMultipartHttpDownloader() = default;

TMultipartHttpDownloader::~TMultipartHttpDownloader() {
  OnWatchSocket = nullptr;
  OnWatchTimer = nullptr;
  RemoveAllParts();
  if (FMulti != nullptr)
    curl_multi_cleanup(FMulti);
}

void* TMultipartHttpDownloader::Multi() {
  if (FMulti != nullptr)
    return FMulti;
  lu::InitCurl();
  CURLM* multi = curl_multi_init();
  if (multi == nullptr)
    throw EluDownloader("cannot create a transfer handle");
  curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &TMultipartHttpDownloader::SocketCallback);
  curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &TMultipartHttpDownloader::TimerCallback);
  curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
  // Parts gain only on connections of their own; HTTP/2 would carry them all on one.
  curl_multi_setopt(multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_NOTHING));
  FMulti = multi;
  return FMulti;
}

int TMultipartHttpDownloader::SocketCallback(void*, int fd, int what, void* user, void*) {
  auto& self = *static_cast<TMultipartHttpDownloader*>(user);
  TSocketWatch watch = TSocketWatch::Remove;
  switch (what) {
  case CURL_POLL_IN:
    watch = TSocketWatch::In;
    break;
  case CURL_POLL_OUT:
    watch = TSocketWatch::Out;
    break;
  case CURL_POLL_INOUT:
    watch = TSocketWatch::InOut;
    break;
  default:
    break;
  }
  if (watch == TSocketWatch::Remove)
    self.FSockets.erase(fd);
  else
    self.FSockets[fd] = watch;
  if (self.OnWatchSocket)
    self.OnWatchSocket(fd, watch);
  return 0;
}

int TMultipartHttpDownloader::TimerCallback(void*, long milliseconds, void* user) {
  auto& self = *static_cast<TMultipartHttpDownloader*>(user);
  if (milliseconds < 0)
    self.FCurlDeadline.reset();
  else
    self.FCurlDeadline = TClock::now() + std::chrono::milliseconds(milliseconds);
  self.ArmTimer();
  return 0;
}

void TMultipartHttpDownloader::Start() {
  if (FRunning)
    throw EluDownloader("a transfer is already running");
  if (!Target)
    throw EluDownloader("no target to write to");
  if (!lu::StartsIgnoringAsciiCase(Url, "http://") && !lu::StartsIgnoringAsciiCase(Url, "https://"))
    throw EluDownloader("only http and https addresses can be downloaded: \"" + Url + "\"");

  RemoveAllParts();
  ++FGeneration;
  FFailure.reset();
  FPlanned.clear();
  FCanSplit = false;
  FContentLength = -1;
  FTotalCount = 0;
  FPartsUsed = 0;
  FEffectiveUrl.clear();
  FStartTime = FEndTime = FLastStats = TClock::now();
  FStatsDirty = false;
  FRunning = true;
  try {
    AddPart(0, std::nullopt, true);
  } catch (...) {
    RemoveAllParts();
    FRunning = false;
    throw;
  }
  ArmTimer();
}

TMultipartHttpDownloader::TPart&
TMultipartHttpDownloader::AddPart(std::uint64_t begin, std::optional<std::uint64_t> end, bool first) {
  auto part = std::make_unique<TPart>();
  part->Owner = this;
  part->Index = static_cast<int>(FParts.size());
  part->Begin = begin;
  part->End = end;
  part->LastActivity = TClock::now();
  CURLM* multi = Multi();
  CURL* h = curl_easy_init();
  if (h == nullptr)
    throw EluDownloader("cannot create a transfer handle");
  part->Easy = h;
  const std::string url = first ? Url : FEffectiveUrl;
  const std::string range =
      first ? std::string("0-") : std::to_string(begin) + "-" + std::to_string(*end - 1);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(h, CURLOPT_PRIVATE, part.get());
  curl_easy_setopt(h, CURLOPT_USERAGENT, UserAgent.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, part->ErrorText);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // An address from a web page or a settings file must not reach files or other protocols.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Limits.ConnectTimeout.count()));
  if (Limits.LowSpeedBytes > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(Limits.LowSpeedBytes));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(Limits.LowSpeedTime.count()));
  }
  // Refuses at once an answer whose announced length is over the cap.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(Limits.MaxBytes));
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L << 10);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TPartWriter::OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, part.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, part.get());
  TPart& added = *part;
  FParts.push_back(std::move(part));
  if (curl_multi_add_handle(multi, h) != CURLM_OK) {
    curl_easy_cleanup(h);
    added.Easy = nullptr;
    throw EluDownloader("cannot start a transfer");
  }
  return added;
}

void TMultipartHttpDownloader::RemovePart(TPart& part) {
  if (part.Easy == nullptr)
    return;
  curl_multi_remove_handle(FMulti, part.Easy);
  curl_easy_cleanup(part.Easy);
  part.Easy = nullptr;
}

void TMultipartHttpDownloader::RemoveAllParts() {
  for (auto& part : FParts)
    RemovePart(*part);
  FParts.clear();
  FCurlDeadline.reset();
}

std::string TMultipartHttpDownloader::PartName(const TPart& part) const {
  return "part " + std::to_string(part.Index + 1) + " of " + std::to_string(std::max(FPartsUsed, 1));
}

void TMultipartHttpDownloader::Fail(TDownloadEnd end, int code, std::string reason) {
  if (!FFailure)
    FFailure = TDownloadResult{end, code, std::move(reason)};
}

// Checks the status and headers of a part's answer once they are all in. Runs inside curl's callbacks as
// well, so it only records: parts are added and removed by Process().
void TMultipartHttpDownloader::OnFirstAnswer(TPart& part) {
  part.Answered = true;
  long status = 0;
  curl_easy_getinfo(part.Easy, CURLINFO_RESPONSE_CODE, &status);
  const std::string statusText = part.StatusLine.empty() ? std::to_string(status) : part.StatusLine;
  if (status < 200 || status > 299) {
    Fail(TDownloadEnd::Http, static_cast<int>(status), "the server answered \"" + statusText + "\"");
    return;
  }
  if (part.Index > 0) {
    if (status != 206 || !part.HasContentRange || part.RangeFirst != part.Begin ||
        part.RangeLast + 1 != *part.End || part.RangeTotal != static_cast<std::uint64_t>(FContentLength))
      Fail(TDownloadEnd::Transport, -CURLE_RANGE_ERROR,
           "the server did not answer " + PartName(part) + " with its range (\"" + statusText + "\")");
    return;
  }

  const char* effectiveUrl = nullptr;
  if (curl_easy_getinfo(part.Easy, CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK && effectiveUrl)
    FEffectiveUrl = effectiveUrl;
  std::optional<std::uint64_t> total;
  bool ranges = false;
  if (status == 206) {
    if (!part.HasContentRange || part.RangeFirst != 0) {
      Fail(TDownloadEnd::Transport, -CURLE_RANGE_ERROR,
           "the server answered the first request with another range");
      return;
    }
    total = part.RangeTotal;
    ranges = total.has_value();
  } else if (status == 200) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(part.Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
      total = static_cast<std::uint64_t>(length);
  } else {
    Fail(TDownloadEnd::Http, static_cast<int>(status), "the server answered \"" + statusText + "\"");
    return;
  }
  if (total && *total > Limits.MaxBytes) {
    Fail(TDownloadEnd::Transport, -CURLE_FILESIZE_EXCEEDED, TooLargeReason());
    return;
  }
  FContentLength = total ? static_cast<std::int64_t>(*total) : -1;
  FLengthPending = true;
  part.End = total;
  FPartsUsed = 1;
  FCanSplit = ranges && PartCount > 1;
  if (FCanSplit && SplitWhenLeft <= std::chrono::milliseconds(0))
    PlanParts();
  if (part.End && part.Written >= *part.End)
    part.Complete = true;
}

// Divides what the first request has not yet written among up to PartCount parts: the first request keeps
// the first share, new requests are planned for the others. Only records the plan (it may run inside a
// callback); Process() makes the requests.
void TMultipartHttpDownloader::PlanParts() {
  FCanSplit = false;
  TPart& first = *FParts.front();
  const std::uint64_t total = static_cast<std::uint64_t>(FContentLength);
  const std::uint64_t from = first.Written;
  const std::uint64_t rest = total - from;
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(PartCount),
                                                      rest / std::max<std::uint64_t>(MinPartBytes, 1));
  if (count < 2)
    return;
  const std::uint64_t share = rest / count;
  first.End = from + share;
  for (std::uint64_t i = 1; i < count; ++i) {
    const std::uint64_t begin = from + i * share;
    FPlanned.emplace_back(begin, i + 1 == count ? total : begin + share);
  }
  FPartsUsed = static_cast<int>(count);
}

// Parts cost a connection each, which pays off only when the rest of the file would take a while at the
// first request's speed: on a fast link the single stream has finished before parts could help.
void TMultipartHttpDownloader::ConsiderSplit(TClock::time_point now) {
  const TPart& first = *FParts.front();
  if (first.Easy == nullptr || first.Complete || first.Written == 0)
    return;
  const auto measured = now - first.FirstByte;
  if (measured < kSpeedWindow)
    return;
  const double seconds = std::chrono::duration<double>(measured).count();
  const double speed = static_cast<double>(first.Written) / seconds;
  const double left = static_cast<double>(static_cast<std::uint64_t>(FContentLength) - first.Written) / speed;
  if (left >= std::chrono::duration<double>(SplitWhenLeft).count())
    PlanParts();
}

void TMultipartHttpDownloader::SocketAction(int fd, bool readable, bool writable, bool error) {
  if (!FRunning)
    return;
  int mask = 0;
  if (readable)
    mask |= CURL_CSELECT_IN;
  if (writable)
    mask |= CURL_CSELECT_OUT;
  if (error)
    mask |= CURL_CSELECT_ERR;
  int running = 0;
  curl_multi_socket_action(FMulti, fd, mask, &running);
  Process();
  ArmTimer();
}

void TMultipartHttpDownloader::Timeout() {
  if (!FRunning)
    return;
  // curl names its next deadline only when it changes; one that has passed is spent by this call.
  if (FCurlDeadline && *FCurlDeadline <= TClock::now())
    FCurlDeadline.reset();
  int running = 0;
  curl_multi_socket_action(FMulti, CURL_SOCKET_TIMEOUT, 0, &running);
  Process();
  ArmTimer();
}

void TMultipartHttpDownloader::Process() {
  if (!FRunning)
    return;
  const unsigned generation = FGeneration;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(FMulti, &queued)) {
    if (message->msg != CURLMSG_DONE)
      continue;
    CURL* easy = message->easy_handle;
    const CURLcode code = message->data.result;
    TPart* part = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&part));
    if (part == nullptr)
      continue;
    if (!part->Answered && code == CURLE_OK)
      OnFirstAnswer(*part);
    if (code != CURLE_OK) {
      std::string reason = part->ErrorText[0] ? part->ErrorText : curl_easy_strerror(code);
      if (code == CURLE_FILESIZE_EXCEEDED)
        reason = TooLargeReason();
      Fail(TDownloadEnd::Transport, -static_cast<int>(code), std::move(reason));
    } else if (part->End && part->Begin + part->Written < *part->End) {
      Fail(TDownloadEnd::Transport, -CURLE_PARTIAL_FILE,
           "the server ended " + PartName(*part) + " after " + std::to_string(part->Written) + " of " +
               std::to_string(*part->End - part->Begin) + " bytes");
    } else {
      part->Complete = true;
      if (!part->End)
        FContentLength = FTotalCount;
    }
    RemovePart(*part);
  }

  const auto now = TClock::now();
  if (!FFailure && FCanSplit)
    ConsiderSplit(now);
  if (!FFailure && !FPlanned.empty()) {
    const auto planned = std::move(FPlanned);
    FPlanned.clear();
    try {
      for (const auto& [begin, end] : planned)
        AddPart(begin, end, false);
    } catch (const EluDownloader& error) {
      Fail(TDownloadEnd::Transport, -CURLE_OUT_OF_MEMORY, error.what());
    }
  }
  if (!FFailure && now - FStartTime > Limits.TotalTimeout) {
    Fail(TDownloadEnd::Transport, -CURLE_OPERATION_TIMEDOUT,
         "timed out: not finished after " + DurationText(Limits.TotalTimeout));
  }
  if (!FFailure) {
    for (auto& part : FParts) {
      if (part->Complete) {
        // The first request of a multi-part transfer is cut off here once its part is written.
        RemovePart(*part);
      } else if (now - part->LastActivity > Limits.StallTimeout) {
        Fail(TDownloadEnd::Transport, -CURLE_OPERATION_TIMEDOUT,
             "timed out: no data for " + DurationText(Limits.StallTimeout));
      }
    }
  }
  if (FFailure) {
    Finish(*FFailure);
    return;
  }

  if (FLengthPending) {
    FLengthPending = false;
    if (OnContentLength) {
      OnContentLength(FContentLength);
      if (generation != FGeneration || !FRunning)
        return;
    }
  }
  const bool done =
      !FParts.empty() && FPlanned.empty() &&
      std::all_of(FParts.begin(), FParts.end(), [](const auto& part) { return part->Complete; });
  if (done) {
    Finish({TDownloadEnd::Ok, kDownloadOk, {}});
    return;
  }
  if (now - FLastStats >= kStatsInterval) {
    FLastStats = now;
    if (OnShowStats)
      OnShowStats();
  }
}

void TMultipartHttpDownloader::Finish(TDownloadResult result) {
  RemoveAllParts();
  FRunning = false;
  FEndTime = TClock::now();
  FLengthPending = false;
  ArmTimer();
  if (OnShowStats)
    OnShowStats();
  // A copy: the handler may set another one for the transfer it starts.
  if (const auto handler = OnRequestDone)
    handler(result);
}

void TMultipartHttpDownloader::Abort() {
  if (!FRunning)
    return;
  Finish({TDownloadEnd::Cancelled, kDownloadCancelled, "cancelled"});
}

std::string TMultipartHttpDownloader::TooLargeReason() const {
  return "the file is larger than " + TluFileReader::SizeText(Limits.MaxBytes);
}

long TMultipartHttpDownloader::NextWaitMilliseconds() const {
  if (!FRunning)
    return -1;
  auto wait = std::chrono::duration_cast<std::chrono::microseconds>(kHeartbeat);
  if (FCurlDeadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(*FCurlDeadline - TClock::now());
    wait = std::clamp(left, std::chrono::microseconds(0), wait);
  }
  // Rounded up: a wait rounded down to 0 would spin until the deadline.
  return static_cast<long>((wait.count() + 999) / 1000);
}

void TMultipartHttpDownloader::ArmTimer() {
  if (OnWatchTimer)
    OnWatchTimer(NextWaitMilliseconds());
}

bool TMultipartHttpDownloader::Step(std::chrono::milliseconds maxWait) {
  if (!FRunning)
    return false;
  std::vector<pollfd> fds;
  fds.reserve(FSockets.size());
  for (const auto& [fd, watch] : FSockets) {
    short events = 0;
    if (watch == TSocketWatch::In || watch == TSocketWatch::InOut)
      events |= POLLIN;
    if (watch == TSocketWatch::Out || watch == TSocketWatch::InOut)
      events |= POLLOUT;
    fds.push_back({fd, events, 0});
  }
  const long wait = std::min<long>(static_cast<long>(maxWait.count()), NextWaitMilliseconds());
  const int ready = poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(wait, 0)));
  if (ready < 0)
    return FRunning; // EINTR: the caller steps again
  const unsigned generation = FGeneration;
  for (const pollfd& p : fds) {
    if (p.revents == 0)
      continue;
    // An earlier action may have ended the transfer or closed this socket.
    if (!FRunning || generation != FGeneration)
      break;
    if (!FSockets.contains(p.fd))
      continue;
    SocketAction(p.fd, (p.revents & (POLLIN | POLLHUP)) != 0, (p.revents & POLLOUT) != 0,
                 (p.revents & (POLLERR | POLLNVAL)) != 0);
  }
  if (FRunning && generation == FGeneration && (ready == 0 || NextWaitMilliseconds() == 0))
    Timeout();
  return FRunning;
}

void TMultipartHttpDownloader::Run() {
  while (Step(std::chrono::hours(1))) {
  }
}

std::chrono::milliseconds TMultipartHttpDownloader::ElapsedTime() const {
  const auto end = FRunning ? TClock::now() : FEndTime;
  return std::chrono::duration_cast<std::chrono::milliseconds>(end - FStartTime);
}
