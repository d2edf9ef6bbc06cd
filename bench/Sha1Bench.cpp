// Our SHA-1 (both block functions) beside OpenSSL's EVP SHA-1 on the same buffers. OpenSSL picks its own
// fastest code; run with OPENSSL_ia32cap="~0x20000000000:~0x20000128" to hold it to its scalar path when
// comparing against our portable one.

#include "LuSha1.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

namespace {

// One static buffer grows to the largest size asked for and is refilled with the same fixed
// pattern, so every benchmark hashes the same bytes; a later, smaller request reads only the first
// `size` bytes of it.
const std::vector<std::uint8_t>& Buffer(std::size_t size) {
  static std::vector<std::uint8_t> data;
  if (data.size() < size) {
    data.resize(size);
    for (std::size_t i = 0; i < size; ++i)
      data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8));
  }
  return data;
}

void OurSha1(benchmark::State& state, TSha1Engine engine) {
  // Skips before any buffer work when this processor lacks the SHA extensions.
  if (engine == TSha1Engine::ShaNi && !Sha1ShaNiAvailable()) {
    state.SkipWithError("no SHA extensions on this processor");
    return;
  }
  const auto size = static_cast<std::size_t>(state.range(0));
  const auto& data = Buffer(size);
  TluSha1 sha(engine);
  std::uint8_t digest[20];
  for (auto _ : state) {
    sha.Init();
    // The length goes in as 32 bits; the largest size, 64 MiB (67108864), fits.
    sha.Update(data.data(), static_cast<std::uint32_t>(size));
    sha.Final(digest);
    benchmark::DoNotOptimize(digest);
  }
  // Bytes per run times iterations lets the report show throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

void BM_Sha1Portable(benchmark::State& state) {
  OurSha1(state, TSha1Engine::Portable);
}
void BM_Sha1ShaNi(benchmark::State& state) {
  OurSha1(state, TSha1Engine::ShaNi);
}

void BM_OpenSslSha1(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const auto& data = Buffer(size);
  // One context is reused; each iteration re-initialises it, matching our side's Init, Update and
  // Final.
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  const EVP_MD* md = EVP_sha1();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex(context, md, nullptr);
    EVP_DigestUpdate(context, data.data(), size);
    EVP_DigestFinal_ex(context, digest, &length);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(context);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

// Sizes are 64 bytes (one SHA-1 block), 16 KiB (16384) and 64 MiB (67108864).
#define QUILLON_SHA1_SIZES Arg(64)->Arg(16 << 10)->Arg(64 << 20)
BENCHMARK(BM_Sha1ShaNi)->QUILLON_SHA1_SIZES;
BENCHMARK(BM_Sha1Portable)->QUILLON_SHA1_SIZES;
BENCHMARK(BM_OpenSslSha1)->QUILLON_SHA1_SIZES;

} // namespace

BENCHMARK_MAIN();
