/*
 * Checks the fixed-layout records and helpers shared by the program and its modules:
 * length-prefixed short strings, the magnet field's cutting rule, reference-counted arrays, bound
 * method pointers, GUIDs, the node list, the order of virtual slots and the class names used in
 * error texts. Several tests read raw bytes, so they pin the layout as well as the behaviour. A
 * short string is a length byte followed by its capacity in bytes. A counted array keeps a
 * reference count and a count in the two 32-bit words before its first element.
 */
#include "LuCustomPlugin.h"
#include "LuCustomPluginSystem.h"
#include "LuGuid.h"
#include "LuPluginTools.h"
#include "PublicConstTypeUnits.h"
#include "VirtualNodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <vector>

namespace {

// Copies the whole object, length byte and unused tail included, so tests can check that the
// unused bytes are zero.
template <std::size_t N> std::string RawBytes(const TShortString<N>& text) {
  return std::string(reinterpret_cast<const char*>(&text), sizeof(text));
}

TEST(Plugin, ShortStringCutsAtCharacterBoundary) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // The capacity is 5 bytes. ab磁 is 2 + 3 bytes and fits, but abc磁 would need 6, so the whole
  // character is dropped. A four-byte UTF-8 sequence fits exactly after a but not after ab. Bytes
  // that start no valid sequence count one byte each.
  const Case cases[] = {
      {.name = "fits", .input = "abc", .expected = "abc"},
      {.name = "exactly full", .input = "abcde", .expected = "abcde"},
      {.name = "cut ASCII", .input = "abcdefgh", .expected = "abcde"},
      {.name = "CJK fills the field", .input = "ab磁", .expected = "ab磁"},
      {.name = "CJK would split", .input = "abc磁", .expected = "abc"},
      {.name = "four-byte char would split", .input = "a\xF0\x9F\x98\x80x", .expected = "a\xF0\x9F\x98\x80"},
      {.name = "four-byte char cut whole", .input = "ab\xF0\x9F\x98\x80", .expected = "ab"},
      {.name = "invalid bytes count one each",
       .input = "\xFF\xFE"
                "abcd",
       .expected = "\xFF\xFE"
                   "abc"},
      {.name = "empty", .input = "", .expected = ""},
  };
  for (const Case& c : cases) {
    const TShortString<5> text(c.input);
    EXPECT_EQ(text.Str(), c.expected) << c.name;
    const std::string raw = RawBytes(text);
    // Byte 0 is the length and sizeof is 1 + 5, so everything after the text must be zero.
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), c.expected.size()) << c.name;
    EXPECT_EQ(raw.substr(1 + c.expected.size()), std::string(5 - c.expected.size(), '\0'))
        << c.name << ": unused bytes must be zero";
  }
}

TEST(Plugin, ShortStringReassignClearsAndOverlapsSafely) {
  TShortString<8> text("abcdefgh");
  text = TShortString<8>("xy");
  // Nine bytes: the length 2, then xy, then six zeros where abcdefgh's tail was cleared.
  EXPECT_EQ(RawBytes(text), std::string("\x02xy\0\0\0\0\0\0", 9));

  TShortString<8> self("abcdef");
  // Assign takes a view into its own bytes. The result cdef shows the source was read intact.
  self.Assign(self.View().substr(2)); // source overlaps the field
  EXPECT_EQ(self.Str(), "cdef");
}

TEST(Plugin, ShortStringNeverReadsPastItsField) {
  // A record filled by a module may carry any length byte.
  struct {
    TShortString<4> field;
    char next[4] = {'N', 'E', 'X', 'T'};
  } record;
  // Length byte 0xFF exceeds the capacity of 4, so Length and Str stop at 4 and never reach next.
  std::memset(static_cast<void*>(&record.field), 0xFF, 1);
  std::memcpy(reinterpret_cast<char*>(&record.field) + 1, "abcd", 4);
  EXPECT_EQ(record.field.Length(), 4u);
  EXPECT_EQ(record.field.Str(), "abcd");
}

TEST(Plugin, ShortStringConvertsAndComparesBytes) {
  // Each of these CJK characters takes three bytes in UTF-8. Two fill 6 of the 8 bytes, and a
  // third would need 9.
  EXPECT_EQ(TShortString<8>::FromUtf16(u"磁力引擎abc").Str(), "磁力") << "8 bytes hold two CJK characters";
  EXPECT_EQ(ShortString("Nimbrel磁力引擎").ToUtf16(), u"Nimbrel磁力引擎");
  // Equality compares length and bytes only, so capacity does not matter while letter case and
  // trailing spaces do.
  EXPECT_TRUE(TShortString<5>("abc") == ShortString("abc")) << "capacities differ, bytes equal";
  EXPECT_FALSE(ShortString("Abc") == ShortString("abc")) << "letter case counts";
  EXPECT_FALSE(ShortString("abc") == ShortString("abc ")) << "length counts";
  EXPECT_EQ(TShortString<3>(ShortString("abcdef")).Str(), "abc");
  // A null pointer makes an empty string.
  EXPECT_TRUE(ShortString(static_cast<const char*>(nullptr)).Empty());
}

TEST(Plugin, RecordsStartZeroFilled) {
  const TPluginParameter parameter{};
  const TSearchResultNode node{};
  // The {} initializers must leave every byte zero, and an unset callback must read as not set.
  const unsigned char zeros[sizeof(TSearchResultNode)] = {};
  EXPECT_EQ(std::memcmp(&parameter, zeros, sizeof(parameter)), 0);
  EXPECT_EQ(std::memcmp(&node, zeros, sizeof(node)), 0);
  EXPECT_FALSE(parameter.OnSearchResult.IsSet());
}

TEST(Plugin, SearchResultTagFieldsCutToTheirCapacity) {
  TSearchResultTag tag{};
  tag.Magnet = "magnet:?xt=urn:btih:" + std::string(40, 'A') + "&tr=" + std::string(40, 'B');
  tag.Date = std::string(30, '1');
  // The link is 104 bytes. The field keeps the 60-byte hash part, since the &tr parameter would
  // pass the 72-byte capacity. Date keeps 24 of its 30 bytes.
  EXPECT_EQ(tag.Magnet.Length(), 60u);
  EXPECT_EQ(tag.Date.Str(), std::string(24, '1'));
  const auto* bytes = reinterpret_cast<const unsigned char*>(&tag);
  EXPECT_EQ(bytes[0], 60);
  // Date's length byte at 146 plus 24 bytes ends at 170, so 171 is the next field's first byte.
  EXPECT_EQ(bytes[146], 24) << "Date's length byte sits at offset 146";
  EXPECT_EQ(bytes[171], 0) << "Size untouched";
}

// A link longer than the hit's field keeps whole parameters only: a client never gets half an escape.
TEST(Plugin, MagnetFieldKeepsWholeParameters) {
  const std::string hash = "magnet:?xt=urn:btih:" + std::string(40, 'A'); // 60 bytes
  // The field holds 72 bytes. With the 60-byte hash, &dn=abcdefgh (12 bytes) fits exactly, and one
  // byte more drops the parameter. An xt parameter is moved to the front, and a link whose first
  // parameter alone is too long keeps only magnet:?.
  const struct {
    const char* Name;
    std::string Link;
    std::string Field;
  } cases[] = {
      {.Name = "fits", .Link = hash + "&dn=abc", .Field = hash + "&dn=abc"},
      {.Name = "exactly 72 bytes", .Link = hash + "&dn=abcdefgh", .Field = hash + "&dn=abcdefgh"},
      {.Name = "one byte more", .Link = hash + "&dn=abcdefghi", .Field = hash},
      {.Name = "an escape that byte 72 would split", .Link = hash + "&dn=%25E4%25B8%25AD", .Field = hash},
      {.Name = "whole parameters up to the first that does not fit",
       .Link = hash + "&dn=ab&tr=http%3A%2F%2Ft.example&x.pe=1.2.3.4:5",
       .Field = hash + "&dn=ab"},
      {.Name = "the hash goes first",
       .Link = "magnet:?dn=n&xt=urn:btih:" + std::string(40, 'A') + "&tr=" + std::string(30, 't'),
       .Field = hash + "&dn=n"},
      {.Name = "no parameter fits",
       .Link = "magnet:?xt=urn:btmh:1220" + std::string(64, 'a'),
       .Field = "magnet:?"},
      {.Name = "not a magnet link is cut as any text",
       .Link = std::string(80, 'x'),
       .Field = std::string(72, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSearchResultTag tag{};
    tag.Magnet.Assign(c.Link);
    EXPECT_EQ(tag.Magnet.Str(), c.Field);
    // The UTF-16 path must cut at the same places.
    tag.Magnet.AssignUtf16(lu::FromUtf8(c.Link));
    EXPECT_EQ(tag.Magnet.Str(), c.Field);
  }
}

TEST(Plugin, CountedArrayLayoutAndSharing) {
  TCountedArray<std::int32_t> a;
  EXPECT_TRUE(a.Empty());
  a.Append(5);
  a.Append(7);
  const auto* data = reinterpret_cast<const std::int32_t*>(a.begin());
  // Both words are read through negative indexes from the first element.
  EXPECT_EQ(data[-1], 2) << "count in the 4 bytes before the first element";
  EXPECT_EQ(data[-2], 1) << "reference count before the count";

  TCountedArray<std::int32_t> b = a;
  EXPECT_EQ(b.begin(), a.begin());
  EXPECT_EQ(a.Holders(), 2);
  // Copies share one block, and element writes are not copied first, so a sees the change.
  b[0] = 50; // element writes go to the shared block
  EXPECT_EQ(a[0], 50);

  // Append gives b a new block of three and drops b's hold on the old one, which leaves a as its
  // only holder.
  b.Append(9); // growing gives b its own block
  EXPECT_NE(b.begin(), a.begin());
  EXPECT_EQ(a.Length(), 2);
  EXPECT_EQ(b.Length(), 3);
  EXPECT_EQ(a.Holders(), 1);
  EXPECT_EQ(b.Holders(), 1);

  TCountedArray<std::int32_t> c = {1, 2, 3, 4};
  const TCountedArray<std::int32_t> shared = c;
  // Delete on a shared block works on a copy for c, as shared's unchanged elements show.
  c.Delete(1);
  EXPECT_EQ(std::vector<std::int32_t>(c.begin(), c.end()), (std::vector<std::int32_t>{1, 3, 4}));
  EXPECT_EQ(std::vector<std::int32_t>(shared.begin(), shared.end()), (std::vector<std::int32_t>{1, 2, 3, 4}))
      << "deleting never changes another holder's elements";
  // After the delete, the valid positions are 0..2.
  EXPECT_THROW((void)c.At(3), std::out_of_range);
  EXPECT_THROW(c.Delete(-1), std::out_of_range);
  // Growing to 5 zero-fills the new element, and length 0 releases the block, so begin is null.
  c.SetLength(5);
  EXPECT_EQ(c[4], 0) << "new elements are zero";
  c.SetLength(0);
  EXPECT_TRUE(c.Empty());
  EXPECT_EQ(c.begin(), nullptr);
}

TEST(Plugin, CountedArrayAppendOfOwnElement) {
  TCountedArray<ShortString> names;
  names.Append("first");
  // names[0] refers into the block that Append replaces, and the new element must still read
  // "first".
  names.Append(names[0]); // the source lives in the block that Append replaces
  EXPECT_EQ(names[1].Str(), "first");
}

// TBase has a virtual destructor and comes first, so the TTarget part of TDerived does not start
// at the object's address.
struct TBase {
  int Filler = 1;
  virtual ~TBase() = default;
};
struct TTarget {
  int Value = 40;
  int Add(int x) { return Value + x; }
  int Twice() const { return 2 * Value; }
};
struct TDerived : TBase, TTarget {};

TEST(Plugin, MethodPointerBindsAndTellsUnset) {
  TDerived object;
  const auto method = MethodOf<&TTarget::Add>(&object);
  // Data must hold the TTarget subobject's address, adjusted from &object. Otherwise Add would
  // read Value from TBase's bytes.
  EXPECT_EQ(method.Data, static_cast<void*>(static_cast<TTarget*>(&object)))
      << "bound to the subobject that declares the member";
  EXPECT_EQ(method(2), 42);
  const TDerived& constant = object;
  EXPECT_EQ(MethodOf<&TTarget::Twice>(&constant)(), 80) << "const members bind to const objects";
  EXPECT_TRUE(method.IsSet());

  TMethodPointer<int(int)> unset;
  EXPECT_FALSE(unset.IsSet());
  // Code addresses up to 0xFFFF count as unset, and 0x10000 is the first that counts as set.
  unset.Code = reinterpret_cast<TMethodPointer<int(int)>::TCode>(std::uintptr_t{0xFFFF});
  EXPECT_FALSE(unset.IsSet()) << "the first 64 KiB count as unset";
  unset.Code = reinterpret_cast<TMethodPointer<int(int)>::TCode>(std::uintptr_t{0x10000});
  EXPECT_TRUE(unset.IsSet());
}

TEST(Plugin, GuidIsVersion4AndNew) {
  // Upper-case hex in braces, with version nibble 4 and a variant digit of 8, 9, A or B.
  const std::regex form(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})");
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const TGUID guid = NewGuid();
    EXPECT_EQ(guid.D3 >> 12, 4) << "version nibble";
    EXPECT_EQ(guid.D4[0] & 0xC0, 0x80) << "variant bits";
    const std::string text = GuidToString(guid);
    EXPECT_TRUE(std::regex_match(text, form)) << text;
    seen.insert(text);
  }
  // 64 draws must give 64 distinct texts.
  EXPECT_EQ(seen.size(), 64u);

  const TGUID known{0x6F9619FF, 0x8B86, 0xD011, {0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF}};
  // D1, D2 and D3 print as whole numbers, then D4 prints as a group of two bytes and a group of
  // six.
  EXPECT_EQ(GuidToString(known), "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  TGUID other = known;
  other.D4[7] = 0xFE;
  // A difference only in the last byte of D4 still makes the GUIDs unequal.
  EXPECT_FALSE(other == known) << "all 16 bytes compare";
}

TEST(Plugin, IndexOfNodeCoversLongLists) {
  TPVirtualNodes nodes;
  for (TNodeHandle node = 1; node <= 300; ++node)
    AddNode(nodes, node);
  // Row 7 now has entries at positions 6 and 300.
  AddNode(nodes, 7); // a second entry for row 7
  struct Case {
    TNodeHandle node;
    int expected;
  };
  // Positions 128 and 255 lie beyond what a signed byte holds. 0 is not in the list and is also
  // the null handle.
  const Case cases[] = {
      {.node = 1, .expected = 0},
      {.node = 7, .expected = 6},     // the first entry wins
      {.node = 129, .expected = 128}, // past a signed 8-bit index
      {.node = 256, .expected = 255}, // the old "absent" value is a real position here
      {.node = 300, .expected = 299},
      {.node = 301, .expected = kNodeNotFound},
      {.node = 0, .expected = kNodeNotFound},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IndexOfNode(nodes, c.node), c.expected) << "node " << c.node;
  EXPECT_EQ(IndexOfNode(TPVirtualNodes(), 1), kNodeNotFound);
}

TEST(Plugin, AddNodesAppendsInOrderAndLeavesASharedListAlone) {
  TPVirtualNodes nodes = {1, 2};
  // shared holds the same block, so AddNodes must give nodes its own before writing.
  const TPVirtualNodes shared = nodes;
  const std::vector<TNodeHandle> added = {3, 4, 5};
  AddNodes(nodes, added);
  // An empty span changes nothing.
  AddNodes(nodes, {});
  EXPECT_EQ(std::vector<TNodeHandle>(nodes.begin(), nodes.end()), (std::vector<TNodeHandle>{1, 2, 3, 4, 5}));
  EXPECT_EQ(std::vector<TNodeHandle>(shared.begin(), shared.end()), (std::vector<TNodeHandle>{1, 2}));
  TPVirtualNodes empty;
  // Appending to an empty list places 3, 4 and 5 at positions 0, 1 and 2.
  AddNodes(empty, added);
  EXPECT_EQ(IndexOfNode(empty, 5), 2);
}

TEST(Plugin, DeleteNodeAtMovesLaterEntriesDown) {
  TPVirtualNodes nodes = {10, 20, 30};
  // 3 is one past the last position and -1 is below the first, so both leave the list as it is.
  DeleteNodeAt(nodes, 3);
  DeleteNodeAt(nodes, -1);
  EXPECT_EQ(nodes.Length(), 3) << "positions outside the list change nothing";
  DeleteNodeAt(nodes, 0);
  EXPECT_EQ(std::vector<TNodeHandle>(nodes.begin(), nodes.end()), (std::vector<TNodeHandle>{20, 30}));
  EXPECT_EQ(IndexOfNode(nodes, 30), 1);
}

// Under the Itanium C++ ABI a pointer to a virtual member holds 1 + its byte offset in the table of
// virtual functions. The table starts with the two destructor entries, then slot 0.
template <typename TMember> std::ptrdiff_t Slot(TMember member) {
  struct {
    std::ptrdiff_t ptr;
    std::ptrdiff_t adj;
  } raw;
  static_assert(sizeof(raw) == sizeof(member));
  // Copies the member pointer into the two-word form the ABI defines: a code-or-offset word and an
  // adjustment.
  std::memcpy(&raw, &member, sizeof(raw));
  if ((raw.ptr & 1) == 0)
    return -100; // not virtual
  // A worked example on 64-bit: slot 0 is table index 2, at byte offset 16, so ptr is 17, and (17
  // - 1) / 8 - 2 = 0.
  return (raw.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)) - 2;
}

TEST(Plugin, VirtualSlotOrderIsTheBoundary) {
  struct Case {
    const char* name;
    std::ptrdiff_t slot;
    std::ptrdiff_t expected;
  };
  // TPersistent's virtuals take slots 0 to 2, and the plug-in and plug-in-system classes continue
  // from 3. A change in declaration order, or a new virtual above these, moves the numbers and
  // fails here.
  const Case cases[] = {
      {"AssignTo", Slot(&TPersistent::AssignTo), 0},
      {"DefineProperties", Slot(&TPersistent::DefineProperties), 1},
      {"Assign", Slot(&TPersistent::Assign), 2},
      {"AddFunction", Slot(&TluCustomPlugin::AddFunction), 3},
      {"GetGUID", Slot(&TluCustomPlugin::GetGUID), 4},
      {"GetName", Slot(&TluCustomPlugin::GetName), 5},
      {"GetVersion", Slot(&TluCustomPlugin::GetVersion), 6},
      {"GetFunctions", Slot(&TluCustomPlugin::GetFunctions), 7},
      {"plug-in CallFunction", Slot(&TluCustomPlugin::CallFunction), 8},
      {"GetPluginCount", Slot(&TluCustomPluginSystem::GetPluginCount), 3},
      {"LoadPluginDll", Slot(&TluCustomPluginSystem::LoadPluginDll), 4},
      {"AddPlugin", Slot(&TluCustomPluginSystem::AddPlugin), 5},
      {"DeletePlugin", Slot(&TluCustomPluginSystem::DeletePlugin), 6},
      {"DeletePluginByName", Slot(&TluCustomPluginSystem::DeletePluginByName), 7},
      {"DeletePluginByGUID", Slot(&TluCustomPluginSystem::DeletePluginByGUID), 8},
      {"GetPluginByGUID", Slot(&TluCustomPluginSystem::GetPluginByGUID), 9},
      {"GetPluginByName", Slot(&TluCustomPluginSystem::GetPluginByName), 10},
      {"GetPluginByID", Slot(&TluCustomPluginSystem::GetPluginByID), 11},
      {"system CallFunction", Slot(&TluCustomPluginSystem::CallFunction), 12},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.slot, c.expected) << c.name;
}

// These are declared in the anonymous namespace and as a template, to check how such names are
// printed.
class TAnonymousPersistent : public TPersistent {};
template <class T> class TBoxPersistent : public TPersistent {};

} // namespace

namespace quillontest {
// A named namespace and a nested class, whose printed names must drop both the namespace and the
// outer class.
class TNamedPersistent : public TPersistent {
public:
  class TInner : public TPersistent {};
};
} // namespace quillontest

namespace {

// Error texts name classes as the class names them, without the namespace it lives in.
TEST(Plugin, ClassNameHasNoNamespace) {
  const TAnonymousPersistent anonymous;
  const quillontest::TNamedPersistent named;
  const quillontest::TNamedPersistent::TInner inner;
  const TBoxPersistent<quillontest::TNamedPersistent> box;
  const TluPluginSystem system;
  const struct {
    const TPersistent* Object;
    const char* Name;
  } cases[] = {
      {.Object = &anonymous, .Name = "TAnonymousPersistent"},
      {.Object = &named, .Name = "TNamedPersistent"},
      {.Object = &inner, .Name = "TInner"},
      {.Object = &box, .Name = "TBoxPersistent<TNamedPersistent>"},
      {.Object = &system, .Name = "TluPluginSystem"},
  };
  // TBoxPersistent's template argument also loses its namespace.
  for (const auto& c : cases)
    EXPECT_EQ(c.Object->ClassName(), c.Name);
  try {
    TAnonymousPersistent target;
    // Assigning between unrelated TPersistent classes throws EConvertError naming the source class
    // first, then the target.
    target.Assign(&named);
    FAIL() << "no error";
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "Cannot assign a TNamedPersistent to a TAnonymousPersistent");
  }
}

TEST(Plugin, PluginSystemsCannotBeCopied) {
  TluPluginTools tools;
  tools.Add();
  const TluPluginSystem other;
  try {
    // Assigning one plug-in system to another is refused with EConvertError.
    tools.SetPluinSystme(0, other);
    FAIL() << "copying a plug-in system must fail";
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "Cannot assign a TluPluginSystem to a TluPluginSystem");
  }
  try {
    // A null source appears as nil in the message.
    tools.GetPluinSystme(0).Assign(nullptr);
    FAIL() << "assigning nothing must fail";
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "Cannot assign a nil to a TluPluginSystem");
  }
}

} // namespace
