/*
 * Runs one DHT crawl. A libtorrent session with disk I/O disabled asks known nodes for samples of
 * the info hashes they hold, queues the hashes the index does not already account for, fetches
 * their info dictionaries from peers that a DHT lookup names, and writes the verified records into
 * TDhtIndexStore in batched transactions. RunDhtCrawl owns the loop: each turn it waits briefly
 * for alerts and dispatches them to TCrawl's handlers, then asks nodes, checks and starts fetches,
 * and commits when a batch is due, in that order. TCrawl holds the state they share. Sightings
 * covers hashes that are queued or being fetched, and Remembered covers hashes that were recently
 * finished or given up.
 */
#include "DhtCrawlRun.h"

#include "DhtIndexStore.h"
#include "LuSha1.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/disabled_disk_io.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include <netdb.h>

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Used as the session's bootstrap nodes only when the options name none.
constexpr const char* kPublicRouters = "router.bittorrent.com:6881,router.utorrent.com:6881,dht."
                                       "transmissionbt.com:6881,dht.libtorrent.org:25401";
// A node that has not answered three queries in a row is forgotten.
constexpr int kMaxNodeFailures = 3;
// A timeout is noticed only when AskNodes' pass reaches the node, so it can count a little later
// than 20 s.
constexpr auto kQueryTimeout = 20s;
// A reply can only be as large as a datagram; more samples than this would be a node that lies.
constexpr std::size_t kMaxSamplesPerReply = 1000;
// Peers tried per torrent, of those the DHT names.
constexpr std::size_t kMaxPeersPerFetch = 50;
// A fetch that is still running repeats its DHT peer lookup this often.
constexpr auto kPeerSearchAgain = 20s;
// An open batch is committed after one second or after 2000 writes, whichever comes first.
constexpr auto kBatchTime = 1s;
constexpr std::size_t kBatchChanges = 2000;
// How often the session's own routing table is requested, so its nodes can join Nodes.
constexpr auto kRoutingTableLook = 5s;
// A node that may be asked again only after this long rests outside the table of nodes to ask.
constexpr auto kRestAfter = 10min;

// Uses the hash's leading sizeof(size_t) bytes as the bucket hash, with no further mixing.
struct THashKey {
  std::size_t operator()(const TInfoHash& hash) const noexcept {
    std::size_t value = 0;
    std::memcpy(&value, hash.data(), sizeof value);
    return value;
  }
};

// Both sides hold 20 bytes, so this is a straight byte copy.
TInfoHash ToInfoHash(const lt::sha1_hash& hash) {
  TInfoHash out{};
  std::memcpy(out.data(), hash.data(), out.size());
  return out;
}

// Builds the libtorrent hash from the array's 20 bytes.
lt::sha1_hash ToSha1(const TInfoHash& hash) {
  return lt::sha1_hash(reinterpret_cast<const char*>(hash.data()));
}

// "HOST:PORT" (the host may be "[v6]") resolved to every UDP address it names; nothing when it cannot be.
std::vector<lt::udp::endpoint> Resolve(const std::string& hostPort) {
  std::vector<lt::udp::endpoint> endpoints;
  // The last colon separates the port, so "[::1]:6881" gives the host "[::1]" and the port "6881".
  // A leading colon means an empty host, which is rejected.
  const std::size_t colon = hostPort.rfind(':');
  if (colon == std::string::npos || colon == 0)
    return endpoints;
  std::string host = hostPort.substr(0, colon);
  const std::string port = hostPort.substr(colon + 1);
  // Requiring size above 2 keeps "[]" from being stripped to an empty host.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  // The port must be numeric; a service name makes the lookup fail.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
    return endpoints;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    lt::udp::endpoint endpoint;
    // An address longer than the endpoint's storage is skipped rather than truncated.
    if (a->ai_addrlen > endpoint.capacity())
      continue;
    std::memcpy(endpoint.data(), a->ai_addr, a->ai_addrlen);
    endpoint.resize(a->ai_addrlen);
    endpoints.push_back(endpoint);
  }
  freeaddrinfo(found);
  return endpoints;
}

// Wall-clock seconds, kept for the record's FirstSeen; the steady clock is used only for
// intervals.
std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

} // namespace

// Rejects empty or oversized input, then hashes the bytes with SHA-1 and compares the digest with
// `hash`. It wraps the dictionary as a one-key torrent file so that libtorrent can parse it, and
// then sums the files, skipping pad files.
std::optional<TIndexRecord> IndexRecordFromInfo(const TInfoHash& hash, std::string_view info) {
  if (info.empty() || info.size() > static_cast<std::size_t>(TDhtCrawler::kMaxMetadataBytes))
    return std::nullopt;
  // libtorrent checks the hash as well; the index takes no peer's word for it.
  TluSha1 sha1;
  sha1.Init();
  sha1.Update(info.data(), static_cast<std::uint32_t>(info.size()));
  TInfoHash digest{};
  sha1.Final(digest.data());
  if (digest != hash)
    return std::nullopt;
  // For example, the info bytes "d4:name1:xe" become "d4:infod4:name1:xee".
  const std::string torrent = "d4:info" + std::string(info) + "e";
  lt::error_code ec;
  const lt::torrent_info parsed(
      lt::span<const char>(torrent.data(), static_cast<std::ptrdiff_t>(torrent.size())), ec, lt::from_span);
  if (ec)
    return std::nullopt;
  TIndexRecord record;
  record.InfoHash = hash;
  record.Name = parsed.name();
  record.FirstSeen = UnixNow();
  const lt::file_storage& files = parsed.orig_files();
  for (const lt::file_index_t i : files.file_range()) {
    if (files.pad_file_at(i))
      continue;
    // FileCount and Size cover every non-pad file, but Files keeps at most kMaxStoredFiles of
    // them, so Size can be larger than the sum of the stored files.
    ++record.FileCount;
    record.Size += files.file_size(i);
    if (record.Files.size() < TDhtIndexStore::kMaxStoredFiles)
      record.Files.push_back({files.file_path(i), files.file_size(i)});
  }
  return record;
}

namespace {

// One run's state: the nodes, the queue of hashes, the fetches and the batch being written.
struct TCrawl {
  // Next is the earliest time the node may be asked, SentAt is when the open query went out, and
  // Failures counts timeouts in a row; a reply resets it.
  struct TNode {
    TClock::time_point Next{};
    TClock::time_point SentAt{};
    bool Waiting = false;
    int Failures = 0;
  };
  // Started bounds the whole fetch by FetchTimeout, and PeersAsked times the repeated peer
  // lookups.
  struct TFetch {
    lt::torrent_handle Handle;
    TClock::time_point Started{};
    TClock::time_point PeersAsked{};
  };

  TCrawl(const TDhtCrawlerOptions& options, TDhtIndexStore& store) : Options(options), Store(store) {}

  // These are held by reference, so the options and the store must outlive the TCrawl; RunDhtCrawl
  // keeps both for its whole run.
  const TDhtCrawlerOptions& Options;
  TDhtIndexStore& Store;
  std::unique_ptr<lt::session> Session;
  // The map is ordered so that AskNodes can resume after Cursor with upper_bound.
  std::map<lt::udp::endpoint, TNode> Nodes;
  // Each resting node is kept with the time it may be asked again. RestingOrder is the FIFO that
  // bounds this map by MaxResting.
  std::map<lt::udp::endpoint, TClock::time_point> Resting;
  std::deque<lt::udp::endpoint> RestingOrder;
  lt::udp::endpoint Cursor; // where the last round of queries ended
  // The FIFO of hashes waiting for a fetch slot, bounded by MaxPending in OnSample.
  std::deque<TInfoHash> Pending;
  // Hashes queued or being fetched, with how often they were seen meanwhile.
  std::unordered_map<TInfoHash, std::int64_t, THashKey> Sightings;
  std::unordered_map<TInfoHash, TFetch, THashKey> Fetches;
  // A FIFO of finished or abandoned hashes, bounded by MaxRemembered, with the set for lookups.
  std::deque<TInfoHash> RememberedOrder;
  std::unordered_set<TInfoHash, THashKey> Remembered;
  // Seeded from random_device, so sampling start points and query targets differ between runs.
  std::mt19937_64 Random{std::random_device{}()};
  // A token bucket for queries: it is refilled at QueriesPerSecond per second, holds at most one
  // second's worth, and each query takes one token.
  double Tokens = 0;
  TClock::time_point LastRefill = TClock::now();
  std::size_t BatchChanges = 0;
  TClock::time_point BatchStart{};
  // Combined with MetadataFetched to report TorrentsInIndex without counting the store again.
  std::int64_t IndexCountAtStart = 0;
  TDhtCrawlerProgress Progress;
  std::string Error;

  // A full table and port 0 are ignored. A resting node comes back only once its time has passed,
  // and try_emplace leaves the state of a known node untouched.
  void AddNode(const lt::udp::endpoint& endpoint) {
    if (Nodes.size() >= Options.MaxNodes || endpoint.port() == 0)
      return;
    if (auto resting = Resting.find(endpoint); resting != Resting.end()) {
      // Met again before its interval ended: it stays resting.
      if (resting->second > TClock::now())
        return;
      Resting.erase(resting);
    }
    Nodes.try_emplace(endpoint);
  }

  // A node that asked for a long interval leaves the table of nodes to ask, so that the table's room goes
  // to nodes that may be asked soon; the time it may be asked again is kept, so that meeting it again
  // does not bring it back early.
  // By value: the caller may pass the key of the entry this erases.
  void Rest(const lt::udp::endpoint endpoint, TClock::time_point next) {
    // The node is dropped from Nodes even when MaxResting is 0; in that case it is not kept
    // resting either.
    Nodes.erase(endpoint);
    // insert_or_assign returns false for an endpoint that is already resting. Only its time is
    // updated then, and it is not queued in RestingOrder a second time.
    if (Options.MaxResting == 0 || !Resting.insert_or_assign(endpoint, next).second)
      return;
    RestingOrder.push_back(endpoint);
    // Most nodes ask for the same interval, so the oldest entry is the first whose time has come.
    while (RestingOrder.size() > Options.MaxResting) {
      Resting.erase(RestingOrder.front());
      RestingOrder.pop_front();
    }
  }

  // Does nothing when MaxRemembered is 0 or the hash is already remembered; otherwise the oldest
  // entry goes once the bound is passed.
  void Remember(const TInfoHash& hash) {
    if (Options.MaxRemembered == 0)
      return;
    if (!Remembered.insert(hash).second)
      return;
    RememberedOrder.push_back(hash);
    if (RememberedOrder.size() > Options.MaxRemembered) {
      Remembered.erase(RememberedOrder.front());
      RememberedOrder.pop_front();
    }
  }

  // Opens a batch lazily on the first write and counts the changes in it. Callers call this before
  // each store call, so every write falls inside a batch.
  void Write() {
    if (!Store.InBatch()) {
      Store.Begin();
      BatchStart = TClock::now();
      BatchChanges = 0;
    }
    ++BatchChanges;
  }

  // Checks in order: a hash already in flight only gets its sighting counted, a remembered hash is
  // ignored, and a hash the store's CountSighting accepts is not queued. When the queue is full
  // the hash is dropped and counted.
  void OnSample(const TInfoHash& hash) {
    ++Progress.HashesSampled;
    if (auto seen = Sightings.find(hash); seen != Sightings.end()) {
      ++seen->second;
      return;
    }
    if (Remembered.count(hash) != 0)
      return;
    Write();
    if (Store.CountSighting(hash))
      return;
    if (Pending.size() >= Options.MaxPending) {
      ++Progress.HashesDropped;
      return;
    }
    Pending.push_back(hash);
    // The sighting that queued the hash counts as the first.
    Sightings.emplace(hash, 1);
    ++Progress.NewHashes;
  }

  // A reply clears the node's wait and failures and sets its next turn to the larger of the
  // interval it asked for and MinInterval. A reply from an endpoint not in Nodes still has its
  // samples and nodes used.
  void OnSamples(const lt::dht_sample_infohashes_alert& reply, TClock::time_point now) {
    ++Progress.Replies;
    if (auto node = Nodes.find(reply.endpoint); node != Nodes.end()) {
      node->second.Waiting = false;
      node->second.Failures = 0;
      const auto asked = std::chrono::duration_cast<std::chrono::seconds>(reply.interval);
      node->second.Next = now + std::max<std::chrono::seconds>(asked, Options.MinInterval);
      // With a MinInterval below 10 minutes, a node asking for 21600 s goes to Resting, and a node
      // asking for 60 s stays in the table.
      if (node->second.Next - now > kRestAfter)
        Rest(node->first, node->second.Next);
    }
    const std::vector<lt::sha1_hash> samples = reply.samples();
    const std::size_t count = std::min(samples.size(), kMaxSamplesPerReply);
    // A node may list its hashes in order; starting anywhere keeps a full queue from always taking the
    // same first ones.
    const std::size_t first = count > 0 ? static_cast<std::size_t>(Random() % count) : 0;
    for (std::size_t i = 0; i < count; ++i)
      OnSample(ToInfoHash(samples[(first + i) % count]));
    for (const auto& [id, endpoint] : reply.nodes())
      AddNode(endpoint);
  }

  // The refill scales with the time elapsed. At 10 queries per second, 0.25 s adds 2.5 tokens, up
  // to a cap of 10. The pass stops once fewer than one token is left or each node has been visited
  // once.
  void AskNodes(TClock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - LastRefill).count();
    LastRefill = now;
    Tokens = std::min<double>(Tokens + seconds * Options.QueriesPerSecond, Options.QueriesPerSecond);
    if (Nodes.empty())
      return;
    // One pass at most, starting after the node asked last, so every node gets its turn.
    auto it = Nodes.upper_bound(Cursor);
    for (std::size_t visited = 0; visited < Nodes.size() && Tokens >= 1; ++visited) {
      if (it == Nodes.end())
        it = Nodes.begin();
      auto& [endpoint, node] = *it;
      if (node.Waiting && now - node.SentAt > kQueryTimeout) {
        node.Waiting = false;
        if (++node.Failures >= kMaxNodeFailures) {
          // erase returns the next node, so the continue skips the ++it below.
          it = Nodes.erase(it);
          continue;
        }
      }
      if (!node.Waiting && node.Next <= now) {
        lt::sha1_hash target;
        // Each query asks about a random target, so replies come from different parts of the
        // node's keyspace.
        for (auto& byte : target)
          byte = static_cast<char>(Random());
        Session->dht_sample_infohashes(endpoint, target);
        node.Waiting = true;
        node.SentAt = now;
        // MinInterval is only a placeholder until the reply, which sets the interval the node
        // asked for.
        node.Next = now + Options.MinInterval;
        Tokens -= 1;
        ++Progress.Queries;
        Cursor = endpoint;
      }
      ++it;
    }
  }

  // A MaxTorrents of 0 or less means no limit. Running fetches count as well, so with a limit of
  // 10, 7 fetched and 3 running, no new fetch starts.
  bool MayStartFetch() const {
    if (Options.MaxTorrents <= 0)
      return true;
    return static_cast<std::int64_t>(Progress.MetadataFetched + Fetches.size()) < Options.MaxTorrents;
  }

  void StartFetches(TClock::time_point now) {
    while (!Pending.empty() && static_cast<int>(Fetches.size()) < Options.MaxFetches && MayStartFetch()) {
      const TInfoHash hash = Pending.front();
      Pending.pop_front();
      lt::add_torrent_params params;
      params.info_hashes = lt::info_hash_t(ToSha1(hash));
      params.save_path = ".";
      // Upload mode requests no piece; without DHT and local discovery the torrent is never announced:
      // its peers come from the lookup below only.
      params.flags |=
          lt::torrent_flags::upload_mode | lt::torrent_flags::disable_dht | lt::torrent_flags::disable_lsd;
      // Clearing paused and auto_managed makes the torrent start at once instead of waiting in the
      // session's queue.
      params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
      lt::error_code ec;
      lt::torrent_handle handle = Session->add_torrent(std::move(params), ec);
      // A hash that fails to add is dropped from Sightings but not remembered, so a later sample
      // can queue it again.
      if (ec) {
        Sightings.erase(hash);
        ++Progress.MetadataFailed;
        continue;
      }
      // The peers come back as dht_get_peers_reply_alert, which OnPeers handles.
      Session->dht_get_peers(ToSha1(hash));
      Fetches.emplace(hash, TFetch{handle, now, now});
    }
  }

  // A hash with no fetch is a no-op. Otherwise the torrent leaves the session, and the hash leaves
  // both Fetches and Sightings.
  void EndFetch(const TInfoHash& hash) {
    auto fetch = Fetches.find(hash);
    if (fetch == Fetches.end())
      return;
    Session->remove_torrent(fetch->second.Handle);
    Fetches.erase(fetch);
    Sightings.erase(hash);
  }

  void CheckFetches(TClock::time_point now) {
    // Late hashes are collected first because EndFetch erases from Fetches, which the loop is
    // still walking.
    std::vector<TInfoHash> late;
    for (auto& [hash, fetch] : Fetches) {
      if (now - fetch.Started >= Options.FetchTimeout) {
        late.push_back(hash);
      } else if (now - fetch.PeersAsked >= kPeerSearchAgain) {
        fetch.PeersAsked = now;
        Session->dht_get_peers(ToSha1(hash));
      }
    }
    for (const TInfoHash& hash : late) {
      EndFetch(hash);
      // A timed-out hash is remembered so that the next sample of it does not start a new fetch
      // right away.
      Remember(hash);
      ++Progress.MetadataFailed;
    }
  }

  // Replies for hashes no longer being fetched are ignored. Each reply connects at most
  // kMaxPeersPerFetch peers.
  void OnPeers(const lt::dht_get_peers_reply_alert& reply) {
    auto fetch = Fetches.find(ToInfoHash(reply.info_hash));
    if (fetch == Fetches.end())
      return;
    const std::vector<lt::tcp::endpoint> peers = reply.peers();
    for (std::size_t i = 0; i < peers.size() && i < kMaxPeersPerFetch; ++i)
      fetch->second.Handle.connect_peer(peers[i]);
  }

  void OnMetadata(const lt::torrent_handle& handle) {
    const TInfoHash hash = ToInfoHash(handle.info_hashes().v1);
    auto fetch = Fetches.find(hash);
    if (fetch == Fetches.end())
      return;
    // The count is read before EndFetch erases it, and it is looked up with count first so that
    // operator[] never inserts an entry.
    const std::int64_t seen = Sightings.count(hash) != 0 ? Sightings[hash] : 1;
    const std::shared_ptr<const lt::torrent_info> info = handle.torrent_file();
    std::optional<TIndexRecord> record;
    if (info) {
      const lt::span<const char> section = info->info_section();
      record = IndexRecordFromInfo(
          hash, std::string_view(section.data(), static_cast<std::size_t>(section.size())));
    }
    // Accepted and rejected hashes alike end their fetch and are remembered, so a bad dictionary
    // is not fetched again soon.
    EndFetch(hash);
    Remember(hash);
    if (!record) {
      ++Progress.MetadataRejected;
      return;
    }
    record->Seen = seen;
    Write();
    // MetadataFetched grows only when Add returns true.
    if (Store.Add(*record))
      ++Progress.MetadataFetched;
  }

  // Commits only an open batch, and then only when it is forced, old enough or large enough.
  void CommitIfDue(TClock::time_point now, bool force) {
    if (Store.InBatch() && (force || now - BatchStart >= kBatchTime || BatchChanges >= kBatchChanges))
      Store.Commit();
  }
};

} // namespace

// Opens the index read-write, configures and starts the session, seeds Nodes from the bootstrap
// list, and then loops until stop, the duration, the torrent limit, an error or a listen failure.
// It always ends with a forced commit and a final publish.
TDhtCrawlerProgress RunDhtCrawl(const TDhtCrawlerOptions& options, const std::atomic<bool>& stop,
                                const std::function<void(const TDhtCrawlerProgress&)>& publish) {
  const TClock::time_point start = TClock::now();
  TDhtCrawlerProgress failed;
  std::unique_ptr<TDhtIndexStore> store;
  try {
    store = std::make_unique<TDhtIndexStore>(options.Database, TDhtIndexStore::TAccess::ReadWrite);
  } catch (const EDhtIndex& error) {
    failed.Error = error.what();
    publish(failed);
    return failed;
  }
  TCrawl impl(options, *store);
  // Read once at the start, so progress can estimate the index size without querying the store
  // again.
  impl.IndexCountAtStart = store->Count();

  const bool loopback = IsLoopbackListen(options.Listen);
  lt::settings_pack settings;
  settings.set_int(lt::settings_pack::alert_mask, lt::alert_category::dht_operation |
                                                      lt::alert_category::dht | lt::alert_category::status |
                                                      lt::alert_category::error);
  settings.set_str(lt::settings_pack::listen_interfaces, options.Listen);
  settings.set_bool(lt::settings_pack::enable_dht, true);
  settings.set_bool(lt::settings_pack::enable_lsd, false);
  settings.set_bool(lt::settings_pack::enable_upnp, false);
  settings.set_bool(lt::settings_pack::enable_natpmp, false);
  std::string bootstrap;
  for (const std::string& node : options.Bootstrap)
    bootstrap += (bootstrap.empty() ? "" : ",") + node;
  settings.set_str(lt::settings_pack::dht_bootstrap_nodes, bootstrap.empty() ? kPublicRouters : bootstrap);
  settings.set_int(lt::settings_pack::max_metadata_size, TDhtCrawler::kMaxMetadataBytes);
  // At least 50 connections, or 10 per fetch slot: MaxFetches 20 gives 200.
  settings.set_int(lt::settings_pack::connections_limit, std::max(50, options.MaxFetches * 10));
  settings.set_int(lt::settings_pack::alert_queue_size, 10000);
  settings.set_int(lt::settings_pack::stop_tracker_timeout, 1);
  if (!options.EncryptedPeers)
    settings.set_int(lt::settings_pack::out_enc_policy, lt::settings_pack::pe_disabled);
  if (loopback) {
    // On one machine every node has the same address; the DHT's defences against that are for the
    // internet only.
    settings.set_bool(lt::settings_pack::dht_restrict_routing_ips, false);
    settings.set_bool(lt::settings_pack::dht_restrict_search_ips, false);
    settings.set_bool(lt::settings_pack::dht_enforce_node_id, false);
    settings.set_bool(lt::settings_pack::dht_ignore_dark_internet, false);
    settings.set_bool(lt::settings_pack::dht_prefer_verified_node_ids, false);
    settings.set_int(lt::settings_pack::dht_block_ratelimit, 100000);
    settings.set_int(lt::settings_pack::dht_upload_rate_limit, 1 << 20);
    settings.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
  }
  lt::session_params params(std::move(settings));
  // No piece data is ever stored; combined with upload mode, only metadata is exchanged with
  // peers.
  params.disk_io_constructor = lt::disabled_disk_io_constructor;
  try {
    impl.Session = std::make_unique<lt::session>(std::move(params));
  } catch (const std::exception& error) {
    failed.Error = std::string("libtorrent: ") + error.what();
    publish(failed);
    return failed;
  }
  // Explicit bootstrap nodes also go straight into Nodes, so they can be queried before the
  // routing table has been read; the public routers do not.
  for (const std::string& node : options.Bootstrap)
    for (const lt::udp::endpoint& endpoint : Resolve(node))
      impl.AddNode(endpoint);

  TClock::time_point lastLook{};
  TClock::time_point lastPublish = start;
  std::optional<lt::sha1_hash> ownId;
  std::vector<lt::alert*> alerts;
  bool listening = false;
  // Rate is torrents per minute, so 30 fetched in 2 minutes gives 15.
  const auto makeProgress = [&](TClock::time_point now) {
    TDhtCrawlerProgress p = impl.Progress;
    p.Elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
    p.FetchesRunning = static_cast<int>(impl.Fetches.size());
    p.NodesKnown = impl.Nodes.size();
    p.NodesResting = impl.Resting.size();
    p.Pending = impl.Pending.size();
    p.Remembered = impl.Remembered.size();
    const double minutes = std::chrono::duration<double>(now - start).count() / 60.0;
    p.Rate = minutes > 0 ? static_cast<double>(p.MetadataFetched) / minutes : 0;
    p.TorrentsInIndex = impl.IndexCountAtStart + static_cast<std::int64_t>(p.MetadataFetched);
    // The file size is read from disk at every publish.
    p.DatabaseBytes = TDhtIndexStore::FileBytes(options.Database);
    p.Running = true;
    p.Error = impl.Error;
    return p;
  };

  try {
    while (!stop.load()) {
      const TClock::time_point now = TClock::now();
      // A Duration of zero or less means no time limit.
      if (options.Duration.count() > 0 && now - start >= options.Duration)
        break;
      if (options.MaxTorrents > 0 &&
          static_cast<std::int64_t>(impl.Progress.MetadataFetched) >= options.MaxTorrents)
        break;

      // The wait of at most 100 ms bounds how late the stop flag is noticed.
      impl.Session->wait_for_alert(100ms);
      alerts.clear();
      impl.Session->pop_alerts(&alerts);
      // Handlers use the time after the wait, since the wait itself can take up to 100 ms.
      const TClock::time_point after = TClock::now();
      for (lt::alert* alert : alerts) {
        if (const auto* samples = lt::alert_cast<lt::dht_sample_infohashes_alert>(alert)) {
          impl.OnSamples(*samples, after);
        } else if (const auto* peers = lt::alert_cast<lt::dht_get_peers_reply_alert>(alert)) {
          impl.OnPeers(*peers);
        } else if (const auto* metadata = lt::alert_cast<lt::metadata_received_alert>(alert)) {
          impl.OnMetadata(metadata->handle);
        } else if (lt::alert_cast<lt::metadata_failed_alert>(alert)) {
          // A peer sent an info dictionary of another hash; libtorrent asks the others.
          ++impl.Progress.MetadataRejected;
        } else if (const auto* live = lt::alert_cast<lt::dht_live_nodes_alert>(alert)) {
          for (const auto& [id, endpoint] : live->nodes())
            impl.AddNode(endpoint);
        } else if (lt::alert_cast<lt::listen_succeeded_alert>(alert)) {
          listening = true;
        } else if (const auto* listen = lt::alert_cast<lt::listen_failed_alert>(alert)) {
          // A listen failure counts only while no interface is listening; a later success
          // overrides it.
          if (!listening)
            impl.Error = "cannot listen on " + options.Listen + ": " + listen->error.message();
        }
      }
      if (!impl.Error.empty() && !listening)
        break;

      if (after - lastLook >= kRoutingTableLook) {
        lastLook = after;
        // The node's own routing table lists the nodes it met while joining: all of them may be asked.
        if (!ownId) {
          // The node's own id comes from the saved DHT state. Once it is known, dht_live_nodes is
          // asked for every 5 s, and its answer feeds AddNode.
          const lt::session_params state = impl.Session->session_state(lt::session::save_dht_state);
          if (!state.dht_state.nids.empty())
            ownId = state.dht_state.nids.front().second;
        }
        if (ownId)
          impl.Session->dht_live_nodes(*ownId);
      }
      // Nodes are asked before fetches are checked and started, and the batch is committed last,
      // so this turn's writes are included.
      impl.AskNodes(after);
      impl.CheckFetches(after);
      impl.StartFetches(after);
      impl.CommitIfDue(after, false);
      if (after - lastPublish >= 1s) {
        lastPublish = after;
        publish(makeProgress(after));
      }
    }
  } catch (const std::exception& error) {
    // An exception ends the loop, but the forced commit and the final publish below still run.
    impl.Error = error.what();
  }

  try {
    // The final commit is forced, whatever the batch's age or size.
    impl.CommitIfDue(TClock::now(), true);
  } catch (const std::exception& error) {
    if (impl.Error.empty())
      impl.Error = error.what();
  }
  TDhtCrawlerProgress last = makeProgress(TClock::now());
  // Reported as 0 because the fetches are about to be discarded.
  last.FetchesRunning = 0;
  last.Running = false;
  // The session goes before the index closes; its shutdown waits for libtorrent's threads.
  impl.Fetches.clear();
  impl.Session.reset();
  store.reset();
  // Read after the store has closed, so the size reflects the closed file.
  last.DatabaseBytes = TDhtIndexStore::FileBytes(options.Database);
  publish(last);
  return last;
}
