#include "LuCurl.h"

#include <curl/curl.h>

namespace lu {

void InitCurl() {
  // A local static runs its initialiser once while other callers wait. Unlike std::call_once it needs no
  // thread-local storage, which the audio library (loadable from memory) must not use.
  static const bool initialised = (curl_global_init(CURL_GLOBAL_DEFAULT), true);
  (void)initialised;
}

} // namespace lu
