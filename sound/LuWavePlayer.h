#pragma once
// Plays a sound held in memory through the wave-out device, streaming it in eight buffers of about a
// sixty-fourth of a second each, with pause, restart, repetition and a notice at the end. Understands
// RIFF WAVE data and, failing that, raw MPEG audio.
//
// Threads: the device hands finished buffers back on its own thread; the player carries each notice over
// to the thread that created it (a queued call, so that thread needs a running Qt event loop) and does
// all buffer handling there. Use a player from that one thread only.

#include "LuWaveFormat.h"
#include "SdlWaveOut.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

enum TluWavePlayingState { wpStopped = 0, wpPlaying = 1, wpPaused = 2 };

/// Fewer than the 40 header bytes: the stream read error.
class EluWaveRead : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TluWavePlayer {
public:
  using TNotify = std::function<void()>;
  /// Makes the beep that marks a playback that cannot start; `type` is the question-mark kind, 0x20.
  using TBeepProc = void (*)(unsigned type);

  static constexpr int kBufferCount = 8;
  static constexpr unsigned kBeepQuestion = 0x20;
  /// No buffer larger than this is allocated, whatever rate and block size a header claims.
  static constexpr std::int64_t kMaxBufferSize = 1 << 20;

  TluWavePlayer();
  virtual ~TluWavePlayer();
  TluWavePlayer(const TluWavePlayer&) = delete;
  TluWavePlayer& operator=(const TluWavePlayer&) = delete;

  /// Copies the sound bytes (an empty input changes nothing) and reads the 40-byte header. Throws
  /// EluWaveRead when there are fewer than 40 bytes (the bytes are kept; playback then cannot start).
  void LoadFromBytes(std::span<const std::uint8_t> bytes);
  /// All of the stream from its start.
  void LoadFromStream(std::istream& stream);
  /// Throws std::runtime_error naming the file when it cannot be read.
  void LoadFromFile(const std::filesystem::path& fileName);

  /// Starts playback (true), resumes when paused, false when already playing or when playback cannot
  /// start (then it beeps if BeepAtLeast). Never throws.
  virtual bool Play();
  /// Stops and gives the device and the buffers back; false when already stopped or the device refuses.
  virtual bool Stop();
  /// Stops at once, all queued buffers coming back, and gives the device and the buffers back. Raises no
  /// OnFinishedPlayback.
  virtual bool Reset();
  /// Playing -> paused, paused -> playing; false when stopped or on a device error.
  virtual bool Pause();

  [[nodiscard]] bool Loop() const { return FRepeat; }
  void SetLoop(bool value) { FRepeat = value; }
  /// How many times Play plays the sound; 0 and 1 both play it once.
  [[nodiscard]] int Loops() const { return FDesiredLoops; }
  void SetLoops(int value) { FDesiredLoops = value; }
  [[nodiscard]] bool BeepAtLeast() const { return FBeepAtLeast; }
  void SetBeepAtLeast(bool value) { FBeepAtLeast = value; }
  [[nodiscard]] TluWavePlayingState State() const { return FState; }
  [[nodiscard]] int PlayingBufferCount() const { return FPlayingBufferCount; }
  [[nodiscard]] const TluWAVHeader& WAVHeader() const { return FWAVHeader; }
  /// Bytes per streaming buffer of the latest Play.
  [[nodiscard]] int BufferSize() const { return FBufferSize; }
  /// Sample frames of sound played since the latest Play started, repetitions included; kept after the
  /// playback ends until the next Play.
  [[nodiscard]] std::uint64_t PlayedFrames() const { return FDevice ? FDevice->PlayedFrames() : 0; }
  /// The same in milliseconds.
  [[nodiscard]] std::int64_t PlayedMilliseconds() const;
  /// Why the latest Play could not start ("MM System Error: 32", "no wave or MPEG format").
  [[nodiscard]] const std::string& LastError() const { return FLastError; }
  /// The sound bytes.
  [[nodiscard]] const std::vector<std::uint8_t>& Source() const { return FSource; }

  /// Raised on the player's thread after the last buffer came back and the device was closed.
  TNotify OnFinishedPlayback;

  /// The process-wide beep; the default plays a short tone through SDL. Returns the previous one.
  static TBeepProc SetBeepProc(TBeepProc proc);

private:
  void StartPlayback();
  void FillBuffer(int index);
  void BuffersReturned();
  void BufferDone(TWaveOutBuffer& buffer);
  void FinishPlayback();
  void ReleaseBuffers();

  std::unique_ptr<TSdlWaveOut> FDevice;
  std::array<TWaveOutBuffer, kBufferCount> FBuffers;
  bool FBuffersAllocated = false;
  bool FRepeat = false;
  int FBufferSize = 0;
  std::int64_t FDataStart = 0;
  std::int64_t FDataEnd = 0;
  std::int64_t FPosition = 0;
  int FLoopsToPlay = 0;
  int FDesiredLoops = 0;
  int FPlayingBufferCount = 0;
  TluWavePlayingState FState = wpStopped;
  std::vector<std::uint8_t> FSource;
  bool FBeepAtLeast = false;
  TluWAVHeader FWAVHeader{};
  std::string FLastError;
  /// Lives on the creating thread; queued calls to it carry the device's notices over.
  std::unique_ptr<QObject> FWnd;
};
