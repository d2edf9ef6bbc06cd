#include "LuHash.h"

#include "LuUtf8.h"

#include <array>
#include <ios>
#include <istream>

void TluHash::UpdateStream(std::istream& stream, std::uint64_t size) {
  constexpr std::uint64_t kChunk = 8192;
  std::array<char, kChunk> buffer;
  const auto readAndHash = [&](std::uint64_t want) {
    // A stream whose exception mask asks for it raises its own error from read() itself.
    stream.read(buffer.data(), static_cast<std::streamsize>(want));
    const auto got = static_cast<std::uint32_t>(stream.gcount());
    Update(buffer.data(), got);
    // A failing stream (badbit: its buffer raised or the device failed) is an error, not a short read;
    // what it gave before stays hashed.
    if (stream.bad())
      throw std::ios_base::failure("Stream read error");
    // A short read leaves eof/fail set; clear them so the next read continues from where the stream is.
    if (got < want)
      stream.clear(stream.rdstate() & ~(std::ios::failbit | std::ios::eofbit));
  };
  for (std::uint64_t i = 0; i < size / kChunk; ++i)
    readAndHash(kChunk);
  if (size % kChunk != 0)
    readAndHash(size % kChunk);
}

void TluHash::UpdateStr(std::u16string_view text) {
  if (text.empty())
    return;
  const std::string bytes = lu::ToUtf8(text);
  Update(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}
