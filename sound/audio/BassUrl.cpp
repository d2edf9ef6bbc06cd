/*
 * Downloads an http or https body into memory for a URL stream. FetchUrl drives one curl transfer
 * whose write callback, Receive, appends each piece to the caller's vector through a TReceiver and
 * passes it on to the optional DOWNLOADPROC. After the transfer it maps the outcome to a BASS
 * error code and empties the body on any failure.
 */
#include "BassUrl.h"

#include "LuCurl.h"

#include <curl/curl.h>

#include <memory>

namespace bass {
namespace {

struct TReceiver {
  std::vector<std::uint8_t>* Body;
  DOWNLOADPROC* Proc;
  void* User;
  bool TooLarge = false;
};

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* receiver = static_cast<TReceiver*>(user);
  const std::size_t bytes = size * count;
  // The check comes before the append, so the body never exceeds kMaxUrlBytes: with 10 bytes of
  // room left, a 16-byte piece is refused whole.
  if (receiver->Body->size() + bytes > kMaxUrlBytes) {
    receiver->TooLarge = true;
    return 0; // makes curl stop with a write error
  }
  receiver->Body->insert(receiver->Body->end(), data, data + bytes);
  if (receiver->Proc)
    receiver->Proc(data, static_cast<DWORD>(bytes), receiver->User);
  return bytes;
}

struct TCurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

} // namespace

int FetchUrl(const std::string& url, std::uint64_t offset, std::vector<std::uint8_t>& body,
             DOWNLOADPROC* proc, void* user) {
  body.clear();
  lu::InitCurl();
  // The deleter frees the curl handle on every return path below.
  std::unique_ptr<CURL, TCurlCleanup> curl(curl_easy_init());
  if (!curl)
    return BASS_ERROR_NONET;
  TReceiver receiver{&body, proc, user};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // Only web addresses: a file:// or other scheme here would turn a URL stream into a local file reader.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Receive);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &receiver);
  if (offset > 0)
    curl_easy_setopt(curl.get(), CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));

  const CURLcode result = curl_easy_perform(curl.get());
  // The closing null call comes even after a failed or cut-off transfer.
  if (proc)
    proc(nullptr, 0, user);
  // Checked first because curl reports an oversize body only as a write error, which would
  // otherwise become BASS_ERROR_FILEOPEN.
  if (receiver.TooLarge) {
    body.clear();
    return BASS_ERROR_MEM;
  }
  if (result == CURLE_OPERATION_TIMEDOUT) {
    body.clear();
    return BASS_ERROR_TIMEOUT;
  }
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // An HTTP error page still arrives as CURLE_OK, so the status is checked too.
  if (result != CURLE_OK || status >= 400) {
    body.clear();
    return BASS_ERROR_FILEOPEN;
  }
  return BASS_OK;
}

} // namespace bass
