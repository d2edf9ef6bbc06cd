#pragma once
// The frame of an engine module around its search worker, written once for every engine: the plug-in
// class (TEnginePlugin), the module's exports (LU_ENGINE_MODULE), the status an engine function answers
// with, the call of one search (RunEngineSearch), the module's site root and its version texts. An engine
// folder holds only its site: the search worker with its names and rules, and one line naming its
// plug-in class and exports.
//
//   class TOstrelEnginePlugin final : public TEnginePlugin<TOstrelSearch> {};   // OstrelEnginePlugin.h
//   LU_ENGINE_MODULE(TOstrelEnginePlugin, "Ostrel磁力搜索引擎");                 // OstrelModule.cpp
//
// The site root is the scheme and host of the module's search site, without a final '/'. A module
// reads it from its settings file "<ModuleName>.ini" (beside the module in a portable folder, in
// $XDG_CONFIG_HOME/quillon/Engines/ when installed: TluProgramPaths), section [Site], key Root, when that
// file exists and the key is not empty; otherwise it uses its built-in default. The root is read at every
// search, so an edit takes effect without a restart.

#include "LuGuid.h"
#include "LuPluginModule.h"
#include "LuWebPage.h"
#include "MethodPointer.h"
#include "PublicConstTypeUnits.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

extern "C" {
/// The version texts of a module, exported as "luModuleVersion" beside its resource table.
struct TluModuleVersion {
  const char* FileDescription;
  const char* FileVersion;
  const char* ProductVersion;
  std::uint16_t Language;
  std::uint16_t CodePage;
};
}

inline constexpr const char* kModuleVersionSymbol = "luModuleVersion";

/// Defines the module's exported version texts with the given file description.
#define LU_MODULE_VERSION(description)                                                                       \
  LU_MODULE_EXPORT const TluModuleVersion luModuleVersion = {description, "1.0.0.1", "1.0.0.0", 0x0409, 1252}

/// Status values of an engine function.
inline constexpr std::uint32_t kEngineStatusNoHit = 0;
inline constexpr std::uint32_t kEngineStatusHits = 1;
inline constexpr std::uint32_t kEngineStatusNoParameter = 100;

/// The calling thread's status integer. An engine function returns its address; it stays valid until
/// the same thread calls again, and the caller reads it at once.
[[nodiscard]] std::uint32_t& EngineStatus();

/// One engine call: `parameter` is a TPluginParameter* or null. Null answers 100 at once. Otherwise a
/// TSearch (a TEngineSearch) is made with the parameter's callbacks and runs Execute with its node,
/// phrase and page text: status 1 when it returns true, 0 when false. The worker is freed also when
/// Execute throws; the error then passes on and no status is returned.
/// RunEngineSearchWith: the worker made by `make(onSearchResult, onSearchComplete)`, a std::unique_ptr to
/// a TEngineSearch: for an engine whose worker needs more than the callbacks (the source it searches).
template <class TMake> void* RunEngineSearchWith(void* parameter, TMake make) {
  std::uint32_t& status = EngineStatus();
  status = kEngineStatusNoParameter;
  if (parameter == nullptr)
    return &status;
  // A reason left by an earlier search must not be taken for this one's.
  SetLastFetchError({});
  const TPluginParameter& p = *static_cast<const TPluginParameter*>(parameter);
  const auto search = make(p.OnSearchResult, p.OnSearchComplete);
  const bool found = search->Execute(p.Node, p.Name.ToUtf16(), p.Index.ToUtf16());
  status = found ? kEngineStatusHits : kEngineStatusNoHit;
  return &status;
}

/// RunEngineSearchWith a TSearch made from the callbacks alone.
template <class TSearch> void* RunEngineSearch(void* parameter) {
  return RunEngineSearchWith(parameter,
                             [](const TOnSearchResult& onResult, const TOnSearchComplete& onComplete) {
                               return std::make_unique<TSearch>(onResult, onComplete);
                             });
}

/// The plug-in object of an engine module: version 0.0, the module's name (TSearch::kModuleName), effect
/// peSearch, a new GUID on every load, and one registered function (TSearch::kFunctionName) that runs
/// RunEngineSearch<TSearch>. A module's plug-in class derives from it and adds nothing, so that its own
/// name is the one error messages give.
template <class TSearch> class TEnginePlugin : public TluPlugin {
public:
  TEnginePlugin() {
    SetVersion(0.0);
    SetName(TSearch::kModuleName);
    SetTag(static_cast<std::int32_t>(TPluginEffect::peSearch));
    SetGUID(NewGuid());
    AddFunction(TSearch::kFunctionName, MethodOf<&TEnginePlugin::DoSearch>(this));
  }

  /// The registered search function: a TPluginParameter* (or null) to a pointer to the status.
  void* DoSearch(void* parameter) { return RunEngineSearch<TSearch>(parameter); }
};

/// Defines an engine module's exports: InitPlugins (one `TPlugin` handed to the plug-in system, which owns
/// it from then on; the module keeps a reference in gPlugin), the version texts with the file description
/// `description`, luLastFetchError and luLastFetchCode (see kLastFetchErrorSymbol, kLastFetchCodeSymbol).
#define LU_ENGINE_MODULE(TPlugin, description)                                                               \
  namespace {                                                                                                \
  TPlugin* gPlugin = nullptr;                                                                                \
  }                                                                                                          \
  LU_INIT_PLUGINS(pluginSystem) {                                                                            \
    auto plugin = std::make_unique<TPlugin>();                                                               \
    gPlugin = plugin.get();                                                                                  \
    pluginSystem->AddPlugin(gPlugin);                                                                        \
    (void)plugin.release();                                                                                  \
  }                                                                                                          \
  LU_MODULE_EXPORT const char* luLastFetchError() {                                                          \
    return LastFetchError().c_str();                                                                         \
  }                                                                                                          \
  LU_MODULE_EXPORT int luLastFetchCode() {                                                                   \
    return LastFetchCode();                                                                                  \
  }                                                                                                          \
  LU_MODULE_VERSION(description)

/// The file of the module that holds this code (found with dladdr); empty when the system cannot tell,
/// as for a module loaded from memory.
[[nodiscard]] std::filesystem::path ModuleFileName();

/// The settings file of the module `moduleFile` in the running program's mode; empty for an empty
/// `moduleFile`. Every engine setting is read from this file.
[[nodiscard]] std::filesystem::path EngineSettingsFile(const std::filesystem::path& moduleFile);

/// The site root configured in EngineSettingsFile(`moduleFile`) ([Site] Root=), with blanks and
/// final '/' removed; `builtIn` when there is no such file, no such key or it is empty.
[[nodiscard]] std::u16string SiteRootFor(const std::filesystem::path& moduleFile,
                                         std::u16string_view builtIn);

/// SiteRootFor(ModuleFileName(), builtIn).
[[nodiscard]] std::u16string ModuleSiteRoot(std::u16string_view builtIn);
