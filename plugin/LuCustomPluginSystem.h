#pragma once
// One loaded engine module as the module sees it: the object handed to its InitPlugins. The module
// calls only AddPlugin; the declaration order below is the binary slot order and must not change:
//
//   slot 0-2  AssignTo, DefineProperties, Assign (TPersistent)
//   slot 3  GetPluginCount     slot 6  DeletePlugin         slot 9   GetPluginByGUID
//   slot 4  LoadPluginDll      slot 7  DeletePluginByName   slot 10  GetPluginByName
//   slot 5  AddPlugin          slot 8  DeletePluginByGUID   slot 11  GetPluginByID
//                                                           slot 12  CallFunction
//   the virtual destructor precedes slot 0.

#include "LuGuid.h"
#include "Persistent.h"
#include "PublicConstTypeUnits.h"

#include <cstdint>

class TluPlugin;

/// The plug-in objects of one plug-in system, in the order added.
using PluginArray = TCountedArray<TluPlugin*>;

class TluCustomPluginSystem : public TPersistent {
public:
  /// Slot 3.
  [[nodiscard]] virtual int GetPluginCount() const = 0;
  /// Slot 4: loads the module `fileName` (0-terminated UTF-16) and runs its InitPlugins; returns the
  /// number of plug-ins added during that call.
  virtual int LoadPluginDll(const char16_t* fileName) = 0;
  /// Slot 5: takes ownership of `plugin` (a module's TluPlugin descendant) and returns its GUID.
  virtual TGUID AddPlugin(TluPlugin* plugin) = 0;
  /// Slot 6: removes and destroys `plugin`; returns how many list entries were removed.
  virtual int DeletePlugin(TluPlugin* plugin) = 0;
  /// Slot 7.
  virtual int DeletePluginByName(const ShortString& name) = 0;
  /// Slot 8.
  virtual int DeletePluginByGUID(const TGUID& guid) = 0;
  /// Slot 9: the last plug-in with that GUID, or null.
  [[nodiscard]] virtual TluPlugin* GetPluginByGUID(const TGUID& guid) const = 0;
  /// Slot 10: the last plug-in with that name (byte for byte), or null.
  [[nodiscard]] virtual TluPlugin* GetPluginByName(const ShortString& name) const = 0;
  /// Slot 11: plug-in `id`; throws ERangeError outside 0 ... count - 1.
  [[nodiscard]] virtual TluPlugin* GetPluginByID(int id) const = 0;
  /// Slot 12: GetPluginByID(index)->CallFunction(functionName, parameter).
  virtual void* CallFunction(int index, const ShortString& functionName, void* parameter) = 0;

  [[nodiscard]] const PluginArray& PluginList() const { return Plugins; }
  [[nodiscard]] int PluginCount() const { return GetPluginCount(); }
  /// The loaded module's handle from the system loader; null before loading.
  [[nodiscard]] void* Handle() const { return FHandle; }
  [[nodiscard]] std::uint32_t AppHandle() const { return FAppHandle; }
  void SetAppHandle(std::uint32_t handle) { FAppHandle = handle; }
  /// The object that asked for the load (the program's main window), for the module to read.
  [[nodiscard]] void* PComponent() const { return FPComponent; }
  void SetPComponent(void* component) { FPComponent = component; }

protected:
  void* FHandle = nullptr;
  PluginArray Plugins;
  std::uint32_t FAppHandle = 0;
  void* FPComponent = nullptr;
};

/// The one export an engine module needs (extern "C", named "InitPlugins").
using TInitPlugins = void (*)(TluCustomPluginSystem* pluginSystem);
