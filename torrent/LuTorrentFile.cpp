#include "LuTorrentFile.h"

#include "LuBencode.h"
#include "LuFileReader.h"
#include "LuSha1.h"
#include "LuSha256.h"
#include "LuText.h"
#include "LuUtf8.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iconv.h>
#include <istream>
#include <memory>
#include <optional>
#include <span>

namespace {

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

// `bytes` as a file entry text: well-formed UTF-8 (anything else through U+FFFD), cut at a character
// boundary. A view into `bytes` when they need no mending, which is nearly always; else into `mended`.
std::string_view ShortText(std::string_view bytes, std::string& mended) {
  if (IsAscii(bytes))
    return bytes.substr(0, TBencodFile::kShortTextBytes);
  if (IsValidUtf8(bytes))
    return lu::Utf8Cut(bytes, TBencodFile::kShortTextBytes);
  mended = lu::ToUtf8(lu::FromUtf8(bytes));
  return lu::Utf8Cut(mended, TBencodFile::kShortTextBytes);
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

// The bytes of one load and the texts made from them (names mended, decoded or joined into folders), in
// blocks that never move: the views handed out stay put as more texts come.
class TluTorrentFile::TStore {
public:
  explicit TStore(std::string&& bytes) : FBytes(std::move(bytes)) {}
  TStore(const TStore&) = delete;
  TStore& operator=(const TStore&) = delete;

  [[nodiscard]] std::string_view Bytes() const { return FBytes; }

  /// A lasting copy of `text`.
  std::string_view Keep(std::string_view text) {
    if (text.size() > FRoom) {
      // Small blocks first: most torrents keep no text at all, and many keep only a few folders.
      FBlockBytes = std::min<std::size_t>(FBlockBytes * 2, kLargestBlock);
      const std::size_t size = std::max(FBlockBytes, text.size());
      FBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
      FNext = FBlocks.back().get();
      FRoom = size;
    }
    char* const at = FNext;
    if (!text.empty())
      std::memcpy(at, text.data(), text.size());
    FNext += text.size();
    FRoom -= text.size();
    return {at, text.size()};
  }

  /// Whether `text` lies within the loaded bytes (and so needs no copy to last).
  [[nodiscard]] bool Holds(std::string_view text) const {
    const auto begin = reinterpret_cast<std::uintptr_t>(FBytes.data());
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    return at >= begin && at + text.size() <= begin + FBytes.size();
  }

private:
  static constexpr std::size_t kLargestBlock = std::size_t{64} << 10;
  std::string FBytes;
  std::vector<std::unique_ptr<char[]>> FBlocks;
  char* FNext = nullptr;
  std::size_t FRoom = 0;
  std::size_t FBlockBytes = 2048;
};

namespace {

// Decodes the names of a torrent that says it is not in UTF-8 ("encoding" GBK, BIG5, SHIFT_JIS...). Open
// only when such an encoding is named and iconv knows it.
class TNameDecoder {
public:
  TNameDecoder() = default;
  ~TNameDecoder() { Close(); }
  TNameDecoder(const TNameDecoder&) = delete;
  TNameDecoder& operator=(const TNameDecoder&) = delete;

  /// Opens a conversion from `encoding` to UTF-8; none for UTF-8 itself or an encoding iconv lacks.
  void Open(std::string_view encoding) {
    Close();
    FEncoding.assign(encoding);
    std::string lower;
    for (const char c : FEncoding)
      lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower.empty() || lower == "utf-8" || lower == "utf8")
      return;
    FIconv = iconv_open("UTF-8", FEncoding.c_str());
  }
  [[nodiscard]] bool Active() const { return FIconv != kClosed; }
  [[nodiscard]] const std::string& Encoding() const { return FEncoding; }

  /// `bytes` converted to UTF-8, or nothing when they are not text of the encoding.
  [[nodiscard]] bool Decode(std::string_view bytes, std::string& out) {
    iconv(FIconv, nullptr, nullptr, nullptr, nullptr);
    // No encoding iconv knows makes more than four UTF-8 bytes of one input byte.
    out.resize(bytes.size() * 4 + 4);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    if (iconv(FIconv, &in, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) ||
        iconv(FIconv, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1))
      return false;
    out.resize(out.size() - outLeft);
    return true;
  }

private:
  static inline const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);
  void Close() {
    if (FIconv != kClosed)
      iconv_close(FIconv);
    FIconv = kClosed;
  }
  iconv_t FIconv = kClosed;
  std::string FEncoding;
};

} // namespace

// The torrent's top-level dictionary and its info dictionary, read member by member: every member is
// taken by its key wherever it stands, and every value is a value (an empty string included). The walk
// checks the structure as it goes: a value that is not well formed ends the load with its reason and
// byte position. Only a top-level dictionary cut short between two members is taken as far as it goes.
class TTorrentReader {
public:
  TTorrentReader(TluTorrentFile& torrent, TluTorrentFile::TStore& store)
      : T(torrent), S(store), D(store.Bytes()) {}

  void Run() {
    ReadTop();
    if (Encoding && !Encoding->empty())
      Decoder.Open(*Encoding);
    if (InfoBegin != 0) {
      T.FV2Only = FileTree != 0 && !HasPieces && !HasFileList;
      if (!T.FV2Only) {
        HashInfo(InfoEnd);
        TluSha1::TDigest digest;
        InfoSha1.Final(digest.data());
        const std::string hex = HexUpper(digest.data(), digest.size());
        T.FInfoHask.assign(hex.begin(), hex.end());
      }
      if (MetaVersion == 2 && FileTree != 0) {
        const auto digest = Sha256Digest(D.data() + InfoBegin, InfoEnd - InfoBegin);
        for (const std::uint8_t byte : digest) {
          T.FInfoHashV2 += "0123456789abcdef"[byte >> 4];
          T.FInfoHashV2 += "0123456789abcdef"[byte & 15];
        }
      }
      MakeEntries();
    }
    T.FName = lu::FromUtf8(NameUtf8 ? std::string(*NameUtf8) : Text(Name.value_or(std::string_view())));
    T.Fcomment = lu::FromUtf8(Pick(CommentUtf8, Comment));
    T.FCreatedby = lu::FromUtf8(Text(CreatedBy.value_or(std::string_view())));
    T.FPublisher = lu::FromUtf8(Pick(PublisherUtf8, Publisher));
    T.FPublisherUrl = lu::FromUtf8(Pick(PublisherUrlUtf8, PublisherUrl));
    T.FAnnounce = lu::FromUtf8(Announce.value_or(std::string_view()));
    T.FEncoding = lu::FromUtf8(Encoding.value_or(std::string_view()));
  }

private:
  using TOptionalText = std::optional<std::string_view>;

  // A file of the list as its dictionary gives it, named once the whole torrent is read: the encoding
  // that decodes its names may come after the info dictionary.
  struct TRawFile {
    std::int64_t Size = 0;
    std::uint32_t FirstElement = 0; // in Elements
    std::uint32_t ElementCount = 0;
    bool Utf8 = false; // the names come from "path.utf-8"
  };

  [[noreturn]] static void Fail(const std::string& message, std::size_t position) {
    throw EBencode(message, position);
  }

  // The string value at `pos`, or nothing when the value is of another kind; `pos` moves past the value.
  TOptionalText StringValue(std::size_t& pos) const {
    if (D[pos] >= '0' && D[pos] <= '9') {
      std::string_view text;
      pos = BencodeStringEnd(D, pos, &text);
      return text;
    }
    pos = BencodeValueEnd(D, pos);
    return std::nullopt;
  }

  std::optional<std::int64_t> IntegerValue(std::size_t& pos) const {
    if (D[pos] == 'i')
      return BencodeInteger(D, pos, pos);
    pos = BencodeValueEnd(D, pos);
    return std::nullopt;
  }

  // Reads a member's key at `pos` of a dictionary; false at its 'e' (then `pos` is past it).
  bool NextKey(std::size_t& pos, std::string_view& key, const char* what) const {
    if (pos >= D.size())
      Fail(std::string(what) + " runs past the end", pos);
    if (D[pos] == 'e') {
      ++pos;
      return false;
    }
    pos = BencodeStringEnd(D, pos, &key);
    if (pos >= D.size())
      Fail("value runs past the end", pos);
    return true;
  }

  void ReadTop() {
    std::size_t pos = 1;
    std::string_view key;
    // A file cut short between two members keeps what it has (an unclosed "d" is an empty torrent).
    while (pos < D.size() && NextKey(pos, key, "dictionary")) {
      if (key == "info") {
        if (InfoBegin != 0) { // the first "info" is the torrent, as with every client
          pos = BencodeValueEnd(D, pos);
          continue;
        }
        if (D[pos] != 'd')
          Fail("info is not a dictionary", pos);
        InfoBegin = pos;
        InfoSha1.Init();
        InfoHashed = pos;
        InfoEnd = pos = ReadInfo(pos);
      } else if (key == "announce") {
        Announce = StringValue(pos);
      } else if (key == "announce-list") {
        pos = ReadAnnounceList(pos);
      } else if (key == "comment") {
        Comment = StringValue(pos);
      } else if (key == "comment.utf-8") {
        CommentUtf8 = StringValue(pos);
      } else if (key == "created by") {
        CreatedBy = StringValue(pos);
      } else if (key == "creation date") {
        if (const auto seconds = IntegerValue(pos)) {
          T.FCreationSeconds = *seconds;
          T.FCreationdate = *seconds > 0 ? 25569.0 + static_cast<double>(*seconds) / 86400.0
                                         : static_cast<double>(*seconds);
        }
      } else if (key == "encoding") {
        Encoding = StringValue(pos);
      } else if (key == "publisher") {
        Publisher = StringValue(pos);
      } else if (key == "publisher.utf-8") {
        PublisherUtf8 = StringValue(pos);
      } else if (key == "publisher-url") {
        PublisherUrl = StringValue(pos);
      } else if (key == "publisher-url.utf-8") {
        PublisherUrlUtf8 = StringValue(pos);
      } else if (key == "url-list") {
        pos = ReadWebSeeds(pos);
      } else {
        pos = BencodeValueEnd(D, pos);
      }
    }
  }

  // Tiers of trackers, flattened in their order; a tracker standing outside a tier counts too.
  std::size_t ReadAnnounceList(std::size_t pos) {
    if (D[pos] != 'l')
      return BencodeValueEnd(D, pos);
    ++pos;
    for (;;) {
      if (pos >= D.size())
        Fail("list runs past the end", pos);
      if (D[pos] == 'e')
        return pos + 1;
      if (D[pos] != 'l') {
        if (const TOptionalText tracker = StringValue(pos))
          AddTracker(*tracker, pos);
        continue;
      }
      ++pos;
      for (;;) {
        if (pos >= D.size())
          Fail("list runs past the end", pos);
        if (D[pos] == 'e') {
          ++pos;
          break;
        }
        if (const TOptionalText tracker = StringValue(pos))
          AddTracker(*tracker, pos);
      }
    }
  }

  void AddTracker(std::string_view tracker, std::size_t pos) {
    if (tracker.empty()) // no address, no tracker
      return;
    if (T.FAnnounces.size() >= TluTorrentFile::kMaxAnnounces)
      Fail("more than " + std::to_string(TluTorrentFile::kMaxAnnounces) + " trackers", pos);
    AddToStringArray(T.FAnnounces, lu::FromUtf8(tracker));
  }

  // "url-list": one web seed, or a list of them.
  std::size_t ReadWebSeeds(std::size_t pos) {
    if (D[pos] != 'l') {
      if (const TOptionalText seed = StringValue(pos); seed && !seed->empty())
        T.FWebSeeds.push_back(lu::FromUtf8(*seed));
      return pos;
    }
    ++pos;
    for (;;) {
      if (pos >= D.size())
        Fail("list runs past the end", pos);
      if (D[pos] == 'e')
        return pos + 1;
      if (const TOptionalText seed = StringValue(pos); seed && !seed->empty()) {
        if (T.FWebSeeds.size() >= TluTorrentFile::kMaxAnnounces)
          Fail("more than " + std::to_string(TluTorrentFile::kMaxAnnounces) + " web seeds", pos);
        T.FWebSeeds.push_back(lu::FromUtf8(*seed));
      }
    }
  }

  // The info dictionary at `pos` (its 'd'); returns the offset just past it.
  std::size_t ReadInfo(std::size_t pos) {
    ++pos;
    RawFiles.clear();
    FileCount = 0;
    Elements.clear();
    std::string_view key;
    while (NextKey(pos, key, "info dictionary")) {
      if (key == "name") {
        Name = StringValue(pos);
      } else if (key == "name.utf-8") {
        NameUtf8 = StringValue(pos);
      } else if (key == "length") {
        const std::size_t at = pos;
        Length = IntegerValue(pos);
        if (Length && *Length < 0)
          Fail("negative file length", at);
      } else if (key == "files" && D[pos] == 'l') {
        HasFileList = true;
        pos = ReadFileList(pos);
      } else if (key == "pieces") {
        const TOptionalText pieces = StringValue(pos);
        HasPieces = pieces.has_value();
        if (pieces)
          T.FPiecesStream.assign(*pieces);
      } else if (key == "file tree") {
        if (D[pos] == 'd')
          FileTree = pos;
        pos = BencodeValueEnd(D, pos);
      } else if (key == "meta version") {
        MetaVersion = IntegerValue(pos).value_or(0);
      } else {
        pos = BencodeValueEnd(D, pos);
      }
    }
    return pos;
  }

  // Adds the info dictionary's bytes up to `end` to its hash: whole blocks while it is being read, the
  // rest at its end.
  void HashInfo(std::size_t end) {
    std::size_t size = end - InfoHashed;
    if (end != InfoEnd)
      size &= ~std::size_t{63};
    // Update counts in 32 bits; only a huge "pieces" string comes near that, and never past the cap.
    static_assert(TluTorrentFile::kMaxTorrentBytes < (std::uint64_t{1} << 32));
    if (size == 0)
      return;
    InfoSha1.Update(D.data() + InfoHashed, static_cast<std::uint32_t>(size));
    InfoHashed += size;
  }

  std::size_t ReadFileList(std::size_t pos) {
    ++pos;
    for (;;) {
      if (pos >= D.size())
        Fail("list runs past the end", pos);
      if (D[pos] == 'e')
        return pos + 1;
      pos = D[pos] == 'd' ? ReadFileEntry(pos) : BencodeValueEnd(D, pos);
      // Hashed as the list is read: the SHA-1 rounds wait on each other, and the reading of the next
      // entry runs in the time they leave the processor idle.
      HashInfo(pos);
    }
  }

  // Where one path list of a file entry put its names in Elements.
  struct TPathNames {
    bool Found = false;
    bool AnyName = false; // a string among the list's values, even one dropped later
    std::size_t First = 0;
    std::size_t Count = 0;
  };

  // One member of "files". Its path is "path.utf-8" when that is a list, else "path"; a member with
  // neither is no file. An element that is empty reads "_", as libtorrent reads it; a path without any
  // element names no file, and libtorrent refuses such a torrent, so it is refused here too.
  std::size_t ReadFileEntry(std::size_t pos) {
    const std::size_t entryAt = pos;
    const std::size_t first = Elements.size();
    ++pos;
    TRawFile file;
    bool padding = false;
    TPathNames plain;
    TPathNames utf8;
    std::string_view key;
    while (NextKey(pos, key, "file dictionary")) {
      if (key == "length") {
        const std::size_t at = pos;
        file.Size = IntegerValue(pos).value_or(0);
        if (file.Size < 0)
          Fail("negative file length", at);
      } else if ((key == "path" || key == "path.utf-8") && D[pos] == 'l') {
        pos = ReadPathNames(pos, key == "path" ? plain : utf8);
      } else if (key == "attr") {
        // Clients mark alignment padding with an "attr" holding 'p'.
        const TOptionalText attr = StringValue(pos);
        padding = attr && attr->find('p') != std::string_view::npos;
      } else {
        pos = BencodeValueEnd(D, pos);
      }
    }
    const TPathNames& names = utf8.Found ? utf8 : plain;
    if (!names.Found) {
      Elements.resize(first);
      return pos;
    }
    if (!names.AnyName)
      Fail("file without a name", entryAt);
    // The chosen list's names move to the entry's start (they are there already unless the entry has
    // both lists or one twice), without the padding files' marked ones.
    std::size_t kept = first;
    for (std::size_t i = names.First; i < names.First + names.Count; ++i)
      if (!HasPaddingMark(Elements[i]))
        Elements[kept++] = Elements[i];
    Elements.resize(kept);
    if (padding || kept == first) {
      Elements.resize(first);
      return pos;
    }
    if (FileCount >= TluTorrentFile::kMaxFiles)
      Fail("more than " + std::to_string(TluTorrentFile::kMaxFiles) + " files", entryAt);
    ++FileCount;
    if (!T.FListFiles) {
      Elements.resize(first);
      return pos;
    }
    file.FirstElement = static_cast<std::uint32_t>(first);
    file.ElementCount = static_cast<std::uint32_t>(kept - first);
    file.Utf8 = &names == &utf8;
    RawFiles.push_back(file);
    return pos;
  }

  // Appends the names of the path list at `pos` (its 'l') to Elements; returns the offset past the list.
  // Values that are not strings are skipped, as checked as any value.
  std::size_t ReadPathNames(std::size_t pos, TPathNames& names) {
    const std::size_t listAt = pos;
    names = {.Found = true, .AnyName = false, .First = Elements.size(), .Count = 0};
    ++pos;
    for (;;) {
      if (pos >= D.size())
        Fail("value runs past the end", pos);
      const char c = D[pos];
      if (c == 'e')
        return pos + 1;
      if (c >= '0' && c <= '9') {
        std::string_view name;
        pos = BencodeStringEnd(D, pos, &name);
        Elements.push_back(name);
        ++names.Count;
        names.AnyName = true;
      } else {
        // A list or dictionary among the names: the nesting bound counts from the path list, so the
        // whole list is checked as one value first.
        if (c == 'l' || c == 'd')
          (void)BencodeValueEnd(D, listAt);
        pos = BencodeValueEnd(D, pos);
      }
    }
  }

  void MakeEntries() {
    if (T.FV2Only) {
      // The tree's names are UTF-8 by definition; its "length" keys make no entry elsewhere.
      // Walked without a list too: a tree it cannot walk refuses the torrent either way.
      ForEachFileTreeFile(D, FileTree, [&](std::span<const std::string_view> names, std::int64_t length) {
        if (T.FListFiles && !names.empty())
          AddEntry(length, names, true);
      });
      return;
    }
    if (HasFileList) {
      T.FFiles.reserve(RawFiles.size());
      for (const TRawFile& file : RawFiles)
        AddEntry(file.Size,
                 std::span<const std::string_view>(Elements).subspan(file.FirstElement, file.ElementCount),
                 file.Utf8);
      return;
    }
    // A single file: the torrent's name is the file's name.
    if (!Length || !T.FListFiles)
      return;
    const std::string_view name = NameUtf8 ? *NameUtf8 : Name.value_or(std::string_view());
    const std::string_view element[] = {name};
    AddEntry(*Length, element, NameUtf8.has_value());
  }

  // Appends an entry of `size` bytes with the folders and name of `elements` (not empty).
  void AddEntry(std::int64_t size, std::span<const std::string_view> elements, bool utf8) {
    TBencodFile entry;
    entry.Size = size;
    if (elements.size() == 2) {
      entry.Path = ElementText(elements[0], utf8);
    } else if (elements.size() > 2) {
      Folder.clear();
      for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
        if (i > 0)
          Folder += '/';
        Folder += Decoded(elements[i], utf8);
      }
      // Files of one folder usually stand together: its joined text is kept once for all of them.
      const std::string_view folder = ShortText(Folder, Mended);
      if (folder != LastFolder)
        LastFolder = S.Keep(folder);
      entry.Path = LastFolder;
    }
    entry.FileName = ElementText(elements.back(), utf8);
    T.FFiles.push_back(entry);
  }

  // A path element as a lasting entry text; an empty one reads "_", as libtorrent reads it.
  std::string_view ElementText(std::string_view element, bool utf8) {
    if (element.empty())
      return "_";
    const std::string_view text =
        ShortText(utf8 || !Decoder.Active() ? element : Decoded(element, utf8), Mended);
    return S.Holds(text) ? text : S.Keep(text);
  }

  // The bytes of a name in UTF-8: through the torrent's encoding when it names one (and the bytes are
  // text of it), else as they are (malformed UTF-8 is mended where it is shown).
  std::string_view Decoded(std::string_view bytes, bool utf8) {
    if (bytes.empty())
      return "_";
    if (utf8 || !Decoder.Active() || !Decoder.Decode(bytes, Converted))
      return bytes;
    return Converted;
  }

  std::string Text(std::string_view bytes) {
    if (!Decoder.Active() || !Decoder.Decode(bytes, Converted))
      return std::string(bytes);
    return Converted;
  }

  std::string Pick(const TOptionalText& utf8, const TOptionalText& plain) {
    return utf8 ? std::string(*utf8) : Text(plain.value_or(std::string_view()));
  }

  TluTorrentFile& T;
  TluTorrentFile::TStore& S;
  std::string_view D;
  std::size_t InfoBegin = 0;
  TluSha1 InfoSha1;
  std::size_t InfoHashed = 0; // the info dictionary's bytes before this offset are in InfoSha1
  std::size_t InfoEnd = 0;
  TOptionalText Name, NameUtf8, Comment, CommentUtf8, CreatedBy, Publisher, PublisherUtf8, PublisherUrl,
      PublisherUrlUtf8, Announce, Encoding;
  std::optional<std::int64_t> Length;
  bool HasFileList = false;
  bool HasPieces = false;
  std::size_t FileTree = 0;
  std::int64_t MetaVersion = 0;
  std::vector<TRawFile> RawFiles;
  std::size_t FileCount = 0; // listed or not
  std::vector<std::string_view> Elements;
  TNameDecoder Decoder;
  std::string Converted;
  std::string Folder;
  std::string Mended;
  std::string_view LastFolder;
};

void TluTorrentFile::Clear() {
  FFiles.clear();
  FStore.reset();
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
  FInfoHashV2.clear();
  FWebSeeds.clear();
  FEncoding.clear();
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

bool TluTorrentFile::Admit(std::string_view data) {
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
  return true;
}

bool TluTorrentFile::Read(std::string&& data) {
  try {
    auto store = std::make_shared<TStore>(std::move(data));
    TTorrentReader reader(*this, *store);
    reader.Run();
    FStore = std::move(store);
    FLoaded = true;
  } catch (const std::exception& error) {
    FFiles.clear(); // their texts went with the store
    FLoaded = false;
    FLoadError = error.what();
  }
  return FLoaded;
}

bool TluTorrentFile::LoadFromBytes(std::string_view data) {
  // Refused bytes are never copied, however many there are.
  return Admit(data) && Read(std::string(data));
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
  return Admit(data) && Read(std::move(data));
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
    return Admit(data) && Read(std::move(data));
  } catch (const EluFileRead& error) {
    if (error.Reason() == EluFileRead::TReason::Read)
      throw EReadError();
    throw EFOpenError(error.what());
  }
}

EReadError::EReadError()
    : std::runtime_error(lu::ToUtf8(LU_TR("TluTorrentFile", "种子文件是空的或不完整."))) {}
