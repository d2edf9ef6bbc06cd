#include "SwarmModule.h"

#include "LuProgramPaths.h"
#include "LuText.h"
#include "LuUtf8.h"

#include <mutex>

#include <dlfcn.h>

namespace {

std::mutex gLoadLock;
const TSwarmModuleApi* gApi = nullptr; // set once; the module is never unloaded

std::u16string ProgramTranslation(const char* context, const char* source) {
  return lu::TranslateText(context, source);
}

} // namespace

const TSwarmModuleApi* LoadSwarmModule(std::u16string& error, std::string& reason) {
  const std::lock_guard lock(gLoadLock);
  if (gApi)
    return gApi;
  const std::string file = TluProgramPaths::Running().LibraryFolder() + kSwarmModuleFile;
  const auto fail = [&](std::string why) -> const TSwarmModuleApi* {
    error =
        lu::FormatText(LU_TR("TSwarmModule", "DHT 网络功能不可用: 无法加载模块 %1."), {lu::FromUtf8(file)});
    reason = std::move(why);
    return nullptr;
  };
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    return fail(why ? why : "dlopen failed");
  }
  const auto entry = reinterpret_cast<TSwarmModuleEntry>(::dlsym(handle, kSwarmModuleEntry));
  const TSwarmModuleApi* api = entry ? entry(&ProgramTranslation) : nullptr;
  if (!api || api->Version != kSwarmModuleVersion || !api->NewFetch || !api->RunCrawler) {
    ::dlclose(handle);
    if (!entry)
      return fail(std::string("the file has no entry point ") + kSwarmModuleEntry);
    return fail("the module is of another build (interface " + std::to_string(api ? api->Version : 0) +
                ", expected " + std::to_string(kSwarmModuleVersion) + ")");
  }
  // The handle is kept for the rest of the process: fetchers the module made, and libtorrent's threads
  // and static objects, must never lose their code.
  gApi = api;
  return gApi;
}
