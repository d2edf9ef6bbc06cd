#include "LuWebPage.h"

#include "LuUtf8.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// curl_global_init is not safe to race with itself or with handles being made on other threads, and the
// engine modules and the program may each be the first to fetch.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  return -1;
}

} // namespace

TWebResponse FetchUrl(const TWebRequest& request) {
  InitCurlOnce();
  TWebResponse response;
  TCurlHandle curl(curl_easy_init());
  if (!curl) {
    response.Error = "cannot create a transfer handle";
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
  if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    response.Outcome = TWebOutcome::TooLarge;
    response.Error = "the body is larger than " + std::to_string(request.Limits.MaxBodyBytes) + " bytes";
  } else if (transfer.Cancelled) {
    response.Outcome = TWebOutcome::Failed;
    response.Error = "cancelled";
  } else if (transfer.Stalled) {
    response.Outcome = TWebOutcome::TimedOut;
    response.Error = "no data for " + std::to_string(request.Limits.StallTimeout.count()) + " ms";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    response.Outcome = TWebOutcome::TimedOut;
    response.Error = errorText[0] ? errorText : curl_easy_strerror(code);
  } else {
    response.Outcome = TWebOutcome::Failed;
    response.Error = errorText[0] ? errorText : curl_easy_strerror(code);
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
  if (response.Outcome != TWebOutcome::Ok)
    return {};
  std::string_view body = response.Body;
  if (body.starts_with("\xEF\xBB\xBF"))
    body.remove_prefix(3);
  return lu::FromUtf8(body);
}

std::u16string URLEncode(std::u16string_view text) {
  const std::string bytes = lu::ToUtf8(text);
  std::u16string out;
  out.reserve(bytes.size() * 3);
  for (unsigned char byte : bytes) {
    out += u'%';
    out += static_cast<char16_t>(kHexDigits[byte >> 4]);
    out += static_cast<char16_t>(kHexDigits[byte & 0x0F]);
  }
  return out;
}

std::u16string URLDecode(std::u16string_view text) {
  std::string bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'%' || c == u'\r' || c == u'\n') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    unsigned value = 0;
    for (; i < text.size() && text[i] != u'%' && text[i] != u'\r' && text[i] != u'\n'; ++i) {
      const int digit = HexValue(text[i]);
      if (digit < 0) {
        std::size_t end = text.find_first_of(u"%\r\n", start);
        std::u16string_view piece = text.substr(start, end == std::u16string_view::npos ? end : end - start);
        constexpr std::size_t kShown = 40;
        std::string shown = lu::ToUtf8(piece.substr(0, kShown)) + (piece.size() > kShown ? "..." : "");
        throw EluConvertError("URLDecode: \"" + shown + "\" at position " + std::to_string(start + 1) +
                              " is not a hexadecimal number");
      }
      // Only the low eight bits make the byte, so a long piece cannot overflow.
      value = ((value << 4) | static_cast<unsigned>(digit)) & 0xFFu;
    }
    bytes += static_cast<char>(value);
  }
  return lu::FromUtf8(bytes);
}
