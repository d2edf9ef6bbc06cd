/*
 * Keeps one process-wide translator pointer, which SetTextTranslator publishes with release
 * ordering and TranslateText reads with acquire ordering. TranslateText falls back to the UTF-8
 * source, converted to UTF-16, when no translator is set or the translator returns an empty
 * string. FormatText replaces %1..%9 in one left-to-right pass.
 */
#include "LuText.h"

#include <atomic>

#include "LuUtf8.h"

namespace lu {

namespace {

std::atomic<TTextTranslator> gTranslator{nullptr};

} // namespace

void SetTextTranslator(TTextTranslator translator) {
  gTranslator.store(translator, std::memory_order_release);
}

std::u16string TranslateText(const char* context, const char* source) {
  if (const TTextTranslator translator = gTranslator.load(std::memory_order_acquire)) {
    std::u16string translated = translator(context, source);
    if (!translated.empty())
      return translated;
  }
  return FromUtf8(source);
}

std::u16string FormatText(std::u16string_view pattern, std::initializer_list<std::u16string_view> args) {
  std::u16string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'9') {
      const std::size_t index = static_cast<std::size_t>(pattern[i + 1] - u'1');
      // A number beyond the argument count falls through and the placeholder is copied as it is.
      // "%1 of %2" with {"a%2"} gives "a%2 of %2".
      if (index < args.size()) {
        out += *(args.begin() + index);
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

} // namespace lu
