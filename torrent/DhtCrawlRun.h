#pragma once
// The module's side of the DHT crawler (TDhtCrawler in LuDhtCrawler.h says what a run does and how it
// stays polite and bounded): the libtorrent node, the sampling, the metadata fetches and the writes into
// the index. Lives in the swarm module only (SwarmModule.h).

#include "LuDhtCrawler.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

/// Crawls until `stop` is set, the options' Duration or MaxTorrents; `publish` gets the progress about
/// once a second and the last one (Running false) before the return, which returns it too. A run that
/// cannot start (the index cannot be opened, the node cannot listen) ends at once with Error set.
TDhtCrawlerProgress RunDhtCrawl(const TDhtCrawlerOptions& options, const std::atomic<bool>& stop,
                                const std::function<void(const TDhtCrawlerProgress&)>& publish);

/// The index's record of the torrent whose info dictionary is `info` (the bencoded bytes as a peer sent
/// them): name, files (pad files left out) and their sizes, first seen now. Nothing when `info` does not
/// hash to `hash` or is no readable info dictionary.
[[nodiscard]] std::optional<TIndexRecord> IndexRecordFromInfo(const std::array<std::uint8_t, 20>& hash,
                                                              std::string_view info);
