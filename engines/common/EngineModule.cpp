#include "EngineModule.h"

#include "HtmlParserUnits.h"
#include "LuIniFile.h"
#include "LuPathJoin.h"
#include "LuProgramPaths.h"

#include <dlfcn.h>

std::uint32_t& EngineStatus() {
  // Per thread: two searches on two threads cannot overwrite each other's answer.
  thread_local std::uint32_t status = kEngineStatusNoParameter;
  return status;
}

std::filesystem::path ModuleFileName() {
  Dl_info info{};
  // Any function of this library will do: it is linked into the module whose file we want.
  if (dladdr(reinterpret_cast<const void*>(&ModuleFileName), &info) == 0 || info.dli_fname == nullptr)
    return {};
  return std::filesystem::path(info.dli_fname);
}

std::filesystem::path EngineSettingsFile(const std::filesystem::path& moduleFile) {
  return TluProgramPaths::Running().EngineSettingsFile(moduleFile);
}

std::u16string SiteRootFor(const std::filesystem::path& moduleFile, std::u16string_view builtIn) {
  const std::filesystem::path ini = EngineSettingsFile(moduleFile);
  if (ini.empty())
    return std::u16string(builtIn);
  std::error_code error;
  if (!std::filesystem::is_regular_file(ini, error))
    return std::u16string(builtIn);
  const std::u16string value = TluIniFile(ini).ReadString(u"Site", u"Root", u"");
  const std::u16string_view root = lu::WithoutFinalSlashes(TrimControl(value));
  return root.empty() ? std::u16string(builtIn) : std::u16string(root);
}

std::u16string ModuleSiteRoot(std::u16string_view builtIn) {
  return SiteRootFor(ModuleFileName(), builtIn);
}
