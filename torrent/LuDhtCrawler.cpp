/*
 * Runs the crawl of the swarm module, which is loaded at the start of each run, either on the
 * calling thread or on the single thread Start launches. Each progress report is copied into a
 * locked snapshot and passed to OnProgress. FRunning turns true when a run begins and false with
 * the report whose Running is false. FStop goes straight to the module.
 */
#include "LuDhtCrawler.h"

#include "LuUtf8.h"
#include "SwarmModule.h"

TDhtCrawler::TDhtCrawler(TDhtCrawlerOptions options) : FOptions(std::move(options)) {}

TDhtCrawler::~TDhtCrawler() {
  Stop();
  Wait();
}

bool TDhtCrawler::Start() {
  // The exchange checks and claims in one step, so two concurrent Start calls launch only one
  // thread.
  if (FRunning.exchange(true))
    return false;
  // The thread of an earlier, finished run is still joinable and must be joined before the member
  // is reassigned, or std::thread's assignment would terminate the program.
  if (FThread.joinable())
    FThread.join();
  FThread = std::thread([this] { Run(); });
  return true;
}

void TDhtCrawler::Wait() {
  // Joining from the crawler's own thread, for example from inside OnProgress, would throw instead
  // of waiting.
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
    FThread.join();
}

TDhtCrawlerProgress TDhtCrawler::Progress() const {
  const std::lock_guard lock(FProgressLock);
  return FProgress;
}

void TDhtCrawler::Publish(const TDhtCrawlerProgress& progress) {
  // The last progress of a run says it ended; Running() says so first.
  if (!progress.Running)
    FRunning.store(false);
  {
    const std::lock_guard lock(FProgressLock);
    FProgress = progress;
  }
  // The callback runs outside the lock, so one that calls Progress() does not deadlock.
  if (OnProgress)
    OnProgress(progress);
}

TDhtCrawlerProgress TDhtCrawler::Run() {
  // Set here too, for a Run() called directly rather than through Start.
  FRunning.store(true);
  std::u16string error;
  std::string reason;
  const TSwarmModuleApi* module = LoadSwarmModule(error, reason);
  if (!module) {
    TDhtCrawlerProgress failed;
    failed.Error = lu::ToUtf8(error) + " (" + reason + ")";
    Publish(failed);
    return failed;
  }
  return module->RunCrawler(FOptions, FStop,
                            [this](const TDhtCrawlerProgress& progress) { Publish(progress); });
}
