#pragma once
// A small DHT for tests: libtorrent sessions on 127.0.0.1 that know each other as DHT nodes (never
// themselves), support BEP 51 (sample_infohashes) and each seed a few generated torrents. Nothing leaves
// the machine: no public routers, no local discovery, no port mapping, no trackers.
//
//   testkit::TDhtSwarm swarm(folder.Path(), 4, 3);   // 4 nodes, 3 torrents each
//   ASSERT_TRUE(swarm.WaitForAnnounces(30s));        // every torrent stored by some other node
//   crawl with --listen 127.0.0.1:0 --bootstrap swarm.NodeAddress(0)
//
// A DHT on one address needs libtorrent's defences against that lifted (node ids tied to addresses,
// several nodes per address, private addresses, rate limits), on every node and on the crawler.

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/file_storage.hpp>
#include <libtorrent/hex.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_info.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testkit {

/// Settings of a DHT node on 127.0.0.1 that other loopback nodes can use.
inline lt::settings_pack LoopbackDhtSettings() {
  lt::settings_pack settings;
  settings.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
  settings.set_bool(lt::settings_pack::enable_dht, true);
  settings.set_str(lt::settings_pack::dht_bootstrap_nodes, "");
  settings.set_bool(lt::settings_pack::enable_lsd, false);
  settings.set_bool(lt::settings_pack::enable_upnp, false);
  settings.set_bool(lt::settings_pack::enable_natpmp, false);
  settings.set_bool(lt::settings_pack::dht_restrict_routing_ips, false);
  settings.set_bool(lt::settings_pack::dht_restrict_search_ips, false);
  settings.set_bool(lt::settings_pack::dht_enforce_node_id, false);
  settings.set_bool(lt::settings_pack::dht_ignore_dark_internet, false);
  settings.set_bool(lt::settings_pack::dht_prefer_verified_node_ids, false);
  settings.set_int(lt::settings_pack::dht_block_ratelimit, 100000);
  settings.set_int(lt::settings_pack::dht_upload_rate_limit, 1 << 20);
  settings.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
  // A fresh sample on every request, so a torrent announced a moment ago is already in it.
  settings.set_int(lt::settings_pack::dht_sample_infohashes_interval, 0);
  settings.set_int(lt::settings_pack::alert_mask,
                   lt::alert_category::dht | lt::alert_category::error | lt::alert_category::dht_log);
  return settings;
}

/// A torrent made for a test, as the index should end up holding it.
struct TTestTorrent {
  std::string Name;
  std::vector<std::pair<std::string, std::int64_t>> Files; ///< path inside the torrent ('/'), size
  lt::sha1_hash InfoHash;
  [[nodiscard]] std::string HashUpper() const {
    std::string hex = lt::aux::to_hex(InfoHash);
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::toupper(c); });
    return hex;
  }
  [[nodiscard]] std::int64_t Size() const {
    std::int64_t size = 0;
    for (const auto& file : Files)
      size += file.second;
    return size;
  }
};

class TDhtSwarm {
public:
  /// `nodes` sessions; node i seeds `torrentsPerNode` torrents, named "ubuntu swarm item <i>-<k>" (every
  /// third one with a Chinese name), each with two files in a folder, or every other one a single file named
  /// so, with ".bin".
  /// `configure` may change a node's settings before it starts.
  TDhtSwarm(const std::filesystem::path& folder, int nodes, int torrentsPerNode,
            const std::function<void(int node, lt::settings_pack&)>& configure = {}) {
    for (int i = 0; i < nodes; ++i) {
      lt::settings_pack settings = LoopbackDhtSettings();
      if (configure)
        configure(i, settings);
      FNodes.push_back(std::make_unique<lt::session>(lt::session_params(settings)));
    }
    for (auto& node : FNodes) {
      for (int wait = 0; wait < 300 && node->listen_port() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (node->listen_port() == 0)
        throw std::runtime_error("a DHT node does not listen");
    }
    for (std::size_t i = 0; i < FNodes.size(); ++i)
      for (std::size_t j = 0; j < FNodes.size(); ++j)
        if (i != j)
          FNodes[i]->add_dht_node({"127.0.0.1", FNodes[j]->listen_port()});
    for (int i = 0; i < nodes; ++i)
      for (int k = 0; k < torrentsPerNode; ++k)
        Seed(folder, i, k);
  }

  [[nodiscard]] int Nodes() const { return static_cast<int>(FNodes.size()); }
  [[nodiscard]] lt::session& Node(int i) { return *FNodes[static_cast<std::size_t>(i)]; }
  [[nodiscard]] int Port(int i) { return Node(i).listen_port(); }
  /// "127.0.0.1:<port>" of node i.
  [[nodiscard]] std::string NodeAddress(int i) { return "127.0.0.1:" + std::to_string(Port(i)); }
  [[nodiscard]] const std::vector<TTestTorrent>& Torrents() const { return FTorrents; }

  /// Waits until every hash of Torrents() and `more` was stored by a node (an announce arrived), asking
  /// the seeders to announce again every second; false when `limit` passed first.
  bool WaitForAnnounces(std::chrono::seconds limit, const std::vector<lt::sha1_hash>& more = {}) {
    std::set<lt::sha1_hash> wanted(more.begin(), more.end());
    for (const TTestTorrent& torrent : FTorrents)
      wanted.insert(torrent.InfoHash);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto lastAnnounce = std::chrono::steady_clock::time_point{};
    while (std::chrono::steady_clock::now() < deadline) {
      Poll();
      if (std::includes(FStored.begin(), FStored.end(), wanted.begin(), wanted.end()))
        return true;
      if (std::chrono::steady_clock::now() - lastAnnounce > std::chrono::seconds(1)) {
        lastAnnounce = std::chrono::steady_clock::now();
        for (auto& handle : FHandles)
          handle.force_dht_announce();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  /// Reads every node's alerts: stored announces, and sample requests received.
  void Poll() {
    for (std::size_t i = 0; i < FNodes.size(); ++i) {
      std::vector<lt::alert*> alerts;
      FNodes[i]->pop_alerts(&alerts);
      for (lt::alert* alert : alerts) {
        if (const auto* announce = lt::alert_cast<lt::dht_announce_alert>(alert)) {
          FStored.insert(announce->info_hash);
        } else if (const auto* packet = lt::alert_cast<lt::dht_pkt_alert>(alert)) {
          const auto bytes = packet->pkt_buf();
          const std::string_view text(bytes.data(), static_cast<std::size_t>(bytes.size()));
          if (packet->direction == lt::dht_pkt_alert::incoming &&
              text.find("1:q17:sample_infohashes") != std::string_view::npos)
            ++FSampleRequests[i];
        }
      }
    }
  }

  /// Sample requests node i received so far (call Poll first).
  [[nodiscard]] int SampleRequests(int i) { return FSampleRequests[static_cast<std::size_t>(i)]; }

private:
  void Seed(const std::filesystem::path& folder, int node, int k) {
    TTestTorrent torrent;
    const std::string stem =
        (k % 3 == 2 ? "蜂群 电影 " : "ubuntu swarm item ") + std::to_string(node) + "-" + std::to_string(k);
    const bool single = k % 2 == 1;
    // A single-file torrent is named after its file.
    torrent.Name = single ? stem + ".bin" : stem;
    const std::filesystem::path seed = folder / ("node" + std::to_string(node)) / std::to_string(k);
    std::filesystem::create_directories(seed / torrent.Name);
    const auto write = [&](const std::string& relative, int bytes) {
      std::ofstream out(seed / relative, std::ios::binary);
      for (int b = 0; b < bytes; ++b)
        out.put(static_cast<char>((b * 31 + node * 7 + k) & 0xFF));
    };
    lt::file_storage files;
    if (single) {
      std::filesystem::remove(seed / torrent.Name);
      write(torrent.Name, 20'000 + k);
      lt::add_files(files, (seed / torrent.Name).string());
    } else {
      std::filesystem::create_directories(seed / torrent.Name / "disc 1");
      write(torrent.Name + "/disc 1/video-" + std::to_string(k) + ".mkv", 30'000 + node);
      write(torrent.Name + "/notes " + std::to_string(node) + ".txt", 1'000 + k);
      lt::add_files(files, (seed / torrent.Name).string());
    }
    lt::create_torrent maker(files, 16 * 1024, lt::create_torrent::v1_only);
    lt::set_piece_hashes(maker, seed.string());
    std::vector<char> bytes;
    lt::bencode(std::back_inserter(bytes), maker.generate());
    auto info = std::make_shared<lt::torrent_info>(bytes, lt::from_span);
    torrent.InfoHash = info->info_hashes().v1;
    const lt::file_storage& stored = info->orig_files();
    for (const lt::file_index_t f : stored.file_range())
      if (!stored.pad_file_at(f))
        torrent.Files.emplace_back(stored.file_path(f), stored.file_size(f));

    lt::add_torrent_params params;
    params.ti = info;
    params.save_path = seed.string();
    params.flags |= lt::torrent_flags::seed_mode;
    params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
    FHandles.push_back(Node(node).add_torrent(std::move(params)));
    FTorrents.push_back(std::move(torrent));
  }

  std::vector<std::unique_ptr<lt::session>> FNodes;
  std::vector<lt::torrent_handle> FHandles;
  std::vector<TTestTorrent> FTorrents;
  std::set<lt::sha1_hash> FStored;
  std::map<std::size_t, int> FSampleRequests;
};

} // namespace testkit
