/*
 * Turns Torznab, RSS and Atom answers into hit records. A TCollector driven by ReadXml fills one
 * TFeedItem per <item> or <entry>. TorznabHit or FeedHit then picks each item's magnet link, date
 * and size, and FeedHitRecord fits the hit into the boundary's record. The collector tracks both
 * the element depth and the depth of the open item, so only an item's own children may name it,
 * while torrent fields may nest deeper. Dates in either RFC form become a UTC day through
 * day-count arithmetic, sizes become a byte count and then a short text, and magnet links are held
 * to 72 bytes.
 */
#include "FeedItems.h"

#include "LuAsciiCase.h"

#include <array>
#include <cstdio>
#include <limits>

namespace {

constexpr std::string_view kMagnetPrefix = "magnet:?";
// The byte budget of a record's magnet field: FeedHitRecord cuts links to it, and MagnetFromHash
// builds its links within it.
constexpr std::size_t kMagnetBytes = 72;

// Strips spaces, tabs and line breaks from both ends only; inner blanks stay, so "  a b " gives "a
// b".
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// The first non-blank value wins: a later value never overwrites a set field, and a blank value
// (trimmed to "") leaves the field open for the next occurrence.
void SetOnce(std::string& field, std::string_view value) {
  value = Trim(value);
  if (field.empty() && !value.empty())
    field.assign(value);
}

// The prefix is matched in any case, so "MAGNET:?xt=..." counts. The link must go past the prefix,
// so a bare "magnet:?" does not count.
bool IsMagnet(std::string_view link) {
  return link.size() > kMagnetPrefix.size() &&
         lu::SameIgnoringAsciiCase(link.substr(0, kMagnetPrefix.size()), kMagnetPrefix);
}

// The elements whose text an item's fields take (OnEnd below).
bool WantsText(std::string_view local) {
  // Switching on the length first compares each name only with the names of that length; any other
  // name, such as "description", gives false and its text is not kept.
  switch (local.size()) {
  case 2:
    return local == "id";
  case 4:
    return local == "link" || local == "guid" || local == "size";
  case 5:
    return local == "title" || local == "seeds";
  case 7:
    return local == "pubDate" || local == "updated" || local == "seeders";
  case 8:
    return local == "infoHash";
  case 9:
    return local == "published" || local == "magnetURI";
  case 13:
    return local == "contentLength";
  default:
    return false;
  }
}

// Collects the items of one answer.
class TCollector final : public TXmlHandler {
public:
  // Holds a reference to `answer`, which must outlive the read; items are appended to its Items.
  explicit TCollector(TFeedAnswer& answer) : FAnswer(answer) {}

  // Returns true for the elements whose text OnEnd uses. Outside an item, only a root <error> and
  // the start of an item or entry matter. Inside one, attr, enclosure and an Atom link carry their
  // values in attributes and are handled here.
  bool OnStart(std::string_view name, const TXmlAttributes& attributes) override {
    // FDepth counts open elements with the root at 1; OnEnd lowers it again, so starts and ends
    // must arrive in matching pairs.
    ++FDepth;
    const std::string_view local = LocalName(name);
    if (FItemDepth == 0) {
      // Only an <error> at the root is a Torznab error; an <error> deeper in a feed is ignored.
      if (FDepth == 1 && local == "error") {
        FAnswer.IsError = true;
        const char* code = attributes.Find("code");
        const char* description = attributes.Find("description");
        std::string text = std::string(Trim(code ? code : ""));
        const std::string_view said = Trim(description ? description : "");
        if (!said.empty())
          text += (text.empty() ? "" : " ") + std::string(said);
        // Example: code "100" with description "Invalid API Key" gives "100 Invalid API Key"; a
        // code alone gives "100"; neither gives the fixed text.
        FAnswer.Error = text.empty() ? "error answer without a description" : text;
      } else if (local == "item" || local == "entry") {
        // An item or entry nested inside an open item is not a new item, because this branch runs
        // only while FItemDepth is 0.
        FItemDepth = FDepth;
        FAnswer.Items.emplace_back();
      }
      return false;
    }
    // Items is never empty here, because FItemDepth is set only together with emplace_back.
    TFeedItem& item = FAnswer.Items.back();
    if (local == "attr") {
      const char* attrName = attributes.Find("name");
      const char* value = attributes.Find("value");
      // An attr that lacks either its name or its value is skipped, as is one with an unknown
      // name.
      if (attrName == nullptr || value == nullptr)
        return false;
      const std::string_view n = attrName;
      if (n == "magneturl")
        SetOnce(item.AttrMagnetUrl, value);
      else if (n == "infohash")
        SetOnce(item.AttrInfoHash, value);
      else if (n == "size")
        SetOnce(item.AttrSize, value);
      else if (n == "seeders")
        SetOnce(item.AttrSeeders, value);
      else if (n == "peers")
        SetOnce(item.AttrPeers, value);
    } else if (local == "enclosure") {
      const char* url = attributes.Find("url");
      const char* length = attributes.Find("length");
      // Only the first enclosure with a url counts, and its length goes with it, so a length from
      // a later enclosure never pairs with an earlier url.
      if (url != nullptr && item.EnclosureUrl.empty()) {
        SetOnce(item.EnclosureUrl, url);
        SetOnce(item.EnclosureLength, length ? length : "");
      }
    } else if (local == "link") {
      // Atom: the address is an attribute; an RSS link's text comes with its end.
      const char* href = attributes.Find("href");
      // A link without href is an RSS <link>, whose address is its text, so the text is asked for.
      if (href == nullptr)
        return true;
      const char* rel = attributes.Find("rel");
      // An Atom link with rel="enclosure" fills the enclosure fields as an RSS <enclosure> would;
      // a link with any other rel, or none, becomes the item's link.
      if (rel != nullptr && std::string_view(rel) == "enclosure") {
        if (item.EnclosureUrl.empty()) {
          SetOnce(item.EnclosureUrl, href);
          const char* length = attributes.Find("length");
          SetOnce(item.EnclosureLength, length ? length : "");
        }
      } else {
        SetOnce(item.Link, href);
      }
      return false;
    }
    return WantsText(local);
  }

  void OnEnd(std::string_view name, std::string_view text) override {
    // `depth` is the level of the element now closing, taken before the decrement; the item
    // element itself closes at FItemDepth.
    const int depth = FDepth--;
    if (FItemDepth == 0)
      return;
    // The item has ended; elements after it belong to no item until the next item or entry opens.
    if (depth == FItemDepth) {
      FItemDepth = 0;
      return;
    }
    TFeedItem& item = FAnswer.Items.back();
    const std::string_view local = LocalName(name);
    // What names the item itself must be its own child: a nested <source><title> must not rename it. The
    // torrent's own fields often stand in a <torrent> element of their own namespace, so they may nest.
    const bool child = depth == FItemDepth + 1;
    switch (local.size()) {
    case 2:
      if (child && local == "id")
        SetOnce(item.Guid, text);
      break;
    case 4:
      if (child && local == "link")
        SetOnce(item.Link, text);
      else if (child && local == "guid")
        SetOnce(item.Guid, text);
      else if (local == "size")
        SetOnce(item.Size, text);
      break;
    case 5:
      if (child && local == "title")
        SetOnce(item.Title, text);
      else if (local == "seeds")
        SetOnce(item.Seeders, text);
      break;
    case 7:
      if (child && local == "pubDate")
        SetOnce(item.PubDate, text);
      else if (child && local == "updated")
        SetOnce(item.Updated, text);
      else if (local == "seeders")
        SetOnce(item.Seeders, text);
      break;
    case 8:
      if (local == "infoHash")
        SetOnce(item.InfoHash, text);
      break;
    case 9:
      if (child && local == "published")
        SetOnce(item.Published, text);
      else if (local == "magnetURI")
        SetOnce(item.MagnetUri, text);
      break;
    case 13:
      if (local == "contentLength")
        SetOnce(item.ContentLength, text);
      break;
    default:
      break;
    }
  }

  /// An item is open (its end never came when the read stopped).
  [[nodiscard]] bool InItem() const { return FItemDepth != 0; }

private:
  TFeedAnswer& FAnswer;
  int FDepth = 0;
  int FItemDepth = 0; // depth of the open item, 0 outside one
};

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so the leap day is the year's last day and January and
  // February belong to the previous year. Example: 1970-01-01 gives 0 and 2000-03-01 gives 11017.
  y -= m <= 2;
  // Eras are 400-year blocks of 146097 days; subtracting 399 first makes the division round down
  // for negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: (153*mp+2)/5 gives the days before month mp, with March as 0.
  // Example: December (mp 9) gives 275.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from 0000-03-01 to 1970-01-01, which makes 1970-01-01 day 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::string CivilText(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  // Year of the era, correcting for the 4-, 100- and 400-year leap rules.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // Turns the March-based month back into a civil month: mp 0 to 9 are March to December, and 10
  // and 11 are January and February, which belong to the next civil year, so y is raised for them.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
  // y is 1 ... 9999 here (ValidDate); written by hand, as this runs for every hit of a page.
  const auto yy = static_cast<unsigned>(y);
  // Four year digits, then two digits each for month and day, zero-padded. Example: day 20800
  // gives "2026-12-13".
  const char text[10] = {static_cast<char>('0' + yy / 1000),
                         static_cast<char>('0' + yy / 100 % 10),
                         static_cast<char>('0' + yy / 10 % 10),
                         static_cast<char>('0' + yy % 10),
                         '-',
                         static_cast<char>('0' + m / 10),
                         static_cast<char>('0' + m % 10),
                         '-',
                         static_cast<char>('0' + d / 10),
                         static_cast<char>('0' + d % 10)};
  return std::string(text, sizeof text);
}

bool ValidDate(std::int64_t y, unsigned m, unsigned d) {
  static constexpr std::array<unsigned, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The table allows February 29, and the leap rule below decides it: 2000-02-29 passes, while
  // 2100-02-29 fails because 2100 is divisible by 100 but not by 400.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1])
    return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m != 2 || d <= 28 || leap;
}

// Reads 1 to `maxDigits` digits at `at`.
bool Digits(std::string_view text, std::size_t& at, std::size_t minDigits, std::size_t maxDigits,
            unsigned& value) {
  // Reading stops after maxDigits even when more digits follow, leaving them for the caller:
  // "20261" with a maximum of 4 reads 2026 and stops at the 1. `at` moves past the digits read
  // even when too few make the result false.
  std::size_t n = 0;
  value = 0;
  while (at < text.size() && n < maxDigits && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[at] - '0');
    ++at;
    ++n;
  }
  return n >= minDigits;
}

void SkipBlanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
    ++at;
}

// Minutes east of UTC of a zone as RFC 822 writes it; nothing for an unknown one.
std::optional<int> ZoneMinutes(std::string_view zone) {
  // A missing zone means UTC.
  if (zone.empty())
    return 0;
  // Numeric offsets such as "+0800" or "+08:00": two hour digits, an optional colon and two minute
  // digits. A sign followed by fewer than four characters falls through to the names and fails.
  if ((zone[0] == '+' || zone[0] == '-') && zone.size() >= 5) {
    std::size_t at = 1;
    unsigned hh = 0, mm = 0;
    if (!Digits(zone, at, 2, 2, hh))
      return std::nullopt;
    if (at < zone.size() && zone[at] == ':')
      ++at;
    if (!Digits(zone, at, 2, 2, mm) || hh > 23 || mm > 59)
      return std::nullopt;
    const int minutes = static_cast<int>(hh * 60 + mm);
    return zone[0] == '-' ? -minutes : minutes;
  }
  struct TZone {
    const char* Name;
    int Hours;
  };
  // Names are matched in any case, and each offset in hours becomes minutes: PDT gives -420.
  static constexpr TZone kZones[] = {{"UT", 0},   {"UTC", 0},  {"GMT", 0},  {"Z", 0},
                                     {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
                                     {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
  for (const TZone& z : kZones)
    if (lu::SameIgnoringAsciiCase(zone, z.Name))
      return z.Hours * 60;
  // Military single letters carry no reliable meaning (RFC 1123 says to read them as zero).
  if (zone.size() == 1 && lu::AsciiLower(zone[0]) >= 'a' && lu::AsciiLower(zone[0]) <= 'z')
    return 0;
  return std::nullopt;
}

std::optional<std::string> DateText(std::int64_t y, unsigned m, unsigned d, unsigned hh, unsigned mm,
                                    int zoneMinutes) {
  if (!ValidDate(y, m, d) || hh > 23 || mm > 59)
    return std::nullopt;
  // Shifts the local time to UTC by subtracting the zone, then rounds down to whole days. Example:
  // 2026-12-13 02:00 at +08:00 is 18:00 on the day before, so the result is "2026-12-12".
  const std::int64_t minutes = DaysFromCivil(y, m, d) * 1440 + hh * 60 + mm - zoneMinutes;
  // This rounds down rather than toward zero: a minute count of -1 (23:59 on 1969-12-31) gives day
  // -1, not day 0.
  const std::int64_t days = minutes >= 0 ? minutes / 1440 : (minutes - 1439) / 1440;
  return CivilText(days);
}

std::optional<std::string> Rfc3339Date(std::string_view text) {
  std::size_t at = 0;
  unsigned y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  if (!Digits(text, at, 4, 4, y) || at >= text.size() || text[at++] != '-' || !Digits(text, at, 2, 2, m) ||
      at >= text.size() || text[at++] != '-' || !Digits(text, at, 2, 2, d))
    return std::nullopt;
  // A bare date is taken as midnight UTC.
  if (at == text.size())
    return DateText(y, m, d, 0, 0, 0);
  // Besides 'T', RFC 3339 allows 't' or a space as the separator.
  if (text[at] != 'T' && text[at] != 't' && text[at] != ' ')
    return std::nullopt;
  ++at;
  if (!Digits(text, at, 2, 2, hh) || at >= text.size() || text[at++] != ':' || !Digits(text, at, 2, 2, mm))
    return std::nullopt;
  // Seconds and a fraction are checked for form, but they cannot change the day, so their values
  // are dropped.
  if (at < text.size() && text[at] == ':') {
    ++at;
    if (!Digits(text, at, 2, 2, ss))
      return std::nullopt;
    if (at < text.size() && text[at] == '.') {
      ++at;
      unsigned fraction = 0;
      if (!Digits(text, at, 1, 9, fraction))
        return std::nullopt;
    }
  }
  // Whatever follows the time is read as the zone, such as "Z", "+08:00" or "-0500"; an empty rest
  // means UTC.
  const std::optional<int> zone = ZoneMinutes(text.substr(at));
  if (!zone)
    return std::nullopt;
  return DateText(y, m, d, hh, mm, *zone);
}

std::optional<std::string> Rfc822Date(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                               "jul", "aug", "sep", "oct", "nov", "dec"};
  std::size_t at = 0;
  // An optional day name and comma.
  if (const std::size_t comma = text.find(','); comma != std::string_view::npos && comma <= 10)
    at = comma + 1;
  SkipBlanks(text, at);
  unsigned d = 0, y = 0, hh = 0, mm = 0, ss = 0;
  if (!Digits(text, at, 1, 2, d))
    return std::nullopt;
  SkipBlanks(text, at);
  if (at + 3 > text.size())
    return std::nullopt;
  unsigned m = 0;
  // The first three letters pick the month in any case; further letters, as in "December", are
  // skipped below without being checked.
  for (unsigned i = 0; i < kMonths.size() && m == 0; ++i)
    if (lu::SameIgnoringAsciiCase(text.substr(at, 3), kMonths[i]))
      m = i + 1;
  if (m == 0)
    return std::nullopt;
  at += 3;
  while (at < text.size() && lu::AsciiLower(text[at]) >= 'a' && lu::AsciiLower(text[at]) <= 'z')
    ++at; // a month written out
  SkipBlanks(text, at);
  const std::size_t yearAt = at;
  // The year may have two or four digits; three are refused.
  if (!Digits(text, at, 2, 4, y) || at - yearAt == 3)
    return std::nullopt;
  // Two-digit years 00 to 49 become 2000 to 2049, and 50 to 99 become 1950 to 1999: "26" is 2026
  // and "98" is 1998.
  if (at - yearAt == 2)
    y += y < 50 ? 2000 : 1900;
  SkipBlanks(text, at);
  // The time is optional, so a text ending after the year reads as midnight UTC. A time needs a
  // one- or two-digit hour and two minute digits.
  if (at < text.size()) {
    if (!Digits(text, at, 1, 2, hh) || at >= text.size() || text[at++] != ':' || !Digits(text, at, 2, 2, mm))
      return std::nullopt;
    if (at < text.size() && text[at] == ':') {
      ++at;
      if (!Digits(text, at, 2, 2, ss))
        return std::nullopt;
    }
    SkipBlanks(text, at);
  }
  const std::optional<int> zone = ZoneMinutes(Trim(text.substr(at)));
  if (!zone)
    return std::nullopt;
  return DateText(y, m, d, hh, mm, *zone);
}

// RFC 822 is tried first, then RFC 3339. Text that is neither is kept as written, so the user
// still sees it, and empty text stays empty.
std::string DateOf(std::string_view text) {
  if (text.empty())
    return {};
  if (auto date = Rfc822Date(text))
    return *date;
  if (auto date = Rfc3339Date(text))
    return *date;
  return std::string(text);
}

// The first of `texts` that reads as a size above zero, as a size text.
std::string SizeOf(std::initializer_list<std::string_view> texts) {
  // A size of zero counts as missing, so an enclosure length of "0" gives way to the next text; if
  // every text is zero or unreadable, the result is "".
  for (std::string_view text : texts) {
    if (const auto bytes = FeedSizeBytes(text); bytes && *bytes > 0)
      return FeedSizeText(*bytes);
  }
  return {};
}

std::string Escaped(std::string_view text) {
  // Percent-encodes every byte except letters, digits and "-._~", using upper-case hex: a space
  // becomes "%20", and each byte of a multi-byte UTF-8 character gets its own escape.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

} // namespace

TFeedAnswer ReadFeedAnswer(std::string_view document, const TXmlLimits& limits) {
  TFeedAnswer answer;
  TCollector collector(answer);
  // The collector fills `answer` during the read, and Read records whether the read finished or
  // why it stopped.
  answer.Read = ReadXml(document, collector, limits);
  // An item the fault cut short says nothing reliable: neither a hit nor one without a magnet link.
  if (!answer.Read.Ok && collector.InItem())
    answer.Items.pop_back();
  return answer;
}

// Unlike DateOf, this trims blanks first, and text that is no date gives nothing instead of
// itself.
std::optional<std::string> FeedDateText(std::string_view text) {
  text = Trim(text);
  if (auto date = Rfc822Date(text))
    return date;
  return Rfc3339Date(text);
}

std::optional<std::int64_t> FeedSizeBytes(std::string_view text) {
  text = Trim(text);
  // Plain digits, as Torznab and most feeds write sizes, without the general reader's arithmetic.
  if (!text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string_view::npos) {
    std::int64_t bytes = 0;
    for (const char c : text)
      bytes = bytes * 10 + (c - '0');
    return bytes;
  }
  std::size_t at = 0;
  long double value = 0;
  std::size_t digits = 0;
  // Integer and fraction digits are counted together, so a text with none, such as "GB" alone, is
  // refused.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at++] - '0');
    ++digits;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    long double scale = 0.1L;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      value += scale * (text[at++] - '0');
      scale /= 10;
      ++digits;
    }
  }
  if (digits == 0 || digits > 19)
    return std::nullopt;
  SkipBlanks(text, at);
  std::string unit;
  // Everything after the number and its blanks is the unit, lowercased: "1.2 GiB" gives "gib".
  for (; at < text.size(); ++at)
    unit += lu::AsciiLower(text[at]);
  static constexpr std::pair<std::string_view, int> kUnits[] = {
      {"", 0},    {"b", 0}, {"bytes", 0}, {"k", 1},   {"kb", 1}, {"kib", 1}, {"m", 2},  {"mb", 2},
      {"mib", 2}, {"g", 3}, {"gb", 3},    {"gib", 3}, {"t", 4},  {"tb", 4},  {"tib", 4}};
  // Every unit is a power of 1024, KB, MB, GB and TB included. Example: 1.2 GiB is 1.2 * 1024^3 =
  // 1288490188.8, rounded to 1288490189. An unlisted unit, such as "pb", gives nothing.
  for (const auto& [name, power] : kUnits) {
    if (unit != name)
      continue;
    for (int i = 0; i < power; ++i)
      value *= 1024;
    // Values at or above 2^62 give nothing, rather than a number that might not fit in the result.
    if (value >= static_cast<long double>(std::int64_t{1} << 62))
      return std::nullopt;
    return static_cast<std::int64_t>(value + 0.5L);
  }
  return std::nullopt;
}

std::string FeedSizeText(std::int64_t bytes) {
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // Divides by 1024 at most five times, so PB is the largest unit. Example: 1503238553 bytes is
  // 1.4 after three divisions, giving "1.4 GB".
  while (value >= 1024 && unit < 5) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  // Plain bytes print as the exact integer. The switch at 99.95 rather than 100 keeps a value that
  // %.1f would round to "100.0" printing as "100": 99.96 MB prints "100 MB".
  if (unit == 0)
    std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
  else if (value < 99.95)
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  else
    std::snprintf(text, sizeof text, "%.0f %s", value, kUnits[unit]);
  // snprintf follows the process's locale; the point is the one every size reader expects.
  for (char* c = text; *c != '\0'; ++c)
    if (*c == ',')
      *c = '.';
  return text;
}

// These are the two written forms of a 20-byte BitTorrent info hash: 40 hexadecimal digits, or 32
// base32 characters (letters and the digits 2 to 7).
bool IsInfoHashText(std::string_view text) {
  if (text.size() == 40) {
    for (const char c : text)
      if (!((c >= '0' && c <= '9') || (lu::AsciiLower(c) >= 'a' && lu::AsciiLower(c) <= 'f')))
        return false;
    return true;
  }
  if (text.size() == 32) {
    for (const char c : text)
      if (!((c >= '2' && c <= '7') || (lu::AsciiLower(c) >= 'a' && lu::AsciiLower(c) <= 'z')))
        return false;
    return true;
  }
  return false;
}

std::string FitMagnet(std::string_view link, std::size_t maxBytes) {
  if (link.size() <= maxBytes)
    return std::string(link);
  // Looks one byte past the budget, because an '&' at index maxBytes still leaves a cut of exactly
  // maxBytes. The '&' must come after the prefix, so a cut never leaves only "magnet:?". Example:
  // in a 100-byte link whose last '&' within the first 73 bytes is at 60, the result is the first
  // 60 bytes.
  const std::size_t amp = link.substr(0, maxBytes + 1).rfind('&');
  if (amp != std::string_view::npos && amp > kMagnetPrefix.size())
    return std::string(link.substr(0, amp));
  std::size_t cut = maxBytes;
  // An escape is "%XY": never keep its first one or two characters alone.
  while (cut > 0) {
    if (link[cut - 1] == '%')
      cut -= 1;
    else if (cut >= 2 && link[cut - 2] == '%')
      cut -= 2;
    else
      break;
  }
  return std::string(link.substr(0, cut));
}

std::string MagnetFromHash(std::string_view hash, std::string_view name) {
  // The text before the hash is 20 bytes, so a 40-digit hash leaves 72 - 60 - 4 = 8 bytes for the
  // name, and a 32-character hash leaves 16.
  std::string link = "magnet:?xt=urn:btih:" + std::string(hash);
  std::string dn;
  // Whole characters only: half a character would make the name no UTF-8.
  for (std::size_t at = 0; at < name.size();) {
    const auto lead = static_cast<unsigned char>(name[at]);
    // The lead byte gives the length of the UTF-8 character, and the character is encoded whole,
    // so it goes into dn completely or not at all.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::string piece = Escaped(name.substr(at, length));
    // The 4 bytes are for "&dn=". The first piece that would pass 72 bytes ends the name. Example:
    // with a 40-digit hash, the name "Big Buck" gives dn "Big%20Bu" (8 bytes), and a character
    // that encodes to 9 bytes leaves no dn at all.
    if (link.size() + 4 + dn.size() + piece.size() > kMagnetBytes)
      break;
    dn += piece;
    at += length;
  }
  return dn.empty() ? link : link + "&dn=" + dn;
}

std::optional<TFeedHit> TorznabHit(const TFeedItem& item) {
  TFeedHit hit;
  // The sources are tried in this order and the first magnet link wins. An info hash is used only
  // when none of them is a magnet link, and only when it has one of the two hash forms.
  if (IsMagnet(item.AttrMagnetUrl))
    hit.Magnet = item.AttrMagnetUrl;
  else if (IsMagnet(item.Link))
    hit.Magnet = item.Link;
  else if (IsMagnet(item.Guid))
    hit.Magnet = item.Guid;
  else if (IsMagnet(item.EnclosureUrl))
    hit.Magnet = item.EnclosureUrl;
  else if (IsInfoHashText(item.AttrInfoHash))
    hit.Magnet = MagnetFromHash(item.AttrInfoHash, item.Title);
  else
    return std::nullopt;
  hit.Name = item.Title;
  hit.Date = DateOf(item.PubDate);
  hit.Size = SizeOf({item.AttrSize, item.Size, item.EnclosureLength});
  // Seeders and peers are copied as written, without being checked as numbers.
  hit.Seeders = item.AttrSeeders;
  hit.Peers = item.AttrPeers;
  return hit;
}

std::optional<TFeedHit> FeedHit(const TFeedItem& item) {
  TFeedHit hit;
  // Unlike TorznabHit, this prefers <infoHash> over an enclosure, link or guid that is a magnet
  // link, and it leaves peers empty.
  if (IsMagnet(item.MagnetUri))
    hit.Magnet = item.MagnetUri;
  else if (IsInfoHashText(item.InfoHash))
    hit.Magnet = MagnetFromHash(item.InfoHash, item.Title);
  else if (IsMagnet(item.EnclosureUrl))
    hit.Magnet = item.EnclosureUrl;
  else if (IsMagnet(item.Link))
    hit.Magnet = item.Link;
  else if (IsMagnet(item.Guid))
    hit.Magnet = item.Guid;
  else
    return std::nullopt;
  hit.Name = item.Title;
  // Takes the first non-empty of the three fields even when it does not read as a date and a later
  // one would; DateOf then keeps such text as written.
  hit.Date = DateOf(!item.PubDate.empty()     ? item.PubDate
                    : !item.Published.empty() ? item.Published
                                              : item.Updated);
  hit.Size = SizeOf({item.ContentLength, item.Size, item.EnclosureLength});
  hit.Seeders = item.Seeders;
  return hit;
}

TSearchResultTag FeedHitRecord(const TFeedHit& hit) {
  TSearchResultTag record{};
  // The link is cut with FitMagnet before it is assigned, so the same 72-byte rule holds for every
  // engine.
  record.Magnet.Assign(FitMagnet(hit.Magnet, kMagnetBytes));
  std::string_view name = hit.Name;
  std::string hashName;
  if (name.empty()) {
    // A nameless hit is still worth listing; its hash tells the user which torrent it is.
    const std::size_t xt = hit.Magnet.find("btih:");
    hashName =
        xt == std::string::npos ? hit.Magnet : hit.Magnet.substr(xt + 5, hit.Magnet.find('&', xt) - xt - 5);
    name = hashName;
  }
  record.Video.Assign(name);
  record.Date.Assign(hit.Date.empty() ? std::string_view("-") : std::string_view(hit.Date));
  record.Size.Assign(hit.Size.empty() ? std::string_view("-") : std::string_view(hit.Size));
  record.Number.Assign(hit.Seeders.empty() ? std::string_view("-") : std::string_view(hit.Seeders));
  return record;
}
