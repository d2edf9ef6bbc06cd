#pragma once
// The local index of the DHT: one SQLite database that the crawler (quillon-cli index) writes and the
// "DHT 索引" engine reads, at the same time if need be (WAL: readers never wait for the writer).
//
// Schema version 1, kept in PRAGMA user_version and upgraded in place when a newer program opens an
// older file:
//
//   torrents       id INTEGER PRIMARY KEY, info_hash BLOB UNIQUE (20 bytes), name TEXT, size INTEGER
//                  (bytes), file_count INTEGER, files TEXT ("<size>\t<path>\n" per file, at most
//                  kMaxStoredFiles of them), first_seen INTEGER (Unix seconds), seen INTEGER (how often
//                  the hash came in a DHT sample)
//   torrent_words  FTS5, contentless (the texts live in torrents only), rowid = torrents.id; columns
//                  name and files; ranked by bm25 with a name word weighing four times a file word
//
// Every text that goes in is cleaned first (CleanIndexText): outside data never brings control
// characters or broken UTF-8 into the index, and its lengths are bounded.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

using TInfoHash = std::array<std::uint8_t, 20>;

/// The 40 upper-case hexadecimal digits of `hash`.
[[nodiscard]] std::string InfoHashText(const TInfoHash& hash);
/// `text` (40 hexadecimal digits, any case) as a hash; nothing for any other text.
[[nodiscard]] std::optional<TInfoHash> InfoHashFromText(std::string_view text);

struct TIndexedFile {
  std::string Path; ///< '/'-separated, inside the torrent
  std::int64_t Size = 0;
};

/// One torrent of the index.
struct TIndexRecord {
  TInfoHash InfoHash{};
  std::string Name;
  std::int64_t Size = 0;      ///< all files together
  std::int64_t FileCount = 0; ///< all files, also those beyond kMaxStoredFiles
  std::vector<TIndexedFile> Files;
  std::int64_t FirstSeen = 0; ///< Unix seconds
  std::int64_t Seen = 1;
};

/// What went wrong with the index file, in words for the user (the file's path and SQLite's reason).
class EDhtIndex : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// `text` as it may enter the index: broken UTF-8 replaced by U+FFFD, every run of control characters
/// (C0, DEL, C1) and blanks made one blank, blanks at both ends removed, cut to `maxBytes` at a character
/// boundary.
[[nodiscard]] std::string CleanIndexText(std::string_view text, std::size_t maxBytes);

/// `text` with a blank around every Chinese or Japanese character, so that the full-text tokenizer,
/// which splits at blanks and punctuation only, makes each of them a word of its own; a phrase of such
/// characters then finds them inside a longer name.
[[nodiscard]] std::string SpacedWords(std::string_view text);

/// The FTS5 query of a search phrase: every blank-separated word must occur (in the name or a file
/// name), each word quoted so that no FTS5 syntax in the phrase takes effect (a word of several tokens,
/// "22.04" or "电影", matches them side by side). Empty when the phrase has no word to look for.
[[nodiscard]] std::string MatchExpression(std::string_view phrase);

class TDhtIndexStore {
public:
  enum class TAccess { ReadOnly, ReadWrite };

  static constexpr int kSchemaVersion = 1;
  /// The SQL that takes the file from version i to i + 1 is kSchemaSteps[i].
  static const std::span<const char* const> kSchemaSteps;

  static constexpr std::size_t kMaxNameBytes = 512;
  static constexpr std::size_t kMaxPathBytes = 1024;
  /// A torrent may list a million files; the index keeps the first ones and their count.
  static constexpr std::size_t kMaxStoredFiles = 1000;
  /// File names beyond this many bytes of text are not searched.
  static constexpr std::size_t kMaxFileWordsBytes = 16 * 1024;
  static constexpr int kPageSize = 50;

  /// Opens `file`. ReadWrite makes the file (and its folder) when missing, switches it to WAL and
  /// upgrades an older schema in place with `steps`; ReadOnly needs a file of the current schema.
  /// Throws EDhtIndex: no such file (ReadOnly), not a database, a schema newer than `steps` know, an
  /// older one opened ReadOnly, or any SQLite error.
  TDhtIndexStore(const std::filesystem::path& file, TAccess access,
                 std::span<const char* const> steps = kSchemaSteps);
  ~TDhtIndexStore();
  TDhtIndexStore(const TDhtIndexStore&) = delete;
  TDhtIndexStore& operator=(const TDhtIndexStore&) = delete;

  // Writing (ReadWrite only). Changes between Begin and Commit reach the file together or not at all.
  void Begin();
  void Commit();
  [[nodiscard]] bool InBatch() const { return FInBatch; }
  /// Adds the torrent (its texts cleaned, its files cut to kMaxStoredFiles); false when its hash is
  /// already there (nothing changes then).
  bool Add(const TIndexRecord& record);
  /// Adds `times` to the hash's sightings; false when the hash is not in the index.
  bool CountSighting(const TInfoHash& hash, std::int64_t times = 1);

  // Reading.
  [[nodiscard]] bool Contains(const TInfoHash& hash) const;
  [[nodiscard]] std::optional<TIndexRecord> Find(const TInfoHash& hash) const;
  /// Page `page` (from 1) of the torrents that match `phrase` (MatchExpression), best first, at most
  /// `pageSize` of them; their Files stay empty.
  [[nodiscard]] std::vector<TIndexRecord> Search(std::string_view phrase, std::int64_t page,
                                                 int pageSize = kPageSize) const;
  [[nodiscard]] std::int64_t Count() const;
  /// True when the index holds no torrent; one row read, where Count walks them all.
  [[nodiscard]] bool Empty() const;
  [[nodiscard]] int SchemaVersion() const;
  [[nodiscard]] const std::filesystem::path& File() const { return FFile; }

  /// Bytes of the database and its write-ahead log on disk.
  [[nodiscard]] static std::uint64_t FileBytes(const std::filesystem::path& file);

private:
  void Exec(const char* sql) const;
  sqlite3_stmt* Prepare(const char* sql) const;
  [[noreturn]] void Fail(std::string_view what) const;
  void Upgrade(std::span<const char* const> steps);

  std::filesystem::path FFile;
  sqlite3* FDb = nullptr;
  bool FInBatch = false;
  bool FWritable = false;
  // Prepared once: the crawler adds thousands of torrents a second.
  sqlite3_stmt* FInsert = nullptr;
  sqlite3_stmt* FInsertWords = nullptr;
  sqlite3_stmt* FSighting = nullptr;
  sqlite3_stmt* FContains = nullptr;
  mutable sqlite3_stmt* FSearch = nullptr;
};
