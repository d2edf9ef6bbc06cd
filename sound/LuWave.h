#pragma once
// A wave player together with the sound bytes and a few figures derived from them; dialogs own one each
// and play it on show when configured to.

#include "LuWavePlayer.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>
#include <vector>

class TluWave {
public:
  TluWave() = default;
  TluWave(const TluWave&) = delete;
  TluWave& operator=(const TluWave&) = delete;

  [[nodiscard]] TluWavePlayer& WavePlayer() { return FWavePlayer; }
  /// The sound bytes.
  [[nodiscard]] const std::vector<std::uint8_t>& Stream() const { return FMem; }
  /// Size of the loaded data in bytes; callers play only when it is above 0.
  [[nodiscard]] std::uint32_t FileSize() const { return FWaveSize; }
  /// Length in milliseconds, from the WAVE header's bytes per second; 0 for other data.
  [[nodiscard]] std::uint32_t WaveLength() const { return FLength; }
  /// The player's header when it names a WAVE file, else zero.
  [[nodiscard]] const TluWAVHeader& WAVHeader() const { return FWAVHeader; }
  [[nodiscard]] bool Loop() const { return FWavePlayer.Loop(); }
  void SetLoop(bool value) { FWavePlayer.SetLoop(value); }
  /// Milliseconds played since the latest Play started (see TluWavePlayer::PlayedMilliseconds).
  [[nodiscard]] std::int64_t Position() const { return FWavePlayer.PlayedMilliseconds(); }

  /// Copies the bytes and loads the player from them; an empty input changes nothing. Throws
  /// EluWaveRead for fewer than 40 bytes.
  void LoadFromBytes(std::span<const std::uint8_t> bytes);
  /// All of the stream from its start.
  void LoadFromStream(std::istream& stream);
  /// Only when the file exists; a missing file changes nothing.
  void LoadFromFile(const std::filesystem::path& fileName);

  bool Play() { return FWavePlayer.Play(); }
  bool Stop() { return FWavePlayer.Stop(); }
  bool Reset() { return FWavePlayer.Reset(); }
  bool Pause() { return FWavePlayer.Pause(); }

  /// Forgets the sound: no bytes, zero header and figures.
  void Clear();
  /// Takes over the other wave's sound bytes and its Loop setting.
  void Assign(const TluWave& source);

private:
  TluWavePlayer FWavePlayer;
  std::vector<std::uint8_t> FMem;
  TluWAVHeader FWAVHeader{};
  std::uint32_t FWaveSize = 0;
  std::uint32_t FLength = 0;
};
