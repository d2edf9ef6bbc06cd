// Feeds arbitrary bytes to the image check that the in-memory loader runs before it maps anything:
// headers, segments, the dynamic section, relocations, symbol and hash tables, unwind and init tables.
// Nothing is mapped and no code of the image runs, so any crash here is a fault in the checks. The
// structure check that runs before the system loader maps an engine module asks less, never more.
#include "LuMemoryModule.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string reason = CheckMemoryModuleImage(data, size);
  // A refusal always says why.
  if (reason.empty() && (size < 4 || data[0] != 0x7f))
    __builtin_trap();
  const std::u16string structure = CheckMemoryModuleImage(data, size, TImageCheck::Structure);
  if (reason.empty() && !structure.empty())
    __builtin_trap();
  return 0;
}
