#pragma once
// The magnet link field of a hit. A link longer than the field is cut between its parameters, never
// inside one: a cut "%XX" escape or half a tracker address gives a client a wrong name or a tracker that
// does not exist, where a link without them still finds the torrent. Every engine fills the field through
// Assign, so each gets the rule without doing anything.

#include "ShortString.h"

#include <string>
#include <string_view>

/// `link` as the field holds it at most `capacity` bytes: the whole link when it fits; else the part up to
/// "?" with the whole parameters that fit, the first "xt=urn:btih:" first (the hash is what finds the
/// torrent), then the others in their order up to the first that does not fit. A text without "?" is no
/// magnet link and is cut at a character boundary, as any text.
[[nodiscard]] inline std::string MagnetFieldText(std::string_view link, std::size_t capacity) {
  if (link.size() <= capacity)
    return std::string(link);
  const std::size_t query = link.find('?');
  if (query == std::string_view::npos || query + 1 > capacity)
    return std::string(lu::Utf8Cut(link, capacity));
  std::string field(link.substr(0, query + 1));
  const std::size_t head = field.size();
  std::string_view hash;
  std::string_view rest = link.substr(query + 1);
  const auto append = [&](std::string_view parameter) {
    const std::size_t need = parameter.size() + (field.size() > head ? 1 : 0);
    if (field.size() + need > capacity)
      return false;
    if (field.size() > head)
      field += '&';
    field += parameter;
    return true;
  };
  for (std::string_view scan = rest; !scan.empty();) {
    const std::size_t end = scan.find('&');
    const std::string_view parameter = scan.substr(0, end);
    if (parameter.starts_with("xt=urn:btih:")) {
      hash = parameter;
      break;
    }
    scan = end == std::string_view::npos ? std::string_view() : scan.substr(end + 1);
  }
  if (!hash.empty() && !append(hash))
    return field;
  while (!rest.empty()) {
    const std::size_t end = rest.find('&');
    const std::string_view parameter = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (parameter.empty() || parameter.data() == hash.data())
      continue;
    if (!append(parameter))
      break;
  }
  return field;
}

/// TSearchResultTag's Magnet: a TShortString<72> whose texts are cut by MagnetFieldText.
class TMagnetField : public TShortString<72> {
public:
  TMagnetField() = default;
  TMagnetField(std::string_view link) { Assign(link); }
  TMagnetField(const char* link) { Assign(link == nullptr ? std::string_view() : std::string_view(link)); }
  TMagnetField(const std::string& link) { Assign(link); }

  void Assign(std::string_view link) { TShortString<72>::Assign(MagnetFieldText(link, kCapacity)); }
  void AssignUtf16(std::u16string_view link) { Assign(lu::ToUtf8(link)); }
  [[nodiscard]] static TMagnetField FromUtf16(std::u16string_view link) {
    TMagnetField field;
    field.AssignUtf16(link);
    return field;
  }
};

static_assert(sizeof(TMagnetField) == 73 && alignof(TMagnetField) == 1);
