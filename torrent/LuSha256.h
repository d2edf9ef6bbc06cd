#pragma once
// SHA-256 (FIPS 180-4), one-shot: the v2 info hash of hybrid and v2 torrents (BEP 52), which a magnet
// link names as "urn:btmh:1220" followed by the digest in hexadecimal.

#include <array>
#include <cstddef>
#include <cstdint>

using TSha256Digest = std::array<std::uint8_t, 32>;

/// SHA-256 of `size` bytes at `data`.
[[nodiscard]] TSha256Digest Sha256Digest(const void* data, std::size_t size);
