/*
 * Runs one search page against a feed or Torznab source. SearchFeed fetches the address, reads the
 * answer with ReadFeedAnswer, passes each item through the given rule and FeedHitRecord, and hands
 * the records to the callbacks. The free helpers read a source's settings from its ini section
 * (trimmed values, page number, result limit), derive a source's home address and mask a secret in
 * any text shown to the user. SetLastFetchError carries both the reason for a failure and the
 * notes on a page that succeeded.
 */
#include "FeedSearch.h"

#include "LuAsciiCase.h"
#include "LuWebPage.h"

#include <algorithm>
#include <charconv>
#include <chrono>

// The count of items left out for having neither a magnet link nor an info hash, as the note shown
// to the user.
std::string NoMagnetNote(std::size_t count) {
  return std::to_string(count) + " 条没有磁力链接";
}

bool IsWebAddress(std::string_view url) {
  return !SourceHome(url).empty();
}

std::string SourceHome(std::string_view url) {
  std::size_t schemeEnd = 0;
  if (lu::StartsIgnoringAsciiCase(url, "http://"))
    schemeEnd = 7;
  else if (lu::StartsIgnoringAsciiCase(url, "https://"))
    schemeEnd = 8;
  else
    return {};
  std::string_view authority = url.substr(schemeEnd);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  if (authority.empty() || authority.find_first_of(" \t\r\n") != std::string_view::npos)
    return {};
  std::string home(url.substr(0, schemeEnd));
  for (char& c : home)
    c = lu::AsciiLower(c);
  return home + std::string(authority);
}

// Masks the secret both as written and in its fully escaped form (every byte as upper-case %XY),
// so it is hidden whichever way an address carries it. An empty secret changes nothing, since an
// empty search would match everywhere.
std::string HideSecret(std::string text, std::string_view secret) {
  if (secret.empty())
    return text;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : secret) {
    encoded += '%';
    encoded += kHex[static_cast<unsigned char>(c) >> 4];
    encoded += kHex[static_cast<unsigned char>(c) & 15];
  }
  for (const std::string& form : {std::string(secret), encoded}) {
    // The search resumes three bytes past each match, skipping the "***" just written.
    for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 3))
      text.replace(at, form.size(), "***");
  }
  return text;
}

std::string SourceValue(const TluIniFile& ini, std::string_view section, std::u16string_view key) {
  const std::u16string value = ini.ReadString(lu::FromUtf8(section), key, u"");
  std::string text = lu::ToUtf8(value);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.back()))
    text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && blank(text[first]))
    ++first;
  return text.substr(first);
}

std::uint64_t SourcePageNumber(std::string_view page) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(page.data(), page.data() + page.size(), number);
  // Anything other than plain decimal digits from 1 to 100000000 reads as page 1: "0", "", "2a"
  // and "-3" all give 1.
  if (error != std::errc() || end != page.data() + page.size() || number == 0 || number > 100'000'000)
    return 1;
  return number;
}

int SourceLimit(const TluIniFile& ini, std::string_view section, int fallback) {
  constexpr int kMaxLimit = 10000;
  const std::string limit = SourceValue(ini, section, u"Limit");
  int value = 0;
  // A positive whole number is used, capped at 10000: "50" gives 50 and "50000" gives 10000. A
  // blank value, zero, a negative number, trailing text or overflow gives `fallback`.
  if (const auto [end, error] = std::from_chars(limit.data(), limit.data() + limit.size(), value);
      error == std::errc() && end == limit.data() + limit.size() && value > 0)
    return std::min(value, kMaxLimit);
  return fallback;
}

TFeedSearch::TFeedSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete)
    : TEngineSearch(onSearchResult, onSearchComplete) {}

bool TFeedSearch::SearchFeed(TNodeHandle node, const std::string& url, TFeedHitRule rule,
                             const std::string& engine, const std::string& home, std::string_view secret) {
  TWebRequest request;
  request.Url = url;
  // The start time also bounds the XML read, so fetch and read together stay within the request's
  // total timeout.
  const auto started = std::chrono::steady_clock::now();
  const TWebResponse response = FetchUrl(request);
  if (response.Outcome != TWebOutcome::Ok) {
    SetLastFetchError(HideSecret(response.Error, secret), response.TransferCode);
    return false;
  }
  TXmlLimits limits;
  limits.MaxBytes = request.Limits.MaxBodyBytes;
  limits.Deadline = started + request.Limits.TotalTimeout;
  const TFeedAnswer answer = ReadFeedAnswer(response.Body, limits);
  // An indexer says what went wrong in its own words, with whatever HTTP status it chose.
  if (answer.IsError) {
    SetLastFetchError(HideSecret(answer.Error, secret));
    return false;
  }
  if (response.Status < 200 || response.Status > 299) {
    SetLastFetchError("HTTP " + std::to_string(response.Status));
    return false;
  }
  std::vector<TSearchResultTag> records;
  records.reserve(answer.Items.size());
  std::size_t leftOut = 0;
  for (const TFeedItem& item : answer.Items) {
    if (const std::optional<TFeedHit> hit = rule(item))
      records.push_back(FeedHitRecord(*hit));
    else
      ++leftOut;
  }
  // A page read whole with no items is no hit: the result is false with no callback, as Execute
  // requires. A read cut short goes on even with no items, so its reason reaches the caller.
  if (answer.Read.Ok && answer.Items.empty())
    return false;
  std::string note;
  if (!answer.Read.Ok)
    note = HideSecret(answer.Read.Text(), secret);
  if (leftOut > 0)
    note += (note.empty() ? "" : "; ") + NoMagnetNote(leftOut);
  // Records are delivered as read, without the checks in Deliver. Completion reports success only
  // when the read finished and a result callback took the records.
  if (FOnSearchResult.IsSet()) {
    for (const TSearchResultTag& record : records)
      FOnSearchResult(node, record, engine.c_str(), home.c_str());
  }
  if (FOnSearchComplete.IsSet())
    FOnSearchComplete(node, answer.Read.Ok && FOnSearchResult.IsSet());
  // Read by the caller beside the completion: why the page was cut short, or what was left out of it.
  SetLastFetchError(note);
  return true;
}
