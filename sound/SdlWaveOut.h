#pragma once
// The wave-out device of the wave player, on SDL audio: buffers are queued in order, played, and handed
// back as "done"; the owner hears of returned buffers through a notice from the audio thread and takes
// them on its own thread. PCM (8, 16, 24, 32 bits), 32-bit float and MPEG Layer III data are accepted;
// MPEG buffers are decoded with mpg123 as they are written.

#include "LuWaveFormat.h"
#include "SdlAudio.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

/// One streaming buffer, after the wave-out buffer header.
struct TWaveOutBuffer {
  static constexpr std::uint32_t kDone = 0x01;
  static constexpr std::uint32_t kPrepared = 0x02;
  static constexpr std::uint32_t kInQueue = 0x10;

  std::vector<std::uint8_t> Data; ///< its size is the buffer's capacity
  std::uint32_t Length = 0;       ///< bytes in use
  std::uint32_t Flags = 0;
  std::uintptr_t User = 0; ///< the player keeps the buffer's index here
  std::uint32_t Loops = 1;
};

class TSdlWaveOut {
public:
  /// Result codes, numbered after the system's wave-out results.
  static constexpr int kOk = 0;
  static constexpr int kError = 1;
  static constexpr int kBadDevice = 2;
  static constexpr int kInvalidHandle = 5;
  static constexpr int kInvalidParam = 11;
  static constexpr int kBadFormat = 32;
  static constexpr int kStillPlaying = 33;
  static constexpr int kUnprepared = 34;

  /// Called on the audio thread whenever buffers came back; keep it short and thread-safe.
  using TNotify = std::function<void()>;

  TSdlWaveOut();
  ~TSdlWaveOut();
  TSdlWaveOut(const TSdlWaveOut&) = delete;
  TSdlWaveOut& operator=(const TSdlWaveOut&) = delete;

  /// Opens the default output for the format and starts it. kBadFormat for a format it cannot play,
  /// kBadDevice when no output opens.
  [[nodiscard]] int Open(const TWaveFormatEx& format, TNotify notify);
  [[nodiscard]] bool IsOpen() const { return FDevice != 0; }
  [[nodiscard]] int Prepare(TWaveOutBuffer& buffer);
  [[nodiscard]] int Unprepare(TWaveOutBuffer& buffer);
  /// Queues a prepared buffer. A buffer that gives no sound (an MPEG piece the decoder keeps for the
  /// next one) comes back at once.
  [[nodiscard]] int Write(TWaveOutBuffer& buffer);
  [[nodiscard]] int Pause();
  [[nodiscard]] int Restart();
  /// Stops at once: every queued buffer is marked done and waits in the done list.
  [[nodiscard]] int Reset();
  /// Closes the output; kStillPlaying while buffers are queued.
  [[nodiscard]] int Close();
  /// The buffers that came back since the last call, in the order they finished.
  [[nodiscard]] std::vector<TWaveOutBuffer*> TakeDone();
  /// Sample frames played since Open.
  [[nodiscard]] std::uint64_t PlayedFrames() const { return FPlayedFrames.load(); }
  /// Frames per second of the open output.
  [[nodiscard]] std::uint32_t Rate() const { return FRate; }

private:
  struct TQueued {
    TWaveOutBuffer* Buffer;
    std::vector<std::uint8_t> Pcm;
    std::size_t Pos = 0;
  };
  struct TDecoder;

  static void Callback(void* self, std::uint8_t* stream, int len);
  void Fill(std::uint8_t* stream, int len);
  void CloseDevice();

  std::unique_ptr<TSdlAudioUse> FAudio;
  std::uint32_t FDevice = 0;
  std::uint16_t FTag = 0;
  std::uint16_t FBits = 0;
  std::uint32_t FFrameBytes = 0;
  std::uint32_t FRate = 0;
  std::uint8_t FSilence = 0;
  std::unique_ptr<TDecoder> FDecoder;
  TNotify FNotify;
  std::mutex FLock;
  std::deque<TQueued> FQueue;
  std::vector<TWaveOutBuffer*> FDone;
  std::atomic<std::uint64_t> FPlayedFrames{0};
};
