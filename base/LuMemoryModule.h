#pragma once
// Loads an ELF x86-64 shared object from bytes held in memory, without writing them to any file: the
// image is checked, its loadable segments are copied into freshly reserved memory, its relocations are
// applied, the libraries it needs come from the system loader, every segment gets its own page
// protection and the library's init functions run. Exported functions are then found by name.
//
// What a library must be to load this way: a 64-bit little-endian x86-64 shared object (ET_DYN) without
// thread-local storage (PT_TLS), whose relocations are RELATIVE, 64, GLOB_DAT or JUMP_SLOT (plus the
// packed DT_RELR form of RELATIVE). Exceptions thrown and caught inside it work (its unwind table is
// announced to the unwinder while it is loaded), but none may leave its exported C functions. Its own
// DT_RUNPATH and $ORIGIN are not used: needed libraries are found the way dlopen finds them for this
// program. Symbols the library defines itself always bind to its own definitions; other symbols resolve
// through the process's global scope, then through each library it needs (in its DT_NEEDED order); weak
// undefined symbols that nobody defines become null.
//
// The load, lookup and free functions never throw; their failures leave the reason in
// MemoryModuleLastError().

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

/// One loaded image: its mapping, the libraries it holds open and its export table. Opaque.
struct TMemoryModule;

/// The handle clients keep; null means none.
using PMemoryModule = TMemoryModule*;

/// Maps the `length` bytes at `image` as a shared object and runs its init functions (DT_INIT, then
/// DT_INIT_ARRAY in order). The bytes are only read during the call; the caller keeps ownership.
/// Returns the module, or null when the image is unusable, a needed library or symbol is missing, or
/// memory cannot be reserved or protected; nothing is left mapped or open after a failure.
[[nodiscard]] PMemoryModule LoadMemoryModule(const void* image, std::uint64_t length) noexcept;

/// Address of the symbol `name` (exact, case-sensitive) that the module exports: a defined function or
/// object of global or weak binding and default or protected visibility. Null when there is none.
/// The address is valid until the module is freed.
[[nodiscard]] void* GetMemoryModuleProc(PMemoryModule module, std::u16string_view name) noexcept;

/// Runs the module's fini functions (DT_FINI_ARRAY in reverse order, then DT_FINI) if its init functions
/// ran, closes the libraries it opened and releases its memory. Null does nothing. The handle is invalid
/// afterwards; the caller forgets it.
void FreeMemoryModule(PMemoryModule module) noexcept;

/// The reason of the latest failure of any of the functions above, for the whole process; a successful
/// call leaves it unchanged. Empty until the first failure.
[[nodiscard]] std::u16string MemoryModuleLastError();

/// How much an image check asks of an image.
enum class TImageCheck {
  /// Everything LoadMemoryModule needs: the structure, and no thread-local storage, only the relocation
  /// types it applies, no indirect functions.
  MemoryLoad,
  /// Only the structure any loader relies on before it maps the image and runs a byte of it: sane
  /// headers, segments that lie within the file, the dynamic section, relocation, symbol, hash and init
  /// tables within the image. The system loader maps a file's segments as they are, so a segment past the
  /// end of a cut-off copy would make the first touch of that page kill the process (SIGBUS).
  Structure,
};

/// Checks an image the way LoadMemoryModule does before it maps anything (or, with `check` Structure,
/// as far as any loader needs), without mapping it, opening libraries or running any of its code.
/// Returns an empty text when the image passes, else the message the load would fail with. Does not
/// touch MemoryModuleLastError().
[[nodiscard]] std::u16string CheckMemoryModuleImage(const void* image, std::uint64_t length,
                                                    TImageCheck check = TImageCheck::MemoryLoad);

/// Largest library file CheckMemoryModuleFile reads.
constexpr std::uint64_t kMaxMemoryModuleFileBytes = std::uint64_t{256} << 20;

/// CheckMemoryModuleImage on the contents of `fileName`, opened through the size-capped file reader and
/// mapped (TluFileImage: a folder, FIFO or device is refused unread, a file over `maxBytes` unread past
/// its size). Returns an
/// empty text when the image passes, else why not: the reader's reason (`Cannot open file "...". ...`)
/// or the check's message. Never throws for the file's sake.
[[nodiscard]] std::u16string CheckMemoryModuleFile(const std::filesystem::path& fileName,
                                                   std::uint64_t maxBytes = kMaxMemoryModuleFileBytes,
                                                   TImageCheck check = TImageCheck::MemoryLoad);

/// Frees a module when the owner goes: `TMemoryModulePtr module{LoadMemoryModule(data, size)};`
struct TMemoryModuleFree {
  void operator()(PMemoryModule module) const noexcept { FreeMemoryModule(module); }
};
using TMemoryModulePtr = std::unique_ptr<TMemoryModule, TMemoryModuleFree>;
