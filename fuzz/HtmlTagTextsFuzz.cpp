// Feeds arbitrary pages to the engines' HTML tokenizer and the passes built on it (every link, the text
// of every element of a name, stored into fixed records and into uncut ones). Besides crashes and
// sanitizer reports, a broken promise is a finding: pieces are views inside the page and come in page
// order, decoding never grows a text beyond its raw length, records are never appended by a text pass,
// and every stored field fits its capacity.

#include "FuzzSupport.h"
#include "HtmlParserUnits.h"
#include "HtmlTokenizer.h"
#include "LuUtf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using fuzz::Check;

// The first byte picks how the rest becomes a page: UTF-8 text, or raw UTF-16 code units (lone
// surrogates and all) as the page of a badly encoded site would give.
std::u16string PageOf(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return {};
  const std::uint8_t* body = data + 1;
  const std::size_t length = size - 1;
  if (data[0] & 1) {
    std::u16string page(length / 2, u'\0');
    std::memcpy(page.data(), body, page.size() * 2);
    return page;
  }
  return lu::FromUtf8(std::string_view(reinterpret_cast<const char*>(body), length));
}

void Tokenize(std::u16string_view page) {
  THtmlTokenizer tokenizer(page);
  THtmlPiece piece;
  std::vector<THtmlAttribute> attributes;
  const char16_t* begin = page.data();
  const char16_t* end = page.data() + page.size();
  const char16_t* last = begin;
  while (tokenizer.Next(piece)) {
    Check(piece.Raw.data() >= last && piece.Raw.data() + piece.Raw.size() <= end);
    Check(tokenizer.Position() <= page.size());
    last = piece.Raw.data() + piece.Raw.size();
    if (piece.Kind == THtmlPieceKind::Text) {
      Check(!piece.Raw.empty());
      Check(DecodeHtmlText(piece.Raw).size() <= piece.Raw.size());
    } else {
      Check(!piece.Name.empty() && piece.Name.data() > piece.Raw.data());
      Check(piece.Raw.front() == u'<' && piece.Raw.back() == u'>');
      THtmlTokenizer::ReadAttributes(piece, attributes);
      for (const THtmlAttribute& a : attributes) {
        Check(a.Name.data() >= piece.Raw.data() && a.Name.data() + a.Name.size() <= last);
        Check(a.RawValue.empty() ||
              (a.RawValue.data() >= piece.Raw.data() && a.RawValue.data() + a.RawValue.size() <= last));
        Check(DecodeHtmlText(a.RawValue).size() <= a.RawValue.size());
      }
    }
  }
  Check(tokenizer.Position() == page.size());
}

void CheckFits(const TSearchResultTag& r) {
  Check(r.Magnet.Length() <= 72 && r.Video.Length() <= 72 && r.Date.Length() <= 24 && r.Size.Length() <= 24 &&
        r.Number.Length() <= 24);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string page = PageOf(data, size);
  Tokenize(page);

  TSearchResultTags tags;
  ParseHtmlLinks(page, nullptr, tags);
  const std::size_t links = tags.size();
  tags.resize(links + 4); // a few records beyond the links, as a page with more titles than links
  ParseHtmlTagTexts(tags, page, u"LI", true, nullptr);
  ParseHtmlTagTexts(tags, page, u"dt", false, nullptr);
  int calls = 0;
  ParseHtmlTagTexts(tags, page, u"span", false,
                    [&](TSearchResultTags& records, const std::u16string& text, int& index) {
                      ++calls;
                      Check(index >= -1);
                      ++index;
                      if (static_cast<std::size_t>(index) < records.size())
                        records[static_cast<std::size_t>(index)].Number.AssignUtf16(text);
                    });
  Check(tags.size() == links + 4);
  for (const TSearchResultTag& r : tags)
    CheckFits(r);

  // The positioned passes: each position is that of a '<' in the page, in page order.
  std::size_t lastLink = 0;
  ForEachHtmlLink(page, [&](const std::u16string&, std::size_t position) {
    Check(position < page.size() && page[position] == u'<' && position >= lastLink);
    lastLink = position;
  });
  std::size_t lastSpan = 0;
  ForEachTagText(page, u"span", [&](const std::u16string& text, std::size_t position) {
    Check(position < page.size() && page[position] == u'<' && position >= lastSpan);
    Check(text.size() <= page.size());
    lastSpan = position;
  });

  TRawSearchResults raw(3);
  ParseHtmlTagTexts(raw, page, u"div", true, nullptr);
  ParseHtmlTagTexts(raw, page, u"dt", false, nullptr);
  Check(raw.size() == 3);
  for (const TRawSearchResult& r : raw)
    Check(r.Video.size() <= page.size() && r.Date.size() <= page.size());
  return 0;
}
