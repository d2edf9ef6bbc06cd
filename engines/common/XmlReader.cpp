#include "XmlReader.h"

#include <expat.h>

#include <memory>
#include <vector>

namespace {

constexpr std::size_t kPieceBytes = 256u << 10;

struct TParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// What the expat callbacks share during one read.
struct TReadState {
  XML_Parser Parser = nullptr;
  TXmlHandler* Handler = nullptr;
  std::size_t MaxDepth = 0;
  // Text of the innermost open element since its start or its last child's end; reused, so a read of a
  // large page allocates it only a few times.
  std::string Text;
  std::size_t Depth = 0;
  bool Collect = false; // the innermost open element wants its text
  std::string Refusal;  // set when a callback stopped the parser
};

void Refuse(TReadState& state, const char* reason) {
  if (state.Refusal.empty())
    state.Refusal = reason;
  XML_StopParser(state.Parser, XML_FALSE);
}

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto& state = *static_cast<TReadState*>(user);
  if (++state.Depth > state.MaxDepth) {
    Refuse(state, "elements nested too deeply");
    return;
  }
  state.Text.clear();
  state.Collect = state.Handler->OnStart(name, TXmlAttributes(attributes));
}

void XMLCALL OnEnd(void* user, const XML_Char* name) {
  auto& state = *static_cast<TReadState*>(user);
  --state.Depth;
  state.Handler->OnEnd(name, state.Text);
  state.Text.clear();
  // Text after a child belongs to the parent, which a feed never asks for (mixed content).
  state.Collect = false;
}

void XMLCALL OnText(void* user, const XML_Char* text, int length) {
  auto& state = *static_cast<TReadState*>(user);
  if (state.Collect)
    state.Text.append(text, static_cast<std::size_t>(length));
}

// A feed has no business declaring a document type: refusing it refuses every entity declaration with it,
// so nothing is expanded (no "billion laughs") and nothing external is loaded.
void XMLCALL OnDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  Refuse(*static_cast<TReadState*>(user), "document type declarations are refused");
}

void XMLCALL OnEntityDecl(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*) {
  Refuse(*static_cast<TReadState*>(user), "entity declarations are refused");
}

} // namespace

const char* TXmlAttributes::Find(std::string_view localName) const {
  if (FPairs == nullptr)
    return nullptr;
  for (const char** p = FPairs; p[0] != nullptr && p[1] != nullptr; p += 2) {
    if (LocalName(p[0]) == localName)
      return p[1];
  }
  return nullptr;
}

std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string TXmlRead::Text() const {
  if (Ok)
    return {};
  return "XML: " + Reason + " at line " + std::to_string(Line) + ", column " + std::to_string(Column);
}

TXmlRead ReadXml(std::string_view document, TXmlHandler& handler, const TXmlLimits& limits) {
  TXmlRead read;
  if (document.size() > limits.MaxBytes) {
    read.Reason = "document over " + std::to_string(limits.MaxBytes >> 20) + " MiB";
    read.Line = 1;
    return read;
  }
  std::unique_ptr<XML_ParserStruct, TParserDeleter> parser(XML_ParserCreate(nullptr));
  if (!parser) {
    read.Reason = "out of memory";
    return read;
  }
  TReadState state;
  state.Parser = parser.get();
  state.Handler = &handler;
  state.MaxDepth = limits.MaxDepth;
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), &OnStart, &OnEnd);
  XML_SetCharacterDataHandler(parser.get(), &OnText);
  XML_SetStartDoctypeDeclHandler(parser.get(), &OnDoctype);
  XML_SetEntityDeclHandler(parser.get(), &OnEntityDecl);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

  std::size_t at = 0;
  bool ok = true;
  do {
    if (std::chrono::steady_clock::now() > limits.Deadline) {
      state.Refusal = "read past its deadline";
      ok = false;
      break;
    }
    const std::size_t n = std::min(kPieceBytes, document.size() - at);
    const bool last = at + n == document.size();
    if (XML_Parse(parser.get(), document.data() + at, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
      ok = false;
      break;
    }
    at += n;
  } while (at < document.size());
  if (ok && document.empty()) {
    // expat needs one final call to report an empty document.
    ok = XML_Parse(parser.get(), "", 0, XML_TRUE) == XML_STATUS_OK;
  }
  read.Line = static_cast<unsigned long>(XML_GetCurrentLineNumber(parser.get()));
  read.Column = static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser.get()));
  if (ok) {
    read.Ok = true;
    read.Line = read.Column = 0;
    return read;
  }
  read.Reason = !state.Refusal.empty() ? state.Refusal : XML_ErrorString(XML_GetErrorCode(parser.get()));
  return read;
}
