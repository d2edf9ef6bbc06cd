#pragma once
// The crawler behind the local DHT index: a DHT node of its own (libtorrent) that asks other nodes for
// samples of the info hashes they store (BEP 51, sample_infohashes), fetches the info dictionary of
// every hash the index does not hold yet from that torrent's peers (BEP 9, the metadata extension) and
// writes name, size and files into the index (DhtIndexStore.h). Nothing but metadata is ever
// downloaded: a torrent is removed the moment its info dictionary is in, and its piece data would go
// nowhere anyway (libtorrent's disk access is disabled).
//
// Polite and bounded, whatever the network sends:
// - a node is asked again only after the interval it asked for (and never sooner than MinInterval);
//   queries go out at most QueriesPerSecond; a node waiting out a long interval is remembered
//   (MaxResting) so that meeting it again does not bring it back early;
// - at most MaxFetches metadata fetches run at once, each for at most FetchTimeout;
// - the known and resting nodes, the queue of new hashes and the hashes that failed recently are capped
//   (MaxNodes, MaxResting, MaxPending, MaxRemembered), and an info dictionary over kMaxMetadataBytes is
//   refused;
// - an info dictionary that does not hash to its info hash is dropped;
// - the crawler never announces itself as a peer of a torrent it asks about.
//
// libtorrent lives in the swarm module (SwarmModule.h), loaded by the first Run(); a module that cannot be
// loaded ends the run at once with Error saying so.
//
// Threads: Run() works on the calling thread; Start() runs it on a thread of its own (for a window).
// Stop() may be called from any thread and from a signal handler. Writes go into the index in one
// transaction per batch (about a second), and a stop commits the last batch, so nothing found is lost.
//
//   TDhtCrawler crawler(options);
//   crawler.OnProgress = [](const TDhtCrawlerProgress& p) { ... };   // about once a second
//   crawler.Start();            ...          crawler.Stop(); crawler.Wait();

#include "DhtIndexStore.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct TDhtCrawlerOptions {
  std::filesystem::path Database;
  /// Where the DHT node listens (libtorrent's listen_interfaces: "ADDR:PORT", several comma-separated).
  /// A loopback address (127.x, [::1]) lifts the DHT's rules against private addresses, for tests and
  /// demonstrations on one machine.
  std::string Listen = "0.0.0.0:0";
  /// "HOST:PORT" of nodes to join the DHT through; empty: the well-known public routers.
  std::vector<std::string> Bootstrap;
  /// Stop after this long; 0: run until Stop().
  std::chrono::seconds Duration{0};
  /// Stop once this many torrents were added to the index; 0: no limit.
  std::int64_t MaxTorrents = 0;

  /// Offer encrypted connections to peers first (libtorrent's default; a peer that does not take them is
  /// asked again in plaintext). Off: plaintext only.
  bool EncryptedPeers = true;

  int MaxFetches = 16;
  std::chrono::seconds FetchTimeout{60};
  int QueriesPerSecond = 10;
  std::chrono::seconds MinInterval{60};
  std::size_t MaxNodes = 5000;
  /// Nodes waiting out a long interval (libtorrent's nodes ask for six hours): at 10 queries a second,
  /// six hours of them.
  std::size_t MaxResting = 250'000;
  std::size_t MaxPending = 5000;
  std::size_t MaxRemembered = 100'000;
};

/// A snapshot of a run.
struct TDhtCrawlerProgress {
  std::chrono::milliseconds Elapsed{0};
  std::uint64_t Queries = 0;          ///< sample requests sent
  std::uint64_t Replies = 0;          ///< sample replies received
  std::uint64_t HashesSampled = 0;    ///< info hashes in those replies
  std::uint64_t NewHashes = 0;        ///< of those, hashes the index did not hold, queued for metadata
  std::uint64_t HashesDropped = 0;    ///< new hashes not queued because the queue was full
  std::uint64_t MetadataFetched = 0;  ///< torrents added to the index in this run
  std::uint64_t MetadataFailed = 0;   ///< no peer sent the metadata in time
  std::uint64_t MetadataRejected = 0; ///< metadata refused: wrong hash, too large, unreadable
  int FetchesRunning = 0;
  std::size_t NodesKnown = 0;   ///< nodes that may be asked soon
  std::size_t NodesResting = 0; ///< nodes waiting out a long interval
  std::size_t Pending = 0;
  std::size_t Remembered = 0;
  double Rate = 0; ///< torrents added per minute, over the run
  std::int64_t TorrentsInIndex = 0;
  std::uint64_t DatabaseBytes = 0; ///< the index file and its log
  bool Running = false;
  std::string Error; ///< why a run ended early (cannot open the index, cannot listen)
};

class TDhtCrawler {
public:
  /// Metadata larger than this is refused (a real info dictionary is rarely over 1 MiB).
  static constexpr int kMaxMetadataBytes = 4 << 20;

  explicit TDhtCrawler(TDhtCrawlerOptions options);
  /// Stops a run started with Start() and waits for it (a few seconds at most).
  ~TDhtCrawler();
  TDhtCrawler(const TDhtCrawler&) = delete;
  TDhtCrawler& operator=(const TDhtCrawler&) = delete;

  /// Called on the crawler's thread about once a second and once at the end (Running false then).
  std::function<void(const TDhtCrawlerProgress&)> OnProgress;

  /// Crawls on the calling thread until Stop(), Duration or MaxTorrents; returns the last progress.
  /// A run that cannot start (the index cannot be opened, the node cannot listen) returns at once with
  /// Error set.
  TDhtCrawlerProgress Run();
  /// Run() on a thread of its own; false when one already runs.
  bool Start();
  /// Asks the run to end; it commits its last batch and returns within about a second. Async-signal-safe.
  void Stop() noexcept { FStop.store(true); }
  /// Waits for the thread of Start().
  void Wait();
  [[nodiscard]] bool Running() const { return FRunning.load(); }
  /// The latest progress; any thread.
  [[nodiscard]] TDhtCrawlerProgress Progress() const;

private:
  void Publish(const TDhtCrawlerProgress& progress);

  TDhtCrawlerOptions FOptions;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FRunning{false};
  mutable std::mutex FProgressLock;
  TDhtCrawlerProgress FProgress;
  std::thread FThread;
};

/// True when every listen address of `listen` ("ADDR:PORT,...") is a loopback address.
[[nodiscard]] bool IsLoopbackListen(const std::string& listen);
