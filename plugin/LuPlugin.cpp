#include "LuPlugin.h"

#include "PluginErrors.h"

#include <cstddef>

// Pins the field offsets that the program reads directly. offsetof on a class with virtual functions is
// only conditionally supported by the language; GCC and Clang lay it out as the Itanium ABI says.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct TluPluginLayout {
  static_assert(offsetof(TluPlugin, FunctionsName) == 8);
  static_assert(offsetof(TluPlugin, FunctionAdresse) == 16);
  static_assert(offsetof(TluPlugin, FGUID) == 24);
  static_assert(offsetof(TluPlugin, FVersion) == 40);
  static_assert(offsetof(TluPlugin, FName) == 48);
  static_assert(offsetof(TluPlugin, FTag) == 304);
};
#pragma GCC diagnostic pop

TluPlugin::~TluPlugin() = default;

void TluPlugin::AddFunction(const ShortString& name, TPluginFunction func) {
  FunctionsName.Append(name);
  FunctionAdresse.Append(func);
}

bool TluPlugin::FunctionExist(const ShortString& name) const {
  for (const ShortString& registered : FunctionsName) {
    if (registered == name)
      return true;
  }
  return false;
}

void* TluPlugin::CallFunction(const ShortString& functionName, void* parameter) {
  const ShortString name = functionName;
  if (!FunctionExist(name))
    throw EFunctionDoesntExist("Function \"" + name.Str() + "\" in " + ClassName() + " doesn't exist!");
  int index = FunctionsName.Length() - 1;
  while (index > 0 && !(FunctionsName[index] == name))
    --index;
  const TPluginFunction func = FunctionAdresse.At(index);
  if (!func.IsSet())
    throw ENonFunctionPointerSet("The function pointer of \"" + name.Str() + "\" in the class \"" +
                                 ClassName() + "\" is nil");
  return func(parameter);
}
