/*
 * SHA-1 in the TluHash frame. Update gathers bytes into 64-byte blocks and hands whole blocks to
 * the block function chosen at construction: SHA-NI when the CPU has it and the portable engine
 * was not requested. Final pads, appends the bit length and writes the digest big-endian. The
 * buffer and chaining state are wiped by Burn, after Final, and when an initialised object is
 * destroyed.
 */
#include "LuSha1.h"

#include <cpuid.h>
#include <cstring>
#include <strings.h>

namespace {

// Copied into CurrentHash by Init as the chaining state of a new message.
constexpr std::uint32_t kInitial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

// explicit_bzero survives dead-store elimination, which a plain memset on soon-dead memory does not.
void Wipe(void* data, std::size_t size) {
  explicit_bzero(data, size);
}

void PutBigEndian(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

} // namespace

bool Sha1ShaNiAvailable() {
  // Probed once per process; C++ static initialisation makes the first call thread-safe.
  static const bool available = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
      return false;
    const bool ssse3 = (c & bit_SSSE3) != 0;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
      return false;
    // Bit 29 of EBX in leaf 7, subleaf 0, flags the SHA extensions; SSSE3 and SSE4.1 are required
    // as well.
    const bool sha = (b & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
  }();
  return available;
}

TluSha1::TluSha1(TSha1Engine engine) {
  const bool shaNi = engine != TSha1Engine::Portable && Sha1ShaNiAvailable();
  // FEngine records the engine actually used, so SelfTest tests that one.
  FEngine = shaNi ? TSha1Engine::ShaNi : TSha1Engine::Portable;
  FBlocks = shaNi ? &Sha1BlocksShaNi : &Sha1BlocksPortable;
}

TluSha1::~TluSha1() {
  if (fInitialized)
    Burn();
}

void TluSha1::Burn() {
  LenHi = 0;
  LenLo = 0;
  Index = 0;
  Wipe(HashBuffer, sizeof HashBuffer);
  Wipe(CurrentHash, sizeof CurrentHash);
  fInitialized = false;
}

void TluSha1::Init() {
  Burn();
  std::memcpy(CurrentHash, kInitial, sizeof CurrentHash);
  fInitialized = true;
}

void TluSha1::Compress(const std::uint8_t* data, std::size_t blocks) {
  Index = 0;
  FBlocks(CurrentHash, data, blocks);
}

void TluSha1::Update(const void* buffer, std::uint32_t size) {
  if (!fInitialized)
    throw EluHash();
  // The bit length is kept as two 32-bit words. The low word gains size * 8 mod 2^32; the high
  // word gains the top three bits of size plus any carry. For size 0x20000000, LenHi grows by 1
  // and LenLo by 0, which is 2^32 bits.
  LenHi += size >> 29;
  const std::uint32_t before = LenLo;
  LenLo += size << 3;
  if (LenLo < before)
    ++LenHi;

  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::uint32_t left = size;
  // Index bytes of a partial block wait in HashBuffer and are completed first. With Index 60 and
  // size 10, 4 bytes finish the block, it is compressed, and the other 6 start a new partial
  // block.
  if (Index > 0) {
    const std::uint32_t take = std::min<std::uint32_t>(left, 64 - Index);
    std::memcpy(HashBuffer + Index, in, take);
    Index += take;
    in += take;
    left -= take;
    if (Index < 64)
      return;
    Compress(HashBuffer, 1);
    // After this wipe, HashBuffer from Index to its end is all zero. Final relies on those zeros
    // for its padding.
    Wipe(HashBuffer, sizeof HashBuffer);
  }
  // Whole blocks go straight from the caller's memory: copying them through HashBuffer first would only
  // leave another copy of the message behind to wipe.
  if (left >= 64) {
    Compress(in, left / 64);
    in += left / 64 * 64;
    left %= 64;
  }
  if (left > 0) {
    std::memcpy(HashBuffer, in, left);
    Index = left;
  }
}

void TluSha1::Final(void* digest) {
  if (!fInitialized)
    throw EluHash();
  // Index is always below 64 here, because a full buffer is compressed at once.
  HashBuffer[Index] = 0x80;
  // When fewer than 8 bytes follow the 0x80, that block goes out first and the length goes into a
  // fresh zeroed block. For "abc", Index is 3, 0x80 lands at byte 3 and 24 at bytes 60 to 63.
  if (Index >= 56) {
    Compress(HashBuffer, 1);
    Wipe(HashBuffer, sizeof HashBuffer);
  }
  PutBigEndian(HashBuffer + 56, LenHi);
  PutBigEndian(HashBuffer + 60, LenLo);
  Compress(HashBuffer, 1);
  auto* out = static_cast<std::uint8_t*>(digest);
  for (int i = 0; i < 5; ++i)
    PutBigEndian(out + 4 * i, CurrentHash[i]);
  Burn();
}

bool TluSha1::SelfTest() {
  static constexpr std::uint8_t kAbc[20] = {0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A, 0xBA, 0x3E,
                                            0x25, 0x71, 0x78, 0x50, 0xC2, 0x6C, 0x9C, 0xD0, 0xD8, 0x9D};
  static constexpr std::uint8_t kLong[20] = {0x84, 0x98, 0x3E, 0x44, 0x1C, 0x3B, 0xD2, 0x6E, 0xBA, 0xAE,
                                             0x4A, 0xA1, 0xF9, 0x51, 0x29, 0xE5, 0xE5, 0x46, 0x70, 0xF1};
  // A separate instance leaves the caller's message in progress untouched.
  TluSha1 probe(FEngine);
  std::uint8_t digest[20];
  probe.Init();
  probe.UpdateStr(u"abc");
  probe.Final(digest);
  const bool first = std::memcmp(digest, kAbc, 20) == 0;
  probe.Init();
  probe.UpdateStr(u"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
  probe.Final(digest);
  const bool second = std::memcmp(digest, kLong, 20) == 0;
  return first && second;
}

TluSha1::TDigest Sha1Digest(const void* data, std::size_t size) {
  TluSha1 sha;
  sha.Init();
  const auto* in = static_cast<const std::uint8_t*>(data);
  // Update counts in 32 bits; larger inputs go in slices that keep whole blocks together.
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  // An empty input still passes through one Update of 0 bytes. 2^30 is a multiple of 64, and its
  // bit count still fits the two-word counter.
  do {
    const std::size_t take = std::min(size, kSlice);
    sha.Update(in, static_cast<std::uint32_t>(take));
    in += take;
    size -= take;
  } while (size > 0);
  TluSha1::TDigest digest;
  sha.Final(digest.data());
  return digest;
}
