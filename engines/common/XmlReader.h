#pragma once
// The one XML reader of the engines: a streaming read of an answer (a Torznab result, an RSS or Atom feed)
// on expat. Pages come from outside, so the reader refuses what a feed never needs and an attacker would
// use: a document type declaration (and with it every entity declaration, so no entity is ever expanded
// and nothing external is fetched), input over a size cap, elements nested without end, and a read that
// goes on past its deadline. A refusal or a malformed document stops the read with the parser's reason and
// position.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

/// The attributes of one start tag, as expat hands them: name, value, name, value, ..., null.
class TXmlAttributes {
public:
  explicit TXmlAttributes(const char** pairs) : FPairs(pairs) {}
  /// The value of the first attribute whose local name (the part after any prefix) is `localName`, or null.
  [[nodiscard]] const char* Find(std::string_view localName) const;

private:
  const char** FPairs;
};

/// Receives the elements of a document in order. `name` is the element's name as written, prefix
/// included ("torznab:attr"); LocalName() gives the part after the prefix.
class TXmlHandler {
public:
  virtual ~TXmlHandler() = default;
  /// True when the element's text is wanted at its end; a reader that skips most texts (descriptions,
  /// comments) saves collecting them.
  virtual bool OnStart(std::string_view name, const TXmlAttributes& attributes) = 0;
  /// `text` is the text of a leaf element (all a feed's fields are leaves), entities and CDATA resolved,
  /// not trimmed; empty for an element with children, and when OnStart did not want it.
  virtual void OnEnd(std::string_view name, std::string_view text) = 0;
};

/// The part of a qualified name after its last ':' (the whole name when it has none).
[[nodiscard]] std::string_view LocalName(std::string_view name);

/// How a read ended.
struct TXmlRead {
  bool Ok = false;
  std::string
      Reason; ///< why not: the parser's words or the refusal ("document type declarations are refused")
  unsigned long Line = 0;   ///< 1-based line of the failure
  unsigned long Column = 0; ///< 0-based column of the failure, in bytes
  /// "XML: <Reason> at line L, column C"; empty when Ok.
  [[nodiscard]] std::string Text() const;
};

struct TXmlLimits {
  std::size_t MaxBytes = std::size_t{64} << 20; ///< a larger document is refused before it is read
  std::size_t MaxDepth = 256;                   ///< deeper nesting stops the read
  /// The read stops when this passes (checked between pieces of about 256 KiB); max(): no deadline.
  std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
};

/// Reads `document` (UTF-8 unless its declaration names another encoding expat knows) into `handler`.
/// Never throws for bad input; what the handler throws passes on.
[[nodiscard]] TXmlRead ReadXml(std::string_view document, TXmlHandler& handler,
                               const TXmlLimits& limits = {});
