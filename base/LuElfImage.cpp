/*
 * Reads a 64-bit little-endian x86-64 shared library from a byte buffer into a TElfImage, refusing
 * anything malformed with a translated message. Parse runs a fixed chain: the file header, then
 * the program headers (segments, span, RELRO, unwind table), then, only if a PT_DYNAMIC exists,
 * the dynamic section, symbols, relocations, packed relocations and init tables. The order
 * matters: FileOffset and InMemory consult the segments that ProgramHeaders fills, String needs
 * FStrtab from DynamicSection, and RelocationTable checks symbol indices against the list Symbols
 * builds. Each step stops at the first problem and leaves its message in FError through Fail or
 * Bad. FMemoryLoad adds refusals that only the in-memory loader needs.
 */
#include "LuElfImage.h"

#include "LuText.h"
#include "LuUtf8.h"

#include <algorithm>
#include <cstddef>

namespace lu::elf {

namespace {

// What only an ELF image can get wrong; the texts that carry the original design's wording are the
// shared ones below.
std::u16string ThreadLocalText() {
  // Shared by the PT_TLS segment check and the DF_STATIC_TLS flag check; both are refused only
  // when FMemoryLoad is set.
  return LU_TR("LuMemoryModule", "不支持使用线程局部存储 (PT_TLS) 的库.");
}

// Bounds for counts that would otherwise be taken from the image before anything is allocated.
constexpr std::uint64_t kMaxSpan = std::uint64_t{1} << 32;
// kMaxSpan caps the end of every loadable segment at 4 GiB; kMaxAlign caps segment alignment, and
// so the rounding of spanStart, at 2 MiB.
constexpr std::uint64_t kMaxAlign = std::uint64_t{1} << 21;
constexpr std::size_t kMaxLoadSegments = 64;
constexpr std::uint64_t kMaxSymbols = std::uint64_t{1} << 20;

// Builds the decimal text by prepending the lowest digit each round, e.g. 507 gives "7", "07",
// "507"; the do-while makes zero give "0" rather than an empty string.
std::u16string Number(std::uint64_t value) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

} // namespace

std::u16string BadMagicText() {
  return LU_TR("LuMemoryModule", "不是 ELF 文件 (文件头的标记不对).");
}
std::u16string NoEntryText() {
  return LU_TR("LuMemoryModule", "获取库的入口点失败.");
}
// Always returns false, so callers can write `return Bad(...)`; the position is a file offset or
// address shown in decimal.
bool TElfParser::Bad(std::u16string_view what, std::uint64_t position) {
  FError = lu::FormatText(LU_TR("LuMemoryModule", "映像结构无效: %1 (位置 %2)"), {what, Number(position)});
  return false;
}

// FImage is set first because every helper below dereferences it. An image without PT_DYNAMIC is
// accepted with only its segments and span filled.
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

// The magic is compared before the full header is read, so a short non-ELF buffer gets the magic
// message; the FSize check keeps memcmp inside the buffer.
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

// Collects PT_LOAD segments, the overall span and alignment, the RELRO range and the unwind table;
// the dynamic program header is handed back to Parse.
bool TElfParser::ProgramHeaders(const Elf64_Ehdr& header, std::optional<Elf64_Phdr>& dynamic) {
  constexpr std::uint64_t kPhdrSize = sizeof(Elf64_Phdr);
  // The entry size must match the struct exactly; PN_XNUM means the real count is stored elsewhere
  // and is refused. e_phnum is at most 65535, so the product cannot overflow.
  if (header.e_phentsize != kPhdrSize || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
    return Bad(LU_TR("LuMemoryModule", "程序头表大小无效"), offsetof(Elf64_Ehdr, e_phentsize));
  if (!Within(header.e_phoff, header.e_phnum * kPhdrSize, FSize))
    return Bad(LU_TR("LuMemoryModule", "程序头表越界"), offsetof(Elf64_Ehdr, e_phoff));
  TElfImage& image = *FImage;
  std::optional<Elf64_Phdr> relro, frameHeader;
  for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
    const std::uint64_t position = header.e_phoff + i * kPhdrSize;
    Elf64_Phdr ph;
    // The result of Read is not checked because the whole table was shown to lie inside the file
    // above.
    Read(position, ph);
    switch (ph.p_type) {
    case PT_LOAD: {
      // Empty segments are dropped before the order and count checks, so they never block a
      // neighbour.
      if (ph.p_memsz == 0)
        break;
      if (ph.p_filesz > ph.p_memsz || !Within(ph.p_vaddr, ph.p_memsz, kMaxSpan))
        return Bad(LU_TR("LuMemoryModule", "可加载段大小无效"), position);
      if (!Within(ph.p_offset, ph.p_filesz, FSize))
        return Bad(LU_TR("LuMemoryModule", "可加载段越界"), position);
      // An alignment of 0 or 1 means none; anything larger must be a power of two, which the `a &
      // (a - 1)` test checks.
      if (ph.p_align > 1 && ((ph.p_align & (ph.p_align - 1)) != 0 || ph.p_align > kMaxAlign))
        return Bad(LU_TR("LuMemoryModule", "可加载段对齐无效"), position);
      // Segments must come in ascending order and not share bytes, so copying one never overwrites another.
      if (!image.segments.empty() && ph.p_vaddr < image.segments.back().vaddr + image.segments.back().memsz)
        return Bad(LU_TR("LuMemoryModule", "可加载段重叠或顺序错误"), position);
      // Checked before the push, so the list never exceeds 64 entries.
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
  // Segments are ascending, so the first starts the span and the last ends it. E.g. a first vaddr
  // of 0x1234 with align 0x1000 gives spanStart 0x1000, and a last end of 0x5001 gives spanEnd
  // 0x6000.
  image.spanStart = image.segments.front().vaddr & ~(image.align - 1);
  image.spanEnd = PageUp(image.segments.back().vaddr + image.segments.back().memsz);

  if (relro) {
    if (!image.InMemory(relro->p_vaddr, relro->p_memsz))
      return Bad(LU_TR("LuMemoryModule", "RELRO 段越界"), header.e_phoff);
    // Like the system loader: the partial page at the end stays writable for the data behind it.
    image.relroStart = PageDown(relro->p_vaddr);
    // E.g. vaddr 0x3e10 and memsz 0x1f0 end at 0x4000, giving the range 0x3000 to 0x4000; with
    // memsz 0x100 the end is 0x3f10, which rounds down to 0x3000 and leaves the range empty.
    image.relroEnd = std::max(image.relroStart, PageDown(relro->p_vaddr + relro->p_memsz));
  }
  // Runs only after every segment is known, because FileOffset needs them all.
  if (frameHeader && !FrameTable(frameHeader->p_vaddr))
    return false;
  return true;
}

// Finds .eh_frame through .eh_frame_hdr and walks it to its terminator, so that the unwinder is only ever
// handed a table that ends inside the image. A table in another encoding is left unannounced.
bool TElfParser::FrameTable(std::uint64_t headerVaddr) {
  // The header starts with a version byte and the encoding of the eh_frame pointer, and that
  // pointer follows at byte 4, so 8 file-backed bytes are needed.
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
  // The pointer is relative to its own field at headerVaddr + 4 and sign-extended, e.g. a header
  // at 0x2000 with relative 0x100 gives a table at 0x2104.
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
  // Segments do not overlap, so at most one holds the table; the check on start above makes sure
  // one does.
  for (const TSegment& s : FImage->segments)
    if (table >= s.vaddr && table - s.vaddr < s.filesz)
      segmentEnd = s.vaddr + s.filesz;
  std::vector<std::uint64_t> cies;
  std::uint64_t vaddr = table;
  for (;;) {
    const auto at = FileOffset(vaddr, 4);
    // Reaching exactly the end of the file-backed bytes accepts the image but leaves frameTable at
    // 0.
    if (!at && vaddr == segmentEnd)
      return true;
    if (!at)
      return Bad(LU_TR("LuMemoryModule", "异常帧表未结束"), *start);
    std::uint32_t length = 0;
    Read(*at, length);
    if (length == 0)
      break;
    // 0xffffffff marks a 64-bit length record; the image is accepted and the table is left
    // unannounced.
    if (length == 0xffffffff)
      return true;
    const auto record = FileOffset(vaddr, 4 + std::uint64_t{length});
    // A length below 4 cannot even hold the id field that is read next.
    if (!record || length < 4)
      return Bad(LU_TR("LuMemoryModule", "异常帧表记录越界"), *at);
    std::uint32_t id = 0;
    Read(*at + 4, id);
    if (id == 0) {
      std::uint8_t version = 0;
      // The record spans length bytes after the length field, so from the augmentation text at +9
      // there are length - 5 bytes in which its terminator must appear; length >= 6 guarantees the
      // version byte and at least one text byte.
      if (length < 6 || !Read(*at + 8, version) || (version != 1 && version != 3) ||
          std::memchr(FData + *at + 9, '\0', length - 5) == nullptr)
        return Bad(LU_TR("LuMemoryModule", "异常帧表 CIE 无效"), *at);
      cies.push_back(vaddr);
    } else if (!std::binary_search(cies.begin(), cies.end(), vaddr + 4 - id)) { // cies is ascending
      return Bad(LU_TR("LuMemoryModule", "异常帧表 FDE 无效"), *at);
    }
    vaddr += 4 + std::uint64_t{length};
  }
  // Recorded only when a zero-length terminator was reached.
  FImage->frameTable = table;
  return true;
}

bool TElfParser::DynamicSection(const Elf64_Phdr& dynamic, TDynamic& d) {
  constexpr std::uint64_t kEntrySize = sizeof(Elf64_Dyn);
  // The section must be file-backed and also mapped, so reading it here and using it after mapping
  // see the same bytes.
  if (!Within(dynamic.p_offset, dynamic.p_filesz, FSize) ||
      !FImage->InMemory(dynamic.p_vaddr, dynamic.p_filesz))
    return Bad(LU_TR("LuMemoryModule", "动态段越界"), dynamic.p_offset);
  d.position = dynamic.p_offset;
  // Integer division ignores any trailing partial entry.
  const std::uint64_t count = dynamic.p_filesz / kEntrySize;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t position = dynamic.p_offset + i * kEntrySize;
    Elf64_Dyn entry;
    Read(position, entry);
    const std::uint64_t value = entry.d_un.d_val;
    switch (entry.d_tag) {
    case DT_NULL:
      // Setting i to count ends the loop at DT_NULL; if a tag repeats before that, its last value
      // wins.
      i = count;
      break;
    case DT_NEEDED:
      // Only the offset is kept because DT_STRTAB may come later in the section; names are
      // resolved after the loop.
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

  // A string table is needed as soon as names, dependencies or symbols refer to it, and it must
  // lie in file-backed bytes.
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

// Reads a NUL-terminated name inside the string table; the search is limited to the bytes left in
// the table, e.g. FStrsz 10 and index 7 searches 3 bytes. The view points into the caller's
// buffer.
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
  // The GNU header is four 32-bit words, followed by 64-bit bloom words, then 32-bit buckets, then
  // chain words indexed from the first hashed symbol.
  if (d.gnuHash) {
    const auto at = FileOffset(*d.gnuHash, 16);
    std::uint32_t fields[4] = {}; // buckets, first hashed symbol, bloom words, bloom shift
    if (!at || !Read(*at, fields))
      return Bad(LU_TR("LuMemoryModule", "GNU 散列表越界"), d.position);
    const std::uint64_t bucketsVaddr = *d.gnuHash + 16 + std::uint64_t{fields[2]} * 8;
    const auto buckets = FileOffset(bucketsVaddr, std::uint64_t{fields[0]} * 4);
    if (!buckets)
      return Bad(LU_TR("LuMemoryModule", "GNU 散列表越界"), *at);
    // The largest bucket value starts the last chain, whose end marks the highest symbol index.
    std::uint32_t last = 0;
    for (std::uint64_t i = 0; i < fields[0]; ++i) {
      std::uint32_t bucket = 0;
      Read(*buckets + i * 4, bucket);
      last = std::max(last, bucket);
    }
    // Without hashed symbols the first-hashed index need not be the count: fall back to the section.
    count = fields[1];
    // With every bucket empty the chain loop does not run and count keeps the first-hashed index
    // as a lower bound for the section fallback.
    if (last != 0 && last < fields[1])
      return Bad(LU_TR("LuMemoryModule", "GNU 散列表无效"), *buckets);
    const std::uint64_t chainVaddr = bucketsVaddr + std::uint64_t{fields[0]} * 4;
    // The loop ends only by return; a chain entry with bit 0 set closes the chain. E.g. first
    // hashed 5, last bucket 9, and the entry for index 10 odd gives count 11. kMaxSymbols stops a
    // chain that never ends.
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
  // Only reached without DT_HASH or when the GNU table ends without a verdict; the .dynsym section
  // whose address matches DT_SYMTAB gives the size.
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
  // DT_SYMENT is optional, but when present it must be the 24-byte Elf64_Sym.
  if (d.syment && *d.syment != sizeof(Elf64_Sym))
    return Bad(LU_TR("LuMemoryModule", "符号表项大小无效"), d.position);
  std::uint64_t count = 0;
  if (!SymbolCount(header, d, count))
    return false;
  if (count > kMaxSymbols)
    return Bad(LU_TR("LuMemoryModule", "符号过多"), d.position);
  // count is at most 2^20, so the byte size cannot overflow.
  const auto table = FileOffset(*d.symtab, count * sizeof(Elf64_Sym));
  if (!table)
    return Bad(LU_TR("LuMemoryModule", "符号表越界"), d.position);
  TElfImage& image = *FImage;
  // Set even when the count is zero, so callers can tell an empty table from none.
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

// Each Elf64_Rela entry is 24 bytes; entrySize is absent for the PLT table, which has no
// entry-size tag.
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
    // NONE entries are skipped and never stored.
    case R_X86_64_NONE:
      continue;
    case R_X86_64_RELATIVE:
      break;
    case R_X86_64_64:
    case R_X86_64_GLOB_DAT:
    case R_X86_64_JUMP_SLOT: {
      // Symbol-based types need an index inside the list Symbols built; without DT_SYMTAB that
      // list is empty and every such entry is refused.
      if (r.symbol >= image.symbols.size())
        return Bad(LU_TR("LuMemoryModule", "重定位符号索引越界"), at);
      const TSymbol& s = image.symbols[r.symbol];
      if (FMemoryLoad && s.type == STT_GNU_IFUNC && s.Defined())
        return Fail(lu::FormatText(LU_TR("LuMemoryModule", "不支持间接函数 (IFUNC) 符号: %1"),
                                   {lu::FromUtf8(s.name)}));
      break;
    }
    default:
      // Other types are refused only for a memory load; otherwise they are kept if their symbol
      // index is 0 or valid.
      if (FMemoryLoad)
        return Fail(lu::FormatText(LU_TR("LuMemoryModule", "不支持的重定位类型: %1"), {Number(r.type)}));
      if (r.symbol != 0 && r.symbol >= image.symbols.size())
        return Bad(LU_TR("LuMemoryModule", "重定位符号索引越界"), at);
      break;
    }
    // Every stored relocation writes 8 bytes, which must lie inside one segment's memory.
    if (!image.InMemory(r.offset, 8))
      return Bad(LU_TR("LuMemoryModule", "重定位目标越界"), at);
    image.relocations.push_back(r);
  }
  return true;
}

// The RELA table is appended first, then the PLT table; a missing size tag gives an empty table.
bool TElfParser::Relocations(const TDynamic& d) {
  if (d.rela && !RelocationTable(*d.rela, d.relasz.value_or(0), d.relaent, d.position))
    return false;
  if (d.jmprel) {
    // DT_PLTREL, when present, must name DT_RELA.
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
  // `where` is the next address a bitmap word covers: bit 1 means `where` itself. E.g. the address
  // word 0x3000 relocates 0x3000 and sets `where` to 0x3008; a following bitmap 0b101 relocates
  // 0x3010, then `where` moves on by 63 * 8 = 0x1f8.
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
    // Words are kept raw for the loader to replay, after every address they name was checked.
    image.packedRelative.push_back(word);
  }
  return true;
}

// DT_INIT and DT_FINI must point into an executable segment, or the load fails with the shared
// entry-point text.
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
    // Each array entry is an 8-byte address; a missing size gives an empty table at the given
    // address.
    if (bytes % 8 != 0 || !image.InMemory(*vaddr, bytes))
      return Bad(LU_TR("LuMemoryModule", "初始化函数表越界"), d.position);
    out = {*vaddr, bytes / 8};
    return true;
  };
  // The init table is checked before the fini table, and evaluation stops at the first failure.
  return table(d.initArray, d.initArraySz, image.initArray) &&
         table(d.finiArray, d.finiArraySz, image.finiArray);
}

} // namespace lu::elf
