#pragma once
// Turns the modules of an Engines folder into engine entries: loads each module into a new plug-in
// system of `tools` and appends one entry per registered function to `items`. Needs no window: the
// caller passes an icon sink that takes a module's "EngineIcon" bytes and returns the index they got
// (the program appends them to its image list; a command-line tool just counts).
//
// A module that fails to load does not end the scan: its error is recorded with the file's name and
// the scan goes on with the next module. The caller decides how to report Errors(). The failed module's
// empty plug-in system stays in `tools`, without entries.

#include "LuPluginTools.h"
#include "PluginItems.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Receives the bytes of a plug-in's "EngineIcon" (at least one byte) and returns the icon's index.
/// It may throw when the bytes are no icon; that counts as the module's load error.
using TIconSink = std::function<int(std::span<const std::uint8_t> icon)>;

struct TEngineLoadError {
  std::u16string FileName;
  std::string Message; // the error's own message (UTF-8)
  std::string Detail;  // the system loader's explanation, when there is one
};

class TEngineScanner {
public:
  /// Icon index of entries whose module has no (or an empty) "EngineIcon", or when there is no sink.
  static constexpr int kNoIcon = -1;

  /// `component` is handed to every plug-in system as its PComponent (the program's main window).
  TEngineScanner(TluPluginTools& tools, TPluginItems& items, TIconSink iconSink, void* component = nullptr);

  /// Loads every file of `folder` whose extension is ".so" in any letter case, in the order the file
  /// system lists them, without subfolders. A missing or unreadable folder loads nothing and is no error.
  void LoadEngines(const std::u16string& folder);
  /// Loads one module and registers its entries. Returns false when the module failed (the error is
  /// recorded); a name that is not an existing file does nothing and returns true.
  bool LoadEngineFile(const std::u16string& fileName);
  /// Adds the icon of system `systemIndex`'s module (once per plug-in) and one entry per function of
  /// `plugin`, which is plug-in `pluginID` of that system.
  void RegisterPluginEntries(int systemIndex, int pluginID, TluPlugin& plugin);

  /// Reads the module `moduleName` (its file name without folder and ".so", "TorznabEngine") again after its
  /// settings changed: its plug-ins are made anew (TluPluginSystem::ReloadPlugins) and its entries in the
  /// registry are replaced by the new ones at the same place; every other entry stays as it is, in order
  /// (entries of later modules move when the count changes). The new entries keep the icon the old ones
  /// had. False when no such module is loaded, or when the reload failed: the error is recorded and the
  /// module then has no entries. Nothing may search meanwhile: the old entries are destroyed.
  bool ReloadModule(std::u16string_view moduleName);

  /// The modules that failed, in scan order.
  [[nodiscard]] const std::vector<TEngineLoadError>& Errors() const { return FErrors; }

private:
  TluPluginTools& FTools;
  TPluginItems& FItems;
  TIconSink FIconSink;
  void* FComponent;
  std::vector<TEngineLoadError> FErrors;
};
