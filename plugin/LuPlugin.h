#pragma once
// The plug-in object compiled into the program and into every engine module. A module derives its
// plug-in class from TluPlugin, sets Name, Version, GUID and Tag in its constructor and registers its
// functions with AddFunction; from AddPlugin on, the program owns the object and destroys it through
// its virtual destructor (running the module's code), while the module stays loaded.
//
// Field layout on x86-64 (the program reads these directly):
//   0 table of virtual functions | 8 FunctionsName | 16 FunctionAdresse | 24 FGUID | 40 FVersion
//   48 FName (256 bytes) | 304 FTag (int32; its low byte is the TPluginEffect)

#include "LuCustomPlugin.h"

#include <cstdint>

class TluPlugin : public TluCustomPlugin {
public:
  TluPlugin() = default;
  ~TluPlugin() override;

  void AddFunction(const ShortString& name, TPluginFunction func) override;
  [[nodiscard]] TGUID GetGUID() const override { return FGUID; }
  [[nodiscard]] ShortString GetName() const override { return FName; }
  [[nodiscard]] double GetVersion() const override { return FVersion; }
  [[nodiscard]] ShortStringArray GetFunctions() const override { return FunctionsName; }
  /// Throws EFunctionDoesntExist for a name that was never registered (letter case counts) and
  /// ENonFunctionPointerSet when the registration carries no function. A later registration of the
  /// same name wins.
  void* CallFunction(const ShortString& functionName, void* parameter) override;

  /// True when a registered name equals `name` byte for byte.
  [[nodiscard]] bool FunctionExist(const ShortString& name) const;
  [[nodiscard]] int GetFunctionCount() const { return FunctionAdresse.Length(); }

  [[nodiscard]] const TGUID& GUID() const { return FGUID; }
  void SetGUID(const TGUID& guid) { FGUID = guid; }
  [[nodiscard]] double Version() const { return FVersion; }
  void SetVersion(double version) { FVersion = version; }
  [[nodiscard]] const ShortString& Name() const { return FName; }
  void SetName(const ShortString& name) { FName = name; }
  [[nodiscard]] std::int32_t Tag() const { return FTag; }
  void SetTag(std::int32_t tag) { FTag = tag; }
  [[nodiscard]] const ShortStringArray& FunctionNames() const { return FunctionsName; }
  [[nodiscard]] int FunctionCount() const { return GetFunctionCount(); }

protected:
  TGUID FGUID;
  double FVersion = 0.0;
  ShortString FName;
  std::int32_t FTag = 0;

private:
  friend struct TluPluginLayout;
};
