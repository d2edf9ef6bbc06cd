/*
 * Loads the ".so" modules of a folder into new plug-in systems of the tools and turns every
 * registered function of every plug-in into one entry of the item list, carrying the module's icon
 * index and the effect taken from the plug-in's Tag. LoadEngines collects and sorts the file
 * names, then LoadEngineFile loads each one and calls RegisterPluginEntries once per plug-in.
 * ReloadModule reruns a loaded module's InitPlugins and puts its new entries where the old ones
 * stood. Load and reload failures are caught and appended to FErrors.
 */
#include "EngineScanner.h"

#include "LuBasisUnits.h"
#include "LuPlugin.h"
#include "PluginErrors.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

TEngineScanner::TEngineScanner(TluPluginTools& tools, TPluginItems& items, TIconSink iconSink,
                               void* component)
    : FTools(tools), FItems(items), FIconSink(std::move(iconSink)), FComponent(component) {}

void TEngineScanner::LoadEngines(const std::u16string& folder) {
  // The names are collected first, so what the modules do while loading cannot disturb the walk.
  std::vector<std::u16string> files;
  EnumFiles(folder, u".so", false,
            [&files](int32_t, const std::u16string& fileName) { files.push_back(fileName); });
  // Directory order on Linux file systems is arbitrary; loading by name keeps engine numbers (and so the
  // saved engine choice) the same on every machine.
  std::sort(files.begin(), files.end());
  for (const std::u16string& file : files)
    LoadEngineFile(file);
}

bool TEngineScanner::LoadEngineFile(const std::u16string& fileName) {
  std::error_code error;
  // With the error_code overload, a missing path, a folder or a failed status check gives false
  // instead of throwing, and such a name is skipped as a success with nothing recorded.
  if (!std::filesystem::is_regular_file(std::filesystem::path(lu::PathToBytes(fileName)), error))
    return true;
  try {
    TluPluginSystem& pluginSystem = FTools.Add(fileName, FComponent);
    const int systemIndex = FTools.GetPluginIndex(&pluginSystem);
    const int count = pluginSystem.GetPluginCount();
    for (int i = 0; i < count; ++i)
      RegisterPluginEntries(systemIndex, i, *pluginSystem.GetPluginByID(i));
    return true;
  } catch (const ENonFunctionPointerSet& e) {
    FErrors.push_back({fileName, e.what(), e.Detail()});
  } catch (const std::exception& e) {
    FErrors.push_back({fileName, e.what(), {}});
  } catch (...) {
    FErrors.push_back({fileName, "unknown error while loading the module", {}});
  }
  return false;
}

void TEngineScanner::RegisterPluginEntries(int systemIndex, int pluginID, TluPlugin& plugin) {
  TluPluginSystem& pluginSystem = FTools.GetPluinSystme(systemIndex);
  int iconIndex = kNoIcon;
  // The sink is called once per call of this method, so a module with three plug-ins hands its
  // icon bytes over three times; an empty resource keeps kNoIcon.
  if (FIconSink && pluginSystem.HasResource(u"EngineIcon", u"RCDATA")) {
    const std::vector<std::uint8_t> icon = pluginSystem.GetData(u"EngineIcon", u"RCDATA");
    if (!icon.empty())
      iconIndex = FIconSink(icon);
  }
  // Only the low byte of Tag is the effect: a Tag of 0x0102 gives effect 0x02.
  const auto effect = static_cast<TPluginEffect>(static_cast<std::uint32_t>(plugin.Tag()) & 0xFF);
  const ShortStringArray names = plugin.FunctionNames();
  // Ordinary ints: every plug-in and every function is registered, however many a module has.
  const int count = plugin.FunctionCount();
  // The loop stops at the shorter of the function count and the names array, so it never reads
  // past the names.
  for (int j = 0; j < count && j < names.Length(); ++j) {
    TPluginItem& item = FItems.Add(&pluginSystem);
    item.SetPluginID(pluginID);
    item.SetFunctionName(names[j].ToUtf16());
    item.SetEffect(effect);
    item.SetIconIndex(iconIndex);
  }
}

bool TEngineScanner::ReloadModule(std::u16string_view moduleName) {
  int systemIndex = -1;
  for (int i = 0; i < FTools.Count() && systemIndex < 0; ++i) {
    const std::filesystem::path file(lu::PathToBytes(FTools.GetPluinSystme(i).FileName()));
    // The stem drops the folder and the last extension; the first loaded system that matches wins,
    // because the loop ends once an index is set.
    if (file.stem() == std::filesystem::path(lu::PathToBytes(std::u16string(moduleName))))
      systemIndex = i;
  }
  if (systemIndex < 0)
    return false;
  TluPluginSystem& pluginSystem = FTools.GetPluinSystme(systemIndex);
  // Entries stand in module order: the module's own go where its old ones stood, or after every entry of
  // the modules loaded before it.
  int position = 0;
  int iconIndex = kNoIcon;
  bool hadEntries = false;
  // Walking backwards keeps the lower indices valid while deleting, so position ends at the lowest
  // index the module's entries held.
  for (int i = FItems.Count() - 1; i >= 0; --i) {
    if (FItems[i].PluginSystem() == &pluginSystem) {
      iconIndex = FItems[i].IconIndex();
      hadEntries = true;
      FItems.Delete(i);
      position = i;
    }
  }
  if (!hadEntries) {
    // A module with no entries, for example after an earlier failed reload, goes after the last
    // entry of any module with a lower system index, or at 0.
    for (int i = 0; i < FItems.Count(); ++i)
      if (FTools.GetPluginIndex(FItems[i].PluginSystem()) < systemIndex)
        position = i + 1;
  }
  try {
    // The old entries are already deleted here, so if ReloadPlugins or the sink throws, the module
    // is left without entries.
    const int count = pluginSystem.ReloadPlugins();
    if (!hadEntries && FIconSink && pluginSystem.HasResource(u"EngineIcon", u"RCDATA")) {
      const std::vector<std::uint8_t> icon = pluginSystem.GetData(u"EngineIcon", u"RCDATA");
      if (!icon.empty())
        iconIndex = FIconSink(icon);
    }
    for (int id = 0; id < count; ++id) {
      TluPlugin& plugin = *pluginSystem.GetPluginByID(id);
      const auto effect = static_cast<TPluginEffect>(static_cast<std::uint32_t>(plugin.Tag()) & 0xFF);
      const ShortStringArray names = plugin.FunctionNames();
      for (int j = 0; j < plugin.FunctionCount() && j < names.Length(); ++j) {
        auto item = std::make_unique<TPluginItem>(&pluginSystem);
        item->SetPluginID(id);
        item->SetFunctionName(names[j].ToUtf16());
        item->SetEffect(effect);
        item->SetIconIndex(iconIndex);
        // Inserting at position++ keeps the new entries in plug-in and function order and moves
        // every later entry along.
        FItems.Insert(position++, std::move(item));
      }
    }
    return true;
  } catch (const ENonFunctionPointerSet& e) {
    FErrors.push_back({pluginSystem.FileName(), e.what(), e.Detail()});
  } catch (const std::exception& e) {
    FErrors.push_back({pluginSystem.FileName(), e.what(), {}});
  } catch (...) {
    FErrors.push_back({pluginSystem.FileName(), "unknown error while reloading the module", {}});
  }
  return false;
}
