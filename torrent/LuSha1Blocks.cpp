// The two SHA-1 block functions. Both keep the message schedule as a rolling window of 16 words (the
// 80-word expansion is never stored) and wipe what of it reached memory before they return.

#include "LuSha1.h"

#include <cstring>
#include <immintrin.h>
#include <strings.h>

namespace {

// Valid only for n from 1 to 31; a shift by 32 is undefined. The callers use 1, 5 and 30.
inline std::uint32_t Rol(std::uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

// memcpy reads from any alignment. The byte swap gives the big-endian word on the little-endian
// x86 hosts this file targets.
inline std::uint32_t LoadBigEndian(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}

} // namespace

void Sha1BlocksPortable(std::uint32_t state[5], const std::uint8_t* data, std::size_t blocks) {
  std::uint32_t w[16];
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (; blocks > 0; --blocks, data += 64) {
    const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;
    // Word i of the schedule for i >= 16, computed in place over word i - 16.
#define QSHA_W(i) (w[(i)&15] = Rol(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i)&15], 1))
// Nothing is moved between rounds. E takes the new value, B is rotated, and the next round names
// the same variables in shifted order (see QSHA_FIVE).
#define QSHA_STEP(f, k, wi, A, B, C, D, E)                                                                   \
  E += Rol(A, 5) + (f) + (k) + (wi);                                                                         \
  B = Rol(B, 30);
// The choose function, B ? C : D, written with one operation fewer than (B & C) | (~B & D). F3 is
// the majority of B, C and D.
#define QSHA_F1(B, C, D) ((D) ^ ((B) & ((C) ^ (D))))
#define QSHA_F2(B, C, D) ((B) ^ (C) ^ (D))
#define QSHA_F3(B, C, D) (((B) & (C)) | ((D) & ((B) | (C))))
// Rounds 0-15 take their words straight from the block. From round 16 on, QSHA_W rebuilds W[i]
// over W[i-16]: for i = 20, slot 4 = Rol(w[1] ^ w[12] ^ w[6] ^ w[4], 1), that is W17, W12, W6 and
// W4.
#define QSHA_R0(i, A, B, C, D, E)                                                                            \
  w[i] = LoadBigEndian(data + 4 * (i));                                                                      \
  QSHA_STEP(QSHA_F1(B, C, D), 0x5A827999u, w[i], A, B, C, D, E)
// The four SHA-1 round constants, one per 20 rounds.
#define QSHA_R1(i, A, B, C, D, E) QSHA_STEP(QSHA_F1(B, C, D), 0x5A827999u, QSHA_W(i), A, B, C, D, E)
#define QSHA_R2(i, A, B, C, D, E) QSHA_STEP(QSHA_F2(B, C, D), 0x6ED9EBA1u, QSHA_W(i), A, B, C, D, E)
#define QSHA_R3(i, A, B, C, D, E) QSHA_STEP(QSHA_F3(B, C, D), 0x8F1BBCDCu, QSHA_W(i), A, B, C, D, E)
#define QSHA_R4(i, A, B, C, D, E) QSHA_STEP(QSHA_F2(B, C, D), 0xCA62C1D6u, QSHA_W(i), A, B, C, D, E)
// Five rounds bring the variable names back to their starting order, so a group must begin at a
// multiple of five.
#define QSHA_FIVE(R, i)                                                                                      \
  R((i), a, b, c, d, e)                                                                                      \
  R((i) + 1, e, a, b, c, d) R((i) + 2, d, e, a, b, c) R((i) + 3, c, d, e, a, b) R((i) + 4, b, c, d, e, a)
    // Rounds 15 to 19 are written out because a group of five there would mix R0 and R1.
    QSHA_FIVE(QSHA_R0, 0)
    QSHA_FIVE(QSHA_R0, 5)
    QSHA_FIVE(QSHA_R0, 10)
    QSHA_R0(15, a, b, c, d, e)
    QSHA_R1(16, e, a, b, c, d)
    QSHA_R1(17, d, e, a, b, c)
    QSHA_R1(18, c, d, e, a, b)
    QSHA_R1(19, b, c, d, e, a)
    QSHA_FIVE(QSHA_R2, 20)
    QSHA_FIVE(QSHA_R2, 25)
    QSHA_FIVE(QSHA_R2, 30)
    QSHA_FIVE(QSHA_R2, 35)
    QSHA_FIVE(QSHA_R3, 40)
    QSHA_FIVE(QSHA_R3, 45)
    QSHA_FIVE(QSHA_R3, 50)
    QSHA_FIVE(QSHA_R3, 55)
    QSHA_FIVE(QSHA_R4, 60)
    QSHA_FIVE(QSHA_R4, 65)
    QSHA_FIVE(QSHA_R4, 70)
    QSHA_FIVE(QSHA_R4, 75)
#undef QSHA_FIVE
#undef QSHA_R4
#undef QSHA_R3
#undef QSHA_R2
#undef QSHA_R1
#undef QSHA_R0
#undef QSHA_F3
#undef QSHA_F2
#undef QSHA_F1
#undef QSHA_STEP
#undef QSHA_W
    a += a0;
    b += b0;
    c += c0;
    d += d0;
    e += e0;
  }
  // The five values carry the chaining state from block to block in registers. The state is
  // written back only once, after the last block.
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
  state[4] = e;
  // explicit_bzero is not removed as a dead store, unlike memset. The schedule words derived from
  // the message therefore do not stay on the stack.
  explicit_bzero(w, sizeof w);
}

// The target attribute enables the SHA and SSE4.1 intrinsics for this function alone. Callers must
// first check Sha1ShaNiAvailable.
__attribute__((target("sha,sse4.1"))) void Sha1BlocksShaNi(std::uint32_t state[5], const std::uint8_t* data,
                                                           std::size_t blocks) {
  const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  // The 0x1B shuffle reverses the four lanes, putting H0 in the top lane, where sha1rnds4 expects
  // A.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  // _mm_set_epi32 lists lanes from high to low, so E sits in lane 3, the lane that sha1rnds4 and
  // sha1nexte read.
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  __m128i e1;
  __m128i m0, m1, m2, m3;
  for (; blocks > 0; --blocks, data += 64) {
    // Saved for the feed-forward addition at the end of the block.
    const __m128i abcdSave = abcd;
    const __m128i eSave = e0;
    m0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), byteSwap);
    m1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16)), byteSwap);
    m2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 32)), byteSwap);
    m3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 48)), byteSwap);

    // Rounds 0-11 start the schedule; from round 12 every group of four rounds has the same shape:
    // finish the next words (msg2), start those three groups ahead (msg1, xor), and run four rounds.
    e0 = _mm_add_epi32(e0, m0);
    // A from before these rounds is kept: sha1nexte derives the next group's E from it as Rol(A,
    // 30).
    e1 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);

    // E for rounds 4-7 from the saved A, added to W4..W7.
    e1 = _mm_sha1nexte_epu32(e1, m1);
    e0 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e1, 0);
    m0 = _mm_sha1msg1_epu32(m0, m1);

    e0 = _mm_sha1nexte_epu32(e0, m2);
    e1 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
    m1 = _mm_sha1msg1_epu32(m1, m2);
    m0 = _mm_xor_si128(m0, m2);

// ECUR receives the E of this group from the A saved one group earlier, plus words MI. ENEXT saves
// the current A. msg2 completes MI1, msg1 begins MI3, and the xor advances MI2. F selects the
// function and constant for rounds 0-19, 20-39, 40-59 or 60-79.
#define QSHA_GROUP(ECUR, ENEXT, MI, MI1, MI2, MI3, F)                                                        \
  ECUR = _mm_sha1nexte_epu32(ECUR, MI);                                                                      \
  ENEXT = abcd;                                                                                              \
  MI1 = _mm_sha1msg2_epu32(MI1, MI);                                                                         \
  abcd = _mm_sha1rnds4_epu32(abcd, ECUR, F);                                                                 \
  MI3 = _mm_sha1msg1_epu32(MI3, MI);                                                                         \
  MI2 = _mm_xor_si128(MI2, MI);
    // The E pair alternates every group, and the four message registers rotate every four.
    QSHA_GROUP(e1, e0, m3, m0, m1, m2, 0) // rounds 12-15
    QSHA_GROUP(e0, e1, m0, m1, m2, m3, 0) // 16-19
    QSHA_GROUP(e1, e0, m1, m2, m3, m0, 1) // 20-23
    QSHA_GROUP(e0, e1, m2, m3, m0, m1, 1)
    QSHA_GROUP(e1, e0, m3, m0, m1, m2, 1)
    QSHA_GROUP(e0, e1, m0, m1, m2, m3, 1)
    QSHA_GROUP(e1, e0, m1, m2, m3, m0, 1) // 36-39
    QSHA_GROUP(e0, e1, m2, m3, m0, m1, 2) // 40-43
    QSHA_GROUP(e1, e0, m3, m0, m1, m2, 2)
    QSHA_GROUP(e0, e1, m0, m1, m2, m3, 2)
    QSHA_GROUP(e1, e0, m1, m2, m3, m0, 2)
    QSHA_GROUP(e0, e1, m2, m3, m0, m1, 2) // 56-59
    QSHA_GROUP(e1, e0, m3, m0, m1, m2, 3) // 60-63
    QSHA_GROUP(e0, e1, m0, m1, m2, m3, 3)
    QSHA_GROUP(e1, e0, m1, m2, m3, m0, 3)
    QSHA_GROUP(e0, e1, m2, m3, m0, m1, 3)
    QSHA_GROUP(e1, e0, m3, m0, m1, m2, 3) // 76-79
#undef QSHA_GROUP

    e0 = _mm_sha1nexte_epu32(e0, eSave);
    // On the line above, e0 took the final E through sha1nexte from the A before the last group,
    // plus the saved E. Here abcd takes its own feed-forward.
    abcd = _mm_add_epi32(abcd, abcdSave);
  }
  // Reversed back to H0..H3 order; E comes from lane 3.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}
