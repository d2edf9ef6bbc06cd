#pragma once
// A one-peer swarm for tests: a libtorrent session on 127.0.0.1 that seeds a small torrent made for the
// test, and the magnet link that names it with the session's address as its "x.pe" peer. Nothing leaves
// the machine: no DHT, no local discovery, no port mapping, no trackers.
//
//   testkit::TTempFolder folder;
//   testkit::TSwarmSeeder seeder(folder.Path());
//   fetch(seeder.Magnet());                       // hex hash, x.pe=127.0.0.1:<port>
//   EXPECT_EQ(savedInfoHash, seeder.InfoHashHex());

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/file_storage.hpp>
#include <libtorrent/hex.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/peer_class.hpp>
#include <libtorrent/peer_class_type_filter.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_info.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testkit {

/// Settings for a libtorrent session that stays on 127.0.0.1.
inline lt::settings_pack LoopbackSettings() {
  lt::settings_pack settings;
  settings.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
  settings.set_bool(lt::settings_pack::enable_dht, false);
  settings.set_bool(lt::settings_pack::enable_lsd, false);
  settings.set_bool(lt::settings_pack::enable_upnp, false);
  settings.set_bool(lt::settings_pack::enable_natpmp, false);
  settings.set_int(lt::settings_pack::alert_mask, lt::alert_category::error);
  return settings;
}

/// How a seeder behaves beside the defaults.
struct TSeederQuirks {
  bool Private = false;  ///< the torrent is private: the seeder gives its metadata to no one
  bool StallUtp = false; ///< uTP connections are accepted and then get next to nothing sent
};

class TSwarmSeeder {
public:
  /// Writes a file of `payloadBytes` into `folder`/"seed" and seeds it. `v1Only` false makes a hybrid
  /// (v1 + v2) torrent, as most new torrents are.
  explicit TSwarmSeeder(const std::filesystem::path& folder, bool v1Only = true, int payloadBytes = 100'000,
                        TSeederQuirks quirks = {}) {
    const std::filesystem::path seed = folder / "seed";
    std::filesystem::create_directories(seed);
    {
      std::ofstream out(seed / "payload.bin", std::ios::binary);
      for (int i = 0; i < payloadBytes; ++i)
        out.put(static_cast<char>((i * 7919) >> 3));
    }
    lt::file_storage files;
    lt::add_files(files, (seed / "payload.bin").string());
    lt::create_torrent maker(files, 16 * 1024, v1Only ? lt::create_torrent::v1_only : lt::create_flags_t{});
    maker.set_priv(quirks.Private);
    lt::set_piece_hashes(maker, seed.string());
    std::vector<char> bytes;
    lt::bencode(std::back_inserter(bytes), maker.generate());
    FTorrentBytes.assign(bytes.begin(), bytes.end());
    auto info = std::make_shared<lt::torrent_info>(bytes, lt::from_span);
    FInfoHash = info->info_hashes().v1;

    FSession = std::make_unique<lt::session>(lt::session_params(LoopbackSettings()));
    if (quirks.StallUtp) {
      // One byte a second for every uTP connection, as a client whose uTP stalls gives.
      const lt::peer_class_t slow = FSession->create_peer_class("stalled uTP");
      lt::peer_class_info info = FSession->get_peer_class(slow);
      info.upload_limit = 1;
      info.download_limit = 1;
      FSession->set_peer_class(slow, info);
      lt::peer_class_type_filter filter;
      filter.add(lt::peer_class_type_filter::utp_socket, slow);
      filter.add(lt::peer_class_type_filter::ssl_utp_socket, slow);
      FSession->set_peer_class_type_filter(filter);
    }
    lt::add_torrent_params params;
    params.ti = info;
    params.save_path = seed.string();
    params.flags |= lt::torrent_flags::seed_mode;
    params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
    FSession->add_torrent(std::move(params));
    for (int i = 0; i < 200 && FSession->listen_port() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (FSession->listen_port() == 0)
      throw std::runtime_error("the seeding session does not listen");
  }

  /// The info hash in lower-case hexadecimal, as libtorrent writes it.
  [[nodiscard]] std::string InfoHashHex() const { return lt::aux::to_hex(FInfoHash); }
  /// The same in upper case, as the torrent reader gives it.
  [[nodiscard]] std::string InfoHashUpper() const {
    std::string hex = InfoHashHex();
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::toupper(c); });
    return hex;
  }
  [[nodiscard]] int Port() const { return FSession->listen_port(); }
  /// "x.pe=127.0.0.1:<port>".
  [[nodiscard]] std::string PeerParameter() const { return "x.pe=127.0.0.1:" + std::to_string(Port()); }
  /// "magnet:?xt=urn:btih:<hash>&x.pe=127.0.0.1:<port>".
  [[nodiscard]] std::string Magnet() const {
    return "magnet:?xt=urn:btih:" + InfoHashHex() + "&" + PeerParameter();
  }
  /// The .torrent the seeder made.
  [[nodiscard]] const std::string& TorrentBytes() const { return FTorrentBytes; }

private:
  lt::sha1_hash FInfoHash;
  std::string FTorrentBytes;
  std::unique_ptr<lt::session> FSession;
};

} // namespace testkit
