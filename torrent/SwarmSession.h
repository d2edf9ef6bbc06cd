#pragma once
// The module's side of a fetch from the swarm (TSwarmFetcher in LuSwarmFetcher.h says what a fetch does):
// one libtorrent session per fetch, asking the peers for the info dictionary through the metadata
// extension (BEP 9). Lives in the swarm module only (SwarmModule.h).

#include "SwarmModule.h"
#include "TorrentTarget.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class TSwarmSession final : public ISwarmFetch {
public:
  TSwarmSession();
  /// A running fetch is ended without any event and its temporary file removed.
  ~TSwarmSession() override;
  TSwarmSession(const TSwarmSession&) = delete;
  TSwarmSession& operator=(const TSwarmSession&) = delete;

  [[nodiscard]] std::optional<TTorrentDownloadResult> Start(const TSwarmFetchRequest& request) override;
  bool Step(std::chrono::milliseconds maxWait) override;
  void Run() override;
  void Abort() override;
  [[nodiscard]] bool Running() const override { return FRunning; }
  [[nodiscard]] int PeersFound() const override { return FPeersFound; }
  [[nodiscard]] int PeersConnected() const override { return FPeersConnected; }
  [[nodiscard]] std::chrono::milliseconds ElapsedTime() const override;
  [[nodiscard]] const std::u16string& TargetPath() const override { return FTarget.FinalPath(); }

  struct TImpl;

private:
  using TClock = std::chrono::steady_clock;

  void Poll();
  void UpdatePeers(bool force);
  /// Turns outgoing uTP off for the rest of the fetch (libtorrent then connects over TCP); `why` is kept
  /// for the failure's reason.
  void UseTcp(const std::string& why);
  /// Asks over TCP instead when a uTP connection has stood kUtpPatience without giving the metadata.
  void WatchUtp(TClock::time_point now);
  void OnMetadata();
  void Finish(TTorrentDownloadResult result);
  void CloseSession();

  std::unique_ptr<TImpl> FImpl; // the libtorrent session, kept out of this header
  bool FRunning = false;
  TTorrentTarget FTarget;
  std::chrono::milliseconds FTimeLimit{0};
  TClock::time_point FStartTime{};
  TClock::time_point FEndTime{};
  TClock::time_point FLastPeerCheck{};
  long long FShownSecond = -1;
  int FPeersFound = 0;
  int FPeersConnected = 0;
  std::string FLastTrouble; // what went wrong on the way (a listen failure, bad metadata), for a time-out
};
