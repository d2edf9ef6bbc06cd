/*
 * Checks SHA-256 digests against known answers. Sha256Digest hashes a byte range, and the local
 * Hex helper turns the digest into lower-case hexadecimal text so it can be compared with the
 * published strings.
 */
#include "LuSha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes two lower-case hex digits per byte, high nibble first: byte 0xA5 gives index 10 then 5,
// so "a5". The text is twice as long as the digest.
std::string Hex(const TSha256Digest& digest) {
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += "0123456789abcdef"[byte >> 4];
    text += "0123456789abcdef"[byte & 15];
  }
  return text;
}

TEST(Sha256, KnownDigests) {
  const struct {
    std::string Input;
    const char* Digest; // FIPS 180-4 examples and sha256sum
  } cases[] = {
      {.Input = "", .Digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {.Input = "abc", .Digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {.Input = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       .Digest = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // 55, 56 and 64 bytes: one final block, two, and a whole block before the padding.
      {.Input = std::string(55, 'a'),
       .Digest = "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {.Input = std::string(56, 'a'),
       .Digest = "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {.Input = std::string(64, 'a'),
       .Digest = "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  // The input size is streamed into the failure message because the long inputs of repeated 'a'
  // would be hard to tell apart by their text.
  for (const auto& c : cases)
    EXPECT_EQ(Hex(Sha256Digest(c.Input.data(), c.Input.size())), c.Digest) << c.Input.size();
}

} // namespace
