#include "LuMemoryModule.h"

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

namespace {

// Messages the loader reports, in the user's language; the ones given in more than one place. Each says
// what is wrong with the file as an ELF library, so a user can tell a damaged file from one that was
// never a library or is for another machine.
std::u16string BadMagicText() {
  return LU_TR("LuMemoryModule", "不是 ELF 文件 (文件头的标记不对).");
}
std::u16string NoProtectionText() {
  return LU_TR("LuMemoryModule", "虚拟保护失败.");
}
std::u16string NoEntryText() {
  return LU_TR("LuMemoryModule", "获取库的入口点失败.");
}
std::u16string NoMemoryText() {
  return LU_TR("LuMemoryModule", "分配内存失败.");
}
std::u16string ThreadLocalText() {
  return LU_TR("LuMemoryModule", "不支持使用线程局部存储 (PT_TLS) 的库.");
}

constexpr std::uint64_t kPageSize = 4096; // x86-64 Linux; mprotect works in these units
// Bounds for counts that would otherwise be taken from the image before anything is allocated.
constexpr std::uint64_t kMaxSpan = std::uint64_t{1} << 32;
constexpr std::uint64_t kMaxAlign = std::uint64_t{1} << 21;
constexpr std::size_t kMaxLoadSegments = 64;
constexpr std::uint64_t kMaxSymbols = std::uint64_t{1} << 20;

std::mutex gLastErrorLock;
std::u16string gLastError;

void SetLastError(std::u16string text) {
  std::lock_guard lock(gLastErrorLock);
  gLastError = std::move(text);
}

// True when [offset, offset + length) lies inside [0, size), without overflowing.
constexpr bool Within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

constexpr std::uint64_t PageDown(std::uint64_t value) {
  return value & ~(kPageSize - 1);
}
constexpr std::uint64_t PageUp(std::uint64_t value) {
  return PageDown(value + kPageSize - 1);
}

std::u16string Number(std::uint64_t value) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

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
  bool Bad(std::u16string_view what, std::uint64_t position) {
    FError = lu::FormatText(LU_TR("LuMemoryModule", "映像结构无效: %1 (位置 %2)"), {what, Number(position)});
    return false;
  }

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

bool TElfParser::Parse(TElfImage& image) {
  FImage = &image;
  Elf64_Ehdr header;
  std::optional<Elf64_Phdr> dynamic;
  if (!Header(header) || !ProgramHeaders(header, dynamic))
    return false;
  if (!dynamic)
    return true; // nothing to bind, nothing exported, nothing to run
  TDynamic d;
  return DynamicSection(*dynamic, d) && Symbols(header, d) && Relocations(d) && PackedRelocations(d) &&
         InitTables(d);
}

bool TElfParser::Header(Elf64_Ehdr& header) {
  if (FSize < SELFMAG || std::memcmp(FData, ELFMAG, SELFMAG) != 0)
    return Fail(BadMagicText());
  if (!Read(0, header))
    return Fail(LU_TR("LuMemoryModule", "ELF 文件头不完整."));
  if (header.e_ident[EI_CLASS] != ELFCLASS64)
    return Fail(LU_TR("LuMemoryModule", "不是 64 位的 ELF 文件."));
  if (header.e_ident[EI_DATA] != ELFDATA2LSB)
    return Fail(LU_TR("LuMemoryModule", "ELF 文件不是小端字节序."));
  if (header.e_ident[EI_VERSION] != EV_CURRENT)
    return Fail(LU_TR("LuMemoryModule", "ELF 文件的版本未知."));
  if (header.e_machine != EM_X86_64)
    return Fail(LU_TR("LuMemoryModule", "ELF 文件不是为 x86-64 编译的."));
  if (header.e_type != ET_DYN)
    return Fail(LU_TR("LuMemoryModule", "ELF 文件不是共享库."));
  return true;
}

bool TElfParser::ProgramHeaders(const Elf64_Ehdr& header, std::optional<Elf64_Phdr>& dynamic) {
  constexpr std::uint64_t kPhdrSize = sizeof(Elf64_Phdr);
  if (header.e_phentsize != kPhdrSize || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
    return Bad(LU_TR("LuMemoryModule", "程序头表大小无效"), offsetof(Elf64_Ehdr, e_phentsize));
  if (!Within(header.e_phoff, header.e_phnum * kPhdrSize, FSize))
    return Bad(LU_TR("LuMemoryModule", "程序头表越界"), offsetof(Elf64_Ehdr, e_phoff));
  TElfImage& image = *FImage;
  std::optional<Elf64_Phdr> relro, frameHeader;
  for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
    const std::uint64_t position = header.e_phoff + i * kPhdrSize;
    Elf64_Phdr ph;
    Read(position, ph);
    switch (ph.p_type) {
    case PT_LOAD: {
      if (ph.p_memsz == 0)
        break;
      if (ph.p_filesz > ph.p_memsz || !Within(ph.p_vaddr, ph.p_memsz, kMaxSpan))
        return Bad(LU_TR("LuMemoryModule", "可加载段大小无效"), position);
      if (!Within(ph.p_offset, ph.p_filesz, FSize))
        return Bad(LU_TR("LuMemoryModule", "可加载段越界"), position);
      if (ph.p_align > 1 && ((ph.p_align & (ph.p_align - 1)) != 0 || ph.p_align > kMaxAlign))
        return Bad(LU_TR("LuMemoryModule", "可加载段对齐无效"), position);
      // Segments must come in ascending order and not share bytes, so copying one never overwrites another.
      if (!image.segments.empty() && ph.p_vaddr < image.segments.back().vaddr + image.segments.back().memsz)
        return Bad(LU_TR("LuMemoryModule", "可加载段重叠或顺序错误"), position);
      if (image.segments.size() == kMaxLoadSegments)
        return Bad(LU_TR("LuMemoryModule", "可加载段过多"), position);
      image.segments.push_back({ph.p_vaddr, ph.p_memsz, ph.p_offset, ph.p_filesz, ph.p_flags});
      image.align = std::max<std::uint64_t>(image.align, ph.p_align);
      break;
    }
    case PT_TLS:
      if (FMemoryLoad)
        return Fail(ThreadLocalText());
      break;
    case PT_DYNAMIC:
      dynamic = ph;
      break;
    case PT_GNU_RELRO:
      relro = ph;
      break;
    case PT_GNU_EH_FRAME:
      frameHeader = ph;
      break;
    default:
      break;
    }
  }
  if (image.segments.empty())
    return Bad(LU_TR("LuMemoryModule", "没有可加载段"), header.e_phoff);
  image.spanStart = image.segments.front().vaddr & ~(image.align - 1);
  image.spanEnd = PageUp(image.segments.back().vaddr + image.segments.back().memsz);

  if (relro) {
    if (!image.InMemory(relro->p_vaddr, relro->p_memsz))
      return Bad(LU_TR("LuMemoryModule", "RELRO 段越界"), header.e_phoff);
    // Like the system loader: the partial page at the end stays writable for the data behind it.
    image.relroStart = PageDown(relro->p_vaddr);
    image.relroEnd = std::max(image.relroStart, PageDown(relro->p_vaddr + relro->p_memsz));
  }
  if (frameHeader && !FrameTable(frameHeader->p_vaddr))
    return false;
  return true;
}

// Finds .eh_frame through .eh_frame_hdr and walks it to its terminator, so that the unwinder is only ever
// handed a table that ends inside the image. A table in another encoding is left unannounced.
bool TElfParser::FrameTable(std::uint64_t headerVaddr) {
  const auto header = FileOffset(headerVaddr, 8);
  if (!header)
    return Bad(LU_TR("LuMemoryModule", "异常帧表头越界"), headerVaddr);
  std::uint8_t version = 0, encoding = 0;
  Read(*header, version);
  Read(*header + 1, encoding);
  constexpr std::uint8_t kPcRelativeSigned4 = 0x1b; // DW_EH_PE_pcrel | DW_EH_PE_sdata4
  if (version != 1 || encoding != kPcRelativeSigned4)
    return true;
  std::int32_t relative = 0;
  Read(*header + 4, relative);
  const std::uint64_t table =
      headerVaddr + 4 + static_cast<std::uint64_t>(static_cast<std::int64_t>(relative));
  const auto start = FileOffset(table, 4);
  if (!start)
    return Bad(LU_TR("LuMemoryModule", "异常帧表越界"), *header);
  // Each record is a 32-bit length and that many bytes: a CIE (id 0: version, augmentation text, ...) or
  // an FDE whose id is the distance back to its CIE. The unwinder follows those distances and reads the
  // augmentation texts of every announced table whenever any exception in the process looks for a
  // handler, so both must stay inside the table, and the table must end in a zero length. A table that
  // runs cleanly to the end of its segment without one (a library linked without the C run-time's start
  // files) and tables of 64-bit records, which our tool chains never make, are valid but left
  // unannounced: exceptions cannot pass through such a library's code.
  std::uint64_t segmentEnd = 0;
  for (const TSegment& s : FImage->segments)
    if (table >= s.vaddr && table - s.vaddr < s.filesz)
      segmentEnd = s.vaddr + s.filesz;
  std::vector<std::uint64_t> cies;
  std::uint64_t vaddr = table;
  for (;;) {
    const auto at = FileOffset(vaddr, 4);
    if (!at && vaddr == segmentEnd)
      return true;
    if (!at)
      return Bad(LU_TR("LuMemoryModule", "异常帧表未结束"), *start);
    std::uint32_t length = 0;
    Read(*at, length);
    if (length == 0)
      break;
    if (length == 0xffffffff)
      return true;
    const auto record = FileOffset(vaddr, 4 + std::uint64_t{length});
    if (!record || length < 4)
      return Bad(LU_TR("LuMemoryModule", "异常帧表记录越界"), *at);
    std::uint32_t id = 0;
    Read(*at + 4, id);
    if (id == 0) {
      std::uint8_t version = 0;
      if (length < 6 || !Read(*at + 8, version) || (version != 1 && version != 3) ||
          std::memchr(FData + *at + 9, '\0', length - 5) == nullptr)
        return Bad(LU_TR("LuMemoryModule", "异常帧表 CIE 无效"), *at);
      cies.push_back(vaddr);
    } else if (!std::binary_search(cies.begin(), cies.end(), vaddr + 4 - id)) { // cies is ascending
      return Bad(LU_TR("LuMemoryModule", "异常帧表 FDE 无效"), *at);
    }
    vaddr += 4 + std::uint64_t{length};
  }
  FImage->frameTable = table;
  return true;
}

bool TElfParser::DynamicSection(const Elf64_Phdr& dynamic, TDynamic& d) {
  constexpr std::uint64_t kEntrySize = sizeof(Elf64_Dyn);
  if (!Within(dynamic.p_offset, dynamic.p_filesz, FSize) ||
      !FImage->InMemory(dynamic.p_vaddr, dynamic.p_filesz))
    return Bad(LU_TR("LuMemoryModule", "动态段越界"), dynamic.p_offset);
  d.position = dynamic.p_offset;
  const std::uint64_t count = dynamic.p_filesz / kEntrySize;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t position = dynamic.p_offset + i * kEntrySize;
    Elf64_Dyn entry;
    Read(position, entry);
    const std::uint64_t value = entry.d_un.d_val;
    switch (entry.d_tag) {
    case DT_NULL:
      i = count;
      break;
    case DT_NEEDED:
      d.needed.emplace_back(value, position);
      break;
    case DT_STRTAB:
      d.strtab = value;
      break;
    case DT_STRSZ:
      d.strsz = value;
      break;
    case DT_SYMTAB:
      d.symtab = value;
      break;
    case DT_SYMENT:
      d.syment = value;
      break;
    case DT_HASH:
      d.hash = value;
      break;
    case DT_GNU_HASH:
      d.gnuHash = value;
      break;
    case DT_RELA:
      d.rela = value;
      break;
    case DT_RELASZ:
      d.relasz = value;
      break;
    case DT_RELAENT:
      d.relaent = value;
      break;
    case DT_JMPREL:
      d.jmprel = value;
      break;
    case DT_PLTRELSZ:
      d.pltrelsz = value;
      break;
    case DT_PLTREL:
      d.pltrel = value;
      break;
    case DT_RELR:
      d.relr = value;
      break;
    case DT_RELRSZ:
      d.relrsz = value;
      break;
    case DT_RELRENT:
      d.relrent = value;
      break;
    case DT_INIT:
      d.init = value;
      break;
    case DT_FINI:
      d.fini = value;
      break;
    case DT_INIT_ARRAY:
      d.initArray = value;
      break;
    case DT_INIT_ARRAYSZ:
      d.initArraySz = value;
      break;
    case DT_FINI_ARRAY:
      d.finiArray = value;
      break;
    case DT_FINI_ARRAYSZ:
      d.finiArraySz = value;
      break;
    case DT_REL:
    case DT_RELSZ:
      d.hasRel = true;
      break;
    case DT_FLAGS:
      d.flags = value;
      break;
    default:
      break;
    }
  }
  if (FMemoryLoad && (d.flags & DF_STATIC_TLS) != 0)
    return Fail(ThreadLocalText());
  if (d.hasRel)
    return Bad(LU_TR("LuMemoryModule", "x86-64 库不应有 REL 格式重定位"), d.position);

  if (d.strtab || !d.needed.empty() || d.symtab) {
    if (!d.strtab || !d.strsz)
      return Bad(LU_TR("LuMemoryModule", "缺少字符串表"), d.position);
    const auto strtab = FileOffset(*d.strtab, *d.strsz);
    if (!strtab)
      return Bad(LU_TR("LuMemoryModule", "字符串表越界"), d.position);
    FStrtab = *strtab;
    FStrsz = *d.strsz;
  }
  for (const auto& [index, position] : d.needed) {
    std::string_view name;
    if (!String(index, position, name))
      return false;
    if (name.empty())
      return Bad(LU_TR("LuMemoryModule", "依赖库名为空"), position);
    FImage->needed.push_back(name);
  }
  return true;
}

bool TElfParser::String(std::uint64_t index, std::uint64_t position, std::string_view& out) {
  if (index >= FStrsz)
    return Bad(LU_TR("LuMemoryModule", "字符串越界"), position);
  const auto* begin = reinterpret_cast<const char*>(FData + FStrtab + index);
  const void* end = std::memchr(begin, '\0', FStrsz - index);
  if (end == nullptr)
    return Bad(LU_TR("LuMemoryModule", "字符串未结束"), position);
  out = std::string_view(begin, static_cast<const char*>(end) - begin);
  return true;
}

// The dynamic section does not state how many symbols there are; the hash tables do (DT_HASH directly,
// DT_GNU_HASH through its last chain), and failing both the section header of .dynsym.
bool TElfParser::SymbolCount(const Elf64_Ehdr& header, const TDynamic& d, std::uint64_t& count) {
  count = 0;
  if (d.hash) {
    const auto at = FileOffset(*d.hash, 8);
    std::uint32_t sizes[2] = {};
    if (!at || !Read(*at, sizes) || !FileOffset(*d.hash, 8 + (std::uint64_t{sizes[0]} + sizes[1]) * 4))
      return Bad(LU_TR("LuMemoryModule", "散列表越界"), d.position);
    count = sizes[1];
    return true;
  }
  if (d.gnuHash) {
    const auto at = FileOffset(*d.gnuHash, 16);
    std::uint32_t fields[4] = {}; // buckets, first hashed symbol, bloom words, bloom shift
    if (!at || !Read(*at, fields))
      return Bad(LU_TR("LuMemoryModule", "GNU 散列表越界"), d.position);
    const std::uint64_t bucketsVaddr = *d.gnuHash + 16 + std::uint64_t{fields[2]} * 8;
    const auto buckets = FileOffset(bucketsVaddr, std::uint64_t{fields[0]} * 4);
    if (!buckets)
      return Bad(LU_TR("LuMemoryModule", "GNU 散列表越界"), *at);
    std::uint32_t last = 0;
    for (std::uint64_t i = 0; i < fields[0]; ++i) {
      std::uint32_t bucket = 0;
      Read(*buckets + i * 4, bucket);
      last = std::max(last, bucket);
    }
    // Without hashed symbols the first-hashed index need not be the count: fall back to the section.
    count = fields[1];
    if (last != 0 && last < fields[1])
      return Bad(LU_TR("LuMemoryModule", "GNU 散列表无效"), *buckets);
    const std::uint64_t chainVaddr = bucketsVaddr + std::uint64_t{fields[0]} * 4;
    for (std::uint64_t index = last; last != 0; ++index) {
      if (index >= kMaxSymbols)
        return Bad(LU_TR("LuMemoryModule", "符号过多"), *at);
      const auto entry = FileOffset(chainVaddr + (index - fields[1]) * 4, 4);
      std::uint32_t hash = 0;
      if (!entry || !Read(*entry, hash))
        return Bad(LU_TR("LuMemoryModule", "GNU 散列链越界"), *buckets);
      if ((hash & 1) != 0) {
        count = index + 1;
        return true;
      }
    }
  }
  constexpr std::uint64_t kShdrSize = sizeof(Elf64_Shdr);
  if (header.e_shentsize == kShdrSize && Within(header.e_shoff, header.e_shnum * kShdrSize, FSize)) {
    for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
      Elf64_Shdr section;
      Read(header.e_shoff + i * kShdrSize, section);
      if (section.sh_type == SHT_DYNSYM && section.sh_addr == *d.symtab) {
        count = std::max<std::uint64_t>(count, section.sh_size / sizeof(Elf64_Sym));
        return true;
      }
    }
  }
  // Stripped of its section headers: linkers put .dynstr right behind .dynsym.
  if (count == 0 && *d.strtab > *d.symtab)
    count = (*d.strtab - *d.symtab) / sizeof(Elf64_Sym);
  return true;
}

bool TElfParser::Symbols(const Elf64_Ehdr& header, const TDynamic& d) {
  if (!d.symtab)
    return true;
  if (d.syment && *d.syment != sizeof(Elf64_Sym))
    return Bad(LU_TR("LuMemoryModule", "符号表项大小无效"), d.position);
  std::uint64_t count = 0;
  if (!SymbolCount(header, d, count))
    return false;
  if (count > kMaxSymbols)
    return Bad(LU_TR("LuMemoryModule", "符号过多"), d.position);
  const auto table = FileOffset(*d.symtab, count * sizeof(Elf64_Sym));
  if (!table)
    return Bad(LU_TR("LuMemoryModule", "符号表越界"), d.position);
  TElfImage& image = *FImage;
  image.hasSymbolTable = true;
  image.symbols.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t position = *table + i * sizeof(Elf64_Sym);
    Elf64_Sym raw;
    Read(position, raw);
    TSymbol symbol;
    if (!String(raw.st_name, position, symbol.name))
      return false;
    symbol.value = raw.st_value;
    symbol.type = ELF64_ST_TYPE(raw.st_info);
    symbol.bind = ELF64_ST_BIND(raw.st_info);
    symbol.visibility = ELF64_ST_VISIBILITY(raw.st_other);
    symbol.section = raw.st_shndx;
    // A definition must lie inside the mapping: its address is handed to callers and written into data.
    if (symbol.Defined() && !symbol.Absolute() && symbol.type != STT_TLS &&
        (raw.st_value < image.spanStart ||
         !Within(raw.st_value - image.spanStart, raw.st_size, image.spanEnd - image.spanStart)))
      return Bad(LU_TR("LuMemoryModule", "符号地址越界"), position);
    image.symbols.push_back(symbol);
  }
  return true;
}

bool TElfParser::RelocationTable(std::uint64_t vaddr, std::uint64_t size,
                                 std::optional<std::uint64_t> entrySize, std::uint64_t position) {
  constexpr std::uint64_t kRelaSize = sizeof(Elf64_Rela);
  if ((entrySize && *entrySize != kRelaSize) || size % kRelaSize != 0)
    return Bad(LU_TR("LuMemoryModule", "重定位表项大小无效"), position);
  const auto table = FileOffset(vaddr, size);
  if (!table)
    return Bad(LU_TR("LuMemoryModule", "重定位表越界"), position);
  TElfImage& image = *FImage;
  for (std::uint64_t at = *table; at < *table + size; at += kRelaSize) {
    Elf64_Rela raw;
    Read(at, raw);
    TRelocation r{raw.r_offset, static_cast<std::uint32_t>(ELF64_R_TYPE(raw.r_info)),
                  static_cast<std::uint32_t>(ELF64_R_SYM(raw.r_info)), raw.r_addend};
    switch (r.type) {
    case R_X86_64_NONE:
      continue;
    case R_X86_64_RELATIVE:
      break;
    case R_X86_64_64:
    case R_X86_64_GLOB_DAT:
    case R_X86_64_JUMP_SLOT: {
      if (r.symbol >= image.symbols.size())
        return Bad(LU_TR("LuMemoryModule", "重定位符号索引越界"), at);
      const TSymbol& s = image.symbols[r.symbol];
      if (FMemoryLoad && s.type == STT_GNU_IFUNC && s.Defined())
        return Fail(lu::FormatText(LU_TR("LuMemoryModule", "不支持间接函数 (IFUNC) 符号: %1"),
                                   {lu::FromUtf8(s.name)}));
      break;
    }
    default:
      if (FMemoryLoad)
        return Fail(lu::FormatText(LU_TR("LuMemoryModule", "不支持的重定位类型: %1"), {Number(r.type)}));
      if (r.symbol != 0 && r.symbol >= image.symbols.size())
        return Bad(LU_TR("LuMemoryModule", "重定位符号索引越界"), at);
      break;
    }
    if (!image.InMemory(r.offset, 8))
      return Bad(LU_TR("LuMemoryModule", "重定位目标越界"), at);
    image.relocations.push_back(r);
  }
  return true;
}

bool TElfParser::Relocations(const TDynamic& d) {
  if (d.rela && !RelocationTable(*d.rela, d.relasz.value_or(0), d.relaent, d.position))
    return false;
  if (d.jmprel) {
    if (d.pltrel && *d.pltrel != DT_RELA)
      return Bad(LU_TR("LuMemoryModule", "x86-64 库不应有 REL 格式重定位"), d.position);
    if (!RelocationTable(*d.jmprel, d.pltrelsz.value_or(0), std::nullopt, d.position))
      return false;
  }
  return true;
}

// DT_RELR packs RELATIVE relocations: an even word is the address of the next one, an odd word a bitmap of
// which of the following 63 words are relocated too.
bool TElfParser::PackedRelocations(const TDynamic& d) {
  if (!d.relr)
    return true;
  const std::uint64_t size = d.relrsz.value_or(0);
  if ((d.relrent && *d.relrent != 8) || size % 8 != 0)
    return Bad(LU_TR("LuMemoryModule", "RELR 表项大小无效"), d.position);
  const auto table = FileOffset(*d.relr, size);
  if (!table)
    return Bad(LU_TR("LuMemoryModule", "RELR 表越界"), d.position);
  TElfImage& image = *FImage;
  std::uint64_t where = 0;
  for (std::uint64_t at = *table; at < *table + size; at += 8) {
    std::uint64_t word = 0;
    Read(at, word);
    if ((word & 1) == 0) {
      if (!image.InMemory(word, 8))
        return Bad(LU_TR("LuMemoryModule", "重定位目标越界"), at);
      where = word + 8;
    } else {
      for (std::uint64_t bit = 1; bit < 64; ++bit)
        if ((word >> bit & 1) != 0 && !image.InMemory(where + (bit - 1) * 8, 8))
          return Bad(LU_TR("LuMemoryModule", "重定位目标越界"), at);
      where += 63 * 8;
    }
    image.packedRelative.push_back(word);
  }
  return true;
}

bool TElfParser::InitTables(const TDynamic& d) {
  TElfImage& image = *FImage;
  // DT_INIT and DT_FINI are plain addresses; the array entries are checked once they are relocated.
  if ((d.init && !image.InCode(*d.init)) || (d.fini && !image.InCode(*d.fini)))
    return Fail(NoEntryText());
  image.init = d.init.value_or(0);
  image.fini = d.fini.value_or(0);
  const auto table = [&](std::optional<std::uint64_t> vaddr, std::optional<std::uint64_t> size,
                         TAddressTable& out) {
    if (!vaddr)
      return true;
    const std::uint64_t bytes = size.value_or(0);
    if (bytes % 8 != 0 || !image.InMemory(*vaddr, bytes))
      return Bad(LU_TR("LuMemoryModule", "初始化函数表越界"), d.position);
    out = {*vaddr, bytes / 8};
    return true;
  };
  return table(d.initArray, d.initArraySz, image.initArray) &&
         table(d.finiArray, d.finiArraySz, image.finiArray);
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
  std::string image;
  try {
    image = ReadFileCapped(fileName, maxBytes);
  } catch (const EluFileRead& error) {
    return lu::FromUtf8(error.what());
  }
  return CheckMemoryModuleImage(image.data(), image.size(), check);
}
