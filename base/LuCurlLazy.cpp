// libcurl's functions the programs call, mapped on first use (LuLazyLibrary.h): the window's status notice
// and downloads run after it is up, and the engine modules that link libcurl load after its first paint;
// most commands of quillon-cli (help, magnet, info) never fetch at all.
#define CURL_DISABLE_TYPECHECK // the checking macros would stand in for the definitions below
#include "LuLazyLibrary.h"

#include <curl/curl.h>

#include <cstdarg>

namespace {

TLazyLibrary& Curl() {
  static TLazyLibrary library("libcurl.so.4");
  return library;
}

// The one argument after an option, read as the option's type says (as libcurl reads it) and passed on.
template <typename TResult, typename THandle, typename TOption>
TResult ForwardOption(TResult (*real)(THandle*, TOption, ...), THandle* handle, TOption option,
                      va_list args) {
  const long type = static_cast<long>(option);
  if (type < CURLOPTTYPE_OBJECTPOINT)
    return real(handle, option, va_arg(args, long));
  if (type >= CURLOPTTYPE_OFF_T && type < CURLOPTTYPE_BLOB)
    return real(handle, option, va_arg(args, curl_off_t));
  // Object, string, list, callback and blob pointers alike.
  return real(handle, option, va_arg(args, void*));
}

} // namespace

CURLcode curl_global_init(long flags) {
  QUILLON_LAZY_CALL(Curl(), curl_global_init, CURLE_FAILED_INIT, flags);
}

CURL* curl_easy_init() {
  QUILLON_LAZY_CALL(Curl(), curl_easy_init, nullptr);
}

void curl_easy_cleanup(CURL* curl) {
  QUILLON_LAZY_CALL(Curl(), curl_easy_cleanup, void(), curl);
}

CURLcode curl_easy_perform(CURL* curl) {
  QUILLON_LAZY_CALL(Curl(), curl_easy_perform, CURLE_FAILED_INIT, curl);
}

const char* curl_easy_strerror(CURLcode code) {
  QUILLON_LAZY_CALL(Curl(), curl_easy_strerror, "libcurl is missing", code);
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  static const auto real = reinterpret_cast<decltype(&curl_easy_setopt)>(Curl().Symbol("curl_easy_setopt"));
  if (real == nullptr)
    return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  const CURLcode result = ForwardOption(real, curl, option, args);
  va_end(args);
  return result;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  static const auto real = reinterpret_cast<decltype(&curl_easy_getinfo)>(Curl().Symbol("curl_easy_getinfo"));
  if (real == nullptr)
    return CURLE_FAILED_INIT;
  // Every piece of information is written through a pointer.
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return real(curl, info, out);
}

CURLM* curl_multi_init() {
  QUILLON_LAZY_CALL(Curl(), curl_multi_init, nullptr);
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  QUILLON_LAZY_CALL(Curl(), curl_multi_cleanup, CURLM_INTERNAL_ERROR, multi);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
  QUILLON_LAZY_CALL(Curl(), curl_multi_add_handle, CURLM_INTERNAL_ERROR, multi, curl);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
  QUILLON_LAZY_CALL(Curl(), curl_multi_remove_handle, CURLM_INTERNAL_ERROR, multi, curl);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* msgs_in_queue) {
  QUILLON_LAZY_CALL(Curl(), curl_multi_info_read, nullptr, multi, msgs_in_queue);
}

CURLMcode curl_multi_socket_action(CURLM* multi, curl_socket_t s, int ev_bitmask, int* running_handles) {
  QUILLON_LAZY_CALL(Curl(), curl_multi_socket_action, CURLM_INTERNAL_ERROR, multi, s, ev_bitmask,
                    running_handles);
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  static const auto real = reinterpret_cast<decltype(&curl_multi_setopt)>(Curl().Symbol("curl_multi_setopt"));
  if (real == nullptr)
    return CURLM_INTERNAL_ERROR;
  va_list args;
  va_start(args, option);
  const CURLMcode result = ForwardOption(real, multi, option, args);
  va_end(args);
  return result;
}
