#pragma once
// The boundary between the program and its swarm module (libquillon_swarm.so), the one file that links
// libtorrent. Mapping libtorrent costs every start of the program and quillon-cli its relocations, and
// most runs never touch the swarm, so TSwarmFetcher and TDhtCrawler (LuSwarmFetcher.h, LuDhtCrawler.h)
// load the module on first use and forward to it.
//
// The module is built from this source tree with the same compiler, so the two sides share C++ types
// (std::string, std::function, the request and result structs) and call each other through virtual
// functions and plain function pointers. The module carries its own copy of the static libraries it
// needs, all hidden; only the entry point below is exported.

#include "LuDhtCrawler.h"
#include "LuSwarmFetcher.h"
#include "LuText.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

/// One fetch of a torrent from the swarm, as TSwarmFetcher describes it; the module's side of it.
class ISwarmFetch {
public:
  virtual ~ISwarmFetch() = default;

  std::function<void()> OnShowStats;
  std::function<void(const TTorrentDownloadResult& result)> OnDone;

  [[nodiscard]] virtual std::optional<TTorrentDownloadResult> Start(const TSwarmFetchRequest& request) = 0;
  virtual bool Step(std::chrono::milliseconds maxWait) = 0;
  virtual void Run() = 0;
  virtual void Abort() = 0;
  [[nodiscard]] virtual bool Running() const = 0;
  [[nodiscard]] virtual int PeersFound() const = 0;
  [[nodiscard]] virtual int PeersConnected() const = 0;
  [[nodiscard]] virtual std::chrono::milliseconds ElapsedTime() const = 0;
  [[nodiscard]] virtual const std::u16string& TargetPath() const = 0;
};

/// What the module offers. A module of another build (another kSwarmModuleVersion) is refused.
struct TSwarmModuleApi {
  int Version = 0;
  /// A new fetcher. The module stays loaded for as long as the process runs, so the fetcher may live as
  /// long as its owner wants.
  std::unique_ptr<ISwarmFetch> (*NewFetch)() = nullptr;
  /// Crawls as TDhtCrawler::Run() describes until `stop` is set; `publish` gets every progress, the last
  /// one with Running false.
  TDhtCrawlerProgress (*RunCrawler)(const TDhtCrawlerOptions& options, const std::atomic<bool>& stop,
                                    const std::function<void(const TDhtCrawlerProgress&)>& publish) = nullptr;
};

/// Raised when the module's interface changes, so that a stale module left in the library folder is
/// refused instead of called.
inline constexpr int kSwarmModuleVersion = 1;

/// The module's file name, in TluProgramPaths::LibraryFolder().
inline constexpr const char* kSwarmModuleFile = "libquillon_swarm.so";
/// The exported entry point: `extern "C" const TSwarmModuleApi* luSwarmModule(lu::TTextTranslator)`. The
/// module shows its texts through `translator`, the program's own.
inline constexpr const char* kSwarmModuleEntry = "luSwarmModule";
using TSwarmModuleEntry = const TSwarmModuleApi* (*)(lu::TTextTranslator translator);

/// The module's table, loading the module on the first call (any thread; later calls return the same
/// table). Nothing when it cannot be loaded: `error` then holds the message in the user's language
/// (which names the swarm feature and the module's file) and `reason` the loader's own words.
[[nodiscard]] const TSwarmModuleApi* LoadSwarmModule(std::u16string& error, std::string& reason);
