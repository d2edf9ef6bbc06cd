#pragma once
// Fetches a magnet link's torrent from the swarm rather than from a cache service: libtorrent asks the
// peers for the torrent's info dictionary through the metadata extension (BEP 9) and checks it against the
// link's info hash. Peers come from the link's trackers ("tr=") and peer addresses ("x.pe=") as given, and,
// when the request allows, from the DHT and the local network. libtorrent writes nothing itself (its disk
// access is disabled); the .torrent goes through a TTorrentTarget (TorrentTarget.h), so only the link's
// own torrent ever takes the final name "<hash>.torrent".
//
// Driving: no thread of the caller's is needed. libtorrent works on its own threads; what it reports is
// acted on, and every event raised, inside Step() (or Run() and Abort()) on the caller's thread. A window
// calls Step(0) from a timer a few times a second; a command-line loop calls Step(wait) until it returns
// false.
//
// A fetch ends with the torrent saved, at the time limit as a failure, or cancelled by Abort(), which
// takes effect at once. The libtorrent session lives only while a fetch runs, so nothing listens on the
// network before the first fetch or after the last. libtorrent itself lives in the swarm module
// (SwarmModule.h), loaded by the first Start(); a module that cannot be loaded makes Start() fail with a
// message that says so.

#include "LuSettings.h"
#include "TorrentTarget.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TluIniFile;
class ISwarmFetch;

/// The swarm's place after the five cache services in the download dialog's list and in
/// `quillon-cli download --service`.
inline constexpr int kSwarmService = 5;
/// The swarm's entry in the service list, "DHT 网络" in the user's language; failure messages name it as
/// they name a cache service's host.
[[nodiscard]] std::u16string SwarmServiceName();
/// How long a fetch looks for the torrent unless Config.ini says otherwise.
inline constexpr std::chrono::seconds kDefaultSwarmTimeout{config::kSwarmTimeout.Default};
/// The completion code of a fetch that reached its time limit (curl's code for a time-out, negated, as the
/// downloader gives it).
inline constexpr int kSwarmTimedOut = -28;

/// What to fetch and where to.
struct TSwarmFetchRequest {
  std::u16string Magnet;
  std::u16string Folder; ///< an existing folder, with or without its final '/'; it is never created
  std::chrono::milliseconds TimeLimit = kDefaultSwarmTimeout;
  /// Also look for peers in the DHT and on the local network. Off, only the link's trackers and peer
  /// addresses are asked (what tests use, so that they never reach beyond 127.0.0.1).
  bool Dht = true;
  /// Where libtorrent listens for peers (its listen_interfaces setting).
  std::string ListenInterfaces = "0.0.0.0:0,[::]:0";
};

/// `[Options]` `SwarmTimeout` of `ini` in seconds (1 to 3600); kDefaultSwarmTimeout when missing or out of
/// range. Only reads the file.
[[nodiscard]] std::chrono::seconds ReadSwarmTimeout(const TluIniFile& ini);
/// `[Options]` `SwarmDht` of `ini` (default true). Only reads the file.
[[nodiscard]] bool ReadSwarmDht(const TluIniFile& ini);

class TSwarmFetcher {
public:
  TSwarmFetcher();
  /// A running fetch is ended without any event and its temporary file removed. Waits for libtorrent's
  /// threads (at most about a second while it tells trackers goodbye).
  ~TSwarmFetcher();
  TSwarmFetcher(const TSwarmFetcher&) = delete;
  TSwarmFetcher& operator=(const TSwarmFetcher&) = delete;

  /// Progress changed: more or fewer peers, or another second passed.
  std::function<void()> OnShowStats;
  /// The fetch started by Start() ended. Raised exactly once per started fetch; a handler may start
  /// another but must not destroy the fetcher.
  std::function<void(const TTorrentDownloadResult& result)> OnDone;

  /// Checks `request` in the dialog's order (magnet text, folder, hash), makes the temporary file and
  /// starts looking for peers. Returns the result when the fetch does not start (Refused or StartFailed;
  /// nothing is left on disk, no event follows); nothing when it started, and OnDone then follows. A
  /// running fetch is never disturbed: starting another is StartFailed.
  [[nodiscard]] std::optional<TTorrentDownloadResult> Start(const TSwarmFetchRequest& request);
  /// Waits up to `maxWait` (less when the time limit comes first) for news from libtorrent and acts on it.
  /// False when no fetch runs (any more).
  bool Step(std::chrono::milliseconds maxWait = std::chrono::milliseconds(250));
  /// Steps until the fetch ends; returns immediately when none runs.
  void Run();
  /// Ends the running fetch as Cancelled (OnDone is raised before Abort returns); nothing otherwise.
  void Abort();
  [[nodiscard]] bool Running() const;

  // Values of the current (or last) fetch.
  /// Peers known for the torrent (from trackers, the link, the DHT, other peers).
  [[nodiscard]] int PeersFound() const;
  /// Peers connected now.
  [[nodiscard]] int PeersConnected() const;
  /// Time since Start(); frozen when the fetch ends.
  [[nodiscard]] std::chrono::milliseconds ElapsedTime() const;
  /// The final path of the torrent: folder + "/" + hash + ".torrent".
  [[nodiscard]] const std::u16string& TargetPath() const;

private:
  // The fetch itself, made by the swarm module on the first Start(); libtorrent stays out of the process
  // until then.
  std::unique_ptr<ISwarmFetch> FFetch;
};

/// The statistics line of a fetch from the swarm, in the user's language: "找到节点: " found " 已连接: "
/// connected " 用时: " mm:ss.
[[nodiscard]] std::u16string SwarmStatsText(int peersFound, int peersConnected,
                                            std::chrono::milliseconds elapsed);
