/*
 * Turns a decoded page into hit records by driving the HTML tokenizer. ParseLinks appends one
 * record per href, or hands each href to a callback, so it must run first to create the records.
 * TagTexts then fills fields of those existing records through a running index and never appends.
 * ForEachTagText switches the tokenizer between two report modes: start tags only, to find an
 * element, then end tags and text, to collect its content. The Store overloads let the same
 * templates write whole strings into raw records, or into tag records through AssignUtf16.
 */
#include "HtmlParserUnits.h"

#include "HtmlTokenizer.h"

namespace {

// Lets both record kinds share one dispatch: a template names a field and the matching Store
// overload writes it.
enum class TField { Magnet, Video, Date, Size, Number };

void Store(TRawSearchResult& record, TField field, std::u16string_view text) {
  switch (field) {
  case TField::Magnet:
    record.Magnet = text;
    break;
  case TField::Video:
    record.Video = text;
    break;
  case TField::Date:
    record.Date = text;
    break;
  case TField::Size:
    record.Size = text;
    break;
  case TField::Number:
    record.Number = text;
    break;
  }
}

void Store(TSearchResultTag& record, TField field, std::u16string_view text) {
  switch (field) {
  case TField::Magnet:
    record.Magnet.AssignUtf16(text);
    break;
  case TField::Video:
    record.Video.AssignUtf16(text);
    break;
  case TField::Date:
    record.Date.AssignUtf16(text);
    break;
  case TField::Size:
    record.Size.AssignUtf16(text);
    break;
  case TField::Number:
    record.Number.AssignUtf16(text);
    break;
  }
}

template <class TResults, class TCallback>
void ParseLinks(std::u16string_view page, const TCallback& callback, TResults& results) {
  // The tag position is dropped here; only ForEachHtmlLink callers use it.
  ForEachHtmlLink(page, [&](const std::u16string& value, std::size_t) {
    if (callback) {
      callback(results, value);
    } else {
      results.emplace_back(); // value-initialised: a zero-filled record
      Store(results.back(), TField::Magnet, value);
    }
  });
}

// Adds one text piece of an element to the element's text: trimmed, and set off by one blank when
// white space stood between it and the text before it.
void AppendPiece(std::u16string& collected, std::u16string_view text, bool& pendingSpace) {
  const std::u16string_view trimmed = TrimControl(text);
  if (trimmed.empty()) {
    // A piece that is all white space writes nothing but remembers the gap, so "a", " ", "b" join
    // as "a b".
    pendingSpace = pendingSpace || !text.empty();
    return;
  }
  // Counts the leading codes that were trimmed; the subtraction is valid because TrimControl
  // returns a view into `text`.
  const std::size_t lead = static_cast<std::size_t>(trimmed.data() - text.data());
  if (!collected.empty() && (pendingSpace || lead > 0))
    collected += u' ';
  collected += trimmed;
  // Trailing white space carries over as a gap before the next piece: "foo " gives 0 + 3 < 4, so
  // true.
  pendingSpace = lead + trimmed.size() < text.size();
}

template <class TResults, class TCallback>
void TagTexts(TResults& results, std::u16string_view page, std::u16string_view tagName, bool videoFlag,
              const TCallback& callback) {
  // Starts at -1 so the first advance targets record 0; it persists across all texts of this call.
  int index = -1;
  ForEachTagText(page, tagName, [&](const std::u16string& collected, std::size_t) {
    const auto inRange = [&] { return index >= 0 && static_cast<std::size_t>(index) < results.size(); };
    // videoFlag takes precedence, so a set callback is ignored in video mode.
    if (videoFlag) {
      ++index;
      if (inRange())
        Store(results[static_cast<std::size_t>(index)], TField::Video, TrimControl(collected));
    } else if (callback) {
      // The callback receives `index` by reference, so it alone decides whether and how far to
      // advance.
      callback(results, collected, index);
    } else {
      ++index;
      if (inRange()) {
        // "x\r\ny" sets Date to x and Size to y and leaves Number alone; a fourth line is ignored.
        const TStringArray lines = SplitStr(TrimControl(collected), u"\r\n");
        auto& record = results[static_cast<std::size_t>(index)];
        const TField fields[] = {TField::Date, TField::Size, TField::Number};
        for (std::size_t k = 0; k < lines.size() && k < 3; ++k)
          Store(record, fields[k], lines[k]);
      }
    }
  });
}

} // namespace

std::u16string_view TrimControl(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  // Codes 0 to 32 cover control codes and the ASCII blank, but not U+00A0.
  while (begin < end && text[begin] <= 32)
    ++begin;
  while (end > begin && text[end - 1] <= 32)
    --end;
  return text.substr(begin, end - begin);
}

void ForEachHtmlLink(std::u16string_view page, const TOnHtmlLinkAt& onLink) {
  // Only start tags are reported, so text and end tags are passed over without building pieces.
  THtmlTokenizer tokenizer(page, kReportStartTags);
  THtmlPiece piece;
  std::vector<THtmlAttribute> attributes;
  while (tokenizer.Next(piece)) {
    if (!HtmlNameEquals(piece.Name, u"a"))
      continue;
    // Gives the offset of the tag's '<': the tokenizer already stands just past the tag's raw
    // text.
    const std::size_t position = tokenizer.Position() - piece.Raw.size();
    THtmlTokenizer::ReadAttributes(piece, attributes);
    for (const THtmlAttribute& attribute : attributes) {
      // Each href attribute is reported, so a tag carrying two reports both.
      if (HtmlNameEquals(attribute.Name, u"href"))
        onLink(DecodeHtmlText(attribute.RawValue), position);
    }
  }
}

void ForEachTagText(std::u16string_view page, std::u16string_view tagName, const TOnTagTextAt& onText) {
  // Lowered once, because HtmlNameEquals expects its second argument to be lower case.
  const std::u16string name = LowerAscii(tagName);
  THtmlTokenizer tokenizer(page);
  THtmlPiece piece;
  std::u16string collected;
  std::u16string decoded;
  for (;;) {
    // Restored on every round, because the inner loop left the tokenizer reporting end tags and
    // text.
    tokenizer.SetReport(kReportStartTags);
    bool found = false;
    while (!found && tokenizer.Next(piece))
      found = HtmlNameEquals(piece.Name, name);
    if (!found)
      return;
    const std::size_t position = tokenizer.Position() - piece.Raw.size();
    // Inside the element: its text pieces up to the first end tag of its name, nested or not.
    tokenizer.SetReport(kReportEndTags | kReportText);
    collected.clear();
    bool pendingSpace = false;
    bool closed = false;
    while (!closed && tokenizer.Next(piece)) {
      if (piece.Kind == THtmlPieceKind::Text) {
        decoded.clear();
        AppendDecodedHtmlText(decoded, piece.Raw);
        AppendPiece(collected, decoded, pendingSpace);
      } else {
        // End tags of other names are passed over; a same-named start tag nested inside is never
        // reported, so the outer element closes at the inner element's end tag.
        closed = HtmlNameEquals(piece.Name, name);
      }
    }
    if (!closed)
      return; // the page ended inside the element: its text is dropped
    onText(collected, position);
  }
}

void ParseHtmlLinks(std::u16string_view page, const TOnRawHtmlLink& callback, TRawSearchResults& results) {
  ParseLinks(page, callback, results);
}

void ParseHtmlLinks(std::u16string_view page, const TOnHtmlLink& callback, TSearchResultTags& results) {
  ParseLinks(page, callback, results);
}

void ParseHtmlTagTexts(TRawSearchResults& results, std::u16string_view page, std::u16string_view tagName,
                       bool videoFlag, const TOnRawTagText& callback) {
  TagTexts(results, page, tagName, videoFlag, callback);
}

void ParseHtmlTagTexts(TSearchResultTags& results, std::u16string_view page, std::u16string_view tagName,
                       bool videoFlag, const TOnTagText& callback) {
  TagTexts(results, page, tagName, videoFlag, callback);
}

std::optional<TStringArray> GetLinesBetween(std::u16string_view page, std::u16string_view startMarker,
                                            std::u16string_view endMarker) {
  // An empty page gives no list, unlike a page without the start marker, which gives an empty one.
  if (page.empty())
    return std::nullopt;
  TStringArray lines;
  bool inside = false;
  std::size_t pos = 0;
  // A final line break ends the last line; it does not start an empty one.
  while (pos < page.size()) {
    std::size_t end = pos;
    while (end < page.size() && page[end] != u'\r' && page[end] != u'\n')
      ++end;
    const std::u16string_view line = page.substr(pos, end - pos);
    pos = end;
    if (pos < page.size()) {
      // CR LF counts as one break; a lone CR or a lone LF also ends a line.
      if (page[pos] == u'\r' && pos + 1 < page.size() && page[pos + 1] == u'\n')
        ++pos;
      ++pos;
    }
    if (!inside) {
      // The start marker's own line is never collected, even when it also holds the end marker.
      inside = line.find(startMarker) != std::u16string_view::npos;
    } else if (line.find(endMarker) != std::u16string_view::npos) {
      break;
    } else {
      lines.emplace_back(line);
    }
  }
  return lines;
}
