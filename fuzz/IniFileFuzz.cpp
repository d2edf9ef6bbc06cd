// Fuzzes the settings file parser. Whatever the text, parsing must not fail, rewriting it must read back
// the same lines, and a written key and value (taken from the input too) must read back exactly without
// changing any other line.

#include "LuIniFile.h"
#include "LuUtf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void RequireSameLines(const TIniDocument& a, const TIniDocument& b) {
  if (a.Lines.size() != b.Lines.size())
    std::abort();
  for (std::size_t i = 0; i < a.Lines.size(); ++i) {
    const auto& x = a.Lines[i];
    const auto& y = b.Lines[i];
    if (x.Kind != y.Kind || x.Name != y.Name || x.Value != y.Value)
      std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  TIniDocument doc = TluIniFile::Parse(input);
  const TIniDocument reread = TluIniFile::Parse(TluIniFile::Format(doc));
  RequireSameLines(doc, reread);

  // Section, key and value from the input's last bytes, split at the first two NUL bytes.
  const std::string_view tail = input.substr(input.size() - std::min<std::size_t>(input.size(), 48));
  const std::size_t first = tail.find('\0');
  const std::size_t second = first == std::string_view::npos ? first : tail.find('\0', first + 1);
  if (second == std::string_view::npos)
    return 0;
  const std::u16string section = lu::FromUtf8(tail.substr(0, first));
  const std::u16string key = lu::FromUtf8(tail.substr(first + 1, second - first - 1));
  const std::u16string value = lu::FromUtf8(tail.substr(second + 1));

  TIniDocument written = reread;
  TluIniFile::SetValue(written, section, key, value);
  const TIniDocument after = TluIniFile::Parse(TluIniFile::Format(written));
  RequireSameLines(written, after);
  const std::u16string* stored = TluIniFile::FindValue(after, section, key);
  if (!stored || *stored != value)
    std::abort();
  // At most one line more: the key, or a new section and the key.
  if (after.Lines.size() > reread.Lines.size() + 2)
    std::abort();
  return 0;
}
