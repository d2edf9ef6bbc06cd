// Fuzzes what reaches the DHT index from outside: an info dictionary a peer sends (hashed here, so that
// it is taken as the torrent's own), the names and paths in it, and a search phrase. Whatever comes in,
// a record's texts clean to valid UTF-8 without control characters, and a phrase becomes an FTS5 query
// of quoted words only.

#include "DhtCrawlRun.h"
#include "DhtIndexStore.h"
#include "FuzzSupport.h"
#include "LuSha1.h"
#include "LuUtf8.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool CleanText(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = lu::Utf8SequenceLength(text, pos);
    if (length == 0)
      return false;
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (length == 1 && (byte < 0x20 || byte == 0x7F))
      return false;
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[pos + 1]) < 0xA0)
      return false;
    pos += length;
  }
  return text.empty() || (text.front() != ' ' && text.back() != ' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TluSha1 sha1;
  sha1.Init();
  sha1.Update(data, static_cast<std::uint32_t>(size));
  TInfoHash hash{};
  sha1.Final(hash.data());
  if (const auto record = IndexRecordFromInfo(hash, bytes)) {
    fuzz::Check(record->InfoHash == hash);
    fuzz::Check(record->FileCount == static_cast<std::int64_t>(record->Files.size()) ||
                record->Files.size() == TDhtIndexStore::kMaxStoredFiles);
    const std::string name = CleanIndexText(record->Name, TDhtIndexStore::kMaxNameBytes);
    fuzz::Check(CleanText(name) && name.size() <= TDhtIndexStore::kMaxNameBytes);
    for (const TIndexedFile& file : record->Files)
      fuzz::Check(CleanText(CleanIndexText(file.Path, TDhtIndexStore::kMaxPathBytes)));
  }
  const std::string clean = CleanIndexText(bytes, 300);
  fuzz::Check(CleanText(clean) && clean.size() <= 300);
  (void)SpacedWords(bytes);
  const std::string query = MatchExpression(bytes);
  // Quoted words separated by single blanks; a quote inside a word is doubled.
  bool inWord = false;
  for (std::size_t i = 0; i < query.size(); ++i) {
    if (!inWord) {
      fuzz::Check(query[i] == '"');
      inWord = true;
    } else if (query[i] == '"') {
      if (i + 1 < query.size() && query[i + 1] == '"') {
        ++i;
      } else {
        inWord = false;
        fuzz::Check(i + 1 == query.size() || (query[i + 1] == ' ' && ++i < query.size()));
      }
    }
  }
  fuzz::Check(!inWord);
  return 0;
}
