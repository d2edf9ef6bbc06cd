// Feeds arbitrary bytes to the torrent reader. Any crash, sanitizer report or escaped exception other
// than the empty stream's read error is a finding, and so is a load without the file list that ends
// otherwise than the full one.

#include "LuMagnet.h"
#include "LuTorrentFile.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  TluTorrentFile torrent;
  try {
    (void)torrent.LoadFromStream(stream);
  } catch (const EReadError&) {
    return 0;
  }
  // Touch everything the viewer and the commands read, so sanitizers see every field.
  std::size_t total = torrent.InfoHask().size() + torrent.TorrentName().size() + torrent.LoadError().size() +
                      static_cast<std::size_t>(torrent.TotalSize() & 1);
  // A torrent without a hash (no "info", or v2-only) has no magnet link; the link refuses it.
  if (!torrent.InfoHask().empty())
    total += TorrentMagnetLink(torrent).size();
  for (int i = 0; i < torrent.FileCount(); ++i) {
    const TBencodFile file = torrent.GetFile(i);
    total += file.Path.size() + file.FileName.size() + static_cast<std::size_t>(file.Size & 1);
  }
  for (const auto& tracker : torrent.Announces())
    total += tracker.size();
  for (const auto& seed : torrent.WebSeeds())
    total += seed.size();
  total += torrent.InfoHashV2().size() + torrent.Encoding().size() + torrent.Comment().size() +
           torrent.Publisher().size() + torrent.PublisherUrl().size() + torrent.Createdby().size();
  // A load without the file list must come to the same end: loaded or refused for the same reason, with
  // the same hash.
  TluTorrentFile listless;
  listless.SetListFiles(false);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (listless.LoadFromBytes(bytes) != torrent.Loaded() || listless.LoadError() != torrent.LoadError() ||
      listless.InfoHask() != torrent.InfoHask())
    __builtin_trap();
  static volatile std::size_t sink;
  sink = total;
  (void)sink;
  return 0;
}
