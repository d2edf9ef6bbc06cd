#pragma once
// SHA-1 (FIPS 180-1) behind the TluHash frame. The block function has a portable form and one that uses
// the x86 SHA extensions; the object picks the faster one the processor supports when it is made.

#include "LuHash.h"

#include <array>
#include <cstddef>
#include <cstdint>

/// Which block function a TluSha1 uses. Auto picks ShaNi when the processor has it.
enum class TSha1Engine { Auto, Portable, ShaNi };

/// Compresses `blocks` consecutive 64-byte blocks into `state` (H0..H4).
using TSha1BlockFunction = void (*)(std::uint32_t state[5], const std::uint8_t* data, std::size_t blocks);

/// The portable block function.
void Sha1BlocksPortable(std::uint32_t state[5], const std::uint8_t* data, std::size_t blocks);
/// The SHA extension block function; call it only when Sha1ShaNiAvailable() is true.
void Sha1BlocksShaNi(std::uint32_t state[5], const std::uint8_t* data, std::size_t blocks);
/// True when this processor runs SHA, SSSE3 and SSE4.1 instructions.
[[nodiscard]] bool Sha1ShaNiAvailable();

class TluSha1 : public TluHash {
public:
  static constexpr std::size_t kDigestSize = 20;
  using TDigest = std::array<std::uint8_t, kDigestSize>;

  /// `engine` ShaNi on a processor without the extensions falls back to Portable.
  explicit TluSha1(TSha1Engine engine = TSha1Engine::Auto);
  ~TluSha1() override;

  [[nodiscard]] int GetId() const override { return 2; }
  [[nodiscard]] std::string GetAlgorithm() const override { return "SHA1"; }
  [[nodiscard]] int GetHashSize() const override { return 160; }
  [[nodiscard]] bool SelfTest() override;
  void Init() override;
  void Final(void* digest) override;
  void Burn() override;
  void Update(const void* buffer, std::uint32_t size) override;

  /// The block function actually in use (Portable or ShaNi).
  [[nodiscard]] TSha1Engine Engine() const { return FEngine; }

protected:
  std::uint32_t LenHi = 0;
  std::uint32_t LenLo = 0;
  std::uint32_t Index = 0;
  std::uint32_t CurrentHash[5] = {};
  std::uint8_t HashBuffer[64] = {};

private:
  void Compress(const std::uint8_t* data, std::size_t blocks);

  TSha1Engine FEngine;
  TSha1BlockFunction FBlocks;
};

/// One-shot SHA-1 of `size` bytes with the fastest engine.
[[nodiscard]] TluSha1::TDigest Sha1Digest(const void* data, std::size_t size);
