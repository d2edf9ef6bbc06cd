/*
 * Checks the SHA-1 class against known digests, parameterised over the portable and the
 * SHA-extension engines, and skips the latter where the processor lacks them. Helpers build a
 * patterned message, hash it in one call and print digests as upper-case hexadecimal. A probe
 * subclass exposes the length words and buffers, and two stream buffers imitate short reads and a
 * failing device. Beyond digests, the tests pin the object's rules: Init must come before Update
 * and Final, and Final wipes the state and needs a new Init. SelfTest leaves the receiver as it
 * was, the bit count carries into its high word, and a stream failure reaches the caller with
 * earlier bytes still hashed.
 */
#include "LuSha1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::uint8_t* digest, std::size_t size = 20) {
  // Upper-case digits, matching how the expected digests are written.
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    // High nibble first, so a byte 0xAB prints as "AB".
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return text;
}

// Bytes (i * 7 + 3) mod 256, i from 0: a message without long runs, so a dropped or repeated byte shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + 3) & 255);
  return bytes;
}

std::string DigestOf(TSha1Engine engine, const std::string& message) {
  // Uses a fresh object each call, with Init, a single Update and Final; the size is narrowed to
  // the 32-bit count Update takes, which every message here fits.
  TluSha1 sha(engine);
  sha.Init();
  sha.Update(message.data(), static_cast<std::uint32_t>(message.size()));
  std::uint8_t digest[20];
  sha.Final(digest);
  return Hex(digest);
}

// Gives tests a view of the state the object must wipe.
class TSha1Probe : public TluSha1 {
public:
  using TluSha1::TluSha1;
  bool AllZero() const {
    std::uint8_t zeros[64] = {};
    // Covers both length words, the buffer index and the block buffer; CurrentHash is compared
    // over its own size against the same zero array.
    return LenHi == 0 && LenLo == 0 && Index == 0 &&
           std::memcmp(CurrentHash, zeros, sizeof CurrentHash) == 0 &&
           std::memcmp(HashBuffer, zeros, sizeof HashBuffer) == 0;
  }
  bool Initialized() const { return fInitialized; }
  std::uint32_t Hi() const { return LenHi; }
  std::uint32_t Lo() const { return LenLo; }
  void SetLength(std::uint32_t hi, std::uint32_t lo) {
    LenHi = hi;
    LenLo = lo;
  }
};

// A stream buffer that hands out at most `chunk` bytes per read, as pipes and sockets do.
class TChunkyBuf : public std::streambuf {
public:
  TChunkyBuf(std::string data, std::size_t chunk) : FData(std::move(data)), FChunk(chunk) {}

protected:
  std::streamsize xsgetn(char* out, std::streamsize n) override {
    // Returns the smallest of what was asked, the chunk and what is left, so a request for 8192
    // bytes with a 1000-byte chunk gets 1000.
    const std::size_t take = std::min({static_cast<std::size_t>(n), FChunk, FData.size() - FPos});
    std::memcpy(out, FData.data() + FPos, take);
    FPos += take;
    return static_cast<std::streamsize>(take);
  }
  int_type underflow() override {
    // Peeks without consuming, so the stream can see that data remains without FPos moving; it
    // reports eof once FPos reaches the end.
    return FPos < FData.size() ? traits_type::to_int_type(FData[FPos]) : traits_type::eof();
  }

private:
  std::string FData;
  std::size_t FChunk;
  std::size_t FPos = 0;
};

class Sha1Engines : public ::testing::TestWithParam<TSha1Engine> {
protected:
  void SetUp() override {
    // Only the SHA-extension case is skipped on processors without them; the portable case always
    // runs.
    if (GetParam() == TSha1Engine::ShaNi && !Sha1ShaNiAvailable())
      GTEST_SKIP() << "this processor has no SHA extensions";
  }
};

TEST_P(Sha1Engines, UsesTheRequestedEngine) {
  // Engine() must report the engine given to the constructor.
  EXPECT_EQ(TluSha1(GetParam()).Engine(), GetParam());
}

TEST_P(Sha1Engines, KnownDigests) {
  const struct {
    const char* Name;
    std::string Message;
    const char* Digest;
  } cases[] = {
      {.Name = "empty", .Message = "", .Digest = "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
      {.Name = "abc", .Message = "abc", .Digest = "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {.Name = "two-block FIPS message",
       .Message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       .Digest = "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
      {.Name = "million a",
       .Message = std::string(1000000, 'a'),
       .Digest = "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
      {.Name = "fox",
       .Message = "The quick brown fox jumps over the lazy dog",
       .Digest = "2FD4E1C67A2D28FCED849EE1BB76E7391B93EB12"},
      // Around the padding boundary: up to 55 bytes finish in one block, 56 to 63 need two.
      {.Name = "55", .Message = Pattern(55), .Digest = "DDF57317EF34BFEE3B6DF83D359098930EB278BC"},
      {.Name = "56", .Message = Pattern(56), .Digest = "A0D492BB0FC889D0ECA3BC137066AB6F4F74F369"},
      {.Name = "63", .Message = Pattern(63), .Digest = "C55856749BEF509BDFE6BFEBFC7BF4E793E82132"},
      {.Name = "64", .Message = Pattern(64), .Digest = "BEDE92BE29C3874E1B54DDC77988D606FC857A8E"},
      {.Name = "65", .Message = Pattern(65), .Digest = "B05A80522B053D6DC7E0A517D0E70212C7DAD11F"},
      {.Name = "119", .Message = Pattern(119), .Digest = "504E27376A6E0F0DBA8295B85CB25DC4DFA17D23"},
      {.Name = "120", .Message = Pattern(120), .Digest = "82134B02FB3F702491BE9BED581EEAB59334ACB2"},
      {.Name = "128", .Message = Pattern(128), .Digest = "A09133E6730FFE899EFB70204CB5646CD5DC24EE"},
  };
  // A 55-byte message plus the 0x80 byte and the 8-byte length fills exactly 64 bytes; from 56
  // bytes on the length no longer fits, which is why those cases exercise a second padding block.
  for (const auto& c : cases)
    EXPECT_EQ(DigestOf(GetParam(), c.Message), c.Digest) << c.Name;
}

TEST_P(Sha1Engines, SplitUpdatesMatchOneShot) {
  // The sizes sit at block and padding edges; 130 and 200 span more than two blocks.
  for (const std::size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 130u, 200u}) {
    const std::string message = Pattern(size);
    const std::string whole = DigestOf(GetParam(), message);
    // first visits every split point and second steps by 17 from it, so the splits land both
    // inside blocks and on their edges without trying every pair.
    for (std::size_t first = 0; first <= size; ++first) {
      for (std::size_t second = first; second <= size; second += 17) {
        TluSha1 sha(GetParam());
        sha.Init();
        sha.Update(message.data(), static_cast<std::uint32_t>(first));
        // A zero-length Update between the parts must change nothing.
        sha.Update(message.data() + first, 0);
        sha.Update(message.data() + first, static_cast<std::uint32_t>(second - first));
        // The last part always ends at size, so the four calls together cover the message exactly
        // once.
        sha.Update(message.data() + second, static_cast<std::uint32_t>(size - second));
        std::uint8_t digest[20];
        sha.Final(digest);
        ASSERT_EQ(Hex(digest), whole) << "size " << size << " split at " << first << " and " << second;
      }
    }
    // One byte per call.
    TluSha1 sha(GetParam());
    sha.Init();
    for (const char byte : message)
      sha.Update(&byte, 1);
    std::uint8_t digest[20];
    sha.Final(digest);
    EXPECT_EQ(Hex(digest), whole) << "size " << size << " byte by byte";
  }
}

TEST_P(Sha1Engines, SelfTestPasses) {
  TSha1Probe sha(GetParam());
  EXPECT_TRUE(sha.SelfTest());
  EXPECT_FALSE(sha.Initialized()) << "the self-test uses an instance of its own";
}

TEST_P(Sha1Engines, SelfTestLeavesTheReceiverAlone) {
  TluSha1 sha(GetParam());
  sha.Init();
  sha.Update("ab", 2);
  // SelfTest runs between two Updates, and Final must still give the digest of "ab" + "c" = "abc".
  EXPECT_TRUE(sha.SelfTest());
  sha.Update("c", 1);
  std::uint8_t digest[20];
  sha.Final(digest);
  EXPECT_EQ(Hex(digest), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

INSTANTIATE_TEST_SUITE_P(Torrent, Sha1Engines, ::testing::Values(TSha1Engine::Portable, TSha1Engine::ShaNi),
                         [](const auto& info) {
                           // Names each instantiation after its engine, so test names show which
                           // one failed.
                           return info.param == TSha1Engine::ShaNi ? "ShaNi" : "Portable";
                         });

TEST(Torrent, Sha1BlockFunctionsAgree) {
  if (!Sha1ShaNiAvailable())
    GTEST_SKIP() << "this processor has no SHA extensions";
  // A fixed seed makes the random blocks and starting states repeat on every run.
  std::mt19937 random(20261213);
  // 257 blocks of 64 bytes; each count below uses a prefix of this buffer.
  std::vector<std::uint8_t> data(64 * 257);
  for (auto& byte : data)
    byte = static_cast<std::uint8_t>(random());
  for (const std::size_t blocks : {1u, 2u, 3u, 16u, 257u}) {
    std::uint32_t portable[5], shaNi[5];
    for (int i = 0; i < 5; ++i)
      portable[i] = shaNi[i] = static_cast<std::uint32_t>(random());
    Sha1BlocksPortable(portable, data.data(), blocks);
    Sha1BlocksShaNi(shaNi, data.data(), blocks);
    // The raw block functions are compared with no padding, over 1 to 257 blocks.
    EXPECT_EQ(0, std::memcmp(portable, shaNi, sizeof portable)) << blocks << " blocks";
  }
}

TEST(Torrent, Sha1Constants) {
  TluSha1 sha;
  // Id 2, "SHA1" and 160 bits are fixed; the setters below are accepted but leave them unchanged.
  EXPECT_EQ(sha.Id(), 2);
  EXPECT_EQ(sha.Algorithm(), "SHA1");
  EXPECT_EQ(sha.HashSize(), 160);
  sha.SetId(7);
  sha.SetAlgorithm("MD5");
  sha.SetHashSize(128);
  EXPECT_EQ(sha.Id(), 2);
  EXPECT_EQ(sha.Algorithm(), "SHA1");
  EXPECT_EQ(sha.HashSize(), 160);
}

TEST(Torrent, Sha1RefusesUseWithoutInit) {
  std::uint8_t digest[20];
  TSha1Probe fresh;
  EXPECT_THROW(fresh.Update("a", 1), EluHash);
  // Even an empty Update throws without Init.
  EXPECT_THROW(fresh.Update("", 0), EluHash);
  EXPECT_THROW(fresh.Final(digest), EluHash);

  TluSha1 sha;
  sha.Init();
  sha.Final(digest);
  try {
    // The first Final ended the initialised state, so a second one throws with this message.
    sha.Final(digest);
    ADD_FAILURE() << "a second Final must fail";
  } catch (const EluHash& error) {
    EXPECT_STREQ(error.what(), "Hash not initialized");
  }
  EXPECT_THROW(sha.Update("a", 1), EluHash);

  sha.Init();
  // Burn after Init also drops the initialised state.
  sha.Burn();
  EXPECT_THROW(sha.Final(digest), EluHash);
}

TEST(Torrent, Sha1WipesItsStateAfterFinal) {
  TSha1Probe sha;
  sha.Init();
  const std::string message = Pattern(100); // leaves 36 bytes in the buffer
  sha.Update(message.data(), 100);
  EXPECT_FALSE(sha.AllZero());
  std::uint8_t digest[20];
  sha.Final(digest);
  // The 36 buffered bytes must be wiped as well as the counters.
  EXPECT_TRUE(sha.AllZero());
  EXPECT_FALSE(sha.Initialized());
}

TEST(Torrent, Sha1InitStartsOver) {
  TluSha1 sha;
  sha.Init();
  sha.Update("something else", 14);
  // The second Init discards the 14 bytes hashed before it, so the digest is that of "abc" alone.
  sha.Init();
  // UTF-16 "abc" hashes as its three ASCII bytes, as the expected digest shows.
  sha.UpdateStr(u"abc");
  std::uint8_t digest[20];
  sha.Final(digest);
  EXPECT_EQ(Hex(digest), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

TEST(Torrent, Sha1BitCountCarriesIntoHighWord) {
  TSha1Probe sha;
  sha.Init();
  sha.SetLength(0, 0xFFFFFFF8u);
  // 0xFFFFFFF8 + 16 = 0x100000008: the low word wraps to 8 and 1 carries into the high word.
  sha.Update("ab", 2); // 16 more bits wrap the low word
  EXPECT_EQ(sha.Hi(), 1u);
  EXPECT_EQ(sha.Lo(), 8u);
  // Init resets both words; a single byte then counts as 8 bits with no carry.
  sha.Init();
  sha.Update(Pattern(1).data(), 1);
  EXPECT_EQ(sha.Hi(), 0u);
  EXPECT_EQ(sha.Lo(), 8u);
}

TEST(Torrent, Sha1UpdateStrHashesUtf8) {
  TluSha1 sha;
  std::uint8_t digest[20];
  sha.Init();
  // Empty text hashes like the empty message, the first known digest.
  sha.UpdateStr(u"");
  sha.Final(digest);
  EXPECT_EQ(Hex(digest), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  sha.Init();
  // Non-ASCII text is hashed as its UTF-8 bytes.
  sha.UpdateStr(u"名称");
  sha.Final(digest);
  EXPECT_EQ(Hex(digest), "1BE7AE4FC2571D6FE52D4A109018A6D5873C1B4F");
}

TEST(Torrent, Sha1UpdateStream) {
  const std::string data = std::string(1000000, 'a');
  const struct {
    const char* Name;
    std::size_t Chunk;    // most bytes a single read of the stream gives
    std::uint64_t Size;   // bytes asked for
    std::string Expected; // digest of what must end up hashed
  } cases[] = {
      {.Name = "whole stream in 8192-byte reads",
       .Chunk = 1 << 20,
       .Size = 1000000,
       .Expected = "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
      {.Name = "short reads hash what came",
       .Chunk = 1000,
       .Size = 1000000,
       .Expected = DigestOf(TSha1Engine::Auto, std::string(1000000, 'a').substr(0, 122 * 1000 + 576))},
      {.Name = "size beyond the stream",
       .Chunk = 1 << 20,
       .Size = 5000000,
       .Expected = "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
      {.Name = "part of the stream",
       .Chunk = 1 << 20,
       .Size = 3,
       .Expected = DigestOf(TSha1Engine::Auto, "aaa")},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh buffer and stream, because reading consumes them.
    TChunkyBuf buffer(data, c.Chunk);
    std::istream stream(&buffer);
    TluSha1 sha;
    sha.Init();
    // Size caps what is hashed: asking for more than the stream holds hashes all of it, asking for
    // 3 hashes "aaa", and with 1000-byte reads only the prefix fixed in the case ends up hashed.
    sha.UpdateStream(stream, c.Size);
    std::uint8_t digest[20];
    sha.Final(digest);
    EXPECT_EQ(Hex(digest), c.Expected) << c.Name;
  }
}

// Gives its bytes, then fails the way a disk or a network stream fails: its buffer raises.
class TFailingBuf : public std::streambuf {
public:
  explicit TFailingBuf(std::string data) : FData(std::move(data)) {}

protected:
  std::streamsize xsgetn(char* out, std::streamsize n) override {
    // Throws once the data is used up instead of returning 0, like a device that fails in the
    // middle of a read.
    if (FPos == FData.size())
      throw std::runtime_error("device gone");
    const std::size_t take = std::min(static_cast<std::size_t>(n), FData.size() - FPos);
    std::memcpy(out, FData.data() + FPos, take);
    FPos += take;
    return static_cast<std::streamsize>(take);
  }
  // Always reports eof, so bytes come out only through xsgetn.
  int_type underflow() override { return traits_type::eof(); }

private:
  std::string FData;
  std::size_t FPos = 0;
};

TEST(Torrent, Sha1UpdateStreamPropagatesAFailingStream) {
  const std::string data(10000, 'b');
  const struct {
    const char* Name;
    std::ios::iostate Exceptions;
    const char* Message; // of the error that reaches the caller
  } cases[] = {
      {.Name = "stream without an exception mask",
       .Exceptions = std::ios::goodbit,
       .Message = "Stream read error"},
      {.Name = "stream that raises its own error", .Exceptions = std::ios::badbit, .Message = "device gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFailingBuf buffer(data);
    std::istream stream(&buffer);
    // With an empty mask the istream catches the buffer's exception and only sets badbit, so
    // UpdateStream must raise its own error; with badbit in the mask the istream rethrows the
    // buffer's exception to the caller.
    stream.exceptions(c.Exceptions);
    TluSha1 sha;
    sha.Init();
    try {
      // Asks for 20000 bytes of 10000, so the read past the data reaches the throwing buffer.
      sha.UpdateStream(stream, 20000);
      ADD_FAILURE() << "the failure was swallowed";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
    }
    // What came before the failure stays hashed.
    std::uint8_t digest[20];
    // Final still succeeds after the exception: the 10000 bytes read before it were hashed and the
    // object stays initialised.
    sha.Final(digest);
    EXPECT_EQ(Hex(digest), DigestOf(TSha1Engine::Auto, data));
  }
}

TEST(Torrent, Sha1DigestOneShot) {
  // Hashes in one call; the result's data() holds the 20 digest bytes that Hex prints.
  const auto digest = Sha1Digest("abc", 3);
  EXPECT_EQ(Hex(digest.data()), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

} // namespace
