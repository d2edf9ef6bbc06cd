#include "LuPluginSystem.h"

#include "LuAsciiCase.h"
#include "LuMemoryModule.h"
#include "LuPlugin.h"
#include "LuPluginModule.h"
#include "PluginErrors.h"

#include <condition_variable>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace {

// A module's table is its own code's data, but a broken table should cost a lookup, not the program.
constexpr std::uint32_t kMaxResources = 65536;

const TluModuleResource* FindResource(void* handle, std::string_view name, std::string_view type) {
  if (handle == nullptr)
    return nullptr;
  const auto* table = static_cast<const TluModuleResourceTable*>(dlsym(handle, kModuleResourcesSymbol));
  if (table == nullptr || table->Items == nullptr || table->Count > kMaxResources)
    return nullptr;
  for (std::uint32_t i = 0; i < table->Count; ++i) {
    const TluModuleResource& item = table->Items[i];
    if (item.Name != nullptr && item.Type != nullptr && lu::SameIgnoringAsciiCase(item.Name, name) &&
        lu::SameIgnoringAsciiCase(item.Type, type))
      return &item;
  }
  return nullptr;
}

std::vector<std::uint8_t> Bytes(const TluModuleResource* item) {
  if (item == nullptr || item->Data == nullptr)
    return {};
  return {item->Data, item->Data + item->Size};
}

void Destroy(TluPlugin* plugin) {
  std::unique_ptr<TluPlugin> owned(plugin);
}

// The calls inside each living system, by the system's address. Never freed: a worker that was let go
// may leave its module while the process ends.
struct TCallTable {
  struct TEntry {
    int Calls = 0;
    bool Open = true;
  };
  std::mutex Lock;
  std::condition_variable Left;
  std::unordered_map<const TluPluginSystem*, TEntry> Systems;
};

TCallTable& Calls() {
  static auto* const table = new TCallTable;
  return *table;
}

// Plug-in objects that a worker may still run: they stay, reachable, until the process ends.
void KeepForever(TluPlugin* plugin) {
  static std::mutex lock;
  static auto* const kept = new std::vector<TluPlugin*>;
  std::lock_guard guard(lock);
  kept->push_back(plugin);
}

} // namespace

TModuleCall::TModuleCall(const TluPluginSystem* system) : FSystem(system), FEntered(false) {
  if (system == nullptr)
    return;
  TCallTable& table = Calls();
  std::lock_guard guard(table.Lock);
  const auto found = table.Systems.find(system);
  if (found == table.Systems.end() || !found->second.Open)
    return;
  ++found->second.Calls;
  FEntered = true;
}

TModuleCall::~TModuleCall() {
  if (!FEntered)
    return;
  TCallTable& table = Calls();
  {
    std::lock_guard guard(table.Lock);
    const auto found = table.Systems.find(FSystem);
    if (found != table.Systems.end() && found->second.Calls > 0 && --found->second.Calls == 0 &&
        !found->second.Open)
      table.Systems.erase(found);
  }
  table.Left.notify_all();
}

TluPluginSystem::TluPluginSystem() {
  TCallTable& table = Calls();
  std::lock_guard guard(table.Lock);
  table.Systems[this] = {};
}

void TluPluginSystem::CloseCalls() {
  TCallTable& table = Calls();
  std::lock_guard guard(table.Lock);
  const auto found = table.Systems.find(this);
  if (found == table.Systems.end())
    return;
  found->second.Open = false;
  if (found->second.Calls == 0)
    table.Systems.erase(found);
}

bool TluPluginSystem::WaitForCalls(std::chrono::steady_clock::time_point deadline) const {
  TCallTable& table = Calls();
  std::unique_lock lock(table.Lock);
  const auto idle = [&] {
    const auto found = table.Systems.find(this);
    return found == table.Systems.end() || found->second.Calls == 0;
  };
  return table.Left.wait_until(lock, deadline, idle);
}

TluPluginSystem::~TluPluginSystem() {
  CloseCalls();
  if (!WaitForCalls(std::chrono::steady_clock::now() + kModuleCallLeaveWait)) {
    // A worker still runs the module's code on these objects; they are left to the end of the process.
    for (int i = 0; i < Plugins.Length(); ++i)
      KeepForever(Plugins[i]);
    Plugins.SetLength(0);
    return;
  }
  Plugins.MakeUnique();
  for (int i = 0; i < Plugins.Length(); ++i) {
    TluPlugin* plugin = Plugins[i];
    if (plugin == nullptr)
      continue;
    // A module may have added the same object more than once: clear every entry of it, so that it is
    // destroyed once, when its first entry comes up.
    for (int j = i; j < Plugins.Length(); ++j) {
      if (Plugins[j] == plugin)
        Plugins[j] = nullptr;
    }
    Destroy(plugin);
  }
  Plugins.SetLength(0);
}

int TluPluginSystem::LoadPluginDll(const char16_t* fileName) {
  const int countBefore = GetPluginCount();
  FFileName = fileName == nullptr ? std::u16string() : std::u16string(fileName);
  // The name's own bytes for the system; its readable form (U+FFFD for bytes that are no UTF-8) for people.
  const std::string path = lu::PathToBytes(FFileName);
  const std::string message = "The file \"" + lu::ToUtf8(FFileName) + "\" is not a plugin-file!";
  // An empty name would give the program's own handle and run whatever InitPlugins it has.
  if (path.empty())
    throw ENonFunctionPointerSet(message, "empty file name");
  // The system loader maps the file as it is: a cut-off copy whose segments reach past its end would
  // kill the process at the first touch of such a page (SIGBUS), so its structure is checked first.
  if (const std::u16string fault =
          CheckMemoryModuleFile(path, kMaxMemoryModuleFileBytes, TImageCheck::Structure);
      !fault.empty())
    throw ENonFunctionPointerSet(message, lu::ToUtf8(fault));
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* detail = dlerror();
    throw ENonFunctionPointerSet(message, detail != nullptr ? detail : "");
  }
  FHandle = handle;
  dlerror();
  void* symbol = dlsym(handle, kInitPluginsSymbol);
  if (symbol == nullptr)
    throw ENonFunctionPointerSet(message, "no InitPlugins export");
  reinterpret_cast<TInitPlugins>(symbol)(this);
  return GetPluginCount() - countBefore;
}

TGUID TluPluginSystem::AddPlugin(TluPlugin* plugin) {
  if (plugin == nullptr)
    throw std::invalid_argument("AddPlugin: no plug-in object");
  Plugins.Append(plugin);
  return plugin->GetGUID();
}

int TluPluginSystem::DeletePlugin(TluPlugin* plugin) {
  int removed = 0;
  int i = 0;
  while (i < Plugins.Length()) {
    if (Plugins[i] != plugin) {
      ++i;
      continue;
    }
    // The entry moved into the freed place is examined too: the same object may have been added
    // twice, and an entry left behind would point at the destroyed object.
    Plugins.MakeUnique();
    const int last = Plugins.Length() - 1;
    Plugins[i] = Plugins[last];
    Plugins.SetLength(last);
    ++removed;
  }
  if (removed > 0)
    Destroy(plugin);
  return removed;
}

int TluPluginSystem::DeletePluginByName(const ShortString& nameToDelete) {
  // A copy: the argument may be a deleted plug-in's own field.
  const ShortString name = nameToDelete;
  int deleted = 0;
  int i = 0;
  while (i < Plugins.Length()) {
    TluPlugin* plugin = Plugins[i];
    // A match is deleted where it stands and the entry moved into its place is examined next, so every
    // plug-in of that name goes, not only those the swaps happen to leave in the scan's way.
    if (plugin->GetName() == name)
      deleted += DeletePlugin(plugin);
    else
      ++i;
  }
  return deleted;
}

int TluPluginSystem::DeletePluginByGUID(const TGUID& guidToDelete) {
  // A copy: the argument may be a deleted plug-in's own field.
  const TGUID guid = guidToDelete;
  int deleted = 0;
  int i = 0;
  while (i < Plugins.Length()) {
    TluPlugin* plugin = Plugins[i];
    if (plugin->GetGUID() == guid)
      deleted += DeletePlugin(plugin);
    else
      ++i;
  }
  return deleted;
}

TluPlugin* TluPluginSystem::GetPluginByGUID(const TGUID& guid) const {
  for (int i = Plugins.Length() - 1; i >= 0; --i) {
    if (Plugins[i]->GetGUID() == guid)
      return Plugins[i];
  }
  return nullptr;
}

TluPlugin* TluPluginSystem::GetPluginByName(const ShortString& name) const {
  for (int i = Plugins.Length() - 1; i >= 0; --i) {
    if (Plugins[i]->GetName() == name)
      return Plugins[i];
  }
  return nullptr;
}

TluPlugin* TluPluginSystem::GetPluginByID(int id) const {
  if (id < 0 || id >= Plugins.Length())
    throw ERangeError();
  return Plugins[id];
}

void* TluPluginSystem::CallFunction(int index, const ShortString& functionName, void* parameter) {
  return GetPluginByID(index)->CallFunction(functionName, parameter);
}

ShortString TluPluginSystem::GetPluginName(int index) const {
  return GetPluginByID(index)->Name();
}

TGUID TluPluginSystem::GetPluginGUID(int index) const {
  return GetPluginByID(index)->GUID();
}

double TluPluginSystem::GetPluginVersion(int index) const {
  return GetPluginByID(index)->Version();
}

std::vector<std::uint8_t> TluPluginSystem::GetData(const std::u16string& resName,
                                                   const std::u16string& typeName) const {
  const std::string name = lu::ToUtf8(resName);
  const std::string type = lu::ToUtf8(typeName);
  const TluModuleResource* item = FindResource(FHandle, name, type);
  if (item == nullptr)
    throw EResNotFound("Resource " + name + " of type " + type + " not found in \"" + lu::ToUtf8(FFileName) +
                       "\"");
  return Bytes(item);
}

bool TluPluginSystem::HasResource(const std::u16string& resName, const std::u16string& typeName) const {
  return FindResource(FHandle, lu::ToUtf8(resName), lu::ToUtf8(typeName)) != nullptr;
}

std::string TluPluginSystem::LastFetchError() const {
  if (FHandle == nullptr)
    return {};
  const auto lastFetchError = reinterpret_cast<TLastFetchError>(dlsym(FHandle, kLastFetchErrorSymbol));
  const char* text = lastFetchError != nullptr ? lastFetchError() : nullptr;
  return text != nullptr ? std::string(text) : std::string();
}

int TluPluginSystem::LastFetchCode() const {
  if (FHandle == nullptr)
    return 0;
  const auto lastFetchCode = reinterpret_cast<TLastFetchCode>(dlsym(FHandle, kLastFetchCodeSymbol));
  return lastFetchCode != nullptr ? lastFetchCode() : 0;
}

std::optional<TluEngineCheckFacts> TluPluginSystem::CheckEngine(const std::string& functionName) const {
  if (FHandle == nullptr)
    return std::nullopt;
  const auto check = reinterpret_cast<TCheckEngine>(dlsym(FHandle, kCheckEngineSymbol));
  if (check == nullptr)
    return std::nullopt;
  TluEngineCheckFacts facts{};
  check(functionName.c_str(), &facts);
  // A module's texts are read as C strings, cut or not.
  facts.Title[sizeof facts.Title - 1] = '\0';
  facts.Detail[sizeof facts.Detail - 1] = '\0';
  return facts;
}

int TluPluginSystem::ReloadPlugins() {
  const std::string message = "The file \"" + lu::ToUtf8(FFileName) + "\" is not a plugin-file!";
  if (FHandle == nullptr)
    throw ENonFunctionPointerSet(message, "no module loaded");
  void* symbol = dlsym(FHandle, kInitPluginsSymbol);
  if (symbol == nullptr)
    throw ENonFunctionPointerSet(message, "no InitPlugins export");
  while (GetPluginCount() > 0)
    DeletePlugin(Plugins[0]);
  reinterpret_cast<TInitPlugins>(symbol)(this);
  return GetPluginCount();
}

std::vector<std::uint8_t> TluPluginSystem::GetIcon(const std::u16string& resName) const {
  return Bytes(FindResource(FHandle, lu::ToUtf8(resName), "ICON"));
}

std::vector<std::uint8_t> TluPluginSystem::GetBitmap(const std::u16string& resName) const {
  return Bytes(FindResource(FHandle, lu::ToUtf8(resName), "BITMAP"));
}

std::vector<std::uint8_t> TluPluginSystem::GetCursor(const std::u16string& resName) const {
  return Bytes(FindResource(FHandle, lu::ToUtf8(resName), "CURSOR"));
}
