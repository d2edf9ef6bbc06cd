#include "HtmlTokenizer.h"

#include "LuAsciiCase.h"

#include "LuUtf8.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t npos = std::u16string_view::npos;

bool IsHtmlSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiAlnum(char16_t c) {
  return IsAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

bool EndsTagName(char16_t c) {
  return IsHtmlSpace(c) || c == u'/' || c == u'>';
}

// The scan for '<' is where a pass over a page spends its time; testing four code units per step keeps
// it well ahead of a tree-building parser.
std::size_t FindChar(std::u16string_view s, char16_t c, std::size_t from) {
  const char16_t* data = s.data();
  const std::size_t n = s.size();
  std::size_t i = from;
  constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
  constexpr std::uint64_t kHighs = 0x8000800080008000ULL;
  const std::uint64_t pattern = kOnes * c;
  for (; i + 4 <= n; i += 4) {
    std::uint64_t word;
    std::memcpy(&word, data + i, sizeof(word));
    const std::uint64_t x = word ^ pattern;
    // Zero-lane test: nonzero exactly when some lane of x is zero, that is some code unit equals c.
    if (((x - kOnes) & ~x & kHighs) != 0)
      break;
  }
  for (; i < n; ++i)
    if (data[i] == c)
      return i;
  return npos;
}

// Position of the first of a, b or c at or after `from`; npos when none. Four code units per step, as
// FindChar.
std::size_t FindAnyOf3(std::u16string_view s, char16_t a, char16_t b, char16_t c, std::size_t from) {
  const char16_t* data = s.data();
  const std::size_t n = s.size();
  std::size_t i = from;
  constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
  constexpr std::uint64_t kHighs = 0x8000800080008000ULL;
  const std::uint64_t pa = kOnes * a, pb = kOnes * b, pc = kOnes * c;
  for (; i + 4 <= n; i += 4) {
    std::uint64_t word;
    std::memcpy(&word, data + i, sizeof(word));
    const std::uint64_t xa = word ^ pa, xb = word ^ pb, xc = word ^ pc;
    if ((((xa - kOnes) & ~xa) | ((xb - kOnes) & ~xb) | ((xc - kOnes) & ~xc)) & kHighs)
      break;
  }
  for (; i < n; ++i)
    if (data[i] == a || data[i] == b || data[i] == c)
      return i;
  return npos;
}

// Position of the '>' that ends a tag whose name ends at `from`, honouring quoted attribute values;
// npos when the source ends first. A quote opens a value only right after '=' (blanks between
// allowed); anywhere else it is an ordinary character of a name or an unquoted value.
std::size_t ScanTagEnd(std::u16string_view s, std::size_t from) {
  std::size_t i = from;
  for (;;) {
    i = FindAnyOf3(s, u'>', u'"', u'\'', i);
    if (i == npos || s[i] == u'>')
      return i;
    std::size_t before = i;
    while (before > from && IsHtmlSpace(s[before - 1]))
      --before;
    if (before > from && s[before - 1] == u'=') {
      const std::size_t close = FindChar(s, s[i], i + 1);
      if (close == npos)
        return npos;
      i = close;
    }
    ++i;
  }
}

struct TNamedReference {
  std::u16string_view Name;
  char16_t Value;
};

constexpr std::array<TNamedReference, 24> kNamedReferences{{
    {u"amp", u'&'},        {u"lt", u'<'},          {u"gt", u'>'},          {u"quot", u'"'},
    {u"apos", u'\''},      {u"nbsp", u'\u00A0'},   {u"copy", u'\u00A9'},   {u"reg", u'\u00AE'},
    {u"trade", u'\u2122'}, {u"hellip", u'\u2026'}, {u"mdash", u'\u2014'},  {u"ndash", u'\u2013'},
    {u"laquo", u'\u00AB'}, {u"raquo", u'\u00BB'},  {u"middot", u'\u00B7'}, {u"times", u'\u00D7'},
    {u"lsquo", u'\u2018'}, {u"rsquo", u'\u2019'},  {u"ldquo", u'\u201C'},  {u"rdquo", u'\u201D'},
    {u"bull", u'\u2022'},  {u"yen", u'\u00A5'},    {u"euro", u'\u20AC'},   {u"deg", u'\u00B0'},
}};

// Decodes the reference starting at raw[i] == '&'. On success appends its character and returns the
// position after it; otherwise returns i and appends nothing.
std::size_t DecodeReference(std::u16string_view raw, std::size_t i, std::u16string& out) {
  const std::size_t n = raw.size();
  std::size_t p = i + 1;
  if (p < n && raw[p] == u'#') {
    ++p;
    const bool hex = p < n && (raw[p] == u'x' || raw[p] == u'X');
    if (hex)
      ++p;
    const int base = hex ? 16 : 10;
    const std::size_t digitsStart = p;
    char32_t value = 0;
    for (; p < n; ++p) {
      const int d = lu::AsciiHexValue(raw[p]);
      if (d < 0 || d >= base)
        break;
      // Saturate instead of overflowing: any value past U+10FFFF is replaced alike.
      value = value > 0x10FFFF ? value : value * base + static_cast<char32_t>(d);
    }
    if (p == digitsStart)
      return i;
    if (p < n && raw[p] == u';')
      ++p;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
      value = 0xFFFD;
    lu::AppendUtf16(out, value);
    return p;
  }
  const std::size_t nameStart = p;
  while (p < n && p - nameStart < 8 && IsAsciiAlnum(raw[p]))
    ++p;
  if (p >= n || raw[p] != u';' || p == nameStart)
    return i;
  const std::u16string_view name = raw.substr(nameStart, p - nameStart);
  for (const TNamedReference& ref : kNamedReferences) {
    if (ref.Name == name) {
      out += ref.Value;
      return p + 1;
    }
  }
  return i;
}

// 0 for an ordinary element, 1 for one whose contents are skipped raw text (script, style and the
// like), 2 for one whose contents are text without tags (title, textarea). Called for every start tag,
// so the common names are turned away by their length and first letter before any comparison.
int RawTextKind(std::u16string_view name) {
  if (name.size() < 3 || name.size() > 8)
    return 0;
  switch (lu::AsciiLower(name[0])) {
  case u's':
    return HtmlNameEquals(name, u"script") || HtmlNameEquals(name, u"style") ? 1 : 0;
  case u'x':
    return HtmlNameEquals(name, u"xmp") ? 1 : 0;
  case u'i':
    return HtmlNameEquals(name, u"iframe") ? 1 : 0;
  case u'n':
    return HtmlNameEquals(name, u"noembed") || HtmlNameEquals(name, u"noframes") ||
                   HtmlNameEquals(name, u"noscript")
               ? 1
               : 0;
  case u't':
    return HtmlNameEquals(name, u"title") || HtmlNameEquals(name, u"textarea") ? 2 : 0;
  default:
    return 0;
  }
}

} // namespace

std::u16string LowerAscii(std::u16string_view name) {
  std::u16string lower(name);
  for (char16_t& c : lower)
    c = lu::AsciiLower(c);
  return lower;
}

bool HtmlNameEquals(std::u16string_view name, std::u16string_view lowerAscii) {
  if (name.size() != lowerAscii.size())
    return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (lu::AsciiLower(name[i]) != lowerAscii[i])
      return false;
  return true;
}

void AppendDecodedHtmlText(std::u16string& out, std::u16string_view raw) {
  std::size_t done = 0;
  for (std::size_t amp = FindChar(raw, u'&', 0); amp != npos; amp = FindChar(raw, u'&', amp + 1)) {
    if (amp < done)
      continue;
    out.append(raw.substr(done, amp - done));
    const std::size_t after = DecodeReference(raw, amp, out);
    if (after == amp) {
      out += u'&';
      done = amp + 1;
    } else {
      done = after;
    }
  }
  out.append(raw.substr(done));
}

std::u16string DecodeHtmlText(std::u16string_view raw) {
  std::u16string out;
  out.reserve(raw.size());
  AppendDecodedHtmlText(out, raw);
  return out;
}

THtmlTokenizer::THtmlTokenizer(std::u16string_view source, unsigned report)
    : FSource(source), FReport(report) {}

void THtmlTokenizer::SkipBogus() {
  const std::size_t gt = FindChar(FSource, u'>', FPos);
  FPos = gt == npos ? FSource.size() : gt + 1;
}

void THtmlTokenizer::EnterRawText(std::u16string_view name) {
  const int kind = RawTextKind(name);
  if (kind != 0) {
    FRawTextName = name;
    FRawTextIsText = kind == 2;
  }
}

// Reads the markup that starts at FPos ('<'). Returns false when the '<' starts no markup and is text;
// otherwise consumes it and says in reportIt whether `piece` holds a piece to hand out.
bool THtmlTokenizer::ReadTag(THtmlPiece& piece, bool& reportIt) {
  const std::u16string_view s = FSource;
  const std::size_t n = s.size();
  const std::size_t start = FPos;
  reportIt = false;
  if (start + 1 >= n)
    return false;
  const char16_t next = s[start + 1];
  if (next == u'!') {
    if (s.substr(start, 4) == u"<!--") {
      std::size_t p = start + 4;
      if (p < n && s[p] == u'>') {
        FPos = p + 1;
      } else if (s.substr(p, 2) == u"->") {
        FPos = p + 2;
      } else {
        const std::size_t close = s.find(u"-->", p);
        FPos = close == npos ? n : close + 3;
      }
    } else {
      FPos = start + 2;
      SkipBogus();
    }
    return true;
  }
  if (next == u'?') {
    FPos = start + 2;
    SkipBogus();
    return true;
  }
  const bool endTag = next == u'/';
  std::size_t nameStart = start + 1;
  if (endTag) {
    if (start + 2 >= n)
      return false;
    nameStart = start + 2;
    if (s[nameStart] == u'>') {
      FPos = nameStart + 1;
      return true;
    }
    if (!IsAsciiLetter(s[nameStart])) {
      FPos = nameStart;
      SkipBogus();
      return true;
    }
  } else if (!IsAsciiLetter(next)) {
    return false;
  }
  std::size_t nameEnd = nameStart + 1;
  while (nameEnd < n && !EndsTagName(s[nameEnd]))
    ++nameEnd;
  // Most tags end right after their name (every end tag, bare start tags); no attribute scan for them.
  const std::size_t gt = nameEnd < n && s[nameEnd] == u'>' ? nameEnd : ScanTagEnd(s, nameEnd);
  if (gt == npos) {
    FPos = n;
    return true;
  }
  FPos = gt + 1;
  piece.Kind = endTag ? THtmlPieceKind::EndTag : THtmlPieceKind::StartTag;
  piece.Name = s.substr(nameStart, nameEnd - nameStart);
  piece.Raw = s.substr(start, FPos - start);
  piece.SelfClosing = !endTag && gt > nameEnd && s[gt - 1] == u'/';
  piece.NeedsDecoding = false;
  if (endTag) {
    reportIt = (FReport & kReportEndTags) != 0;
  } else {
    EnterRawText(piece.Name);
    reportIt = (FReport & kReportStartTags) != 0;
  }
  return true;
}

bool THtmlTokenizer::Next(THtmlPiece& piece) {
  const std::u16string_view s = FSource;
  const std::size_t n = s.size();
  while (FPos < n) {
    if (!FRawTextName.empty()) {
      // Raw text runs to the first end tag of its own element; nothing inside it is markup.
      std::size_t end = FPos;
      for (;; ++end) {
        end = FindChar(s, u'<', end);
        if (end == npos) {
          end = n;
          break;
        }
        const std::size_t nameAt = end + 2;
        const std::size_t after = nameAt + FRawTextName.size();
        if (end + 1 < n && s[end + 1] == u'/' && after <= n &&
            lu::SameIgnoringAsciiCase(s.substr(nameAt, FRawTextName.size()), FRawTextName) &&
            (after == n || EndsTagName(s[after])))
          break;
      }
      const bool isText = FRawTextIsText;
      const std::size_t begin = FPos;
      FPos = end;
      FRawTextName = {};
      if (isText && end > begin && (FReport & kReportText)) {
        piece = THtmlPiece{};
        piece.Kind = THtmlPieceKind::Text;
        piece.Raw = s.substr(begin, end - begin);
        return true;
      }
      continue;
    }
    if (s[FPos] == u'<') {
      bool reportIt = false;
      if (ReadTag(piece, reportIt)) {
        if (reportIt)
          return true;
        continue;
      }
    }
    // A text run: up to the next '<' that starts markup.
    const std::size_t begin = FPos;
    std::size_t p = s[FPos] == u'<' ? FPos + 1 : FPos;
    for (;;) {
      p = FindChar(s, u'<', p);
      if (p == npos || p + 1 >= n) {
        p = n;
        break;
      }
      const char16_t c = s[p + 1];
      if (IsAsciiLetter(c) || c == u'!' || c == u'?' || (c == u'/' && p + 2 < n))
        break;
      ++p;
    }
    FPos = p;
    if (FReport & kReportText) {
      piece = THtmlPiece{};
      piece.Kind = THtmlPieceKind::Text;
      piece.Raw = s.substr(begin, p - begin);
      return true;
    }
  }
  return false;
}

void THtmlTokenizer::ReadAttributes(const THtmlPiece& piece, std::vector<THtmlAttribute>& attributes) {
  attributes.clear();
  if (piece.Kind != THtmlPieceKind::StartTag)
    return;
  const std::u16string_view s = piece.Raw;
  const std::size_t n = s.size() - 1; // the closing '>'
  std::size_t i = 1 + piece.Name.size();
  for (;;) {
    while (i < n && (IsHtmlSpace(s[i]) || s[i] == u'/'))
      ++i;
    if (i >= n)
      return;
    const std::size_t nameStart = i++; // a name may begin with '='
    while (i < n && !IsHtmlSpace(s[i]) && s[i] != u'/' && s[i] != u'=')
      ++i;
    THtmlAttribute attribute{s.substr(nameStart, i - nameStart), {}};
    std::size_t j = i;
    while (j < n && IsHtmlSpace(s[j]))
      ++j;
    if (j < n && s[j] == u'=') {
      ++j;
      while (j < n && IsHtmlSpace(s[j]))
        ++j;
      if (j < n && (s[j] == u'"' || s[j] == u'\'')) {
        const std::size_t close = s.find(s[j], j + 1);
        const std::size_t end = close == npos || close > n ? n : close;
        attribute.RawValue = s.substr(j + 1, end - j - 1);
        i = end + 1;
      } else {
        const std::size_t valueStart = j;
        while (j < n && !IsHtmlSpace(s[j]))
          ++j;
        attribute.RawValue = s.substr(valueStart, j - valueStart);
        i = j;
      }
    }
    attributes.push_back(attribute);
  }
}
