#include "LuReadHTMLElement.h"

#include "HtmlTokenizer.h"
#include "LuUtf8.h"

#include <gumbo.h>

#include <algorithm>
#include <vector>

namespace {

bool IsOneOf(std::u16string_view name, std::initializer_list<std::u16string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsVoidElement(std::u16string_view lower) {
  return IsOneOf(lower,
                 {u"area", u"base", u"br", u"col", u"embed", u"hr", u"img", u"input", u"link", u"meta",
                  u"param", u"source", u"track", u"wbr", u"keygen", u"basefont", u"bgsound", u"frame"});
}

// Whether a start tag `starting` closes the open element `top` without an end tag, as the HTML rules
// do for list items, definition terms, table cells and paragraphs followed by a block.
bool ImpliesClose(std::u16string_view top, std::u16string_view starting) {
  if (top == u"li")
    return starting == u"li";
  if (top == u"dt" || top == u"dd")
    return starting == u"dt" || starting == u"dd";
  if (top == u"option")
    return starting == u"option" || starting == u"optgroup";
  if (top == u"td" || top == u"th")
    return IsOneOf(starting, {u"td", u"th", u"tr", u"tbody", u"thead", u"tfoot"});
  if (top == u"tr")
    return IsOneOf(starting, {u"tr", u"tbody", u"thead", u"tfoot"});
  if (top == u"p")
    return IsOneOf(starting, {u"p",      u"div",   u"ul",   u"ol",         u"dl",      u"li",       u"dt",
                              u"dd",     u"table", u"h1",   u"h2",         u"h3",      u"h4",       u"h5",
                              u"h6",     u"pre",   u"form", u"section",    u"article", u"aside",    u"header",
                              u"footer", u"nav",   u"main", u"blockquote", u"address", u"fieldset", u"hr"});
  return false;
}

// An estimate, from the tags alone, of how deep the parser's stack of open elements gets. It errs on
// the high side for pages that leave elements open, which only matters far beyond real pages' depth.
std::size_t EstimateNesting(std::u16string_view page) {
  // An end tag looks this far down the stack for its element; further down it is taken as stray, so a
  // flood of stray end tags costs a bounded time each.
  constexpr std::size_t kEndTagReach = 64;
  THtmlTokenizer tokenizer(page, kReportStartTags | kReportEndTags);
  std::vector<std::u16string> open;
  std::size_t deepest = 0;
  THtmlPiece piece;
  while (tokenizer.Next(piece)) {
    std::u16string name = LowerAscii(piece.Name);
    if (piece.Kind == THtmlPieceKind::StartTag) {
      if (IsVoidElement(name) || piece.SelfClosing)
        continue;
      while (!open.empty() && ImpliesClose(open.back(), name))
        open.pop_back();
      open.push_back(std::move(name));
      deepest = std::max(deepest, open.size());
      if (deepest > TluReadHTMLElement::kMaxNesting)
        return deepest;
    } else {
      const std::size_t reach = std::min(open.size(), kEndTagReach);
      for (std::size_t k = 1; k <= reach; ++k) {
        if (open[open.size() - k] == name) {
          open.resize(open.size() - k);
          break;
        }
      }
    }
  }
  return deepest;
}

// Where a node's own markup ends in the source, for an element whose closing position the parser
// could not give (elements closed by the formatting-element repair rules).
std::size_t SubtreeEnd(const GumboNode* root) {
  std::size_t end = 0;
  std::vector<const GumboNode*> stack{root};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      const GumboElement& e = node->v.element;
      end = std::max<std::size_t>(end, e.start_pos.offset + e.original_tag.length);
      if (e.end_pos.offset >= e.start_pos.offset)
        end = std::max<std::size_t>(end, e.end_pos.offset + e.original_end_tag.length);
      for (unsigned i = 0; i < e.children.length; ++i)
        stack.push_back(static_cast<const GumboNode*>(e.children.data[i]));
    } else if (node->type != GUMBO_NODE_DOCUMENT) {
      const GumboText& t = node->v.text;
      end = std::max<std::size_t>(end, t.start_pos.offset + t.original_text.length);
    }
  }
  return end;
}

bool HasNameOrId(const GumboElement& e, std::string_view name) {
  for (const char* attribute : {"id", "name"}) {
    const GumboAttribute* a = gumbo_get_attribute(&e.attributes, attribute);
    if (a != nullptr && name == a->value)
      return true;
  }
  return false;
}

} // namespace

struct TluReadHTMLElement::TDocument {
  std::string Source; // the parse tree points into it
  GumboOutput* Output = nullptr;
  GumboOptions Options = kGumboDefaultOptions;

  TDocument() {
    // The parser records a copy of its open-element stack with every error; nobody reads them, and on
    // a deeply nested page they would take memory with the square of the depth.
    Options.max_errors = 0;
  }
  ~TDocument() {
    if (Output != nullptr)
      gumbo_destroy_output(&Options, Output);
  }
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;
};

TluReadHTMLElement::TluReadHTMLElement() : FHtmlDoc(std::make_unique<TDocument>()) {}

TluReadHTMLElement::~TluReadHTMLElement() = default;

void TluReadHTMLElement::SetHTML(std::u16string_view text) {
  auto doc = std::make_unique<TDocument>();
  if (EstimateNesting(text) > kMaxNesting)
    throw EluReadHTMLElement("HTML nested deeper than " + std::to_string(kMaxNesting) + " elements");
  doc->Source = lu::ToUtf8(text);
  doc->Output = gumbo_parse_with_options(&doc->Options, doc->Source.data(), doc->Source.size());
  FHtmlDoc = std::move(doc);
}

std::u16string TluReadHTMLElement::GetElementHtml(std::u16string_view name) {
  const std::string wanted = lu::ToUtf8(name);
  const std::string& source = FHtmlDoc->Source;
  if (FHtmlDoc->Output != nullptr) {
    // Depth-first in document order, with an explicit stack: children pushed last to first.
    std::vector<const GumboNode*> stack{FHtmlDoc->Output->root};
    while (!stack.empty()) {
      const GumboNode* node = stack.back();
      stack.pop_back();
      if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
        continue;
      const GumboElement& e = node->v.element;
      // Elements the parser made up have no markup of their own to cut out.
      if (e.original_tag.length > 0 && HasNameOrId(e, wanted)) {
        const std::size_t begin =
            std::min<std::size_t>(e.start_pos.offset + e.original_tag.length, source.size());
        std::size_t end = e.end_pos.offset;
        if (end < begin || end > source.size())
          end = std::clamp(SubtreeEnd(node), begin, source.size());
        return lu::FromUtf8(std::string_view(source).substr(begin, end - begin));
      }
      for (unsigned i = e.children.length; i > 0; --i)
        stack.push_back(static_cast<const GumboNode*>(e.children.data[i - 1]));
    }
  }
  throw EluReadHTMLElement("no element with the id or name \"" + wanted + "\"");
}

std::shared_ptr<IluReadHTMLElement> MakeReadHTMLElement(std::u16string_view text) {
  auto reader = std::make_shared<TluReadHTMLElement>();
  reader->SetHTML(text);
  return reader;
}
