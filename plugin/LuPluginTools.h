#pragma once
// Holds the plug-in systems of all loaded engine modules; the program's main window owns one. It owns
// its systems and destroys them, in list order, when cleared or destroyed; a system that a worker's call
// is still inside after the bounded wait (kModuleCallLeaveWait) is kept, whole, until the process ends.

#include "LuPluginSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TluPluginTools {
public:
  TluPluginTools() = default;
  TluPluginTools(const TluPluginTools&) = delete;
  TluPluginTools& operator=(const TluPluginTools&) = delete;
  ~TluPluginTools();

  /// Appends a new empty plug-in system (no module loaded) and returns it.
  TluPluginSystem& Add();
  /// Appends `pluginSystem` (owned from now on); returns its index.
  int Add(std::unique_ptr<TluPluginSystem> pluginSystem);
  /// Appends a new system with AppHandle() set, then loads `fileName` into it. A load error passes on,
  /// and the system stays at the end of the list, empty.
  TluPluginSystem& Add(const std::u16string& fileName);
  /// As Add(fileName), and sets the system's PComponent to `component` before loading.
  TluPluginSystem& Add(const std::u16string& fileName, void* component);

  /// Destroys system `index`; the later systems move down by one. ERangeError outside the list.
  void Delete(int index);
  /// Destroys every system, in list order.
  void Clear();

  /// Index of `pluginSystem` in the list, -1 when it is not there.
  [[nodiscard]] int GetPluginIndex(const TluPluginSystem* pluginSystem) const;
  /// System `index`; ERangeError outside 0 ... Count() - 1.
  [[nodiscard]] TluPluginSystem& GetPluinSystme(int index) const;
  /// Copies `value` onto system `index` through TPersistent::Assign; plug-in systems cannot be copied,
  /// so this throws EConvertError.
  void SetPluinSystme(int index, const TluPluginSystem& value);
  [[nodiscard]] int Count() const { return static_cast<int>(FPlugins.size()); }

  /// System `index`'s CallFunction(pluginID, functionName, parameter).
  void* CallFunction(int index, int pluginID, const ShortString& functionName, void* parameter);
  /// The function of system `index`'s plug-in with that GUID (the last one). EPluginNotFound when none.
  void* CallFunction(int index, const TGUID& pluginGUID, const ShortString& functionName, void* parameter);
  /// The function of system `index`'s plug-in with that name (the last one). EPluginNotFound when none.
  void* CallFunction(int index, const ShortString& pluginName, const ShortString& functionName,
                     void* parameter);

  /// The application handle given to every system before it loads.
  [[nodiscard]] std::uint32_t AppHandle() const { return FAppHandle; }
  void SetAppHandle(std::uint32_t handle) { FAppHandle = handle; }
  [[nodiscard]] const std::u16string& About() const { return FAbout; }
  void SetAbout(const std::u16string& about) { FAbout = about; }

private:
  std::vector<std::unique_ptr<TluPluginSystem>> FPlugins;
  std::u16string FAbout = u"关于.";
  std::uint32_t FAppHandle = 0;
};
