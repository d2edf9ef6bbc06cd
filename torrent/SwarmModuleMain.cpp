// The swarm module's one export (SwarmModule.h).

#include "DhtCrawlRun.h"
#include "SwarmModule.h"
#include "SwarmSession.h"

namespace {

std::unique_ptr<ISwarmFetch> NewFetch() {
  return std::make_unique<TSwarmSession>();
}

const TSwarmModuleApi kApi{kSwarmModuleVersion, &NewFetch, &RunDhtCrawl};

} // namespace

extern "C" __attribute__((visibility("default"))) const TSwarmModuleApi*
luSwarmModule(lu::TTextTranslator translator) {
  // The module's texts go through the program's translator: the module holds its own copy of the text
  // functions, which the program never set up.
  lu::SetTextTranslator(translator);
  return &kApi;
}
