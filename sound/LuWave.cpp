#include "LuWave.h"

#include <fstream>
#include <iterator>
#include <system_error>

void TluWave::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty())
    return;
  FMem.assign(bytes.begin(), bytes.end());
  FWavePlayer.LoadFromBytes(FMem);
  // A header left from an earlier WAVE must not describe data that is not WAVE.
  FWAVHeader = {};
  if (IsWaveHeader(FWavePlayer.WAVHeader()))
    FWAVHeader = FWavePlayer.WAVHeader();
  const std::uint32_t bytesPerMs = FWAVHeader.FormatEx.nAvgBytesPerSec / 1000;
  // A header claiming under 1000 bytes per second would divide by zero; such a length is unknown.
  FLength =
      FWAVHeader.FileSize >= 1 && bytesPerMs > 0 ? static_cast<std::uint32_t>(FMem.size() / bytesPerMs) : 0;
  FWaveSize = static_cast<std::uint32_t>(FMem.size());
}

void TluWave::LoadFromStream(std::istream& stream) {
  stream.seekg(0);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                        std::istreambuf_iterator<char>());
  LoadFromBytes(bytes);
}

void TluWave::LoadFromFile(const std::filesystem::path& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec))
    return;
  std::ifstream file(fileName, std::ios::binary);
  if (!file)
    throw std::runtime_error("Cannot open file \"" + fileName.string() + "\"");
  LoadFromStream(file);
}

void TluWave::Clear() {
  FWAVHeader = {};
  FMem.clear();
  FLength = 0;
  FWaveSize = 0;
}

void TluWave::Assign(const TluWave& source) {
  if (&source == this)
    return;
  if (source.FMem.empty())
    Clear();
  else
    LoadFromBytes(source.FMem);
  SetLoop(source.Loop());
}
