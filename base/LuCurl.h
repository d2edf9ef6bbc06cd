#pragma once
// The one place libcurl is initialised. Every user of libcurl (the page fetch, the multi-part downloader,
// the audio library's URL streams) calls InitCurl before it makes its first handle.

namespace lu {

/// Initialises libcurl once for this copy of the base library; safe to call from any thread, any number
/// of times. curl_global_init must not race with itself or with handles being made on other threads, and
/// the program, the engine modules and the audio library may each be the first to fetch.
void InitCurl();

} // namespace lu
