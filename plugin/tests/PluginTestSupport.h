#pragma once
// Test modules, a temporary folder, a registry of two modules and a recorder for the search callbacks.

#include "EngineScanner.h"
#include "LuPluginSystem.h"
#include "LuPluginTools.h"
#include "LuUtf8.h"
#include "PluginItems.h"
#include "PublicConstTypeUnits.h"
#include "TempFolder.h"

#include <cstdint>
#include <dlfcn.h>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace plugintest {

inline std::string ModulePath(const std::string& file) {
  return std::string(QUILLON_TEST_MODULES_DIR) + "/" + file;
}
inline std::u16string ModulePath16(const std::string& file) {
  return lu::FromUtf8(ModulePath(file));
}

/// A counter or flag exported by a test module (TestModuleCalls, ...).
template <typename T> T ModuleValue(const TluPluginSystem& pluginSystem, const char* symbol) {
  auto* function = reinterpret_cast<T (*)()>(dlsym(pluginSystem.Handle(), symbol));
  if (function == nullptr)
    throw std::runtime_error(std::string("test module lacks ") + symbol);
  return function();
}

/// The tests' temporary-folder sandbox, able to take copies of the test modules.
class TTempDir : public testkit::TTempFolder {
public:
  TTempDir() : testkit::TTempFolder("quillon-plugin") {}
  /// Copies test module `module` into this folder (or a subfolder) as `name`.
  std::filesystem::path AddModule(const std::string& module, const std::string& name) const {
    const std::filesystem::path target = Path() / name;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(ModulePath(module), target, std::filesystem::copy_options::overwrite_existing);
    return target;
  }
};

// Two copies of the TwoFunctions module: entries a.so Alpha, a.so Beta磁力, b.so Alpha, b.so Beta磁力.
struct TTwoModules {
  TTwoModules() {
    Folder.AddModule("TwoFunctions.so", "a.so");
    Folder.AddModule("TwoFunctions.so", "b.so");
    Scanner.LoadEngines(lu::FromUtf8(Folder.Path().string() + "/"));
  }
  TTempDir Folder;
  TluPluginTools Tools;
  TPluginItems Items;
  TEngineScanner Scanner{Tools, Items, [](std::span<const std::uint8_t>) { return 0; }};
};

struct THit {
  TNodeHandle Node;
  std::string Magnet, Video, Date, Size, Number, Engine, Home;
};

/// Collects what a search function hands back through the two callbacks.
class TCallbackRecorder {
public:
  std::vector<THit> Hits;
  std::vector<std::pair<TNodeHandle, bool>> Completions;

  void OnSearchResult(TNodeHandle node, const TSearchResultTag& value, const char* engine, const char* home) {
    Hits.push_back({node, value.Magnet.Str(), value.Video.Str(), value.Date.Str(), value.Size.Str(),
                    value.Number.Str(), engine, home});
  }
  void OnSearchComplete(TNodeHandle node, bool success) { Completions.emplace_back(node, success); }

  /// A zero-filled parameter record bound to this recorder.
  TPluginParameter Parameter(std::string_view phrase, std::string_view page, TNodeHandle node) {
    TPluginParameter parameter{};
    parameter.Name = phrase;
    parameter.Index = page;
    parameter.Node = node;
    parameter.OnSearchResult = MethodOf<&TCallbackRecorder::OnSearchResult>(this);
    parameter.OnSearchComplete = MethodOf<&TCallbackRecorder::OnSearchComplete>(this);
    return parameter;
  }
};

inline std::uint32_t Status(const void* status) {
  return *static_cast<const std::uint32_t*>(status);
}

} // namespace plugintest
