#pragma once
// The .torrent reader: name, creator, dates, trackers, the file list, the raw piece hashes and the info
// hash of a bencoded torrent file.

#include "LuBasisUnits.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// A file that cannot be opened, or is not a regular file; the message names the file and the reason.
class EFOpenError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// A stream that gives no byte where one is needed (an empty torrent file).
class EReadError : public std::runtime_error {
public:
  /// The message is in the user's language: a window shows it as it is.
  EReadError();
};

/// One file of a torrent. Both texts are UTF-8, cut at a character boundary to kShortTextBytes. They are
/// views into the text the torrent that listed the file keeps (mostly its own bytes, which a listing of
/// thousands of files would otherwise copy name by name): valid while that torrent, or a copy of it, holds
/// the load; not after it is cleared, loads again or is destroyed.
struct TBencodFile {
  static constexpr std::size_t kShortTextBytes = 126;
  std::string_view Path;     // the folders above the file inside the torrent, joined by '/'; empty at the top
  std::string_view FileName; // the file's own name (the last element of its path)
  std::int64_t Size = 0;
  bool operator==(const TBencodFile&) const = default;
};
using TBencodFiles = std::vector<TBencodFile>;

/// What the viewer and the magnet command read of a torrent.
class IluTorrentFile {
public:
  virtual ~IluTorrentFile() = default;
  virtual void Clear() = 0;
  /// Reads the stream from its start. False when it is not a torrent this reader can take (the first byte
  /// is checked before anything more is read; a stream over the size cap is refused); throws EReadError
  /// when the stream is empty.
  [[nodiscard]] virtual bool LoadFromStream(std::istream& stream) = 0;
  /// Opens the file read-only and loads it as LoadFromStream does. Throws EFOpenError when it cannot be
  /// opened or is not a regular file (a folder, FIFO or device), EReadError when it is empty or unreadable.
  [[nodiscard]] virtual bool LoadFromFile(const std::filesystem::path& fileName) = 0;
  /// Entry `index`, 0 <= index < GetFileCount(); its texts live as long as the load.
  [[nodiscard]] virtual TBencodFile GetFile(int index) const = 0;
  [[nodiscard]] virtual int GetFileCount() const = 0;
  [[nodiscard]] virtual std::u16string GetAnnounce() const = 0;
  /// Days since 1899-12-30 00:00 (the file's seconds since 1970 plus 25569 days); 0 when absent.
  [[nodiscard]] virtual double GetCreationdate() const = 0;
  [[nodiscard]] virtual std::u16string GetCreatedby() const = 0;
  [[nodiscard]] virtual std::u16string GetTorrentName() const = 0;
  [[nodiscard]] virtual std::u16string GetComment() const = 0;
  [[nodiscard]] virtual std::u16string GetPublisher() const = 0;
  [[nodiscard]] virtual std::u16string GetPublisherUrl() const = 0;
  /// The raw bytes of the "pieces" string.
  [[nodiscard]] virtual const std::string& PiecesStream() const = 0;
  [[nodiscard]] virtual int GetAnnounceCount() const = 0;
  [[nodiscard]] virtual const TStringArray& GetAnnounces() const = 0;
  /// SHA-1 of the bencoded info dictionary, 40 upper-case hexadecimal digits; empty without "info" and
  /// for a v2-only torrent, which has no v1 info hash.
  [[nodiscard]] virtual std::u16string GetInfoHask() const = 0;
  [[nodiscard]] virtual bool GetLoaded() const = 0;
};

class TluTorrentFile : public IluTorrentFile {
public:
  /// Most file entries and trackers one torrent may give; a torrent with more does not load.
  static constexpr std::size_t kMaxFiles = 1'000'000;
  static constexpr std::size_t kMaxAnnounces = 100'000;
  /// Largest torrent loaded. Real ones stay far below it (piece hashes of a 1 TiB torrent with 1 MiB
  /// pieces take 20 MiB); anything larger is refused before it is read.
  static constexpr std::uint64_t kMaxTorrentBytes = std::uint64_t{64} << 20;

  void Clear() override;
  [[nodiscard]] bool LoadFromStream(std::istream& stream) override;
  [[nodiscard]] bool LoadFromFile(const std::filesystem::path& fileName) override;
  /// Loads the bytes of a whole torrent file; as LoadFromStream, EReadError when `data` is empty.
  [[nodiscard]] bool LoadFromBytes(std::string_view data);

  /// Whether loads make the file list (they do unless told otherwise). A reader that needs only the
  /// hashes, the name and the trackers, as a magnet link does, skips it: a large torrent's list costs more
  /// than the rest of its load. The files are still read and checked, so a torrent loads, or is refused
  /// with the same reason, either way.
  void SetListFiles(bool list) { FListFiles = list; }
  [[nodiscard]] bool ListFiles() const { return FListFiles; }

  /// Why the last load returned false, with the byte position where there is one ("declared length past
  /// the end at byte 812"); empty after a load that returned true.
  [[nodiscard]] const std::string& LoadError() const { return FLoadError; }
  /// The info dictionary is of version 2 only (a "file tree" and no v1 "pieces"): the files come from the
  /// tree, and there is no v1 info hash, so InfoHask is empty and no btih magnet link can be made.
  [[nodiscard]] bool V2Only() const { return FV2Only; }
  /// SHA-256 of the info dictionary, 64 lower-case hexadecimal digits, for a torrent of version 2 (a
  /// hybrid or a v2-only one); empty otherwise.
  [[nodiscard]] const std::string& InfoHashV2() const { return FInfoHashV2; }
  /// The web seeds ("url-list"), in the file's order.
  [[nodiscard]] const std::vector<std::u16string>& WebSeeds() const { return FWebSeeds; }
  /// The "encoding" the torrent names for its texts (GBK, BIG5...), as it names it; empty when none.
  /// Names without a ".utf-8" form are decoded with it when the system knows it.
  [[nodiscard]] const std::u16string& Encoding() const { return FEncoding; }
  /// The sum of the entries' sizes, held at the limits of 64 bits instead of wrapping.
  [[nodiscard]] std::int64_t TotalSize() const;

  [[nodiscard]] TBencodFile GetFile(int index) const override {
    return FFiles[static_cast<std::size_t>(index)];
  }
  [[nodiscard]] int GetFileCount() const override { return static_cast<int>(FFiles.size()); }
  [[nodiscard]] std::u16string GetAnnounce() const override { return FAnnounce; }
  [[nodiscard]] double GetCreationdate() const override { return FCreationdate; }
  [[nodiscard]] std::u16string GetCreatedby() const override { return FCreatedby; }
  [[nodiscard]] std::u16string GetTorrentName() const override { return FName; }
  [[nodiscard]] std::u16string GetComment() const override { return Fcomment; }
  [[nodiscard]] std::u16string GetPublisher() const override { return FPublisher; }
  [[nodiscard]] std::u16string GetPublisherUrl() const override { return FPublisherUrl; }
  [[nodiscard]] const std::string& PiecesStream() const override { return FPiecesStream; }
  [[nodiscard]] int GetAnnounceCount() const override { return static_cast<int>(FAnnounces.size()); }
  [[nodiscard]] const TStringArray& GetAnnounces() const override { return FAnnounces; }
  [[nodiscard]] std::u16string GetInfoHask() const override { return FInfoHask; }
  [[nodiscard]] bool GetLoaded() const override { return FLoaded; }

  // Property-style names.
  [[nodiscard]] const TBencodFiles& Files() const { return FFiles; }
  [[nodiscard]] int FileCount() const { return GetFileCount(); }
  [[nodiscard]] bool Loaded() const { return FLoaded; }
  [[nodiscard]] const std::u16string& Announce() const { return FAnnounce; }
  [[nodiscard]] int AnnounceCount() const { return GetAnnounceCount(); }
  [[nodiscard]] const TStringArray& Announces() const { return FAnnounces; }
  [[nodiscard]] double Creationdate() const { return FCreationdate; }
  /// "creation date" exactly as the file gives it, seconds since 1970-01-01 00:00; 0 when absent.
  [[nodiscard]] std::int64_t CreationdateSeconds() const { return FCreationSeconds; }
  [[nodiscard]] const std::u16string& Createdby() const { return FCreatedby; }
  [[nodiscard]] const std::u16string& TorrentName() const { return FName; }
  [[nodiscard]] const std::u16string& Comment() const { return Fcomment; }
  [[nodiscard]] const std::u16string& Publisher() const { return FPublisher; }
  [[nodiscard]] const std::u16string& PublisherUrl() const { return FPublisherUrl; }
  [[nodiscard]] const std::u16string& InfoHask() const { return FInfoHask; }

private:
  friend class TTorrentReader;
  class TStore;

  /// Clears the torrent and takes the refusals that need only the first byte and the size; false (with
  /// the reason set) when `data` is refused, throws EReadError when it is empty.
  [[nodiscard]] bool Admit(std::string_view data);
  /// Reads admitted bytes, which the torrent keeps: its file entries point into them.
  [[nodiscard]] bool Read(std::string&& data);

  std::u16string FAnnounce;
  double FCreationdate = 0;
  std::int64_t FCreationSeconds = 0;
  std::u16string FInfoHask;
  std::u16string FCreatedby;
  std::u16string FName;
  std::u16string Fcomment;
  std::u16string FPublisher;
  std::u16string FPublisherUrl;
  // The loaded bytes and the texts made from them that FFiles points into. Shared, never changed after a
  // load: a copy of the torrent keeps its files' texts alive by itself.
  std::shared_ptr<const TStore> FStore;
  TBencodFiles FFiles;
  TStringArray FAnnounces;
  std::string FPiecesStream;
  bool FLoaded = false;
  bool FListFiles = true;
  bool FV2Only = false;
  std::string FLoadError;
  std::string FInfoHashV2;
  std::vector<std::u16string> FWebSeeds;
  std::u16string FEncoding;
};
