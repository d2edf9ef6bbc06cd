/*
 * Tests an in-memory loader for 64-bit little-endian x86-64 ELF shared libraries. LoadMemoryModule
 * maps a library from a byte buffer, GetMemoryModuleProc finds its exports, and freeing through
 * TMemoryModulePtr runs its fini code and unmaps it. MemoryModuleLastError holds the reason for
 * the latest failure. The test libraries report their init and fini steps by calling
 * memmod_host_event, which this program exports. For the corruption cases, TElfBytes finds a
 * structure in the basic library's bytes, the case overwrites it, and both the loader and
 * CheckMemoryModuleImage must refuse the image with the same reason.
 */
#include "LuMemoryModule.h"
#include "LuUtf8.h"
#include "TempFolder.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Called by the test libraries' init and fini functions; exported from this program.
std::vector<std::string> gEvents;
// Default visibility puts the function in this program's dynamic symbols, so a mapped library can
// bind to it; each call appends one event in call order.
extern "C" __attribute__((visibility("default"))) void memmod_host_event(const char* what) {
  gEvents.emplace_back(what);
}

// A decoy with the name of a test library's own function. The library must keep calling its own.
extern "C" __attribute__((visibility("default"))) int memmod_add(int, int) {
  return -1000;
}

namespace {

using TBytes = std::vector<std::uint8_t>;

// Reads a whole file; a missing file gives an empty vector, which the callers' size assertions
// catch.
TBytes ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Read once and cached in a function-local static; cases that change the bytes work on a copy.
const TBytes& Basic() {
  static const TBytes bytes = ReadFile(MEMMOD_BASIC_PATH);
  return bytes;
}

// Wraps the raw handle so that the module is freed, and its fini code run, when the pointer is
// reset or goes out of scope.
TMemoryModulePtr Load(const TBytes& bytes) {
  return TMemoryModulePtr(LoadMemoryModule(bytes.data(), bytes.size()));
}

// Casts the untyped address to F, a function or data pointer type; a name that is not found gives
// null.
template <class F> F Proc(PMemoryModule module, std::u16string_view name) {
  return reinterpret_cast<F>(GetMemoryModuleProc(module, name));
}

int Count(const std::string& event) {
  int count = 0;
  for (const std::string& e : gEvents)
    count += e == event ? 1 : 0;
  return count;
}

// The permission field ("r-xp") of the mapping in /proc/self/maps that holds `address`.
std::string Permissions(const void* address) {
  const auto target = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::string permissions;
    // Each maps line starts with start-end in hex and then the permission field; the dash is read
    // into a char to get past it.
    fields >> std::hex >> start >> dash >> end >> permissions;
    if (target >= start && target < end)
      return permissions;
  }
  // No mapping holds the address, as after a module has been freed.
  return "unmapped";
}

// The VmSize line of /proc/self/status gives the process's virtual size in KiB; 0 means the line
// was not found.
std::uint64_t VirtualSizeKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0)
      return std::stoull(line.substr(7));
  return 0;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string Printable(std::u16string_view text) {
  return lu::ToUtf8(text);
}

// Finds the places in a library's bytes that the corruption cases overwrite.
class TElfBytes {
public:
  // Only the ELF header is copied; every other field is read through Get at a file offset.
  explicit TElfBytes(const TBytes& bytes) : FBytes(bytes) {
    std::memcpy(&FHeader, bytes.data(), sizeof FHeader);
  }

  const Elf64_Ehdr& Header() const { return FHeader; }

  // Returns the file offset of the first program header of the given type, not the offset it
  // describes.
  std::optional<std::uint64_t> ProgramHeader(std::uint32_t type) const {
    for (std::uint64_t i = 0; i < FHeader.e_phnum; ++i) {
      const std::uint64_t at = FHeader.e_phoff + i * sizeof(Elf64_Phdr);
      if (Get<Elf64_Phdr>(at).p_type == type)
        return at;
    }
    return std::nullopt;
  }

  // The furthest byte any PT_LOAD segment takes from the file; a copy cut shorter lacks part of a
  // segment.
  std::uint64_t LastLoadEnd() const {
    std::uint64_t end = 0;
    for (std::uint64_t i = 0; i < FHeader.e_phnum; ++i) {
      const auto ph = Get<Elf64_Phdr>(FHeader.e_phoff + i * sizeof(Elf64_Phdr));
      if (ph.p_type == PT_LOAD)
        end = std::max<std::uint64_t>(end, ph.p_offset + ph.p_filesz);
    }
    return end;
  }

  // Maps a virtual address through the PT_LOAD segment whose file bytes hold it; an address in the
  // zero-filled tail past p_filesz has no file offset.
  std::optional<std::uint64_t> FileOffset(std::uint64_t vaddr) const {
    for (std::uint64_t i = 0; i < FHeader.e_phnum; ++i) {
      const auto ph = Get<Elf64_Phdr>(FHeader.e_phoff + i * sizeof(Elf64_Phdr));
      if (ph.p_type == PT_LOAD && vaddr >= ph.p_vaddr && vaddr < ph.p_vaddr + ph.p_filesz)
        return ph.p_offset + (vaddr - ph.p_vaddr);
    }
    return std::nullopt;
  }

  // File offset of the dynamic entry with `tag` (its value lies 8 bytes further on).
  std::optional<std::uint64_t> DynamicEntry(std::int64_t tag) const {
    const auto dynamic = ProgramHeader(PT_DYNAMIC);
    if (!dynamic)
      return std::nullopt;
    const auto ph = Get<Elf64_Phdr>(*dynamic);
    for (std::uint64_t at = ph.p_offset; at < ph.p_offset + ph.p_filesz; at += sizeof(Elf64_Dyn))
      if (Get<Elf64_Dyn>(at).d_tag == tag)
        return at;
    return std::nullopt;
  }

  // The dynamic entry holds a virtual address, which is turned into a file offset.
  std::optional<std::uint64_t> DynamicTable(std::int64_t tag) const {
    const auto entry = DynamicEntry(tag);
    return entry ? FileOffset(Get<Elf64_Dyn>(*entry).d_un.d_ptr) : std::nullopt;
  }

  // File offset of the .dynsym entry named `name`, found through the section headers.
  std::optional<std::uint64_t> DynamicSymbol(std::string_view name) const {
    const auto strtab = DynamicTable(DT_STRTAB);
    for (std::uint64_t i = 0; strtab && i < FHeader.e_shnum; ++i) {
      const auto section = Get<Elf64_Shdr>(FHeader.e_shoff + i * sizeof(Elf64_Shdr));
      if (section.sh_type != SHT_DYNSYM)
        continue;
      // st_name is an offset into the dynamic string table, and the name there is compared as a
      // NUL-terminated string.
      for (std::uint64_t at = section.sh_offset; at < section.sh_offset + section.sh_size;
           at += sizeof(Elf64_Sym))
        if (reinterpret_cast<const char*>(FBytes.data() + *strtab + Get<Elf64_Sym>(at).st_name) == name)
          return at;
    }
    return std::nullopt;
  }

  // File offset of .eh_frame, through the pointer in .eh_frame_hdr.
  std::optional<std::uint64_t> FrameTable() const {
    const auto header = ProgramHeader(PT_GNU_EH_FRAME);
    if (!header)
      return std::nullopt;
    const auto ph = Get<Elf64_Phdr>(*header);
    // The 4-byte field at offset 4 is read as a signed distance from its own address, p_vaddr + 4,
    // to .eh_frame.
    return FileOffset(ph.p_vaddr + 4 + Get<std::int32_t>(ph.p_offset + 4));
  }

  // File offset of the second record of .eh_frame (the first FDE behind the first CIE).
  std::optional<std::uint64_t> SecondFrameRecord() const {
    const auto table = FrameTable();
    // Each record starts with a 4-byte length that does not count itself, so the next record
    // begins 4 + length bytes on.
    return table ? std::optional(*table + 4 + Get<std::uint32_t>(*table)) : std::nullopt;
  }

  // memcpy allows reads at any alignment.
  template <class T> T Get(std::uint64_t at) const {
    T value;
    std::memcpy(&value, FBytes.data() + at, sizeof value);
    return value;
  }

private:
  // A reference only: a TElfBytes must not outlive the bytes it was built from.
  const TBytes& FBytes;
  Elf64_Ehdr FHeader;
};

// An ASSERT inside a void helper returns from the helper only, not from the test.
template <class T> void Put(TBytes& bytes, std::uint64_t at, T value) {
  ASSERT_LE(at + sizeof value, bytes.size());
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

class MemoryModule : public ::testing::Test {
protected:
  // Checks that the basic library was found, and clears the events so each test counts from zero.
  void SetUp() override {
    ASSERT_GT(Basic().size(), sizeof(Elf64_Ehdr)) << MEMMOD_BASIC_PATH;
    gEvents.clear();
  }

  void RunOrdinaryCode(const TBytes& bytes);
};

// The main test library as linked by default, and with packed relocations, the classic hash table and
// every binding done at load time.
const char* const kBasicVariants[] = {MEMMOD_BASIC_PATH, MEMMOD_BASIC_PACKED_PATH};

// SCOPED_TRACE adds the variant's path to every failure inside RunOrdinaryCode.
TEST_F(MemoryModule, RunsOrdinaryCodeWithItsImportsAndRelocations) {
  for (const char* path : kBasicVariants) {
    SCOPED_TRACE(path);
    RunOrdinaryCode(ReadFile(path));
  }
}

void MemoryModule::RunOrdinaryCode(const TBytes& bytes) {
  // Loads from a private copy so the copy can be overwritten afterwards.
  TBytes image = bytes;
  const TMemoryModulePtr module = Load(image);
  ASSERT_TRUE(module) << Printable(MemoryModuleLastError());
  // The caller's bytes are only read during the load: the module must not point into them.
  std::fill(image.begin(), image.end(), std::uint8_t{0xcc});
  PMemoryModule m = module.get();

  EXPECT_EQ(Proc<int (*)(int, int)>(m, u"memmod_add")(2, 3), 5);
  // Through the PLT, past the decoy this program exports under the same name.
  EXPECT_EQ(Proc<int (*)(int)>(m, u"memmod_twice")(21), 42);

  const auto apply = Proc<int (*)(int, int, int)>(m, u"memmod_apply");
  struct TCase {
    int op, a, b, expected;
  };
  // Ops 0, 1 and 2 give 7+5, 7-5 and 7*5; op 3 gives -1.
  for (const TCase& c :
       {TCase{.op = 0, .a = 7, .b = 5, .expected = 12}, TCase{.op = 1, .a = 7, .b = 5, .expected = 2},
        TCase{.op = 2, .a = 7, .b = 5, .expected = 35}, TCase{.op = 3, .a = 7, .b = 5, .expected = -1}})
    EXPECT_EQ(apply(c.op, c.a, c.b), c.expected) << "op " << c.op;

  const auto word = Proc<const char* (*)(int)>(m, u"memmod_word");
  EXPECT_STREQ(word(0), "alpha");
  EXPECT_STREQ(word(2), "gamma");
  EXPECT_STREQ(Proc<const char* (*)()>(m, u"memmod_greeting")(), "hello from the mapped image");
  EXPECT_EQ(Proc<std::size_t (*)(const char*)>(m, u"memmod_length")("four"), 4u);
  EXPECT_DOUBLE_EQ(Proc<double (*)(double)>(m, u"memmod_cbrt")(27.0), 3.0);
  EXPECT_EQ(Proc<int (*)()>(m, u"memmod_sort_sum")(), 10009);
  EXPECT_EQ(Proc<int (*)()>(m, u"memmod_has_nowhere")(), 0);

  char text[32] = {};
  // 9 is the length of value=-17, which fits the 32-byte buffer.
  EXPECT_EQ(Proc<int (*)(char*, std::size_t, int)>(m, u"memmod_format")(text, sizeof text, -17), 9);
  EXPECT_STREQ(text, "value=-17");

  const auto bufferIsZero = Proc<int (*)()>(m, u"memmod_buffer_is_zero");
  EXPECT_EQ(bufferIsZero(), 1);
  EXPECT_EQ(bufferIsZero(), 0); // the first call filled it: the zeroed tail is ordinary writable memory

  // memmod_value is a data export, so its address is used as an int pointer.
  const int* value = Proc<const int*>(m, u"memmod_value");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, 42);
}

// Code must be executable, the relocated read-only part read-only, and data writable; only the
// first three letters are compared because the fourth marks a private or shared mapping.
TEST_F(MemoryModule, SegmentsGetTheirOwnProtection) {
  for (const char* path : kBasicVariants) {
    const TMemoryModulePtr module = Load(ReadFile(path));
    ASSERT_TRUE(module) << path << ": " << Printable(MemoryModuleLastError());
    const void* code = GetMemoryModuleProc(module.get(), u"memmod_add");
    const void* relro = Proc<const void* (*)()>(module.get(), u"memmod_relro_address")();
    const void* data = Proc<void* (*)()>(module.get(), u"memmod_data_address")();
    EXPECT_EQ(Permissions(code).substr(0, 3), "r-x") << path;
    EXPECT_EQ(Permissions(relro).substr(0, 3), "r--") << path;
    EXPECT_EQ(Permissions(data).substr(0, 3), "rw-") << path;
  }
}

// Each load runs the constructor and init_array once, and each free runs the destructor and
// fini_array once, so the counts follow the round. memmod_count starting at 1 again shows the
// second load got fresh data, and the code's address must be unmapped after reset.
TEST_F(MemoryModule, InitAndFiniRunOncePerLoadAndReloadStartsFresh) {
  for (int round = 1; round <= 2; ++round) {
    TMemoryModulePtr module = Load(Basic());
    ASSERT_TRUE(module) << Printable(MemoryModuleLastError());
    EXPECT_EQ(Count("constructor"), round);
    EXPECT_EQ(Count("init_array"), round);
    EXPECT_EQ(Count("destructor"), round - 1);
    EXPECT_EQ(Count("fini_array"), round - 1);
    const auto count = Proc<int (*)()>(module.get(), u"memmod_count");
    EXPECT_EQ(count(), 1) << "round " << round;
    EXPECT_EQ(count(), 2);
    const void* code = GetMemoryModuleProc(module.get(), u"memmod_add");
    module.reset();
    EXPECT_EQ(Count("destructor"), round);
    EXPECT_EQ(Count("fini_array"), round);
    EXPECT_EQ(Permissions(code), "unmapped");
  }
}

TEST_F(MemoryModule, LookupIsExactAndCaseSensitive) {
  const TMemoryModulePtr module = Load(Basic());
  ASSERT_TRUE(module) << Printable(MemoryModuleLastError());
  struct TCase {
    std::u16string name;
    bool found;
  };
  // The name with an embedded NUL is 12 characters long and must not match by stopping at the NUL.
  const TCase cases[] = {
      {.name = u"memmod_add", .found = true},
      {.name = u"memmod_value", .found = true},
      {.name = u"MEMMOD_ADD", .found = false},
      {.name = u"memmod_ad", .found = false},
      {.name = u"memmod_add ", .found = false},
      {.name = std::u16string(u"memmod_add\0x", 12), .found = false},
      {.name = u"", .found = false},
      {.name = u"Report", .found = false},         // file-local function
      {.name = u"strlen", .found = false},         // imported, not defined here
      {.name = u"memmod_nowhere", .found = false}, // weak undefined
  };
  for (const TCase& c : cases) {
    void* address = GetMemoryModuleProc(module.get(), c.name);
    EXPECT_EQ(address != nullptr, c.found) << Printable(c.name);
    if (!c.found) {
      // Every miss sets the same message.
      EXPECT_EQ(MemoryModuleLastError(), u"导出的符号未找到.") << Printable(c.name);
    }
  }
  // A null module is refused with a message of its own.
  EXPECT_EQ(GetMemoryModuleProc(nullptr, u"memmod_add"), nullptr);
  EXPECT_EQ(MemoryModuleLastError(), u"没有发现导出表.");
}

// A failed load sets the error, and a later successful load and lookup must leave it unchanged;
// FreeMemoryModule also accepts null.
TEST_F(MemoryModule, SuccessLeavesTheLastErrorAlone) {
  EXPECT_EQ(LoadMemoryModule(nullptr, 0), nullptr);
  const std::u16string before = MemoryModuleLastError();
  EXPECT_FALSE(before.empty());
  const TMemoryModulePtr module = Load(Basic());
  ASSERT_TRUE(module);
  EXPECT_NE(GetMemoryModuleProc(module.get(), u"memmod_add"), nullptr);
  EXPECT_EQ(MemoryModuleLastError(), before);
  FreeMemoryModule(nullptr);
}

// A library that exports nothing still loads, and a lookup in it fails with its own message.
TEST_F(MemoryModule, LibrariesWithoutExportsOrWithCxxInsideLoad) {
  const TMemoryModulePtr hidden = Load(ReadFile(MEMMOD_HIDDEN_PATH));
  ASSERT_TRUE(hidden) << Printable(MemoryModuleLastError());
  EXPECT_EQ(GetMemoryModuleProc(hidden.get(), u"HiddenLength"), nullptr);
  EXPECT_EQ(MemoryModuleLastError(), u"DLL无该函数.");

  // Two modules at once, one of them C++ with a static object and exceptions that stay inside.
  TMemoryModulePtr basic = Load(Basic());
  TMemoryModulePtr cxx = Load(ReadFile(MEMMOD_CXX_PATH));
  ASSERT_TRUE(basic && cxx) << Printable(MemoryModuleLastError());
  // The C++ library's static object is built once at load and destroyed once at free.
  EXPECT_EQ(Count("static object built"), 1);
  const auto parse = Proc<int (*)(const char*)>(cxx.get(), u"memmod_cxx_parse");
  ASSERT_NE(parse, nullptr);
  EXPECT_EQ(parse("42"), 42);
  EXPECT_EQ(parse(""), -1);    // thrown in the mapped code
  EXPECT_EQ(parse("abc"), -1); // thrown in the C++ library, through the mapped code's frames
  EXPECT_EQ(Proc<int (*)(int)>(basic.get(), u"memmod_twice")(4), 8);
  cxx.reset();
  EXPECT_EQ(Count("static object destroyed"), 1);
  // Freeing one module leaves the other one working.
  EXPECT_EQ(Proc<int (*)(int)>(basic.get(), u"memmod_twice")(5), 10);
}

// An empty string means the image passes the check; loading and freeing it twice shows that
// missing init and fini entries cause no trouble.
TEST_F(MemoryModule, LibraryWithoutInitOrFiniFunctionsLoads) {
  const TBytes bytes = ReadFile(MEMMOD_BARE_PATH);
  EXPECT_EQ(CheckMemoryModuleImage(bytes.data(), bytes.size()), u"");
  for (int round = 0; round < 2; ++round) {
    const TMemoryModulePtr module = Load(bytes);
    ASSERT_TRUE(module) << Printable(MemoryModuleLastError());
    EXPECT_EQ(Proc<int (*)(int)>(module.get(), u"memmod_bare_square")(9), 81);
  }
}

// The three libraries fail at different steps: a needed library that cannot be found, an import no
// library provides, and a PT_TLS segment. None of them may run init code, which gEvents shows
// after the loop.
TEST_F(MemoryModule, RefusedLibrariesSayWhyAndRunNothing) {
  struct TCase {
    const char* path;
    std::u16string message;
  };
  const TCase cases[] = {
      {.path = MEMMOD_NEEDS_ABSENT_PATH, .message = u"无法加载库: libmemmod-nowhere.so.9建立导入表失败."},
      {.path = MEMMOD_UNRESOLVED_PATH, .message = u"GetProcAddress 失败.建立导入表失败."},
      {.path = MEMMOD_TLS_PATH, .message = u"不支持使用线程局部存储 (PT_TLS) 的库."},
  };
  for (const TCase& c : cases) {
    const TBytes bytes = ReadFile(c.path);
    ASSERT_FALSE(bytes.empty()) << c.path;
    EXPECT_EQ(LoadMemoryModule(bytes.data(), bytes.size()), nullptr) << c.path;
    EXPECT_EQ(MemoryModuleLastError(), c.message) << c.path;
  }
  EXPECT_TRUE(gEvents.empty()) << gEvents.front();
}

TEST_F(MemoryModule, FailedAndFreedLoadsLeaveNoMemoryBehind) {
  // Repeats a failed load and a full load and free, so a mapping leaked on either path would show
  // in VmSize.
  const TBytes unresolved = ReadFile(MEMMOD_UNRESOLVED_PATH);
  // Warm up whatever the process maps once (libraries, allocator pools) before measuring.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(LoadMemoryModule(unresolved.data(), unresolved.size()), nullptr);
    Load(Basic());
  }
  const std::uint64_t before = VirtualSizeKiB();
  // A leaked mapping would cost at least 16 KiB (unresolved) or 80 KiB (basic) per round.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(LoadMemoryModule(unresolved.data(), unresolved.size()), nullptr);
    EXPECT_TRUE(Load(Basic()));
  }
  // 2048 KiB over 256 rounds allows 8 KiB a round, below the 16 KiB a single leaked mapping would
  // cost.
  EXPECT_LT(VirtualSizeKiB(), before + 2048);
}

enum class TMatch { Exact, Prefix };

// where finds the file offset in the basic library, value is written there in width little-endian
// bytes, and message is the expected reason, matched whole or as a prefix when the reason goes on
// with details.
struct TCorruption {
  const char* name;
  // Returns the file offset to patch, or nothing when the library lacks the structure.
  std::optional<std::uint64_t> (*where)(const TElfBytes&);
  std::uint64_t value;
  int width; // bytes written, little-endian
  std::u16string message;
  TMatch match = TMatch::Exact;
};

// Wraps a fixed header offset in the optional that where returns.
std::optional<std::uint64_t> At(std::uint64_t offset) {
  return offset;
}
// Keeps a missing structure missing instead of adding to nothing.
std::optional<std::uint64_t> Plus(std::optional<std::uint64_t> base, std::uint64_t delta) {
  return base ? std::optional(*base + delta) : std::nullopt;
}

TEST_F(MemoryModule, DamagedImagesAreRefusedWithTheirReason) {
  // Each case damages one field in a copy of the basic library. 0x7ffffff0 lies far past the
  // image, so an offset, size or address check must fail. 0x3000 is no power of two, 40 is not the
  // 56 bytes of an Elf64_Phdr, and 16 is not the 24 bytes of an Elf64_Rela. The TLS case retypes
  // the PT_GNU_STACK header. Writing 4 bytes at r_info replaces only the relocation type.
  const TCorruption cases[] = {
      {.name = "not ELF",
       .where = [](const TElfBytes&) { return At(0); },
       .value = 0x5a4d,
       .width = 2,
       .message = u"不是 ELF 文件 (文件头的标记不对)."},
      {.name = "32-bit class",
       .where = [](const TElfBytes&) { return At(EI_CLASS); },
       .value = ELFCLASS32,
       .width = 1,
       .message = u"不是 64 位的 ELF 文件."},
      {.name = "big endian",
       .where = [](const TElfBytes&) { return At(EI_DATA); },
       .value = ELFDATA2MSB,
       .width = 1,
       .message = u"ELF 文件不是小端字节序."},
      {.name = "ARM machine",
       .where = [](const TElfBytes&) { return At(offsetof(Elf64_Ehdr, e_machine)); },
       .value = EM_AARCH64,
       .width = 2,
       .message = u"ELF 文件不是为 x86-64 编译的."},
      {.name = "executable",
       .where = [](const TElfBytes&) { return At(offsetof(Elf64_Ehdr, e_type)); },
       .value = ET_EXEC,
       .width = 2,
       .message = u"ELF 文件不是共享库."},
      {.name = "relocatable",
       .where = [](const TElfBytes&) { return At(offsetof(Elf64_Ehdr, e_type)); },
       .value = ET_REL,
       .width = 2,
       .message = u"ELF 文件不是共享库."},
      {.name = "program headers past the end",
       .where = [](const TElfBytes&) { return At(offsetof(Elf64_Ehdr, e_phoff)); },
       .value = 0xfffffffffff0,
       .width = 8,
       .message = u"映像结构无效: 程序头表越界",
       .match = TMatch::Prefix},
      {.name = "program header size",
       .where = [](const TElfBytes&) { return At(offsetof(Elf64_Ehdr, e_phentsize)); },
       .value = 40,
       .width = 2,
       .message = u"映像结构无效: 程序头表大小无效",
       .match = TMatch::Prefix},
      {.name = "segment bytes past the end",
       .where =
           [](const TElfBytes& e) { return Plus(e.ProgramHeader(PT_LOAD), offsetof(Elf64_Phdr, p_offset)); },
       .value = 0x7ffffff0,
       .width = 8,
       .message = u"映像结构无效: 可加载段越界",
       .match = TMatch::Prefix},
      {.name = "segment file size above memory size",
       .where =
           [](const TElfBytes& e) { return Plus(e.ProgramHeader(PT_LOAD), offsetof(Elf64_Phdr, p_filesz)); },
       .value = 0x7ffffff0,
       .width = 8,
       .message = u"映像结构无效: 可加载段大小无效",
       .match = TMatch::Prefix},
      {.name = "segment alignment",
       .where =
           [](const TElfBytes& e) { return Plus(e.ProgramHeader(PT_LOAD), offsetof(Elf64_Phdr, p_align)); },
       .value = 0x3000,
       .width = 8,
       .message = u"映像结构无效: 可加载段对齐无效",
       .match = TMatch::Prefix},
      {.name = "thread-local segment",
       .where = [](const TElfBytes& e) { return e.ProgramHeader(PT_GNU_STACK); },
       .value = PT_TLS,
       .width = 4,
       .message = u"不支持使用线程局部存储 (PT_TLS) 的库."},
      {.name = "init outside the code",
       .where = [](const TElfBytes& e) { return Plus(e.DynamicEntry(DT_INIT), 8); },
       .value = 0,
       .width = 8,
       .message = u"获取库的入口点失败."},
      {.name = "string table size",
       .where = [](const TElfBytes& e) { return Plus(e.DynamicEntry(DT_STRSZ), 8); },
       .value = 1,
       .width = 8,
       .message = u"映像结构无效: 字符串越界",
       .match = TMatch::Prefix},
      {.name = "string table past the end",
       .where = [](const TElfBytes& e) { return Plus(e.DynamicEntry(DT_STRTAB), 8); },
       .value = 0x7ffffff0,
       .width = 8,
       .message = u"映像结构无效: 字符串表越界",
       .match = TMatch::Prefix},
      {.name = "needed library name",
       .where = [](const TElfBytes& e) { return Plus(e.DynamicEntry(DT_NEEDED), 8); },
       .value = 0x7ffffff0,
       .width = 8,
       .message = u"映像结构无效: 字符串越界",
       .match = TMatch::Prefix},
      {.name = "GNU hash table",
       .where = [](const TElfBytes& e) { return Plus(e.DynamicEntry(DT_GNU_HASH), 8); },
       .value = 0x7ffffff0,
       .width = 8,
       .message = u"映像结构无效: GNU 散列表越界",
       .match = TMatch::Prefix},
      {.name = "symbol address",
       .where =
           [](const TElfBytes& e) {
             // Moves the export's address far outside the mapped image.
             return Plus(e.DynamicSymbol("memmod_add"), offsetof(Elf64_Sym, st_value));
           },
       .value = 0x7ffffff0,
       .width = 8,
       .message = u"映像结构无效: 符号地址越界",
       .match = TMatch::Prefix},
      {.name = "relocation entry size",
       .where = [](const TElfBytes& e) { return Plus(e.DynamicEntry(DT_RELAENT), 8); },
       .value = 16,
       .width = 8,
       .message = u"映像结构无效: 重定位表项大小无效",
       .match = TMatch::Prefix},
      {.name = "relocation table past the end",
       .where = [](const TElfBytes& e) { return Plus(e.DynamicEntry(DT_RELASZ), 8); },
       .value = 0x7ffffff0ull * 24,
       .width = 8,
       .message = u"映像结构无效: 重定位表越界",
       .match = TMatch::Prefix},
      {.name = "relocation target",
       .where =
           [](const TElfBytes& e) { return Plus(e.DynamicTable(DT_RELA), offsetof(Elf64_Rela, r_offset)); },
       .value = 0x7ffffff0,
       .width = 8,
       .message = u"映像结构无效: 重定位目标越界",
       .match = TMatch::Prefix},
      {.name = "pc-relative relocation",
       .where =
           [](const TElfBytes& e) { return Plus(e.DynamicTable(DT_RELA), offsetof(Elf64_Rela, r_info)); },
       .value = R_X86_64_PC32,
       .width = 4,
       .message = u"不支持的重定位类型: 2"},
      {.name = "indirect relative relocation",
       .where =
           [](const TElfBytes& e) { return Plus(e.DynamicTable(DT_RELA), offsetof(Elf64_Rela, r_info)); },
       .value = R_X86_64_IRELATIVE,
       .width = 4,
       .message = u"不支持的重定位类型: 37"},
      {.name = "thread-pointer relocation",
       .where =
           [](const TElfBytes& e) { return Plus(e.DynamicTable(DT_JMPREL), offsetof(Elf64_Rela, r_info)); },
       .value = R_X86_64_TPOFF64,
       .width = 4,
       .message = u"不支持的重定位类型: 18"},
      {.name = "relocation symbol index",
       .where =
           [](const TElfBytes& e) {
             // The high 4 bytes of r_info hold the symbol index; 0xfffffff is far beyond the
             // symbol table.
             return Plus(e.DynamicTable(DT_JMPREL), offsetof(Elf64_Rela, r_info) + 4);
           },
       .value = 0xfffffff,
       .width = 4,
       .message = u"映像结构无效: 重定位符号索引越界",
       .match = TMatch::Prefix},
      {.name = "unwind table record version",
       .where = [](const TElfBytes& e) { return Plus(e.FrameTable(), 8); },
       .value = 7,
       .width = 1,
       .message = u"映像结构无效: 异常帧表 CIE 无效",
       .match = TMatch::Prefix},
      {.name = "unwind table record link",
       .where = [](const TElfBytes& e) { return Plus(e.SecondFrameRecord(), 4); },
       .value = 0x7fff,
       .width = 4,
       .message = u"映像结构无效: 异常帧表 FDE 无效",
       .match = TMatch::Prefix},
      {.name = "unwind table record length",
       .where = [](const TElfBytes& e) { return e.FrameTable(); },
       .value = 0x7ffffff0,
       .width = 4,
       .message = u"映像结构无效: 异常帧表记录越界",
       .match = TMatch::Prefix},
  };
  // Each case starts from a fresh copy, so damage from one case never carries into the next.
  for (const TCorruption& c : cases) {
    TBytes bytes = Basic();
    const std::optional<std::uint64_t> where = c.where(TElfBytes(bytes));
    ASSERT_TRUE(where) << c.name << ": the test library lacks the structure";
    ASSERT_LE(*where + c.width, bytes.size());
    // Writes value's low width bytes, least significant first: 0x5a4d with width 2 puts 4d at
    // offset 0 and 5a at offset 1.
    for (int i = 0; i < c.width; ++i)
      bytes[*where + i] = static_cast<std::uint8_t>(c.value >> (8 * i));

    // The check runs first, so its reason can be compared with the one the failed load leaves.
    const std::u16string checked = CheckMemoryModuleImage(bytes.data(), bytes.size());
    EXPECT_EQ(LoadMemoryModule(bytes.data(), bytes.size()), nullptr) << c.name;
    const std::u16string message = MemoryModuleLastError();
    EXPECT_EQ(checked, message) << c.name;
    if (c.match == TMatch::Exact)
      EXPECT_EQ(message, c.message) << c.name << ": " << Printable(message);
    else
      EXPECT_TRUE(StartsWith(message, c.message)) << c.name << ": " << Printable(message);
  }
  // No refused image may have run any init code.
  EXPECT_TRUE(gEvents.empty()) << "init code ran for a refused image: " << gEvents.front();
}

TEST_F(MemoryModule, StructureCheckAsksOnlyWhatAnyLoaderNeeds) {
  // What only this loader cannot do passes the structure check; the system loader does it.
  const TBytes tls = ReadFile(MEMMOD_TLS_PATH);
  EXPECT_EQ(CheckMemoryModuleImage(tls.data(), tls.size()), u"不支持使用线程局部存储 (PT_TLS) 的库.");
  // TImageCheck::Structure leaves out the PT_TLS refusal, so the TLS library passes, both as bytes
  // and as a file.
  EXPECT_EQ(CheckMemoryModuleImage(tls.data(), tls.size(), TImageCheck::Structure), u"");
  EXPECT_EQ(CheckMemoryModuleFile(MEMMOD_TLS_PATH, kMaxMemoryModuleFileBytes, TImageCheck::Structure), u"");

  // A cut-off copy fails both ways, before any loader maps a page past its end.
  const TBytes& full = Basic();
  const std::uint64_t loadEnd = TElfBytes(full).LastLoadEnd();
  // Cuts to nothing, to 63 bytes inside the 64-byte ELF header, to half the loaded bytes and to
  // one byte short of them must all fail.
  for (std::uint64_t cut : {std::uint64_t{0}, std::uint64_t{63}, loadEnd / 2, loadEnd - 1}) {
    const TBytes bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_NE(CheckMemoryModuleImage(bytes.data(), bytes.size(), TImageCheck::Structure), u"")
        << "cut at " << cut;
  }
  EXPECT_EQ(CheckMemoryModuleImage(full.data(), full.size(), TImageCheck::Structure), u"");
}

TEST_F(MemoryModule, TruncatedImagesNeverLoadPartly) {
  const TBytes& full = Basic();
  const std::uint64_t loadEnd = TElfBytes(full).LastLoadEnd();
  ASSERT_GT(loadEnd, 0u);
  ASSERT_LE(loadEnd, full.size());
  int refused = 0;
  // Steps one byte at a time up to 1024, then 37 bytes at a time to keep the run short.
  for (std::uint64_t cut = 0; cut < full.size(); cut += cut < 1024 ? 1 : 37) {
    const TBytes bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::size_t before = gEvents.size();
    TMemoryModulePtr module = Load(bytes);
    if (cut < loadEnd) {
      EXPECT_FALSE(module) << "cut at " << cut;
      EXPECT_FALSE(MemoryModuleLastError().empty()) << "cut at " << cut;
      EXPECT_EQ(gEvents.size(), before) << "init code ran for an image cut at " << cut;
      EXPECT_EQ(CheckMemoryModuleImage(bytes.data(), bytes.size()), MemoryModuleLastError())
          << "cut at " << cut;
      ++refused;
    } else if (module) {
      // Only the section headers and the non-loaded tables are gone: the library is whole.
      EXPECT_EQ(Proc<int (*)(int)>(module.get(), u"memmod_twice")(6), 12);
    }
  }
  // The count shows that the loop really went through the range where loads must be refused.
  EXPECT_GT(refused, 1000);
}

// CheckMemoryModuleFile reads the file with a byte cap before checking it. A partial copy must
// give the same reason as checking its 600 bytes directly, while a folder and a file over the cap
// fail in the reader with its own message.
TEST(MemoryModuleFile, ChecksTheFileThroughTheCappedReader) {
  const testkit::TTempFolder sandbox("quillon-memmod");
  const TBytes& full = Basic();
  const auto truncated = sandbox.Write(
      "truncated.so", std::string(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(600)));
  sandbox.MakeFolder("folder.so");
  const struct {
    const char* Name;
    std::filesystem::path File;
    std::uint64_t Cap;
    std::u16string Expected; // the whole reason, or its start when it ends in "..."
  } cases[] = {
      {.Name = "whole library", .File = MEMMOD_BASIC_PATH, .Cap = kMaxMemoryModuleFileBytes, .Expected = u""},
      {.Name = "partial copy", .File = truncated, .Cap = kMaxMemoryModuleFileBytes, .Expected = u"..."},
      {.Name = "folder",
       .File = sandbox / "folder.so",
       .Cap = kMaxMemoryModuleFileBytes,
       .Expected = lu::FromUtf8("Cannot open file \"" + (sandbox / "folder.so").string() +
                                "\". Is a folder, not a file")},
      {.Name = "over the cap",
       .File = MEMMOD_BASIC_PATH,
       .Cap = 100,
       .Expected = lu::FromUtf8("Cannot read file \"" + std::string(MEMMOD_BASIC_PATH) +
                                "\". File is larger than 100 bytes")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::u16string reason = CheckMemoryModuleFile(c.File, c.Cap);
    // The placeholder is compared with the in-memory check of the same 600 bytes instead of a
    // fixed message.
    if (c.Expected == u"...") {
      const TBytes bytes(full.begin(), full.begin() + 600);
      EXPECT_FALSE(reason.empty());
      EXPECT_EQ(reason, CheckMemoryModuleImage(bytes.data(), bytes.size()));
    } else {
      EXPECT_EQ(reason, c.Expected) << Printable(reason);
    }
  }
}

} // namespace
