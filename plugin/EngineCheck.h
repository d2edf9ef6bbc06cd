#pragma once
// The check of one engine entry that the settings window's "测试" and `quillon-cli engines --test` both run:
// does the source behind the entry answer? A module that can check its source without a search (the
// Torznab module asks an indexer for its capabilities: the server's title and whether it offers search)
// exports luCheckEngine (LuPluginModule.h); any other entry is checked with one search for kCheckPhrase.
// Blocking (up to the fetch limits of the engines): call it on a worker, never on the GUI thread.

#include "LuPluginModule.h"
#include "PluginItem.h"

#include <string>

/// The phrase of the one search that checks an engine without a check of its own.
inline constexpr const char* kCheckPhrase = "ubuntu";

struct TEngineCheck {
  bool Ok = false;
  /// What to tell the user, UTF-8, in the user's language (the program's translator; as written without
  /// one), without the entry's name: "服务器 "Jackett": 可以搜索", "3 条, 0.4 秒", "服务器拒绝了连接.",
  /// "服务器回答错误: 100 Invalid API Key". Never holds an API key.
  std::string Text;
};

/// What a module's own check found, in the user's language. The words of the source or of a library
/// (Detail) follow ours only where ours say less: an indexer's error, a parser's reason, a transfer
/// failure that has no words of ours.
[[nodiscard]] std::string EngineCheckText(const TluEngineCheckFacts& facts);

/// Checks `entry`. With the module's luCheckEngine: Ok when it found the source offering search.
/// Otherwise one search of page 1 for kCheckPhrase (CallSearchEntry: calls into one module take turns):
/// Ok when a page came, with hits or without; not Ok when no page came, the page broke off, or the call
/// failed. Never throws.
[[nodiscard]] TEngineCheck CheckEngineEntry(TPluginItem& entry);
