/*
 * Turns text into JSON string literals and builds one JSON object by appending each key and value
 * to a growing text that starts as "{". Str closes a copy with "}", so more pairs can still be
 * added afterwards. Keys are not checked for repeats.
 */
#include "CliJson.h"

#include "LuUtf8.h"

#include <cstdio>

namespace cli {

std::string JsonQuote(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    // A length of 0 marks a byte that starts no valid UTF-8 sequence; only that one byte is
    // replaced, and the scan resumes at the next byte.
    const std::size_t len = lu::Utf8SequenceLength(text, i);
    if (len == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (len > 1) {
      out.append(text.substr(i, len));
      i += len;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i++]);
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  out += '"';
  return out;
}

void TJsonObject::Key(std::string_view key) {
  // Anything past the opening brace means a pair is already written, so a comma separates the two,
  // as in {"a":1,"b":true}.
  if (FText.size() > 1)
    FText += ',';
  FText += JsonQuote(key);
  FText += ':';
}

TJsonObject& TJsonObject::Add(std::string_view key, std::string_view value) {
  Key(key);
  FText += JsonQuote(value);
  return *this;
}

TJsonObject& TJsonObject::Add(std::string_view key, std::int64_t value) {
  Key(key);
  FText += std::to_string(value);
  return *this;
}

TJsonObject& TJsonObject::Add(std::string_view key, bool value) {
  Key(key);
  FText += value ? "true" : "false";
  return *this;
}

TJsonObject& TJsonObject::AddRaw(std::string_view key, std::string_view json) {
  Key(key);
  FText += json;
  return *this;
}

} // namespace cli
