#include "BassDecoder.h"

#include "bass.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace bass {
namespace {

// A read-only file over caller memory for libsndfile's virtual I/O.
struct TMemoryFile {
  const std::uint8_t* Data;
  sf_count_t Size;
  sf_count_t Position;
};

sf_count_t MemLength(void* user) {
  return static_cast<TMemoryFile*>(user)->Size;
}

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<TMemoryFile*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR)
    base = file->Position;
  else if (whence == SEEK_END)
    base = file->Size;
  else if (whence != SEEK_SET)
    return -1;
  // Offsets come from the file's own headers: refuse overflowing or out-of-file targets instead of wrapping.
  if ((offset > 0 && base > file->Size - offset) || base + offset < 0 || base + offset > file->Size)
    return -1;
  file->Position = base + offset;
  return file->Position;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
  auto* file = static_cast<TMemoryFile*>(user);
  if (count <= 0)
    return 0;
  const sf_count_t n = std::min(count, file->Size - file->Position);
  std::memcpy(ptr, file->Data + file->Position, static_cast<std::size_t>(n));
  file->Position += n;
  return n;
}

sf_count_t MemWrite(const void*, sf_count_t, void*) {
  return 0;
}

sf_count_t MemTell(void* user) {
  return static_cast<TMemoryFile*>(user)->Position;
}

struct TSndFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

int DecodeAudio(const std::uint8_t* data, std::size_t size, TDecodedPcm& out, std::size_t maxDecodedBytes) {
  out = {};
  if (data == nullptr || size == 0)
    return BASS_ERROR_FILEFORM;
  TMemoryFile file{data, static_cast<sf_count_t>(size), 0};
  SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
  SF_INFO info{};
  std::unique_ptr<SNDFILE, TSndFileCloser> sound(sf_open_virtual(&io, SFM_READ, &info, &file));
  if (!sound)
    return BASS_ERROR_FILEFORM;
  if (info.channels < 1 || info.channels > 8 || info.samplerate < 1 || info.samplerate > 384000)
    return BASS_ERROR_FORMAT;

  // The frame count in the header is only a hint (and forged headers lie), so decode in pieces and let the
  // size limit, not the header, bound what is kept.
  const std::size_t maxSamples = maxDecodedBytes / sizeof(std::int16_t);
  constexpr sf_count_t kPieceFrames = 4096;
  std::vector<std::int16_t> piece(static_cast<std::size_t>(kPieceFrames) * info.channels);
  for (;;) {
    const sf_count_t frames = sf_readf_short(sound.get(), piece.data(), kPieceFrames);
    if (frames <= 0)
      break;
    const std::size_t samples = static_cast<std::size_t>(frames) * info.channels;
    if (out.Samples.size() + samples > maxSamples) {
      out = {};
      return BASS_ERROR_MEM;
    }
    out.Samples.insert(out.Samples.end(), piece.begin(), piece.begin() + samples);
  }
  if (sf_error(sound.get()) != SF_ERR_NO_ERROR && out.Samples.empty())
    return BASS_ERROR_FILEFORM;
  out.Rate = info.samplerate;
  out.Channels = info.channels;
  return BASS_OK;
}

} // namespace bass
