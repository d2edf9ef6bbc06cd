#pragma once
// A small streaming HTML tokenizer for the engines' page readers. It builds no tree: each call of Next
// hands back one piece (start tag, end tag or text) as views into the source, so a pass over a result
// page costs one scan of its characters. Comments, doctypes, processing instructions and the contents of
// script, style and the other raw-text elements are skipped; title and textarea contents are text.
// Tag and attribute names are compared ignoring ASCII letter case. Character references are decoded on
// request (DecodeHtmlText), so passes that only look at tag names never pay for it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class THtmlPieceKind { StartTag, EndTag, Text };

/// One attribute of a start tag; both views point into the tokenizer's source.
struct THtmlAttribute {
  std::u16string_view Name;
  std::u16string_view RawValue; // character references not yet decoded; empty for a bare attribute
};

/// One piece of the page. Views point into the tokenizer's source and stay valid as long as it does.
struct THtmlPiece {
  THtmlPieceKind Kind = THtmlPieceKind::Text;
  std::u16string_view Name;  // tag name as written (tags only)
  std::u16string_view Raw;   // text pieces: the raw text; tags: the whole tag from '<' to '>'
  bool SelfClosing = false;  // a start tag written as <name ... />
  bool NeedsDecoding = true; // false for text that must be taken literally
};

/// Which pieces Next reports; skipped pieces cost only their scan.
enum THtmlReport : unsigned {
  kReportStartTags = 1u,
  kReportEndTags = 2u,
  kReportText = 4u,
  kReportAll = 7u,
};

class THtmlTokenizer {
public:
  /// Tokenizes `source`, which must outlive the tokenizer and every piece it hands out.
  explicit THtmlTokenizer(std::u16string_view source, unsigned report = kReportAll);

  /// Changes which pieces the following calls of Next report.
  void SetReport(unsigned report) { FReport = report; }

  /// The next reported piece in page order; false at the end of the source. A tag cut off by the end
  /// of the source is dropped, as a browser does.
  [[nodiscard]] bool Next(THtmlPiece& piece);

  /// The attributes of a start tag piece, in the order written (duplicates kept).
  static void ReadAttributes(const THtmlPiece& piece, std::vector<THtmlAttribute>& attributes);

  /// Position (in code units from 0) just after the last piece read.
  [[nodiscard]] std::size_t Position() const { return FPos; }

private:
  bool ReadTag(THtmlPiece& piece, bool& reportIt);
  void SkipBogus();
  void EnterRawText(std::u16string_view name);

  std::u16string_view FSource;
  std::size_t FPos = 0;
  unsigned FReport;
  // After a start tag of a raw-text element: the element's name; its contents end at its end tag.
  std::u16string_view FRawTextName;
  bool FRawTextIsText = false; // title and textarea contents are text; the other raw texts are skipped
};

/// `name` with its ASCII letters lower-cased: the form tag and attribute names are compared in.
[[nodiscard]] std::u16string LowerAscii(std::u16string_view name);

/// True when `name` equals `lowerAscii` (a lower-case ASCII name) ignoring ASCII letter case.
[[nodiscard]] bool HtmlNameEquals(std::u16string_view name, std::u16string_view lowerAscii);

/// `raw` with its character references decoded: the named references &amp; &lt; &gt; &quot; &apos;
/// &nbsp; and a few other common ones (each with its ';'), and numeric ones &#123; &#x7B; (';' optional).
/// A reference that is not recognised stays as written; numeric references to 0, to surrogates or
/// beyond U+10FFFF become U+FFFD.
[[nodiscard]] std::u16string DecodeHtmlText(std::u16string_view raw);

/// Appends DecodeHtmlText(raw) to `out`.
void AppendDecodedHtmlText(std::u16string& out, std::u16string_view raw);
