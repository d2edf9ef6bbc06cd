#pragma once
// The plug-in object's interface: a named, versioned bundle of named functions that an engine module
// creates and hands to the program. Both sides call it through the table of virtual functions, so the
// declaration order below is the binary slot order and must not change:
//
//   slot 0-2  AssignTo, DefineProperties, Assign (TPersistent)
//   slot 3    AddFunction      slot 6  GetVersion
//   slot 4    GetGUID          slot 7  GetFunctions
//   slot 5    GetName          slot 8  CallFunction
//   the virtual destructor precedes slot 0.

#include "LuGuid.h"
#include "Persistent.h"
#include "PublicConstTypeUnits.h"

class TluCustomPlugin : public TPersistent {
public:
  /// Slot 3: appends one function; names are not checked for duplicates.
  virtual void AddFunction(const ShortString& name, TPluginFunction func) = 0;
  /// Slot 4.
  [[nodiscard]] virtual TGUID GetGUID() const = 0;
  /// Slot 5.
  [[nodiscard]] virtual ShortString GetName() const = 0;
  /// Slot 6.
  [[nodiscard]] virtual double GetVersion() const = 0;
  /// Slot 7: the names array itself, shared rather than copied.
  [[nodiscard]] virtual ShortStringArray GetFunctions() const = 0;
  /// Slot 8: calls the function registered as `functionName` with `parameter` and returns its status
  /// pointer unchanged.
  virtual void* CallFunction(const ShortString& functionName, void* parameter) = 0;

protected:
  ShortStringArray FunctionsName; // entry i names FunctionAdresse[i]; both always equally long
  TPluginFunctionArray FunctionAdresse;
};
