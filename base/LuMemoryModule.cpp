#include "LuMemoryModule.h"

#include "LuElfImage.h"
#include "LuFileReader.h"
#include "LuText.h"
#include "LuUtf8.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

// The unwinder keeps a list of frame tables besides the ones the system loader announces; code mapped
// here is unknown to the system loader, so its table is added to that list while the module lives.
extern "C" void __register_frame(void* begin);
extern "C" void __deregister_frame(void* begin);

extern "C" char** environ;

using namespace lu::elf;

namespace {

// Messages of the loader given in more than one place, in the user's language.
std::u16string NoProtectionText() {
  return LU_TR("LuMemoryModule", "虚拟保护失败.");
}
std::u16string NoMemoryText() {
  return LU_TR("LuMemoryModule", "分配内存失败.");
}
std::mutex gLastErrorLock;
std::u16string gLastError;

void SetLastError(std::u16string text) {
  std::lock_guard lock(gLastErrorLock);
  gLastError = std::move(text);
}

// ---- the loaded module ----------------------------------------------------------------------------

class TMapping {
public:
  TMapping() = default;
  TMapping(const TMapping&) = delete;
  TMapping& operator=(const TMapping&) = delete;
  ~TMapping() {
    if (FAddress != nullptr)
      munmap(FAddress, FSize);
  }

  // Reserves `size` zeroed read/write bytes whose start is a multiple of `align` (a power of two).
  bool Reserve(std::uint64_t size, std::uint64_t align) {
    const std::uint64_t extra = align > kPageSize ? align - kPageSize : 0;
    void* raw = mmap(nullptr, size + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
      return false;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + align - 1) & ~(align - 1);
    if (aligned > start)
      munmap(raw, aligned - start);
    if (const std::uintptr_t tail = start + size + extra - (aligned + size); tail > 0)
      munmap(reinterpret_cast<void*>(aligned + size), tail);
    FAddress = reinterpret_cast<void*>(aligned);
    FSize = size;
    return true;
  }

  std::uintptr_t Start() const { return reinterpret_cast<std::uintptr_t>(FAddress); }

private:
  void* FAddress = nullptr;
  std::uint64_t FSize = 0;
};

struct TLibraryClose {
  void operator()(void* handle) const noexcept { dlclose(handle); }
};
using TLibraryHandle = std::unique_ptr<void, TLibraryClose>;

using TInitFunction = void (*)(int, char**, char**);
using TFiniFunction = void (*)();

// Announces the image's unwind table while it lives, so exceptions thrown and caught inside the library
// find their handlers.
class TFrameRegistration {
public:
  TFrameRegistration() = default;
  TFrameRegistration(const TFrameRegistration&) = delete;
  TFrameRegistration& operator=(const TFrameRegistration&) = delete;
  ~TFrameRegistration() {
    if (FTable != nullptr)
      __deregister_frame(FTable);
  }
  void Register(void* table) {
    __register_frame(table);
    FTable = table;
  }

private:
  void* FTable = nullptr;
};

} // namespace

// Members are released in reverse order: the unwind table, then the libraries, then the mapping.
struct TMemoryModule {
  TMapping mapping;
  std::uintptr_t base = 0; // address that the image's virtual address 0 maps to
  std::vector<TLibraryHandle> modules;
  TFrameRegistration frames;
  bool hasSymbolTable = false;
  std::unordered_map<std::string, void*> exports;
  std::vector<TFiniFunction> finis; // in call order
  bool initialized = false;
};

namespace {

struct TLoadFailure {
  std::u16string message;
};

[[noreturn]] void Abandon(std::u16string message) {
  throw TLoadFailure{std::move(message)};
}

void* ResolveImport(const TMemoryModule& module, const char* name) {
  // The process's global scope first, as the system loader does, so interposed functions (the
  // sanitizers' allocator among them) are shared with the rest of the process.
  if (void* address = dlsym(RTLD_DEFAULT, name))
    return address;
  for (const TLibraryHandle& library : module.modules)
    if (void* address = dlsym(library.get(), name))
      return address;
  return nullptr;
}

void LoadLibraries(TMemoryModule& module, const TElfImage& image) {
  module.modules.reserve(image.needed.size());
  for (std::string_view name : image.needed) {
    const std::string path(name);
    TLibraryHandle handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle)
      Abandon(lu::FormatText(LU_TR("LuMemoryModule", "无法加载库: %1建立导入表失败."), {lu::FromUtf8(name)}));
    module.modules.push_back(std::move(handle));
  }
}

void Relocate(TMemoryModule& module, const TElfImage& image) {
  const std::uintptr_t base = module.base;
  std::vector<std::optional<std::uintptr_t>> resolved(image.symbols.size());
  const auto symbolAddress = [&](std::uint32_t index) -> std::uintptr_t {
    if (index == 0)
      return 0;
    std::optional<std::uintptr_t>& cached = resolved[index];
    if (cached)
      return *cached;
    const TSymbol& s = image.symbols[index];
    std::uintptr_t address = 0;
    if (s.Absolute())
      address = s.value;
    else if (s.Defined())
      address = base + s.value; // the library's own definition always wins
    else if (void* found = ResolveImport(module, std::string(s.name).c_str()))
      address = reinterpret_cast<std::uintptr_t>(found);
    else if (s.bind != STB_WEAK)
      Abandon(LU_TR("LuMemoryModule", "GetProcAddress 失败.建立导入表失败."));
    cached = address;
    return address;
  };
  const auto store = [&](std::uint64_t vaddr, std::uintptr_t value) {
    std::memcpy(reinterpret_cast<void*>(base + vaddr), &value, sizeof value);
  };
  for (const TRelocation& r : image.relocations) {
    switch (r.type) {
    case R_X86_64_RELATIVE:
      store(r.offset, base + static_cast<std::uintptr_t>(r.addend));
      break;
    case R_X86_64_64:
      store(r.offset, symbolAddress(r.symbol) + static_cast<std::uintptr_t>(r.addend));
      break;
    case R_X86_64_GLOB_DAT:
    case R_X86_64_JUMP_SLOT:
      store(r.offset, symbolAddress(r.symbol));
      break;
    default:
      break;
    }
  }
  std::uint64_t where = 0;
  const auto addBase = [&](std::uint64_t vaddr) {
    std::uintptr_t value = 0;
    std::memcpy(&value, reinterpret_cast<const void*>(base + vaddr), sizeof value);
    store(vaddr, value + base);
  };
  for (std::uint64_t word : image.packedRelative) {
    if ((word & 1) == 0) {
      addBase(word);
      where = word + 8;
    } else {
      for (std::uint64_t bit = 1; bit < 64; ++bit)
        if ((word >> bit & 1) != 0)
          addBase(where + (bit - 1) * 8);
      where += 63 * 8;
    }
  }
}

// Reads a relocated table of code addresses; every entry must point into the image's executable code.
std::vector<std::uintptr_t> CodeTable(const TMemoryModule& module, const TElfImage& image,
                                      const TAddressTable& table) {
  std::vector<std::uintptr_t> entries;
  for (std::uint64_t i = 0; i < table.count; ++i) {
    std::uintptr_t address = 0;
    std::memcpy(&address, reinterpret_cast<const void*>(module.base + table.vaddr + i * 8), sizeof address);
    if (address == 0 || address == ~std::uintptr_t{0}) // empty slots of older tool chains
      continue;
    if (address < module.base || !image.InCode(address - module.base))
      Abandon(NoEntryText());
    entries.push_back(address);
  }
  return entries;
}

int ProtectionOf(std::uint32_t flags) {
  return ((flags & PF_R) != 0 ? PROT_READ : 0) | ((flags & PF_W) != 0 ? PROT_WRITE : 0) |
         ((flags & PF_X) != 0 ? PROT_EXEC : 0);
}

// Gives every page the protection its segments ask for; a page that two segments share gets both, and
// pages between segments get none. RELRO becomes read-only last.
void Protect(const TMemoryModule& module, const TElfImage& image) {
  std::vector<std::uint64_t> bounds{image.spanStart, image.spanEnd};
  for (const TSegment& s : image.segments) {
    bounds.push_back(PageDown(s.vaddr));
    bounds.push_back(PageUp(s.vaddr + s.memsz));
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    int protection = PROT_NONE;
    for (const TSegment& s : image.segments)
      if (PageDown(s.vaddr) < bounds[i + 1] && PageUp(s.vaddr + s.memsz) > bounds[i])
        protection |= ProtectionOf(s.flags);
    if (mprotect(reinterpret_cast<void*>(module.base + bounds[i]), bounds[i + 1] - bounds[i], protection) !=
        0)
      Abandon(NoProtectionText());
  }
  if (image.relroEnd > image.relroStart && mprotect(reinterpret_cast<void*>(module.base + image.relroStart),
                                                    image.relroEnd - image.relroStart, PROT_READ) != 0)
    Abandon(NoProtectionText());
}

void CollectExports(TMemoryModule& module, const TElfImage& image) {
  module.hasSymbolTable = image.hasSymbolTable;
  for (const TSymbol& s : image.symbols) {
    if (!s.Defined() || s.Absolute() || s.name.empty() || (s.type != STT_FUNC && s.type != STT_OBJECT) ||
        (s.bind != STB_GLOBAL && s.bind != STB_WEAK && s.bind != STB_GNU_UNIQUE) ||
        (s.visibility != STV_DEFAULT && s.visibility != STV_PROTECTED))
      continue;
    module.exports.try_emplace(std::string(s.name), reinterpret_cast<void*>(module.base + s.value));
  }
}

std::unique_ptr<TMemoryModule> Load(const std::uint8_t* data, std::uint64_t length) {
  TElfImage image;
  TElfParser parser(data, length);
  if (!parser.Parse(image))
    Abandon(parser.Error());

  auto module = std::make_unique<TMemoryModule>();
  if (!module->mapping.Reserve(image.spanEnd - image.spanStart, image.align))
    Abandon(LU_TR("LuMemoryModule", "虚拟分配失败."));
  module->base = module->mapping.Start() - image.spanStart;
  // Anonymous memory starts zeroed, which gives every segment's tail past its file bytes (.bss).
  for (const TSegment& s : image.segments)
    std::memcpy(reinterpret_cast<void*>(module->base + s.vaddr), data + s.offset, s.filesz);

  LoadLibraries(*module, image);
  Relocate(*module, image);
  const std::vector<std::uintptr_t> inits = CodeTable(*module, image, image.initArray);
  const std::vector<std::uintptr_t> finiArray = CodeTable(*module, image, image.finiArray);
  for (auto it = finiArray.rbegin(); it != finiArray.rend(); ++it)
    module->finis.push_back(reinterpret_cast<TFiniFunction>(*it));
  if (image.fini != 0)
    module->finis.push_back(reinterpret_cast<TFiniFunction>(module->base + image.fini));
  Protect(*module, image);
  CollectExports(*module, image);
  if (image.frameTable != 0)
    module->frames.Register(reinterpret_cast<void*>(module->base + image.frameTable));

  // Init functions get the arguments the system loader passes: argument count, vector and environment.
  char* noArguments[] = {nullptr};
  if (image.init != 0)
    reinterpret_cast<TInitFunction>(module->base + image.init)(0, noArguments, environ);
  for (std::uintptr_t init : inits)
    reinterpret_cast<TInitFunction>(init)(0, noArguments, environ);
  module->initialized = true;
  return module;
}

} // namespace

PMemoryModule LoadMemoryModule(const void* image, std::uint64_t length) noexcept {
  try {
    if (image == nullptr) {
      SetLastError(BadMagicText());
      return nullptr;
    }
    return Load(static_cast<const std::uint8_t*>(image), length).release();
  } catch (TLoadFailure& failure) {
    SetLastError(std::move(failure.message));
  } catch (...) {
    SetLastError(NoMemoryText());
  }
  return nullptr;
}

void* GetMemoryModuleProc(PMemoryModule module, std::u16string_view name) noexcept {
  try {
    if (module == nullptr || !module->hasSymbolTable) {
      SetLastError(LU_TR("LuMemoryModule", "没有发现导出表."));
      return nullptr;
    }
    if (module->exports.empty()) {
      SetLastError(LU_TR("LuMemoryModule", "DLL无该函数."));
      return nullptr;
    }
    if (const auto found = module->exports.find(lu::ToUtf8(name)); found != module->exports.end())
      return found->second;
    SetLastError(LU_TR("LuMemoryModule", "导出的符号未找到."));
  } catch (...) {
    SetLastError(NoMemoryText());
  }
  return nullptr;
}

void FreeMemoryModule(PMemoryModule module) noexcept {
  if (module == nullptr)
    return;
  const std::unique_ptr<TMemoryModule> owner(module);
  if (owner->initialized) {
    owner->initialized = false;
    for (TFiniFunction fini : owner->finis)
      fini();
  }
}

std::u16string MemoryModuleLastError() {
  std::lock_guard lock(gLastErrorLock);
  return gLastError;
}

std::u16string CheckMemoryModuleImage(const void* image, std::uint64_t length, TImageCheck check) {
  if (image == nullptr)
    return BadMagicText();
  TElfImage parsed;
  TElfParser parser(static_cast<const std::uint8_t*>(image), length, check);
  return parser.Parse(parsed) ? std::u16string() : parser.Error();
}

std::u16string CheckMemoryModuleFile(const std::filesystem::path& fileName, std::uint64_t maxBytes,
                                     TImageCheck check) {
  // Mapped rather than read: the check looks at the headers and tables, a few pages of the file, while
  // reading a whole module into fresh memory cost each engine's load more than its check (the pages come
  // from the page cache the loader maps them from next).
  try {
    const TluFileImage image(fileName, maxBytes);
    return CheckMemoryModuleImage(image.Data(), image.Size(), check);
  } catch (const EluFileRead& error) {
    return lu::FromUtf8(error.what());
  }
}
