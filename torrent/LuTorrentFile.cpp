#include "LuTorrentFile.h"

#include "LuBencode.h"
#include "LuFileReader.h"
#include "LuSha1.h"
#include "LuText.h"
#include "LuUtf8.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <istream>
#include <span>

namespace {

// The keys the reader acts on. A string anywhere in the scanned bytes that equals one of them (whole,
// case-sensitive) is taken as that key.
enum class TKey {
  None,
  Announce,
  Comment,
  CreationDate,
  Info,
  Pieces,
  Name,
  NameUtf8,
  AnnounceList,
  CreatedBy,
  Files,
  Codepage,
  Length,
  Path,
  PathUtf8,
  Publisher,
  PublisherUrl,
  FileTree,
};

[[gnu::always_inline]] inline TKey LookupKey(std::string_view s) {
  switch (s.size()) {
  case 4:
    return s == "info" ? TKey::Info : s == "name" ? TKey::Name : s == "path" ? TKey::Path : TKey::None;
  case 5:
    return s == "files" ? TKey::Files : TKey::None;
  case 6:
    return s == "pieces" ? TKey::Pieces : s == "length" ? TKey::Length : TKey::None;
  case 7:
    return s == "comment" ? TKey::Comment : TKey::None;
  case 8:
    return s == "announce" ? TKey::Announce : s == "codepage" ? TKey::Codepage : TKey::None;
  case 9:
    return s == "publisher" ? TKey::Publisher : s == "file tree" ? TKey::FileTree : TKey::None;
  case 10:
    return s == "name.utf-8"   ? TKey::NameUtf8
           : s == "created by" ? TKey::CreatedBy
           : s == "path.utf-8" ? TKey::PathUtf8
                               : TKey::None;
  case 13:
    return s == "creation date"   ? TKey::CreationDate
           : s == "announce-list" ? TKey::AnnounceList
           : s == "publisher-url" ? TKey::PublisherUrl
                                  : TKey::None;
  default:
    return TKey::None;
  }
}

// Why the scan stopped; the message ends in the byte position, as EBencode's do.
class EScan : public std::runtime_error {
public:
  EScan(const std::string& message, std::size_t position)
      : std::runtime_error(message + " at byte " + std::to_string(position)) {}
  explicit EScan(const std::string& message) : std::runtime_error(message) {}
};

bool IsNumericBytes(std::string_view token) {
  if (token.empty())
    return false;
  for (const char c : token)
    if ((c < '0' || c > '9') && c != '-')
      return false;
  return true;
}

// Whether `element` contains "padding_file". Every path element is checked, so the search keys on the
// '_' inside the mark, which ordinary names rarely hold, and lets memchr skip the rest.
bool HasPaddingMark(std::string_view element) {
  static constexpr std::string_view kMark = "padding_file";
  constexpr std::size_t kUnderscore = 7;
  if (element.size() < kMark.size())
    return false;
  const char* const begin = element.data();
  const char* const last = begin + element.size() - (kMark.size() - kUnderscore); // last '_' that can fit
  for (const char* p = begin + kUnderscore; p <= last;) {
    p = static_cast<const char*>(std::memchr(p, '_', static_cast<std::size_t>(last - p) + 1));
    if (p == nullptr)
      return false;
    if (std::memcmp(p - kUnderscore, kMark.data(), kMark.size()) == 0)
      return true;
    ++p;
  }
  return false;
}

bool IsAscii(std::string_view bytes) {
  // Eight bytes at a time, no early exit: the texts are short, and a byte loop cost as much as the rest of
  // a file entry. The last word overlaps the one before it rather than ending in a byte loop.
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const char* const p = bytes.data();
  const std::size_t n = bytes.size();
  if (n < 8) {
    unsigned char any = 0;
    for (std::size_t i = 0; i < n; ++i)
      any |= static_cast<unsigned char>(p[i]);
    return any < 0x80;
  }
  std::uint64_t any = 0;
  std::uint64_t word = 0;
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    std::memcpy(&word, p + i, 8);
    any |= word;
  }
  std::memcpy(&word, p + n - 8, 8);
  any |= word;
  return (any & kHighBits) == 0;
}

bool IsValidUtf8(std::string_view bytes) {
  if (IsAscii(bytes))
    return true;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = lu::Utf8SequenceLength(bytes, i);
    if (n == 0)
      return false;
    i += n;
  }
  return true;
}

// Bytes of a file entry field: well-formed UTF-8 (anything else through U+FFFD), cut at a character
// boundary.
std::string ShortText(std::string_view bytes) {
  // Copied through assign, whose copy is the library's: built in place, the copy of a length known to be
  // short became a "rep movsq", slower than the whole rest of a file entry.
  std::string text;
  if (IsAscii(bytes)) {
    text.assign(bytes.data(), std::min(bytes.size(), TBencodFile::kShortTextBytes));
  } else if (IsValidUtf8(bytes)) {
    const std::string_view cut = lu::Utf8Cut(bytes, TBencodFile::kShortTextBytes);
    text.assign(cut.data(), cut.size());
  } else {
    const std::string clean = lu::ToUtf8(lu::FromUtf8(bytes));
    const std::string_view cut = lu::Utf8Cut(clean, TBencodFile::kShortTextBytes);
    text.assign(cut.data(), cut.size());
  }
  return text;
}

std::string HexUpper(const std::uint8_t* bytes, std::size_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

} // namespace

// The forward scan over a torrent's bytes. It does not follow the nesting: every run of digits before a
// ':' is a string length, each string read is compared with the known keys, and a key starts the small
// reader for its value. What the structure decides (where "info" is, whether it holds one file or a list)
// comes from FindBencodeInfo.
class TTorrentScan {
public:
  TTorrentScan(TluTorrentFile& torrent, std::string_view data, const TBencodeInfo& info)
      : T(torrent), D(data), Info(info) {}

  void Run() {
    Pos = 1;
    while (NextColon(Pos)) {
      const std::int64_t length = Length();
      if (length > 0) {
        const std::string_view key = ReadString(length);
        Act(LookupKey(key));
      }
    }
  }

private:
  // The run of ASCII digits at the end of a reader's token, which is all the length rule looks at.
  struct TDigits {
    std::uint64_t Value = 0;
    std::size_t Count = 0;
    bool TooLarge = false;
    void Reset() {
      Value = 0;
      Count = 0;
      TooLarge = false;
    }
    void Add(char c, std::size_t limit) {
      if (c < '0' || c > '9') {
        Reset();
        return;
      }
      ++Count;
      // No string can be longer than the file, so a larger value is refused when it is used, however many
      // digits follow; this also keeps the value far from overflowing.
      if (!TooLarge) {
        Value = Value * 10 + static_cast<std::uint64_t>(c - '0');
        TooLarge = Value > limit;
      }
    }
  };

  // For readers whose token matters only at ':': moves past the next ':' and sets Digits from the digits
  // just before it, going back no further than `tokenStart`. False (at the end) when no ':' is left.
  bool NextColon(std::size_t tokenStart) {
    if (Pos >= D.size())
      return false;
    // The next ':' is nearly always a few bytes on (after a value's "e" and a key's length), nearer than a
    // call to memchr is worth; memchr takes over past the first bytes.
    const char* p = D.data() + Pos;
    const char* const end = D.data() + D.size();
    const char* const near = end - p > 16 ? p + 16 : end;
    while (p != near && *p != ':')
      ++p;
    if (p == near) {
      p = p == end ? nullptr
                   : static_cast<const char*>(std::memchr(p, ':', static_cast<std::size_t>(end - p)));
      if (p == nullptr) {
        Pos = D.size();
        return false;
      }
    }
    const auto colon = static_cast<std::size_t>(p - D.data());
    std::size_t first = colon;
    while (first > tokenStart && D[first - 1] >= '0' && D[first - 1] <= '9')
      --first;
    Digits.Reset();
    for (std::size_t i = first; i < colon; ++i)
      Digits.Add(D[i], D.size());
    Pos = colon + 1;
    return true;
  }

  // The length rule: the trailing digits of the token as a number, -1 when there are none.
  // Pos is just past the ':' that ended the digits.
  std::int64_t Length() const {
    if (Digits.Count == 0)
      return -1;
    if (Digits.TooLarge || Digits.Value > D.size() - Pos)
      throw EScan("declared length past the end", Pos - 1 - Digits.Count);
    return static_cast<std::int64_t>(Digits.Value);
  }

  std::string_view ReadString(std::int64_t length) {
    const auto n = static_cast<std::size_t>(length);
    if (n > D.size() - Pos)
      throw EScan("declared length past the end", Pos);
    const std::string_view s = D.substr(Pos, n);
    Pos += n;
    return s;
  }

  void Act(TKey key) {
    switch (key) {
    case TKey::Announce:
      T.FAnnounce = lu::FromUtf8(ReadTextValue());
      break;
    case TKey::Comment:
      T.Fcomment = lu::FromUtf8(ReadTextValue());
      break;
    case TKey::CreatedBy:
      T.FCreatedby = lu::FromUtf8(ReadTextValue());
      break;
    case TKey::Publisher:
      T.FPublisher = lu::FromUtf8(ReadTextValue());
      break;
    case TKey::PublisherUrl:
      T.FPublisherUrl = lu::FromUtf8(ReadTextValue());
      break;
    case TKey::CreationDate: {
      const std::int64_t seconds = ReadInteger();
      T.FCreationSeconds = seconds;
      T.FCreationdate =
          seconds > 0 ? 25569.0 + static_cast<double>(seconds) / 86400.0 : static_cast<double>(seconds);
      break;
    }
    case TKey::Info:
      // The hash comes from the structure; an "info" whose place the structure could not show cannot be
      // hashed, and a torrent without its info hash is of no use.
      if (Info.Status == TBencodeInfo::TStatus::TopMalformed)
        throw EScan(Info.Error);
      break;
    case TKey::FileTree:
      // Its keys are file and folder names, not keys: a file called "name" or "files" must not act.
      SkipValue();
      break;
    case TKey::Pieces:
      ReadPieces();
      break;
    case TKey::Name:
    case TKey::NameUtf8: {
      const std::string_view value = ReadTextValue();
      T.FName = lu::FromUtf8(value);
      AddNameEntry(key == TKey::NameUtf8, value);
      break;
    }
    case TKey::AnnounceList:
      ReadAnnounceList();
      break;
    case TKey::Files:
      ReadFileList();
      break;
    case TKey::Length:
      PendingSize = ReadInteger();
      break;
    case TKey::None:
    case TKey::Codepage:
    case TKey::Path:
    case TKey::PathUtf8:
      break;
    }
  }

  // Moves past the value at Pos when it is well formed; otherwise leaves Pos for the scan to go on from.
  void SkipValue() {
    try {
      Pos = BencodeValueEnd(D, Pos);
    } catch (const EBencode&) {
    }
  }

  // A string value; empty when an 'e' comes first (an integer value) or the bytes run out.
  std::string_view ReadTextValue() {
    Digits.Reset();
    while (Pos < D.size()) {
      const char c = D[Pos++];
      if (c == ':') {
        const std::int64_t length = Length();
        if (length <= 0)
          continue; // the token stays, so digits after the ':' extend its run
        return ReadString(length);
      }
      if (c == 'e')
        return {};
      Digits.Add(c, D.size());
    }
    return {};
  }

  // The token between the last 'i' and the next 'e' as a signed 64-bit number; 0 when it is not made of
  // digits and minus signs, an error when it is but does not form a number that fits.
  std::int64_t ReadInteger() {
    std::size_t start = Pos;
    while (Pos < D.size()) {
      const char c = D[Pos++];
      if (c == 'i') {
        start = Pos;
      } else if (c == 'e') {
        const std::string_view token = D.substr(start, Pos - 1 - start);
        // IsNumeric's rule (not empty, only digits and minus signs) applied to the bytes directly: this
        // runs once per file entry, and a byte outside ASCII fails it either way.
        if (!IsNumericBytes(token))
          return 0;
        // Positions name the 'i' that opens the integer, as the structure check's do.
        return ToInt64(token, start > 0 && D[start - 1] == 'i' ? start - 1 : start);
      }
    }
    return 0;
  }

  static std::int64_t ToInt64(std::string_view token, std::size_t position) {
    const bool negative = token[0] == '-';
    const std::string_view digits = token.substr(negative ? 1 : 0);
    if (digits.empty())
      throw EScan("not an integer", position);
    std::uint64_t value = 0;
    // Eighteen digits cannot leave 63 bits, so the usual sizes skip the overflow check.
    if (digits.size() <= 18) {
      for (const char c : digits) {
        if (c == '-')
          throw EScan("not an integer", position);
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
      }
      return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
    }
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::uint64_t{INT64_MAX};
    for (const char c : digits) {
      // A minus sign past the first byte is checked here rather than searched for first: this runs for
      // every file size.
      if (c == '-')
        throw EScan("not an integer", position);
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (value > (limit - digit) / 10)
        throw EScan("integer does not fit in 64 bits", position);
      value = value * 10 + digit;
    }
    return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
  }

  void ReadPieces() {
    while (NextColon(Pos)) {
      const std::int64_t length = Length();
      if (length > 0) {
        T.FPiecesStream.assign(ReadString(length));
        return;
      }
    }
  }

  void ReadAnnounceList() {
    for (std::size_t tokenStart = Pos; NextColon(tokenStart); tokenStart = Pos) {
      const std::size_t colon = Pos - 1;
      // "ee" ends the last tier and the list; the digits after it belong to the next key, which the main
      // scan reads from the second 'e' on.
      if (colon - tokenStart >= 2 && D[tokenStart] == 'e' && D[tokenStart + 1] == 'e') {
        Pos = tokenStart + 1;
        return;
      }
      const std::int64_t length = Length();
      if (length > 0) {
        const std::size_t prefixStart = colon - Digits.Count;
        const std::string_view text = ReadString(length);
        const TKey key = LookupKey(text);
        if (key == TKey::Comment || key == TKey::Info || key == TKey::Name || key == TKey::NameUtf8 ||
            key == TKey::CreatedBy) {
          Pos = prefixStart;
          return;
        }
        if (T.FAnnounces.size() >= TluTorrentFile::kMaxAnnounces)
          throw EScan("more than " + std::to_string(TluTorrentFile::kMaxAnnounces) + " trackers", Pos);
        AddToStringArray(T.FAnnounces, lu::FromUtf8(text));
      }
    }
  }

  void ReadFileList() {
    TBencodFile entry;
    bool padding = false;
    while (NextColon(Pos)) {
      const std::int64_t length = Length();
      if (length > 0) {
        const std::string_view text = ReadString(length);
        const TKey key = LookupKey(text);
        if (key == TKey::Name) {
          Pos -= 6; // back onto the '4' of "4:name", for the main scan to read
          return;
        }
        if (key == TKey::Length) {
          entry = TBencodFile{};
          entry.Size = ReadInteger();
        } else if (key == TKey::Path) {
          ReadPath(entry, padding);
          padding = false;
        } else if (text == "attr") {
          // Clients mark alignment padding with an "attr" holding 'p'; it comes before "length".
          padding = ReadTextValue().find('p') != std::string_view::npos;
        } else if (key != TKey::Info) {
          // Any other member's value is a value: the elements of "path.utf-8" or "symlink path" may be
          // "name" or "path" and must not act as keys. "info" (a file list outside it) is walked as before.
          SkipValue();
        }
      }
    }
  }

  void ReadPath(TBencodFile& entry, bool padding) {
    Elements.clear();
    // The position and the digits live in locals here, the one loop that runs over every byte of every
    // path, so they stay in registers; Length and ReadString are spelled out for the same reason.
    const std::size_t size = D.size();
    std::size_t pos = Pos;
    TDigits digits;
    bool closed = false;
    while (pos < size) {
      const char c = D[pos++];
      if (c == ':') {
        if (digits.Count > 0) {
          if (digits.TooLarge || digits.Value > size - pos)
            throw EScan("declared length past the end", pos - 1 - digits.Count);
          const auto length = static_cast<std::size_t>(digits.Value);
          if (length > 0) {
            const std::string_view element = D.substr(pos, length);
            pos += length;
            if (!HasPaddingMark(element))
              Elements.push_back(element);
          }
        }
        digits.Reset();
      } else if (c == 'e') {
        closed = true;
        break;
      } else {
        digits.Add(c, size);
      }
    }
    Pos = pos;
    Digits = digits;
    if (!closed || Elements.empty() || padding)
      return;
    // The entry's texts are set again by the next "path"; only its size must stay.
    AddPathEntry(entry, Elements);
  }

public:
  // The entries of a v2-only torrent, from its "file tree".
  void ReadFileTree() {
    ForEachFileTreeFile(D, Info.FileTree, [&](std::span<const std::string_view> names, std::int64_t length) {
      TBencodFile entry;
      entry.Size = length;
      if (!names.empty())
        AddPathEntry(entry, names);
    });
  }

private:
  // Appends `entry` with the folders and name of `elements` (not empty); a file without a name is left out.
  void AddPathEntry(TBencodFile& entry, std::span<const std::string_view> elements) {
    // One folder, the usual case, is taken as it stands rather than copied first.
    std::string_view folder;
    if (elements.size() == 2) {
      folder = elements[0];
    } else {
      Folder.clear();
      for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
        if (i > 0)
          Folder += '/';
        Folder += elements[i];
      }
      folder = Folder;
    }
    entry.Path = ShortText(folder);
    entry.FileName = ShortText(elements.back());
    if (entry.FileName.empty())
      return;
    if (T.FFiles.size() >= TluTorrentFile::kMaxFiles)
      throw EScan("more than " + std::to_string(TluTorrentFile::kMaxFiles) + " files", Pos);
    T.FFiles.push_back(std::move(entry));
  }

  // A single-file torrent lists its one file through "name" and "length". A torrent with a "files" list
  // (hybrid ones included, whose "file tree" also holds "length" keys) gets no entry from its name, and
  // "name.utf-8" renames the one entry instead of adding a second.
  void AddNameEntry(bool utf8, std::string_view value) {
    if (Info.Status != TBencodeInfo::TStatus::Found || Info.HasFiles || !Info.HasLength || PendingSize <= 0)
      return;
    if (NameEntry < 0) {
      if (T.FFiles.size() >= TluTorrentFile::kMaxFiles)
        throw EScan("more than " + std::to_string(TluTorrentFile::kMaxFiles) + " files", Pos);
      T.FFiles.push_back(TBencodFile{.Path = {}, .FileName = ShortText(value), .Size = PendingSize});
      NameEntry = static_cast<std::ptrdiff_t>(T.FFiles.size()) - 1;
      NameEntryUtf8 = utf8;
    } else if (utf8 || !NameEntryUtf8) {
      TBencodFile& entry = T.FFiles[static_cast<std::size_t>(NameEntry)];
      entry.FileName = ShortText(value);
      entry.Size = PendingSize;
      NameEntryUtf8 = NameEntryUtf8 || utf8;
    }
  }

  TluTorrentFile& T;
  std::string_view D;
  const TBencodeInfo& Info;
  std::size_t Pos = 0;
  TDigits Digits;
  std::int64_t PendingSize = 0;
  std::ptrdiff_t NameEntry = -1;
  bool NameEntryUtf8 = false;
  std::vector<std::string_view> Elements;
  std::string Folder;
};

void TluTorrentFile::Clear() {
  FFiles.clear();
  FAnnounces.clear();
  FPiecesStream.clear();
  FName.clear();
  FCreatedby.clear();
  FAnnounce.clear();
  Fcomment.clear();
  FPublisher.clear();
  FPublisherUrl.clear();
  FInfoHask.clear();
  FCreationdate = 0;
  FCreationSeconds = 0;
  FV2Only = false;
}

std::int64_t TluTorrentFile::TotalSize() const {
  std::int64_t total = 0;
  for (const TBencodFile& file : FFiles) {
    // Sizes come from the file: a crafted torrent can make their sum leave 64 bits.
    if (__builtin_add_overflow(total, file.Size, &total))
      total = file.Size > 0 ? INT64_MAX : INT64_MIN;
  }
  return total;
}

bool TluTorrentFile::LoadFromBytes(std::string_view data) {
  Clear();
  FLoaded = false;
  FLoadError.clear();
  if (data.empty())
    throw EReadError();
  if (data[0] != 'd') {
    FLoadError = "not a bencoded dictionary at byte 0";
    return false;
  }
  if (data.size() > kMaxTorrentBytes) {
    FLoadError = "File is larger than " + TluFileReader::SizeText(kMaxTorrentBytes);
    return false;
  }
  try {
    const TBencodeInfo info = FindBencodeInfo(data);
    if (info.Status == TBencodeInfo::TStatus::InfoMalformed) {
      FLoadError = info.Error;
      return false;
    }
    if (info.Status == TBencodeInfo::TStatus::Found) {
      // A v2-only info dictionary hashes to a v1 hash no peer uses, so none is given.
      FV2Only = info.FileTree != 0 && !info.HasPieces && !info.HasFiles;
      // Sized from the list, but never beyond what the bytes could hold: an entry that makes a file takes
      // at least "d6:lengthi0e4:pathl1:aee", 24 bytes, so a list of empty members cannot inflate it.
      FFiles.reserve(std::min({info.FileCount, kMaxFiles, data.size() / 24}));
      if (!FV2Only) {
        const auto digest = Sha1Digest(data.data() + info.Begin, info.End - info.Begin);
        const std::string hex = HexUpper(digest.data(), digest.size());
        FInfoHask.assign(hex.begin(), hex.end());
      }
    }
    TTorrentScan scan(*this, data, info);
    scan.Run();
    if (FV2Only) {
      // The scan lists no files here (the tree's "length" keys make none); the tree is the list.
      FFiles.clear();
      scan.ReadFileTree();
    }
    FLoaded = true;
  } catch (const std::exception& error) {
    FLoaded = false;
    FLoadError = error.what();
  }
  return FLoaded;
}

bool TluTorrentFile::LoadFromStream(std::istream& stream) {
  stream.clear();
  stream.seekg(0);
  if (!stream)
    stream.clear(); // not seekable: read from where it stands
  // The first byte decides before anything more is read; the rest is read up to one byte past the cap.
  std::string data;
  const int first = stream.get();
  if (first == std::char_traits<char>::eof()) {
    Clear();
    FLoaded = false;
    FLoadError.clear();
    throw EReadError();
  }
  data += static_cast<char>(first);
  if (first == 'd') {
    char buffer[65536];
    while (data.size() <= kMaxTorrentBytes &&
           (stream.read(buffer, static_cast<std::streamsize>(std::min<std::uint64_t>(
                                    sizeof buffer, kMaxTorrentBytes + 1 - data.size()))) ||
            stream.gcount() > 0))
      data.append(buffer, static_cast<std::size_t>(stream.gcount()));
  }
  return LoadFromBytes(data);
}

bool TluTorrentFile::LoadFromFile(const std::filesystem::path& fileName) {
  try {
    TluFileReader file(fileName);
    std::string data(1, '\0');
    if (file.Read(data.data(), 1) == 0) {
      Clear();
      FLoaded = false;
      FLoadError.clear();
      throw EReadError();
    }
    // The first byte decides before the rest is read, whatever the file's size.
    if (data[0] == 'd') {
      try {
        file.ReadRest(data, kMaxTorrentBytes);
      } catch (const EluFileRead& error) {
        if (error.Reason() != EluFileRead::TReason::TooLarge)
          throw;
        Clear();
        FLoaded = false;
        FLoadError = error.Detail();
        return false;
      }
    }
    return LoadFromBytes(data);
  } catch (const EluFileRead& error) {
    if (error.Reason() == EluFileRead::TReason::Read)
      throw EReadError();
    throw EFOpenError(error.what());
  }
}

EReadError::EReadError()
    : std::runtime_error(lu::ToUtf8(LU_TR("TluTorrentFile", "种子文件是空的或不完整."))) {}
