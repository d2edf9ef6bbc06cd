#pragma once
// Turns the bytes of a sound file into 16-bit PCM samples.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bass {

/// Decoded sound: interleaved 16-bit samples of `Channels` channels at `Rate` frames per second.
struct TDecodedPcm {
  int Rate = 0;
  int Channels = 0;
  std::vector<std::int16_t> Samples;

  [[nodiscard]] std::size_t Frames() const { return Channels > 0 ? Samples.size() / Channels : 0; }
};

/// The most decoded bytes one stream may hold (about 25 minutes of 44.1 kHz stereo); longer sounds fail
/// with BASS_ERROR_MEM instead of exhausting memory.
inline constexpr std::size_t kMaxDecodedBytes = std::size_t(256) << 20;

/// Decodes a complete file held in memory (any format libsndfile reads: WAV, FLAC, OGG/Vorbis, MP3, ...).
/// `data` is read during the call only. Returns BASS_OK and fills `out`, or a BASS error code:
/// BASS_ERROR_FILEFORM for data no decoder recognises, BASS_ERROR_FORMAT for a channel count or sample
/// rate outside 1..8 channels and 1 Hz..384 kHz, BASS_ERROR_MEM for sounds above kMaxDecodedBytes.
[[nodiscard]] int DecodeAudio(const std::uint8_t* data, std::size_t size, TDecodedPcm& out,
                              std::size_t maxDecodedBytes = kMaxDecodedBytes);

} // namespace bass
