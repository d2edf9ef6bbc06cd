/*
 * Keeps the list of plug-in systems and passes calls to the system picked by index. Systems that
 * are added are owned here, and a load that fails still leaves its system in the list. When a
 * system is deleted or cleared, it first refuses new calls and is then handed to Retire. Retire
 * destroys it once its counted calls have left, or otherwise keeps it until the process ends.
 */
#include "LuPluginTools.h"

#include "LuPlugin.h"
#include "PluginErrors.h"

#include <mutex>

namespace {

// A system that a worker is still inside when its owner lets it go stays whole, reachable, until the
// process ends: the worker reads it again once its call returns.
void Retire(std::unique_ptr<TluPluginSystem> system, std::chrono::steady_clock::time_point deadline) {
  // A null system has nothing to wait for. A system whose calls have left within the deadline
  // returns here, and the unique_ptr destroys it on the way out.
  if (system == nullptr || system->WaitForCalls(deadline))
    return;
  static std::mutex lock;
  // This list is created with new and never deleted, so the systems kept in it are not destroyed
  // even when static objects are torn down at exit.
  static auto* const kept = new std::vector<std::unique_ptr<TluPluginSystem>>;
  // The lock makes each append to the shared kept list happen one at a time.
  std::lock_guard guard(lock);
  kept->push_back(std::move(system));
}

} // namespace

TluPluginTools::~TluPluginTools() {
  Clear();
}

TluPluginSystem& TluPluginTools::Add() {
  FPlugins.push_back(std::make_unique<TluPluginSystem>());
  return *FPlugins.back();
}

int TluPluginTools::Add(std::unique_ptr<TluPluginSystem> pluginSystem) {
  FPlugins.push_back(std::move(pluginSystem));
  // The new system is the last entry, so its index is one less than the count after the push.
  return Count() - 1;
}

TluPluginSystem& TluPluginTools::Add(const std::u16string& fileName) {
  return Add(fileName, nullptr);
}

TluPluginSystem& TluPluginTools::Add(const std::u16string& fileName, void* component) {
  TluPluginSystem& pluginSystem = Add();
  pluginSystem.SetAppHandle(FAppHandle);
  pluginSystem.SetPComponent(component);
  // If this throws, the system has already been appended and stays in the list, empty.
  pluginSystem.LoadPluginDll(fileName.c_str());
  return pluginSystem;
}

void TluPluginTools::Delete(int index) {
  TluPluginSystem& pluginSystem = GetPluinSystme(index);
  // GetPluinSystme has already range-checked the index. Closing calls before the wait stops new
  // calls from entering while the counted ones drain.
  pluginSystem.CloseCalls();
  // The system is moved out before the erase, so the list no longer holds it while Retire waits.
  std::unique_ptr<TluPluginSystem> gone = std::move(FPlugins[static_cast<std::size_t>(index)]);
  FPlugins.erase(FPlugins.begin() + index);
  Retire(std::move(gone), std::chrono::steady_clock::now() + kModuleCallLeaveWait);
}

void TluPluginTools::Clear() {
  // Every module refuses new calls first, so that a worker let go cannot move on to the next one.
  for (auto& pluginSystem : FPlugins)
    pluginSystem->CloseCalls();
  // All systems share one deadline, so with three systems the whole Clear waits at most
  // kModuleCallLeaveWait in total, not 400 ms for each.
  const auto deadline = std::chrono::steady_clock::now() + kModuleCallLeaveWait;
  for (auto& pluginSystem : FPlugins)
    Retire(std::move(pluginSystem), deadline);
  // Only null pointers are left after the moves.
  FPlugins.clear();
}

int TluPluginTools::GetPluginIndex(const TluPluginSystem* pluginSystem) const {
  for (int i = 0; i < Count(); ++i) {
    if (FPlugins[static_cast<std::size_t>(i)].get() == pluginSystem)
      return i;
  }
  return -1;
}

TluPluginSystem& TluPluginTools::GetPluinSystme(int index) const {
  if (index < 0 || index >= Count())
    throw ERangeError();
  return *FPlugins[static_cast<std::size_t>(index)];
}

void TluPluginTools::SetPluinSystme(int index, const TluPluginSystem& value) {
  GetPluinSystme(index).Assign(&value);
}

void* TluPluginTools::CallFunction(int index, int pluginID, const ShortString& functionName,
                                   void* parameter) {
  return GetPluinSystme(index).CallFunction(pluginID, functionName, parameter);
}

void* TluPluginTools::CallFunction(int index, const TGUID& pluginGUID, const ShortString& functionName,
                                   void* parameter) {
  // A null result means no plug-in has that GUID.
  TluPlugin* plugin = GetPluinSystme(index).GetPluginByGUID(pluginGUID);
  if (plugin == nullptr)
    throw EPluginNotFound("No plug-in with the GUID " + GuidToString(pluginGUID) + " in plug-in system " +
                          std::to_string(index));
  return plugin->CallFunction(functionName, parameter);
}

void* TluPluginTools::CallFunction(int index, const ShortString& pluginName, const ShortString& functionName,
                                   void* parameter) {
  TluPlugin* plugin = GetPluinSystme(index).GetPluginByName(pluginName);
  if (plugin == nullptr)
    throw EPluginNotFound("No plug-in named \"" + pluginName.Str() + "\" in plug-in system " +
                          std::to_string(index));
  return plugin->CallFunction(functionName, parameter);
}
