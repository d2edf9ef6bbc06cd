#include "SwarmSession.h"

#include "LuMultipartHttpDownloader.h"
#include "LuText.h"
#include "LuTorrentCache.h"
#include "LuUtf8.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/disabled_disk_io.hpp>
#include <libtorrent/extensions.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/peer_info.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Well-known DHT routers to join the network through.
constexpr const char* kDhtBootstrapNodes = "router.bittorrent.com:6881,router.utorrent.com:6881,dht."
                                           "transmissionbt.com:6881,dht.libtorrent.org:25401";

// How often the peer counts are asked for: each ask waits for libtorrent's network thread.
constexpr std::chrono::milliseconds kPeerCheckInterval{250};
// How long a uTP connection may stand without metadata before the peer is asked again over TCP. A peer
// that has the metadata sends it within a second or two; some clients' uTP stalls instead.
constexpr std::chrono::seconds kUtpPatience{8};
// libtorrent waits this long (times the peer's failures) before it connects to a peer again; its default
// of 60 s would use up most of a fetch after one failed connection.
constexpr int kReconnectSeconds = 1;

// What the peers' extension handshakes said of the metadata, counted on libtorrent's network thread.
struct TMetadataOffers {
  std::atomic<int> Handshakes{0}; // peers that sent an extension handshake
  std::atomic<int> Offering{0};   // of those, the ones that offer the metadata extension (ut_metadata)
};

// Counts, for every peer of the fetch, whether its extension handshake offers "ut_metadata". A peer of a
// private torrent leaves it out: clients give a private torrent's metadata to no one.
class TOfferWatch : public lt::peer_plugin {
public:
  explicit TOfferWatch(std::shared_ptr<TMetadataOffers> offers) : FOffers(std::move(offers)) {}
  bool on_extension_handshake(const lt::bdecode_node& handshake) override {
    ++FOffers->Handshakes;
    const lt::bdecode_node messages =
        handshake.type() == lt::bdecode_node::dict_t ? handshake.dict_find_dict("m") : lt::bdecode_node();
    if (messages && messages.dict_find_int_value("ut_metadata", 0) > 0)
      ++FOffers->Offering;
    return false; // nothing more to watch on this peer
  }

private:
  std::shared_ptr<TMetadataOffers> FOffers;
};

class TTorrentOfferWatch : public lt::torrent_plugin {
public:
  explicit TTorrentOfferWatch(std::shared_ptr<TMetadataOffers> offers) : FOffers(std::move(offers)) {}
  std::shared_ptr<lt::peer_plugin> new_connection(const lt::peer_connection_handle&) override {
    return std::make_shared<TOfferWatch>(FOffers);
  }

private:
  std::shared_ptr<TMetadataOffers> FOffers;
};

using TEnd = TTorrentDownloadResult::TEnd;

std::string Bencoded(std::string_view text) {
  return std::to_string(text.size()) + ":" + std::string(text);
}

// The .torrent of an info dictionary as the peers sent it, byte for byte (so its SHA-1 is the info hash),
// with the link's trackers, so that the file is as useful as a cache service's. Keys in bencode's order:
// "announce" < "announce-list" < "info".
std::string TorrentBytes(std::string_view info, const std::vector<std::string>& trackers) {
  std::string bytes = "d";
  if (!trackers.empty()) {
    bytes += "8:announce" + Bencoded(trackers.front());
    bytes += "13:announce-list"
             "l";
    for (const std::string& tracker : trackers)
      bytes += "l" + Bencoded(tracker) + "e";
    bytes += "e";
  }
  bytes += "4:info";
  bytes += info;
  bytes += "e";
  return bytes;
}

} // namespace

struct TSwarmSession::TImpl {
  std::unique_ptr<lt::session> Session;
  lt::torrent_handle Handle;
  std::vector<std::string> Trackers;
  // Keeps a closed session shutting down in the background; replacing or destroying it waits for that.
  std::optional<lt::session_proxy> Closing;
  std::shared_ptr<TMetadataOffers> Offers;
  bool TcpOnly = false; // outgoing uTP is off for the rest of the fetch
  std::map<lt::tcp::endpoint, std::chrono::steady_clock::time_point> UtpSince; // connected uTP peers
};

TSwarmSession::TSwarmSession() : FImpl(std::make_unique<TImpl>()) {}

TSwarmSession::~TSwarmSession() {
  if (FRunning)
    CloseSession();
  FTarget.Drop();
}

std::optional<TTorrentDownloadResult> TSwarmSession::Start(const TSwarmFetchRequest& request) {
  if (FRunning)
    return DownloadRefusal(TEnd::StartFailed, CannotStartText(), "a download is running");
  TCheckedRequest checked = CheckDownloadRequest(request.Magnet, request.Folder);
  if (checked.Refusal)
    return checked.Refusal;

  lt::error_code ec;
  lt::add_torrent_params params = lt::parse_magnet_uri(NormalMagnetLink(request.Magnet), ec);
  if (ec)
    return DownloadRefusal(TEnd::Refused, LU_TR("TTorrentDownload", "磁力链接不正确."),
                           "libtorrent cannot read the link: " + ec.message());
  // The hash the link names for us is the one the file is checked against; a second "xt" libtorrent
  // might prefer must not make it fetch another torrent.
  const auto hash = InfoHashBytes(checked.Hash);
  params.info_hashes = lt::info_hash_t(lt::sha1_hash(reinterpret_cast<const char*>(hash->data())));
  params.save_path = lu::ToUtf8(request.Folder);
  params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
  FImpl->Trackers = params.trackers;

  if (auto failed = FTarget.Create(request.Folder, checked.Hash))
    return failed;

  lt::settings_pack settings;
  settings.set_int(lt::settings_pack::alert_mask,
                   lt::alert_category::status | lt::alert_category::error | lt::alert_category::connect);
  settings.set_int(lt::settings_pack::min_reconnect_time, kReconnectSeconds);
  settings.set_str(lt::settings_pack::listen_interfaces, request.ListenInterfaces);
  settings.set_bool(lt::settings_pack::enable_dht, request.Dht);
  settings.set_bool(lt::settings_pack::enable_lsd, request.Dht);
  settings.set_str(lt::settings_pack::dht_bootstrap_nodes, kDhtBootstrapNodes);
  // A short fetch has no business opening ports on the user's router.
  settings.set_bool(lt::settings_pack::enable_upnp, false);
  settings.set_bool(lt::settings_pack::enable_natpmp, false);
  // Closing the session says goodbye to the trackers; a cancel should not wait long for that.
  settings.set_int(lt::settings_pack::stop_tracker_timeout, 1);
  lt::session_params sessionParams(std::move(settings));
  // Only the metadata is wanted: whatever piece data arrives before the torrent is removed goes nowhere.
  sessionParams.disk_io_constructor = lt::disabled_disk_io_constructor;

  FImpl->Closing.reset(); // a previous session must be gone before the next one listens
  try {
    FImpl->Session = std::make_unique<lt::session>(std::move(sessionParams));
    FImpl->Offers = std::make_shared<TMetadataOffers>();
    FImpl->TcpOnly = false;
    FImpl->UtpSince.clear();
    FImpl->Session->add_extension([offers = FImpl->Offers](const lt::torrent_handle&, lt::client_data_t) {
      return std::make_shared<TTorrentOfferWatch>(offers);
    });
    FImpl->Handle = FImpl->Session->add_torrent(std::move(params), ec);
  } catch (const std::exception& error) {
    FImpl->Session.reset();
    FTarget.Drop();
    return DownloadRefusal(TEnd::StartFailed, CannotStartText(), std::string("libtorrent: ") + error.what());
  }
  if (ec) {
    FImpl->Session.reset();
    FTarget.Drop();
    return DownloadRefusal(TEnd::StartFailed, CannotStartText(),
                           "libtorrent refused the link: " + ec.message());
  }

  FRunning = true;
  FTimeLimit = request.TimeLimit;
  FStartTime = TClock::now();
  FEndTime = FStartTime;
  FLastPeerCheck = {};
  FShownSecond = -1;
  FPeersFound = 0;
  FPeersConnected = 0;
  FLastTrouble.clear();
  return std::nullopt;
}

bool TSwarmSession::Step(std::chrono::milliseconds maxWait) {
  if (!FRunning)
    return false;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(FStartTime + FTimeLimit - TClock::now());
  const auto wait = std::clamp(std::min(maxWait, left), std::chrono::milliseconds(0), maxWait);
  if (wait.count() > 0)
    FImpl->Session->wait_for_alert(wait);
  Poll();
  return FRunning;
}

void TSwarmSession::Run() {
  while (Step(std::chrono::milliseconds(250))) {
  }
}

void TSwarmSession::Poll() {
  std::vector<lt::alert*> alerts;
  FImpl->Session->pop_alerts(&alerts);
  for (lt::alert* alert : alerts) {
    if (lt::alert_cast<lt::metadata_received_alert>(alert)) {
      OnMetadata();
      return;
    }
    if (const auto* failed = lt::alert_cast<lt::metadata_failed_alert>(alert)) {
      // A peer sent an info dictionary of another hash; libtorrent goes on asking the others.
      FLastTrouble = "a peer sent metadata that is not the link's: " + failed->error.message();
    } else if (const auto* error = lt::alert_cast<lt::torrent_error_alert>(alert)) {
      TTorrentDownloadResult result = DownloadRefusal(
          TEnd::Failed, DownloadFailureWarning(SwarmServiceName(), -1), "libtorrent: " + error->message());
      result.Code = -1;
      Finish(std::move(result));
      return;
    } else if (const auto* listen = lt::alert_cast<lt::listen_failed_alert>(alert)) {
      FLastTrouble = "cannot listen for peers: " + listen->message();
    } else if (const auto* gone = lt::alert_cast<lt::peer_disconnected_alert>(alert)) {
      // A uTP connection that broke before the metadata came: the peer is asked again over TCP.
      if (gone->socket_type == lt::socket_type_t::utp || gone->socket_type == lt::socket_type_t::utp_ssl) {
        FImpl->UtpSince.erase(gone->endpoint);
        UseTcp("a uTP connection broke (" + gone->error.message() + ")");
        FImpl->Handle.connect_peer(gone->endpoint);
      }
    }
  }

  const auto now = TClock::now();
  if (now - FStartTime >= FTimeLimit) {
    UpdatePeers(true);
    FEndTime = now;
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(FTimeLimit).count();
    const int handshakes = FImpl->Offers->Handshakes;
    // Peers answered, and not one of them offers the metadata: they keep it to themselves, as peers of a
    // private torrent do, and waiting longer would not change that.
    const bool refused = handshakes > 0 && FImpl->Offers->Offering == 0;
    TTorrentDownloadResult result =
        refused ? DownloadRefusal(
                      TEnd::Failed,
                      lu::FormatText(LU_TR("TTorrentDownload",
                                           "从种子库 - %1 下载种子失败, 节点不提供这个种子 (私有种子?)."),
                                     {SwarmServiceName()}),
                      "the peers refuse to send the metadata (" + std::to_string(handshakes) +
                          " peers answered, none offers it: a private torrent?)")
                : DownloadRefusal(
                      TEnd::Failed,
                      lu::FormatText(LU_TR("TTorrentDownload",
                                           "从种子库 - %1 下载种子失败, %2 秒内没有节点发送这个种子."),
                                     {SwarmServiceName(), lu::FromUtf8(std::to_string(seconds))}),
                      "no peer sent the torrent within " + std::to_string(seconds) + " s (" +
                          std::to_string(FPeersFound) + " peers found)" +
                          (FLastTrouble.empty() ? std::string() : "; " + FLastTrouble));
    result.Code = kSwarmTimedOut;
    Finish(std::move(result));
    return;
  }
  UpdatePeers(false);
}

void TSwarmSession::UseTcp(const std::string& why) {
  if (FImpl->TcpOnly)
    return;
  FImpl->TcpOnly = true;
  FLastTrouble = why + ", asked again over TCP";
  lt::settings_pack settings;
  settings.set_bool(lt::settings_pack::enable_outgoing_utp, false);
  FImpl->Session->apply_settings(std::move(settings));
}

void TSwarmSession::WatchUtp(TClock::time_point now) {
  if (FImpl->TcpOnly)
    return;
  std::vector<lt::peer_info> peers;
  FImpl->Handle.get_peer_info(peers);
  bool stalled = false;
  for (const lt::peer_info& peer : peers) {
    if (!(peer.flags & lt::peer_info::utp_socket) || (peer.flags & lt::peer_info::connecting))
      continue;
    const auto since = FImpl->UtpSince.emplace(peer.ip, now).first->second;
    stalled = stalled || now - since >= kUtpPatience;
  }
  if (!stalled)
    return;
  // The uTP connections give nothing: they are closed (a pause drops every connection) and the peers,
  // still known, are asked again at once over TCP.
  UseTcp("uTP connections gave no metadata within " + std::to_string(kUtpPatience.count()) + " s");
  FImpl->UtpSince.clear();
  FImpl->Handle.pause();
  FImpl->Handle.resume();
}

void TSwarmSession::UpdatePeers(bool force) {
  const auto now = TClock::now();
  if (!force && now - FLastPeerCheck < kPeerCheckInterval)
    return;
  FLastPeerCheck = now;
  const lt::torrent_status status = FImpl->Handle.status({});
  const long long second = std::chrono::duration_cast<std::chrono::seconds>(now - FStartTime).count();
  const bool changed =
      status.list_peers != FPeersFound || status.num_peers != FPeersConnected || second != FShownSecond;
  FPeersFound = status.list_peers;
  FPeersConnected = status.num_peers;
  if (!force && status.num_peers > 0)
    WatchUtp(now);
  FShownSecond = second;
  if (changed && !force && OnShowStats)
    OnShowStats();
}

void TSwarmSession::OnMetadata() {
  UpdatePeers(true);
  FEndTime = TClock::now();
  const std::shared_ptr<const lt::torrent_info> info = FImpl->Handle.torrent_file();
  if (!info || info->info_section().empty()) {
    Finish(DownloadRefusal(TEnd::Failed, CannotSaveText(), "libtorrent gave no info dictionary"));
    return;
  }
  const lt::span<const char> section = info->info_section();
  const std::string bytes = TorrentBytes(
      std::string_view(section.data(), static_cast<std::size_t>(section.size())), FImpl->Trackers);
  if (!FTarget.WriteAt(0, bytes)) {
    const int error = FTarget.WriteError();
    Finish(
        DownloadRefusal(TEnd::Failed, CannotSaveText(),
                        "cannot write \"" + lu::ToUtf8(FTarget.FinalPath()) + "\": " + std::strerror(error)));
    return;
  }
  TTorrentDownloadResult result = FTarget.Commit(SwarmServiceName());
  if (result.End == TEnd::Saved)
    result.Code = kDownloadOk;
  Finish(std::move(result));
}

void TSwarmSession::Abort() {
  if (!FRunning)
    return;
  UpdatePeers(true);
  FEndTime = TClock::now();
  TTorrentDownloadResult result;
  result.End = TEnd::Cancelled;
  result.Outcome = TDownloadOutcome::Cancelled;
  result.Code = kDownloadCancelled;
  result.Reason = "cancelled";
  Finish(std::move(result));
}

void TSwarmSession::Finish(TTorrentDownloadResult result) {
  CloseSession();
  if (result.End != TEnd::Saved)
    FTarget.Drop();
  if (OnShowStats)
    OnShowStats();
  if (OnDone)
    OnDone(result);
}

void TSwarmSession::CloseSession() {
  FRunning = false;
  if (!FImpl->Session)
    return;
  if (FImpl->Handle.is_valid())
    FImpl->Session->remove_torrent(FImpl->Handle);
  FImpl->Handle = {};
  // abort() lets the session shut down on its own threads; only the proxy's destruction waits for it.
  FImpl->Closing.emplace(FImpl->Session->abort());
  FImpl->Session.reset();
}

std::chrono::milliseconds TSwarmSession::ElapsedTime() const {
  if (FStartTime == TClock::time_point{})
    return std::chrono::milliseconds(0);
  const TClock::time_point end = FRunning ? TClock::now() : FEndTime;
  return std::chrono::duration_cast<std::chrono::milliseconds>(end - FStartTime);
}
