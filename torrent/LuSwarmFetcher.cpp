/*
 * Forwards every call to an ISwarmFetch that the swarm module makes on the first Start(). Until
 * then each query answers as if no fetch existed (false, zero, empty path), and Step, Run and
 * Abort do nothing.
 */
#include "LuSwarmFetcher.h"

#include "SwarmModule.h"

TSwarmFetcher::TSwarmFetcher() = default;

TSwarmFetcher::~TSwarmFetcher() = default;

std::optional<TTorrentDownloadResult> TSwarmFetcher::Start(const TSwarmFetchRequest& request) {
  // Only the first Start checks the request here and loads the module. Later starts go straight to
  // FFetch->Start.
  if (!FFetch) {
    // A request the fetch would refuse anyway is refused without loading libtorrent.
    TCheckedRequest checked = CheckDownloadRequest(request.Magnet, request.Folder);
    if (checked.Refusal)
      return checked.Refusal;
    std::u16string error;
    std::string reason;
    const TSwarmModuleApi* module = LoadSwarmModule(error, reason);
    if (!module)
      return DownloadRefusal(TTorrentDownloadResult::TEnd::StartFailed, error, reason);
    FFetch = module->NewFetch();
    // The lambdas read OnShowStats and OnDone when the event is raised, so handlers set after
    // Start still take effect. Capturing this holds because the fetcher owns FFetch and outlives
    // it.
    FFetch->OnShowStats = [this] {
      if (OnShowStats)
        OnShowStats();
    };
    FFetch->OnDone = [this](const TTorrentDownloadResult& result) {
      if (OnDone)
        OnDone(result);
    };
  }
  return FFetch->Start(request);
}

bool TSwarmFetcher::Step(std::chrono::milliseconds maxWait) {
  return FFetch && FFetch->Step(maxWait);
}

void TSwarmFetcher::Run() {
  if (FFetch)
    FFetch->Run();
}

void TSwarmFetcher::Abort() {
  if (FFetch)
    FFetch->Abort();
}

bool TSwarmFetcher::Running() const {
  return FFetch && FFetch->Running();
}

int TSwarmFetcher::PeersFound() const {
  return FFetch ? FFetch->PeersFound() : 0;
}

int TSwarmFetcher::PeersConnected() const {
  return FFetch ? FFetch->PeersConnected() : 0;
}

std::chrono::milliseconds TSwarmFetcher::ElapsedTime() const {
  return FFetch ? FFetch->ElapsedTime() : std::chrono::milliseconds(0);
}

const std::u16string& TSwarmFetcher::TargetPath() const {
  // A static empty string keeps the returned reference valid when no fetch exists.
  static const std::u16string none;
  return FFetch ? FFetch->TargetPath() : none;
}
