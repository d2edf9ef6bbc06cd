#pragma once
// The result list's filter: what the user types above the list, read once into conditions that every
// hit row is then tested against.
//
//   ubuntu 22 -server >1GB <=4GB
//   └─ words ─┘ └excl.┘ └ size range ┘
//
// Every word must occur in the hit's name and no excluded word may; letter case is ignored. A size
// bound (">", ">=", "<", "<=" and a size such as "1GB", "1.5 GB" or "700MB", see ParseSizeBytes) keeps
// only hits whose size text reads as a size within it. Words are split at any blank, the ideographic one
// included. A token still being typed (a lone "-", ">" or "<") adds no condition, so the list does not
// empty itself between two keys.

#include "PublicConstTypeUnits.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class TResultFilter {
public:
  /// No condition: every hit matches.
  TResultFilter() = default;
  explicit TResultFilter(QStringView query);

  /// True when the filter has no condition.
  [[nodiscard]] bool IsEmpty() const { return FWords.empty() && FExcluded.empty() && !FHasSize; }
  /// True when `hit` meets every condition.
  [[nodiscard]] bool Matches(const TSearchResultTag& hit) const;
  /// True when every hit this filter lets through is let through by `wider` as well, so narrowing from
  /// `wider` to this filter only needs to test the hits `wider` showed.
  [[nodiscard]] bool Within(const TResultFilter& wider) const;
  /// The conditions of this filter that a hit let through by `wider` may still fail: for a filter
  /// Within `wider`, testing the hits `wider` showed against the rest decides as testing them against this
  /// filter would. Typing one more letter usually leaves one word to test.
  [[nodiscard]] TResultFilter Rest(const TResultFilter& wider) const;

  friend bool operator==(const TResultFilter& a, const TResultFilter& b) {
    return a.Within(b) && b.Within(a);
  }

private:
  struct TWord {
    // Most words are matched on bytes: the name's ASCII letters lowered, every other byte as it is. That
    // ignores case exactly when the word's letters outside ASCII have no case (Chinese has none); a word
    // with such letters ("Élan") is matched on case-folded text instead.
    std::string Bytes;
    QString Folded;
    bool NeedsFolding = false;
  };
  static TWord MakeWord(QStringView text);
  static bool Contains(const TWord& outer, const TWord& inner);
  static bool Occurs(const TWord& word, std::string_view loweredName, const QString& foldedName);

  std::vector<TWord> FWords;
  std::vector<TWord> FExcluded;
  bool FHasSize = false;
  bool FNeedsFolding = false; // some word needs the name case-folded
  std::int64_t FMinBytes = std::numeric_limits<std::int64_t>::min();
  std::int64_t FMaxBytes = std::numeric_limits<std::int64_t>::max();
};
