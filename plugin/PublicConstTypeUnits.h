#pragma once
// The records, callbacks and counted arrays that cross between the program and the engine modules, and
// the result-row record of the program. Layouts are packed and fixed: a module built from this header
// and the program agree byte for byte (the static_asserts below pin every size and offset).

#include "CountedArray.h"
#include "MagnetField.h"
#include "MethodPointer.h"
#include "ShortString.h"

#include <cstddef>
#include <cstdint>
#include <string>

/// Opaque 32-bit handle of a result row. The program maps it to a row; a handle whose row was deleted
/// resolves to nothing. 0 is no row.
using TNodeHandle = std::uint32_t;

/// How the program uses every function of a plug-in (one byte: the low byte of the plug-in's Tag).
enum class TPluginEffect : std::uint8_t {
  peNone = 0,   // listed as an engine entry, never called
  peSearch = 1, // offered as a search engine, called once per result page
  peLoad = 2,   // called once with a null parameter after all modules are loaded
};

/// Kind of a result row.
enum class TNodeGroup : std::uint8_t {
  ngGroup = 0,  // the group row of one search page
  ngMember = 1, // a hit row
};

#pragma pack(push, 1)

/// One hit, 221 bytes:
///
///   0 Magnet [73] | 73 Video [73] | 146 Date [25] | 171 Size [25] | 196 Number [25] | 221
struct TSearchResultTag {
  TMagnetField Magnet;     // begins "magnet:?xt=urn:btih:"; a long link keeps whole parameters
  TShortString<72> Video;  // the torrent's name as the site lists it
  TShortString<24> Date;   // publication date, as the site writes it
  TShortString<24> Size;   // size, as the site writes it
  TShortString<24> Number; // popularity figure, as the site writes it
};

/// The data of one result-list row, 443 bytes; a new row's data starts zero-filled.
struct TSearchResultNode {
  TSearchResultTag ResultTag;    // the hit (hit rows)
  TShortString<24> Engine;       // the engine's short name (hit rows)
  TShortString<32> Home;         // the engine's site root (hit rows)
  TShortString<32> Text;         // caption of a group row
  TShortString<128> TorrentFile; // path of the downloaded .torrent file, empty until downloaded
  std::int8_t ImageIndex;        // icon in the program's 16-pixel image list
  TNodeGroup NodeGroup;          // row kind
};

#pragma pack(pop)

/// A hit for the row `node`. `engine` and `home` are NUL-terminated UTF-8 texts of the module; the
/// receiver copies everything it keeps during the call.
using TOnSearchResult = TMethodPointer<void(TNodeHandle node, const TSearchResultTag& value,
                                            const char* engine, const char* home)>;
/// The end of one search page: `success` is true when every hit of the page was handed over.
using TOnSearchComplete = TMethodPointer<void(TNodeHandle node, bool success)>;
/// An engine function. `parameter` is a TPluginParameter* or null; the result points to the call's
/// 32-bit status (1 hits, 0 none, 100 no parameter), which stays valid until the caller has read it.
using TPluginFunction = TMethodPointer<void*(void* parameter)>;
/// The online status notice (program only; it never crosses to a module).
using TOnWNStateJson = TMethodPointer<void(const std::u16string& wName, const std::u16string& wURL)>;

#pragma pack(push, 1)

/// One call of a search function, 80 bytes. The caller zero-fills it (value-initialise) before setting
/// the fields; it lives only for the call and the function copies what it keeps.
///
///   0 Name [33] | 33 Index [11] | 44 Node (u32) | 48 OnSearchResult {code, data} | 64 OnSearchComplete | 80
struct TPluginParameter {
  TShortString<32> Name;  // the search phrase, cut to 32 bytes
  TShortString<10> Index; // the result page as decimal text, "1" for the first
  TNodeHandle Node;       // the program's group row, passed back unchanged
  TOnSearchResult OnSearchResult;
  TOnSearchComplete OnSearchComplete;
};

#pragma pack(pop)

using PSearchResultNode = TSearchResultNode*;
using TPSearchResultNodes = TCountedArray<PSearchResultNode>;
using TPVirtualNodes = TCountedArray<TNodeHandle>;
using ShortStringArray = TCountedArray<ShortString>;
using TPluginFunctionArray = TCountedArray<TPluginFunction>;

static_assert(sizeof(TSearchResultTag) == 221);
static_assert(offsetof(TSearchResultTag, Magnet) == 0);
static_assert(offsetof(TSearchResultTag, Video) == 73);
static_assert(offsetof(TSearchResultTag, Date) == 146);
static_assert(offsetof(TSearchResultTag, Size) == 171);
static_assert(offsetof(TSearchResultTag, Number) == 196);

static_assert(sizeof(TSearchResultNode) == 443);
static_assert(offsetof(TSearchResultNode, ResultTag) == 0);
static_assert(offsetof(TSearchResultNode, Engine) == 221);
static_assert(offsetof(TSearchResultNode, Home) == 246);
static_assert(offsetof(TSearchResultNode, Text) == 279);
static_assert(offsetof(TSearchResultNode, TorrentFile) == 312);
static_assert(offsetof(TSearchResultNode, ImageIndex) == 441);
static_assert(offsetof(TSearchResultNode, NodeGroup) == 442);

static_assert(sizeof(TOnSearchResult) == 16 && sizeof(TOnSearchComplete) == 16 &&
              sizeof(TPluginFunction) == 16);
static_assert(offsetof(TOnSearchResult, Code) == 0 && offsetof(TOnSearchResult, Data) == 8);

static_assert(sizeof(TPluginParameter) == 80);
static_assert(offsetof(TPluginParameter, Name) == 0);
static_assert(offsetof(TPluginParameter, Index) == 33);
static_assert(offsetof(TPluginParameter, Node) == 44);
static_assert(offsetof(TPluginParameter, OnSearchResult) == 48);
static_assert(offsetof(TPluginParameter, OnSearchComplete) == 64);

static_assert(sizeof(TPluginEffect) == 1 && sizeof(TNodeGroup) == 1);
static_assert(sizeof(ShortStringArray) == 8 && sizeof(TPluginFunctionArray) == 8);
