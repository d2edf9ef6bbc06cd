#pragma once
// Fetches the whole body of an http or https address for a URL stream.

#include "bass.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bass {

/// The largest body a URL stream fetches; sound effects are far smaller.
inline constexpr std::size_t kMaxUrlBytes = std::size_t(64) << 20;

/// Fetches `url` from byte `offset` on into `body` (following up to five redirects; http and https only),
/// handing each received piece to `proc` when set and then calling it with NULL. Returns BASS_OK,
/// BASS_ERROR_FILEOPEN (bad address, unreachable host, HTTP status 400 and above), BASS_ERROR_TIMEOUT,
/// BASS_ERROR_MEM (body above kMaxUrlBytes) or BASS_ERROR_NONET.
[[nodiscard]] int FetchUrl(const std::string& url, std::uint64_t offset, std::vector<std::uint8_t>& body,
                           DOWNLOADPROC* proc, void* user);

} // namespace bass
