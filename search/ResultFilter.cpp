#include "ResultFilter.h"

#include "LuAsciiCase.h"
#include "ResultFields.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kNameBytes = decltype(TSearchResultTag::Video)::kCapacity;
static_assert(kNameBytes % 8 == 0);

/// `name` with A-Z lowered, eight bytes at a time (every other byte, UTF-8 sequences included, stays as it
/// is), into `out` (kNameBytes bytes). `name` is a record's name field, whose kNameBytes bytes may all be
/// read, so the last word needs no care.
void LowerAscii(std::string_view name, char* out) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  for (std::size_t i = 0; i < name.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + i, 8);
    const std::uint64_t low7 = word & ~kHigh;
    const std::uint64_t aboveZ = low7 + (0x7f - 'Z') * kOnes; // high bit set where the byte is above 'Z'
    const std::uint64_t fromA = low7 + (0x80 - 'A') * kOnes;  // high bit set where it is 'A' or above
    const std::uint64_t upper = (fromA & ~aboveZ) & ~word & kHigh;
    word |= upper >> 2; // 0x80 >> 2 is the 0x20 that lowers a letter
    std::memcpy(out + i, &word, 8);
  }
}

/// True when `needle` occurs in `text`: memchr for its first byte, then a compare, which for names of a few
/// dozen bytes beats a general search.
bool OccursIn(std::string_view text, std::string_view needle) {
  if (needle.empty())
    return true;
  if (needle.size() > text.size())
    return false;
  const char* at = text.data();
  const char* const last = text.data() + (text.size() - needle.size());
  while (at <= last) {
    at = static_cast<const char*>(std::memchr(at, needle.front(), static_cast<std::size_t>(last - at) + 1));
    if (at == nullptr)
      return false;
    if (std::memcmp(at + 1, needle.data() + 1, needle.size() - 1) == 0)
      return true;
    ++at;
  }
  return false;
}

bool NeedsFolding(QStringView text) {
  for (const char32_t c : text.toUcs4()) {
    if (c >= 0x80 && (QChar::toCaseFolded(c) != c || QChar::toUpper(c) != c || QChar::toLower(c) != c))
      return true;
  }
  return false;
}

bool IsSizeBound(QStringView token) {
  return token.startsWith(u'>') || token.startsWith(u'<') || token.startsWith(u'＞') ||
         token.startsWith(u'＜');
}

bool HasDigit(QStringView text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

TResultFilter::TWord TResultFilter::MakeWord(QStringView text) {
  TWord word;
  word.Folded = text.toString().toCaseFolded();
  word.NeedsFolding = NeedsFolding(text);
  const QByteArray bytes = text.toUtf8();
  word.Bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  for (char& c : word.Bytes)
    c = lu::AsciiLower(c);
  return word;
}

TResultFilter::TResultFilter(QStringView query) {
  QStringList tokens;
  qsizetype start = -1;
  for (qsizetype i = 0; i <= query.size(); ++i) {
    const bool blank = i == query.size() || query[i].isSpace();
    if (blank && start >= 0) {
      tokens << query.mid(start, i - start).toString();
      start = -1;
    } else if (!blank && start < 0) {
      start = i;
    }
  }

  for (qsizetype i = 0; i < tokens.size(); ++i) {
    const QString& token = tokens[i];
    if (IsSizeBound(token)) {
      const bool above = token.startsWith(u'>') || token.startsWith(u'＞');
      QString value = token.mid(1);
      const bool inclusive = value.startsWith(u'=');
      if (inclusive)
        value.remove(0, 1);
      // ">= 1GB" and "> 1 GB": the value and its unit may follow as tokens of their own.
      if (value.isEmpty() && i + 1 < tokens.size() && !IsSizeBound(tokens[i + 1]))
        value = tokens[++i];
      if (!value.isEmpty() && i + 1 < tokens.size() && !HasDigit(tokens[i + 1]) &&
          ParseSizeBytes((value + tokens[i + 1]).toStdString()))
        value += tokens[++i];
      const std::optional<std::int64_t> bytes = ParseSizeBytes(value.toStdString());
      if (!bytes)
        continue; // still being typed, or no size at all: no condition
      FHasSize = true;
      if (above)
        FMinBytes = std::max(FMinBytes, inclusive ? *bytes : *bytes + 1);
      else
        FMaxBytes = std::min(FMaxBytes, inclusive ? *bytes : *bytes - 1);
      continue;
    }
    if (token.startsWith(u'-')) {
      if (token.size() > 1)
        FExcluded.push_back(MakeWord(QStringView(token).mid(1)));
      continue;
    }
    FWords.push_back(MakeWord(token));
  }
  for (const std::vector<TWord>* words : {&FWords, &FExcluded}) {
    for (const TWord& word : *words)
      FNeedsFolding = FNeedsFolding || word.NeedsFolding;
  }
}

bool TResultFilter::Occurs(const TWord& word, std::string_view loweredName, const QString& foldedName) {
  if (word.NeedsFolding)
    return foldedName.contains(word.Folded);
  return OccursIn(loweredName, word.Bytes);
}

bool TResultFilter::Matches(const TSearchResultTag& hit) const {
  if (FHasSize) {
    const std::optional<std::int64_t> bytes = ParseSizeBytes(hit.Size.View());
    if (!bytes || *bytes < FMinBytes || *bytes > FMaxBytes)
      return false;
  }
  if (FWords.empty() && FExcluded.empty())
    return true;
  const std::string_view name = hit.Video.View();
  char lowered[kNameBytes];
  LowerAscii(name, lowered);
  const std::string_view loweredName(lowered, name.size());
  QString foldedName;
  if (FNeedsFolding)
    foldedName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded();
  for (const TWord& word : FWords) {
    if (!Occurs(word, loweredName, foldedName))
      return false;
  }
  for (const TWord& word : FExcluded) {
    if (Occurs(word, loweredName, foldedName))
      return false;
  }
  return true;
}

bool TResultFilter::Contains(const TWord& outer, const TWord& inner) {
  // Both words must be matched the same way for one's occurrence to imply the other's.
  if (outer.NeedsFolding != inner.NeedsFolding)
    return false;
  return outer.NeedsFolding ? outer.Folded.contains(inner.Folded)
                            : outer.Bytes.find(inner.Bytes) != std::string::npos;
}

bool TResultFilter::Within(const TResultFilter& wider) const {
  // Each word the wider filter asks for is part of a word asked for here ...
  for (const TWord& word : wider.FWords) {
    if (std::none_of(FWords.begin(), FWords.end(), [&](const TWord& own) { return Contains(own, word); }))
      return false;
  }
  // ... each word it excludes holds a word excluded here ...
  for (const TWord& word : wider.FExcluded) {
    if (std::none_of(FExcluded.begin(), FExcluded.end(),
                     [&](const TWord& own) { return Contains(word, own); }))
      return false;
  }
  // ... and the size range here lies inside its range.
  if (!wider.FHasSize)
    return true;
  return FHasSize && FMinBytes >= wider.FMinBytes && FMaxBytes <= wider.FMaxBytes;
}

TResultFilter TResultFilter::Rest(const TResultFilter& wider) const {
  TResultFilter rest;
  // A word is settled when a word the wider filter asked for holds it; an excluded word when it holds
  // a word the wider filter excluded; the size range when it holds the wider filter's range.
  for (const TWord& word : FWords) {
    if (std::none_of(wider.FWords.begin(), wider.FWords.end(),
                     [&](const TWord& shown) { return Contains(shown, word); }))
      rest.FWords.push_back(word);
  }
  for (const TWord& word : FExcluded) {
    if (std::none_of(wider.FExcluded.begin(), wider.FExcluded.end(),
                     [&](const TWord& shown) { return Contains(word, shown); }))
      rest.FExcluded.push_back(word);
  }
  if (FHasSize && !(wider.FHasSize && wider.FMinBytes >= FMinBytes && wider.FMaxBytes <= FMaxBytes)) {
    rest.FHasSize = true;
    rest.FMinBytes = FMinBytes;
    rest.FMaxBytes = FMaxBytes;
  }
  for (const std::vector<TWord>* words : {&rest.FWords, &rest.FExcluded}) {
    for (const TWord& word : *words)
      rest.FNeedsFolding = rest.FNeedsFolding || word.NeedsFolding;
  }
  return rest;
}
