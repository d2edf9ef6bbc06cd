#pragma once
// One call of a search entry, with what the engine boundary has no room to say: how many hits the engine
// handed over, how long the call took and why it gave nothing. The engine's callbacks still go where the
// caller's parameter points; the call only counts on the way. Why no page came is read from the module
// (its per-thread last fetch error) right after the call, on the calling thread, so engines running side
// by side never see each other's reasons.
//
// Calls into one module never overlap, whatever thread makes them: a module may keep state between the
// steps of one search (the first engine's accumulator), so two entries of one module wait for each other
// while entries of different modules run side by side.

#include "PluginItem.h"
#include "PublicConstTypeUnits.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// How a search call ended, in the order the reasons are looked at.
enum class TSearchEnd {
  Hits,       ///< the engine completed with success (Hits hits, maybe none)
  Incomplete, ///< the engine completed without success: a hit of the page lacked a field
  NoPage,     ///< no page came: site unreachable, refused, an error answer, no site root (Reason)
  NoHits,     ///< a page came but gave no hit
  Failed,     ///< the call raised an error (Reason: its message)
};

struct TSearchOutcome {
  TSearchEnd End = TSearchEnd::NoHits;
  int Hits = 0; ///< hits handed to the result callback
  std::chrono::milliseconds Time{0};
  std::uint32_t Status = 0;       ///< the engine function's status (0 when Failed)
  std::optional<bool> Completion; ///< the completion callback's success; none when it was not called
  /// NoPage: the module's own words, or ours (in the user's language) for a transfer that failed in a way
  /// we have words for (refused, time-out, unknown host, TLS: the module's luLastFetchCode); Failed: the
  /// error's message; Hits and Incomplete: the module's note on what it left out or why the page broke off
  /// ("3 条没有磁力链接"), usually empty.
  std::string Reason;
};

/// Calls `entry` with `parameter` (Execute, so the entry keeps its copy of the record) and tells how it
/// went. Never throws: an error of the call ends it as Failed, and so does a module that is going (its
/// system refuses the call, TModuleCall). Calls into the same module wait for each other (see above).
[[nodiscard]] TSearchOutcome CallSearchEntry(TPluginItem& entry, const TPluginParameter& parameter);

/// What the outcome says to a user, in UTF-8 and in the user's language (the program's translator; as
/// written without one): "23 条, 1.2 秒", "站点无法访问", "页面无结果", "页面不完整" or "搜索出错".
[[nodiscard]] std::string SearchOutcomeText(const TSearchOutcome& outcome);

/// One engine's status line: `engine` (the entry's function name), ": ", SearchOutcomeText and, when the
/// outcome has a Reason, " (" + the reason on one line + ")": "Jackett: 3 条, 0.4 秒 (2 条没有磁力链接)".
[[nodiscard]] std::string SearchStatusLine(std::u16string_view engine, const TSearchOutcome& outcome);

/// The line of an engine whose call has not ended yet: `engine` + ": 搜索中...".
[[nodiscard]] std::string SearchRunningLine(std::u16string_view engine);
