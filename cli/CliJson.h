#pragma once
// Minimal JSON text output for quillon-cli: one object per line, keys in the order written.

#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

/// `text` as a JSON string literal with quotes. Bytes that are not valid UTF-8 become U+FFFD so the
/// output always parses.
[[nodiscard]] std::string JsonQuote(std::string_view text);

/// Builds one JSON object: Add(...) in order, then Str().
class TJsonObject {
public:
  TJsonObject& Add(std::string_view key, std::string_view value);
  TJsonObject& Add(std::string_view key, const char* value) { return Add(key, std::string_view(value)); }
  TJsonObject& Add(std::string_view key, std::int64_t value);
  TJsonObject& Add(std::string_view key, int value) { return Add(key, static_cast<std::int64_t>(value)); }
  TJsonObject& Add(std::string_view key, bool value);
  /// Adds an already encoded JSON value (an array or a nested object).
  TJsonObject& AddRaw(std::string_view key, std::string_view json);
  [[nodiscard]] std::string Str() const { return FText + "}"; }

private:
  void Key(std::string_view key);
  std::string FText = "{";
};

} // namespace cli
