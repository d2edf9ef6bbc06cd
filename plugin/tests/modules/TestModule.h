#pragma once
// Shared parts of the test modules: a search function that behaves as the call protocol says, and
// module-level counters a test reads through the exported TestModuleCalls, TestModuleLastParameterNull
// and TestModuleDestroyed.

#include "LuPluginModule.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace testmodule {

inline int gCalls = 0;
inline bool gLastParameterNull = false;
inline std::uint32_t gStatus = 0;
inline int gDestroyed = 0;

/// Plug-in with name, effect tag and version set as a module's constructor sets them.
class TTestPlugin : public TluPlugin {
public:
  TTestPlugin(const char* name, std::int32_t tag, double version = 1.0) {
    SetVersion(version);
    SetName(name);
    SetTag(tag);
    SetGUID(NewGuid());
  }
  ~TTestPlugin() override { ++gDestroyed; }
};

/// One search page: status 100 without a parameter (no callback), 0 for an empty phrase (no callback),
/// else one hit "<function>:<phrase>" dated with the page text, completion true, status 1.
inline void* Search(const char* engine, const char* function, void* parameter) {
  ++gCalls;
  gLastParameterNull = parameter == nullptr;
  if (parameter == nullptr) {
    gStatus = 100;
    return &gStatus;
  }
  TPluginParameter p{};
  std::memcpy(static_cast<void*>(&p), parameter, sizeof(p));
  if (p.Name.Empty()) {
    gStatus = 0;
    return &gStatus;
  }
  TSearchResultTag tag{};
  tag.Magnet = "magnet:?xt=urn:btih:0123456789ABCDEF0123456789ABCDEF01234567";
  tag.Video = std::string(function) + ":" + p.Name.Str();
  tag.Date = p.Index.View();
  tag.Size = "1 MB";
  tag.Number = "7";
  if (p.OnSearchResult.IsSet())
    p.OnSearchResult(p.Node, tag, engine, "http://127.0.0.1");
  if (p.OnSearchComplete.IsSet())
    p.OnSearchComplete(p.Node, true);
  gStatus = 1;
  return &gStatus;
}

} // namespace testmodule

#define TEST_MODULE_COUNTERS                                                                                 \
  LU_MODULE_EXPORT int TestModuleCalls() {                                                                   \
    return testmodule::gCalls;                                                                               \
  }                                                                                                          \
  LU_MODULE_EXPORT bool TestModuleLastParameterNull() {                                                      \
    return testmodule::gLastParameterNull;                                                                   \
  }                                                                                                          \
  LU_MODULE_EXPORT int TestModuleDestroyed() {                                                               \
    return testmodule::gDestroyed;                                                                           \
  }
