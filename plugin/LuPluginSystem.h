#pragma once
// One loaded engine module on the program's side: loads the library, runs its InitPlugins, owns the
// plug-ins it adds, looks them up, calls their functions and reads the module's resources. Destroying
// the system destroys its plug-ins through their virtual destructors; the module itself stays loaded
// until the process ends, because its code runs those destructors and may still be referenced.
//
// Workers call into a module while the GUI thread may be closing the program: every call made through a
// TModuleCall counts, a system that goes refuses new calls and waits a bounded time for the counted ones
// to leave, and the plug-in objects of a call that does not leave in time are never destroyed (the owner,
// TluPluginTools, then keeps the whole system), so no code of a module runs on a destroyed object.

#include "LuCustomPluginSystem.h"
#include "LuPluginModule.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// How long a system that goes waits for the calls inside its module to leave.
inline constexpr std::chrono::milliseconds kModuleCallLeaveWait{400};

class TluPluginSystem : public TluCustomPluginSystem {
public:
  TluPluginSystem();
  TluPluginSystem(const TluPluginSystem&) = delete;
  TluPluginSystem& operator=(const TluPluginSystem&) = delete;
  /// Refuses new calls and waits up to kModuleCallLeaveWait for the counted ones to leave; then destroys
  /// every plug-in object in list order, each once however often it was added, or, while a call is still
  /// inside, none of them.
  ~TluPluginSystem() override;

  /// From now on every TModuleCall into this system is refused.
  void CloseCalls();
  /// Waits until no TModuleCall is inside this system or `deadline` passed; true when none is inside.
  [[nodiscard]] bool WaitForCalls(std::chrono::steady_clock::time_point deadline) const;

  [[nodiscard]] int GetPluginCount() const override { return Plugins.Length(); }
  /// Checks the file's structure (CheckMemoryModuleFile, TImageCheck::Structure: a cut-off or corrupt
  /// copy), then loads it with the system loader (dlopen, bind at once, symbols kept local) and calls
  /// InitPlugins with this system. Throws ENonFunctionPointerSet "The file "<name>" is not a plugin-file!"
  /// (its Detail() saying why) when the file fails the check, cannot be loaded or exports no InitPlugins
  /// (the library then stays loaded and Handle() names it). Whatever InitPlugins throws passes on. A
  /// module whose own code crashes while it loads or runs takes the process with it: that is out of reach
  /// of any check made in the same process.
  int LoadPluginDll(const char16_t* fileName) override;
  /// Appends `plugin` (no duplicate check) and returns its own GetGUID(). Throws std::invalid_argument
  /// for null, which could never be called or destroyed.
  TGUID AddPlugin(TluPlugin* plugin) override;
  /// Removes every entry that is `plugin` by moving the last entry into its place, then destroys the
  /// object once; returns the number of entries removed (0 when absent, and nothing is destroyed).
  int DeletePlugin(TluPlugin* plugin) override;
  int DeletePluginByName(const ShortString& name) override;
  int DeletePluginByGUID(const TGUID& guid) override;
  [[nodiscard]] TluPlugin* GetPluginByGUID(const TGUID& guid) const override;
  [[nodiscard]] TluPlugin* GetPluginByName(const ShortString& name) const override;
  [[nodiscard]] TluPlugin* GetPluginByID(int id) const override;
  void* CallFunction(int index, const ShortString& functionName, void* parameter) override;

  /// Fields of plug-in `index` read from the object; ERangeError outside the list.
  [[nodiscard]] ShortString GetPluginName(int index) const;
  [[nodiscard]] TGUID GetPluginGUID(int index) const;
  [[nodiscard]] double GetPluginVersion(int index) const;

  /// All bytes of the module's resource `resName` of type `typeName` (both ignoring case). Throws
  /// EResNotFound when the module has no such resource.
  [[nodiscard]] std::vector<std::uint8_t> GetData(const std::u16string& resName,
                                                  const std::u16string& typeName) const;
  /// The module's resource of type "ICON", "BITMAP" or "CURSOR"; empty when absent.
  [[nodiscard]] std::vector<std::uint8_t> GetIcon(const std::u16string& resName) const;
  [[nodiscard]] std::vector<std::uint8_t> GetBitmap(const std::u16string& resName) const;
  [[nodiscard]] std::vector<std::uint8_t> GetCursor(const std::u16string& resName) const;
  /// True when the module has the resource, whatever its size.
  [[nodiscard]] bool HasResource(const std::u16string& resName, const std::u16string& typeName) const;

  /// What the module's luLastFetchError export says for the calling thread: why its last page fetch gave
  /// no page. Empty when it gave one, or when the module exports no such function.
  [[nodiscard]] std::string LastFetchError() const;
  /// What the module's luLastFetchCode export says for the calling thread: curl's code for that fetch; 0
  /// when no transfer failed, or when the module exports no such function.
  [[nodiscard]] int LastFetchCode() const;

  /// What the module's luCheckEngine export found of its function `functionName` (kCheckEngineSymbol);
  /// nothing when the module exports no such check.
  [[nodiscard]] std::optional<TluEngineCheckFacts> CheckEngine(const std::string& functionName) const;

  /// Makes the module's plug-ins again, so that a module that reads its settings while InitPlugins runs
  /// (one function per configured source) registers what its settings say now: destroys every plug-in of
  /// this system, then calls the loaded module's InitPlugins once more. Returns the new plug-in count.
  /// Throws ENonFunctionPointerSet when no module is loaded or it has no InitPlugins; what InitPlugins
  /// throws passes on. Nothing may be calling into the plug-ins meanwhile.
  int ReloadPlugins();

  /// The file given to the last LoadPluginDll (empty before).
  [[nodiscard]] const std::u16string& FileName() const { return FFileName; }

private:
  std::u16string FFileName;
};

/// One call into a module, counted for as long as this lives (see above). Entered() is false when the
/// system is going or gone: then nothing of it may be touched. `system` is only compared, never read,
/// until the call has entered; a null system never enters.
class TModuleCall {
public:
  explicit TModuleCall(const TluPluginSystem* system);
  TModuleCall(const TModuleCall&) = delete;
  TModuleCall& operator=(const TModuleCall&) = delete;
  ~TModuleCall();

  [[nodiscard]] bool Entered() const { return FEntered; }

private:
  const TluPluginSystem* FSystem;
  bool FEntered;
};
