#pragma once
// Reads one element of an HTML document: the inner HTML of the first element whose id or name is a
// given text, cut from the original markup (what the page had, not a re-serialisation). Built on the
// gumbo HTML5 parser, so the element's extent is the one a browser would give it.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

/// Raised when no element carries the asked name, or when a document is refused (nesting too deep).
class EluReadHTMLElement : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class IluReadHTMLElement {
public:
  virtual ~IluReadHTMLElement() = default;
  /// The inner HTML of the first element (in document order) whose id or name attribute equals `name`
  /// exactly. Throws EluReadHTMLElement when there is none.
  [[nodiscard]] virtual std::u16string GetElementHtml(std::u16string_view name) = 0;
  /// Replaces the document by `text`. Throws EluReadHTMLElement for a document nested deeper than
  /// the reader accepts.
  virtual void SetHTML(std::u16string_view text) = 0;
};

class TluReadHTMLElement final : public IluReadHTMLElement {
public:
  /// Starts with an empty document.
  TluReadHTMLElement();
  ~TluReadHTMLElement() override;
  TluReadHTMLElement(const TluReadHTMLElement&) = delete;
  TluReadHTMLElement& operator=(const TluReadHTMLElement&) = delete;

  [[nodiscard]] std::u16string GetElementHtml(std::u16string_view name) override;
  void SetHTML(std::u16string_view text) override;

  /// Documents whose elements nest deeper than this are refused: the parser's time grows with the
  /// square of the nesting depth, and a hostile page could otherwise stall a search for minutes.
  static constexpr std::size_t kMaxNesting = 2000;

private:
  struct TDocument;
  std::unique_ptr<TDocument> FHtmlDoc;
};

/// A new reader loaded with `text` (see SetHTML); it is freed with its last reference.
[[nodiscard]] std::shared_ptr<IluReadHTMLElement> MakeReadHTMLElement(std::u16string_view text);
