#pragma once
// The page-reading tools the engines share: every link target of a page (ParseHtmlLinks), the text of
// every element of one tag name written into the hit records (ParseHtmlTagTexts), and a line-based cut
// of a page (GetLinesBetween). The engines run ParseHtmlLinks first on a page, then ParseHtmlTagTexts
// one or more times on the same page and the same records.
//
// Two kinds of records are served: TRawSearchResults keep every text whole until the engine builds the
// record it delivers; the other overloads write straight into TSearchResultTag fields, each text cut
// to its field at a character boundary.

#include "LuBasisUnits.h"
#include "PublicConstTypeUnits.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One hit as read from a page, its texts uncut.
struct TRawSearchResult {
  std::u16string Magnet;
  std::u16string Video;
  std::u16string Date;
  std::u16string Size;
  std::u16string Number;
};
using TRawSearchResults = std::vector<TRawSearchResult>;

/// The hits of one search page in the records the engines deliver.
using TSearchResultTags = std::vector<TSearchResultTag>;

/// Called with each link target instead of appending a record.
using TOnRawHtmlLink = std::function<void(TRawSearchResults& results, const std::u16string& value)>;

/// Called with each element's text instead of the built-in storing; decides whether to advance
/// `index` (the record last written, -1 before the first) and what to store.
using TOnRawTagText = std::function<void(TRawSearchResults& results, const std::u16string& text, int& index)>;

using TOnHtmlLink = std::function<void(TSearchResultTags& results, const std::u16string& value)>;
using TOnTagText = std::function<void(TSearchResultTags& results, const std::u16string& text, int& index)>;

/// Called with each link target and the position of its a tag (code units from 0).
using TOnHtmlLinkAt = std::function<void(const std::u16string& value, std::size_t position)>;
/// Called with each element's text and the position of its start tag (code units from 0).
using TOnTagTextAt = std::function<void(const std::u16string& text, std::size_t position)>;

/// Every href of every a start tag in the page, in page order (character references decoded), with the
/// position of its tag: what a reader needs to tie other texts of the page to the links around them.
void ForEachHtmlLink(std::u16string_view page, const TOnHtmlLinkAt& onLink);

/// The text of every element named `tagName` (ignoring case), element by element, as ParseHtmlTagTexts
/// collects it, with the position of its start tag. An element cut off by the end of the page is dropped.
void ForEachTagText(std::u16string_view page, std::u16string_view tagName, const TOnTagTextAt& onText);

/// Every href of every a start tag in the page, in page order (character references decoded). Each
/// goes to `callback` when it is set; otherwise a new empty record receiving it in Magnet is appended.
void ParseHtmlLinks(std::u16string_view page, const TOnRawHtmlLink& callback, TRawSearchResults& results);
/// The same into TSearchResultTag records: a new record is zero-filled, Magnet cut to its 72 bytes.
void ParseHtmlLinks(std::u16string_view page, const TOnHtmlLink& callback, TSearchResultTags& results);

/// The text of every element named `tagName` (ignoring case), element by element: the text pieces
/// between its start tag and the first following end tag of that name, each trimmed of codes 0-32 and
/// joined by one blank where the page had white space between them. An element cut off by the end of
/// the page is dropped. Each text is stored by the first rule that applies:
///  - videoFlag: into Video of the next record;
///  - callback set: handed to the callback;
///  - otherwise its CR LF separated lines 1, 2, 3 go into Date, Size, Number of the next record (a
///    missing line leaves its field as it was).
/// A record past the end of `results` stores nothing; no record is appended.
void ParseHtmlTagTexts(TRawSearchResults& results, std::u16string_view page, std::u16string_view tagName,
                       bool videoFlag, const TOnRawTagText& callback);
/// The same into TSearchResultTag records, each text cut to its field.
void ParseHtmlTagTexts(TSearchResultTags& results, std::u16string_view page, std::u16string_view tagName,
                       bool videoFlag, const TOnTagText& callback);

/// The lines (split at CR, LF or CR LF) after the first line containing `startMarker`, up to but not
/// including the next line containing `endMarker`; every following line when that never comes; an
/// empty list when `startMarker` is on no line. Both markers match case-sensitively. No list at all
/// for an empty page.
[[nodiscard]] std::optional<TStringArray>
GetLinesBetween(std::u16string_view page, std::u16string_view startMarker, std::u16string_view endMarker);

/// `text` without characters of codes 0 to 32 at either end.
[[nodiscard]] std::u16string_view TrimControl(std::u16string_view text);
