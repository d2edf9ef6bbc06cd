#include "LuWebPage.h"

#include "LuCurl.h"
#include "LuFileReader.h"
#include "LuUtf8.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>

namespace {

struct TCurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using TCurlHandle = std::unique_ptr<CURL, TCurlDeleter>;

using TClock = std::chrono::steady_clock;

// What the callbacks of one transfer share.
struct TTransfer {
  std::string Body;
  std::size_t MaxBodyBytes = 0;
  std::chrono::milliseconds StallTimeout{0};
  TClock::time_point LastActivity = TClock::now();
  curl_off_t LastReceived = 0;
  const std::atomic<bool>* Cancel = nullptr;
  bool Stalled = false;
  bool TooLarge = false;
  bool Cancelled = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<TTransfer*>(user);
  const size_t n = size * count;
  transfer->LastActivity = TClock::now();
  // Checked before appending, so the cap bounds memory, not only the result.
  if (n > transfer->MaxBodyBytes - transfer->Body.size()) {
    transfer->TooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer->Body.append(data, n);
  return n;
}

size_t OnHeader(char*, size_t size, size_t count, void* user) {
  static_cast<TTransfer*>(user)->LastActivity = TClock::now();
  return size * count;
}

// Called about once a second even while nothing arrives, so a stall is noticed within a second of its
// time-out.
int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<TTransfer*>(user);
  // Compressed bytes count as life even while the decoder has nothing to hand to OnBody yet.
  if (received != transfer->LastReceived) {
    transfer->LastReceived = received;
    transfer->LastActivity = TClock::now();
  }
  if (TClock::now() - transfer->LastActivity > transfer->StallTimeout) {
    transfer->Stalled = true;
    return 1;
  }
  if (transfer->Cancel != nullptr && transfer->Cancel->load()) {
    transfer->Cancelled = true;
    return 1;
  }
  return 0;
}

std::string SecondsText(std::chrono::milliseconds time) {
  const auto ms = time.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// The system's own words for why a connection failed ("connection refused", "no route to host"), which
// say more to a user than curl's "Couldn't connect to server".
std::string ConnectFailure(CURL* h, const char* curlText) {
  long osError = 0;
  if (curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osError) != CURLE_OK || osError == 0)
    return curlText;
  std::string text = std::strerror(static_cast<int>(osError));
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// Per thread, so that searches on two threads cannot give each other their reasons.
thread_local std::string tLastFetchError;
thread_local int tLastFetchCode = 0;

} // namespace

TWebResponse FetchUrl(const TWebRequest& request) {
  lu::InitCurl();
  TWebResponse response;
  TCurlHandle curl(curl_easy_init());
  if (!curl) {
    response.Error = "cannot create a transfer handle";
    response.TransferCode = CURLE_FAILED_INIT;
    return response;
  }

  TTransfer transfer;
  transfer.MaxBodyBytes = request.Limits.MaxBodyBytes;
  transfer.StallTimeout = request.Limits.StallTimeout;
  transfer.Cancel = request.Limits.Cancel;
  char errorText[CURL_ERROR_SIZE] = {};

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, request.UserAgent.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  // Signals cannot be used for time-outs in a multi-threaded program.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // A page address is always a web address; file:, ftp: and the like would read what no site should.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.Limits.ConnectTimeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.Limits.TotalTimeout.count()));
  // Refuses at once an answer whose announced length is over the cap; OnBody catches the others.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.Limits.MaxBodyBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  transfer.LastActivity = TClock::now();
  const CURLcode code = curl_easy_perform(h);

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  response.Status = status;
  const char* effectiveUrl = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK && effectiveUrl)
    response.EffectiveUrl = effectiveUrl;

  if (code == CURLE_OK) {
    response.Outcome = TWebOutcome::Ok;
    response.Body = std::move(transfer.Body);
    return response;
  }
  const char* curlText = errorText[0] ? errorText : curl_easy_strerror(code);
  response.TransferCode = code;
  if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    response.TransferCode = CURLE_FILESIZE_EXCEEDED;
    response.Outcome = TWebOutcome::TooLarge;
    response.Error = "page over " + TluFileReader::SizeText(request.Limits.MaxBodyBytes);
  } else if (transfer.Cancelled) {
    response.Outcome = TWebOutcome::Failed;
    response.Error = "cancelled";
    response.TransferCode = CURLE_ABORTED_BY_CALLBACK;
  } else if (transfer.Stalled) {
    response.Outcome = TWebOutcome::TimedOut;
    response.Error = "timed out: no data for " + SecondsText(request.Limits.StallTimeout);
    response.TransferCode = CURLE_OPERATION_TIMEDOUT;
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    response.Outcome = TWebOutcome::TimedOut;
    // curl says which limit ran out only in its text; the connect phase is over once a status arrived.
    response.Error = status == 0 && std::strstr(curlText, "onnect") != nullptr
                         ? "timed out: no connection after " + SecondsText(request.Limits.ConnectTimeout)
                         : "timed out: no whole page after " + SecondsText(request.Limits.TotalTimeout);
  } else if (code == CURLE_COULDNT_CONNECT) {
    response.Outcome = TWebOutcome::Failed;
    response.Error = ConnectFailure(h, curlText);
  } else if (code == CURLE_COULDNT_RESOLVE_HOST) {
    response.Outcome = TWebOutcome::Failed;
    response.Error = "unknown host";
  } else {
    response.Outcome = TWebOutcome::Failed;
    response.Error = curlText;
  }
  return response;
}

std::u16string GetWebPage(std::u16string_view url, bool decodeUtf8, const TWebLimits& limits) {
  // The system's ANSI code page is UTF-8, so both settings of the flag decode alike.
  (void)decodeUtf8;
  TWebRequest request;
  request.Url = lu::ToUtf8(url);
  request.Limits = limits;
  TWebResponse response = FetchUrl(request);
  if (response.Outcome != TWebOutcome::Ok) {
    tLastFetchError = std::move(response.Error);
    tLastFetchCode = response.TransferCode;
    return {};
  }
  tLastFetchCode = 0;
  // A site answers a failed search with an error page that can look like a result page (even one with
  // hits, cached or made up); only a success answer is the page that was asked for.
  if (response.Status < 200 || response.Status > 299) {
    tLastFetchError = "HTTP " + std::to_string(response.Status);
    return {};
  }
  tLastFetchError.clear();
  std::string_view body = response.Body;
  if (body.starts_with("\xEF\xBB\xBF"))
    body.remove_prefix(3);
  return lu::FromUtf8(body);
}

const std::string& LastFetchError() {
  return tLastFetchError;
}

int LastFetchCode() {
  return tLastFetchCode;
}

void SetLastFetchError(std::string reason, int transferCode) {
  tLastFetchError = std::move(reason);
  tLastFetchCode = transferCode;
}
