#pragma once
// The ELF reader of the in-memory loader: checks an image against its length and takes from it everything
// the loader maps, binds and runs (segments, needed libraries, relocations, symbols, init and fini
// tables, the unwind table). It only reads the bytes it is given; nothing is mapped and no code of the
// image runs, which is why it is the part that is fuzzed. Every count and offset taken from the image is
// bounded before anything is allocated, and a refusal names what was wrong and where.

#include "LuMemoryModule.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lu::elf {

inline constexpr std::uint64_t kPageSize = 4096; // x86-64 Linux; mprotect works in these units

// True when [offset, offset + length) lies inside [0, size), without overflowing.
inline constexpr bool Within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

inline constexpr std::uint64_t PageDown(std::uint64_t value) {
  return value & ~(kPageSize - 1);
}
inline constexpr std::uint64_t PageUp(std::uint64_t value) {
  return PageDown(value + kPageSize - 1);
}

/// Messages the loader reports in more than one place, in the user's language.
[[nodiscard]] std::u16string BadMagicText();
[[nodiscard]] std::u16string NoEntryText();

struct TSegment {
  std::uint64_t vaddr = 0;
  std::uint64_t memsz = 0;
  std::uint64_t offset = 0;
  std::uint64_t filesz = 0;
  std::uint32_t flags = 0;
};

struct TRelocation {
  std::uint64_t offset = 0;
  std::uint32_t type = 0;
  std::uint32_t symbol = 0;
  std::int64_t addend = 0;
};

struct TSymbol {
  std::string_view name;
  std::uint64_t value = 0;
  std::uint8_t type = 0;
  std::uint8_t bind = 0;
  std::uint8_t visibility = 0;
  std::uint16_t section = 0;

  bool Defined() const { return section != SHN_UNDEF; }
  bool Absolute() const { return section == SHN_ABS; }
};

// An array of code addresses in the mapped image (DT_INIT_ARRAY, DT_FINI_ARRAY).
struct TAddressTable {
  std::uint64_t vaddr = 0;
  std::uint64_t count = 0;
};

// Everything the loader takes from an image, checked against the image's length. Names point into the
// image, which outlives the load.
struct TElfImage {
  std::vector<TSegment> segments; // PT_LOAD, ascending and disjoint
  std::uint64_t spanStart = 0;    // first address of the mapping, aligned to `align`
  std::uint64_t spanEnd = 0;      // page-aligned end
  std::uint64_t align = kPageSize;
  std::uint64_t relroStart = 0; // page-aligned; empty when equal to relroEnd
  std::uint64_t relroEnd = 0;
  std::vector<std::string_view> needed;
  std::vector<TRelocation> relocations;
  std::vector<std::uint64_t> packedRelative; // DT_RELR words
  std::vector<TSymbol> symbols;              // the whole dynamic symbol table, index 0 included
  bool hasSymbolTable = false;
  std::uint64_t init = 0;
  std::uint64_t fini = 0;
  TAddressTable initArray;
  TAddressTable finiArray;
  std::uint64_t frameTable = 0; // start of .eh_frame, 0 when there is none to announce

  bool InMemory(std::uint64_t vaddr, std::uint64_t size) const {
    for (const TSegment& s : segments)
      if (vaddr >= s.vaddr && Within(vaddr - s.vaddr, size, s.memsz))
        return true;
    return false;
  }

  bool InCode(std::uint64_t vaddr) const {
    for (const TSegment& s : segments)
      if ((s.flags & PF_X) != 0 && vaddr >= s.vaddr && vaddr - s.vaddr < s.memsz)
        return true;
    return false;
  }
};
class TElfParser {
public:
  TElfParser(const std::uint8_t* data, std::uint64_t size, TImageCheck check = TImageCheck::MemoryLoad)
      : FData(data), FSize(size), FMemoryLoad(check == TImageCheck::MemoryLoad) {}

  // Fills `image`; on failure returns false and leaves the reason in Error().
  bool Parse(TElfImage& image);
  const std::u16string& Error() const { return FError; }

private:
  struct TDynamic {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> needed; // string offset, entry position
    std::optional<std::uint64_t> strtab, strsz, symtab, syment, hash, gnuHash;
    std::optional<std::uint64_t> rela, relasz, relaent, jmprel, pltrelsz, pltrel;
    std::optional<std::uint64_t> relr, relrsz, relrent;
    std::optional<std::uint64_t> init, fini, initArray, initArraySz, finiArray, finiArraySz;
    bool hasRel = false;
    std::uint64_t flags = 0;
    std::uint64_t position = 0; // file offset of the dynamic section
  };

  template <class T> bool Read(std::uint64_t offset, T& out) const {
    if (!Within(offset, sizeof(T), FSize))
      return false;
    std::memcpy(&out, FData + offset, sizeof(T));
    return true;
  }

  bool Fail(std::u16string_view text) {
    FError = text;
    return false;
  }
  bool Bad(std::u16string_view what, std::uint64_t position);

  // File offset of `size` bytes at `vaddr`, when they lie in the file-backed part of one segment.
  std::optional<std::uint64_t> FileOffset(std::uint64_t vaddr, std::uint64_t size) const {
    for (const TSegment& s : FImage->segments)
      if (vaddr >= s.vaddr && Within(vaddr - s.vaddr, size, s.filesz))
        return s.offset + (vaddr - s.vaddr);
    return std::nullopt;
  }

  bool String(std::uint64_t index, std::uint64_t position, std::string_view& out);
  bool Header(Elf64_Ehdr& header);
  bool ProgramHeaders(const Elf64_Ehdr& header, std::optional<Elf64_Phdr>& dynamic);
  bool DynamicSection(const Elf64_Phdr& dynamic, TDynamic& d);
  bool SymbolCount(const Elf64_Ehdr& header, const TDynamic& d, std::uint64_t& count);
  bool Symbols(const Elf64_Ehdr& header, const TDynamic& d);
  bool RelocationTable(std::uint64_t vaddr, std::uint64_t size, std::optional<std::uint64_t> entrySize,
                       std::uint64_t position);
  bool Relocations(const TDynamic& d);
  bool PackedRelocations(const TDynamic& d);
  bool InitTables(const TDynamic& d);
  bool FrameTable(std::uint64_t headerVaddr);

  const std::uint8_t* FData;
  std::uint64_t FSize;
  bool FMemoryLoad; // also what only this loader cannot do (TLS, other relocation types, IFUNC)
  TElfImage* FImage = nullptr;
  std::uint64_t FStrtab = 0; // file offset
  std::uint64_t FStrsz = 0;
  std::u16string FError;
};

} // namespace lu::elf
