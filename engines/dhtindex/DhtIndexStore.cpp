/*
 * Keeps the DHT index in one SQLite file: it creates or upgrades the schema, cleans and adds
 * torrents with their full-text words, counts sightings, and answers lookups and ranked searches.
 * Text goes in through CleanIndexText, is stored as is in torrents, and goes into torrent_words
 * through SpacedWords under the same id; a search phrase goes through MatchExpression before it
 * reaches MATCH. A TDhtIndexStore must be constructed before any other call. The constructor
 * prepares the statements that writing and Contains reuse. Begin and Commit bracket many Add and
 * CountSighting calls into one transaction.
 */
#include "DhtIndexStore.h"

#include "LuUtf8.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

namespace {

// The final INSERT stores the bm25 weights as the table's default rank, so a plain ORDER BY rank
// in Search uses them without naming bm25. With content='' the table keeps only the index of its
// words, so the texts can be read back only from torrents.
constexpr const char* kStepCreate = R"sql(
CREATE TABLE torrents(
  id INTEGER PRIMARY KEY,
  info_hash BLOB NOT NULL UNIQUE,
  name TEXT NOT NULL,
  size INTEGER NOT NULL,
  file_count INTEGER NOT NULL,
  files TEXT NOT NULL,
  first_seen INTEGER NOT NULL,
  seen INTEGER NOT NULL DEFAULT 1
);
CREATE VIRTUAL TABLE torrent_words USING fts5(name, files, content='',
  tokenize='unicode61 remove_diacritics 2');
INSERT INTO torrent_words(torrent_words, rank) VALUES('rank', 'bm25(4.0, 1.0)');
)sql";

// Step i takes user_version i to i + 1, so a new schema is a new entry at the end; the
// static_assert makes kSchemaVersion follow the count.
constexpr const char* kSteps[] = {kStepCreate};
static_assert(std::size(kSteps) == TDhtIndexStore::kSchemaVersion);

// The statement is finalized when it goes.
struct TStatementDeleter {
  // sqlite3_finalize accepts a null statement, so a TStatement left empty by a failed Prepare is
  // harmless.
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementDeleter>;

// Resets a reused statement whatever way its use ends.
class TReset {
public:
  explicit TReset(sqlite3_stmt* statement) : FStatement(statement) {}
  // clear_bindings drops the statement's pointers to SQLITE_STATIC buffers, which the caller's
  // locals own and free right after.
  ~TReset() {
    sqlite3_reset(FStatement);
    sqlite3_clear_bindings(FStatement);
  }
  TReset(const TReset&) = delete;
  TReset& operator=(const TReset&) = delete;

private:
  sqlite3_stmt* FStatement;
};

bool IsBlankOrControl(char32_t cp) {
  return cp <= 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Hiragana, katakana, the CJK ideographs and their extensions: scripts written without blanks between
// words.
bool IsSpacedScript(char32_t cp) {
  return (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// `length` is the sequence length that ForEachCharacter found, 1 to 4, and the bytes are assumed
// well-formed; for example C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
char32_t DecodeAt(std::string_view text, std::size_t pos, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  switch (length) {
  case 1:
    return byte(0);
  case 2:
    return (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  case 3:
    return (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
  default:
    return (char32_t(byte(0) & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) |
           (char32_t(byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

// Calls `each(code point, its bytes)` for every character of `text`; a byte that starts no well-formed
// sequence comes as U+FFFD.
template <class TEach> void ForEachCharacter(std::string_view text, TEach each) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  // A byte that starts no sequence advances the position by one, so each such byte becomes one
  // U+FFFD of its own.
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = lu::Utf8SequenceLength(text, pos);
    if (length == 0) {
      each(char32_t{0xFFFD}, kReplacement);
      ++pos;
    } else {
      each(DecodeAt(text, pos, length), text.substr(pos, length));
      pos += length;
    }
  }
}

// Cleaned paths hold no tab or newline, since CleanIndexText makes them blanks, so this
// "<size>\t<path>\n" text splits back into the same files.
std::string FilesText(const std::vector<TIndexedFile>& files) {
  std::string text;
  for (const TIndexedFile& file : files) {
    text += std::to_string(file.Size);
    text += '\t';
    text += file.Path;
    text += '\n';
  }
  return text;
}

// A line without a tab is skipped; the path is everything after the first tab, and a size that
// does not parse leaves 0.
std::vector<TIndexedFile> FilesFromText(std::string_view text) {
  std::vector<TIndexedFile> files;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
      continue;
    TIndexedFile file;
    std::from_chars(line.data(), line.data() + tab, file.Size);
    file.Path = std::string(line.substr(tab + 1));
    files.push_back(std::move(file));
  }
  return files;
}

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text == nullptr
             ? std::string_view()
             : std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// A null blob or one of another length leaves the hash all zero rather than reading past it.
TInfoHash ColumnHash(sqlite3_stmt* statement, int column) {
  TInfoHash hash{};
  const void* blob = sqlite3_column_blob(statement, column);
  if (blob != nullptr && sqlite3_column_bytes(statement, column) == static_cast<int>(hash.size()))
    std::memcpy(hash.data(), blob, hash.size());
  return hash;
}

} // namespace

const std::span<const char* const> TDhtIndexStore::kSchemaSteps = kSteps;

// Each byte gives its high nibble first, so 0x0A gives "0A".
std::string InfoHashText(const TInfoHash& hash) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(hash.size() * 2);
  for (std::uint8_t byte : hash) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::optional<TInfoHash> InfoHashFromText(std::string_view text) {
  if (text.size() != 40)
    return std::nullopt;
  TInfoHash hash{};
  for (std::size_t i = 0; i < hash.size(); ++i) {
    unsigned value = 0;
    // from_chars in base 16 takes both cases; the end check rejects a pair such as "Ag", where
    // only one digit would parse.
    const auto [end, error] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, value, 16);
    if (error != std::errc() || end != text.data() + 2 * i + 2)
      return std::nullopt;
    hash[i] = static_cast<std::uint8_t>(value);
  }
  return hash;
}

std::string CleanIndexText(std::string_view text, std::size_t maxBytes) {
  std::string clean;
  clean.reserve(std::min(text.size(), maxBytes));
  bool blankPending = false;
  ForEachCharacter(text, [&](char32_t cp, std::string_view bytes) {
    if (IsBlankOrControl(cp)) {
      // A blank is only remembered, never written, and only after visible text, so leading blanks
      // vanish, trailing ones are never written, and a run becomes one; for example "  a\t\nb "
      // gives "a b".
      blankPending = !clean.empty();
      return;
    }
    if (blankPending)
      clean += ' ';
    blankPending = false;
    clean += bytes;
  });
  std::string_view cut = lu::Utf8Cut(clean, maxBytes);
  // A cut may end on the blank between two words.
  while (!cut.empty() && cut.back() == ' ')
    cut.remove_suffix(1);
  return std::string(cut);
}

// For example "ab电影x" gives "ab 电 影 x": a blank goes before each CJK or kana character and before
// the first character after one, never doubled and never at the start.
std::string SpacedWords(std::string_view text) {
  std::string spaced;
  spaced.reserve(text.size() + text.size() / 2);
  bool afterSpaced = false;
  ForEachCharacter(text, [&](char32_t cp, std::string_view bytes) {
    const bool isSpaced = IsSpacedScript(cp);
    if ((isSpaced || afterSpaced) && !spaced.empty() && spaced.back() != ' ')
      spaced += ' ';
    spaced += bytes;
    afterSpaced = isSpaced;
  });
  return spaced;
}

std::string MatchExpression(std::string_view phrase) {
  // Cleaning first means words are split at single blanks only, with no empty words and no control
  // characters.
  const std::string clean = CleanIndexText(phrase, 1024);
  std::string expression;
  std::size_t pos = 0;
  while (pos < clean.size()) {
    std::size_t end = clean.find(' ', pos);
    if (end == std::string::npos)
      end = clean.size();
    const std::string_view word(clean.data() + pos, end - pos);
    pos = end + 1;
    // A word of punctuation alone holds no token; as a phrase it would match nothing at all.
    bool hasToken = false;
    ForEachCharacter(word, [&](char32_t cp, std::string_view) {
      // The `| 0x20` folds upper case onto lower case, so both 'A' and 'a' count; any non-ASCII
      // character counts as a token.
      hasToken =
          hasToken || cp >= 0x80 || (cp >= '0' && cp <= '9') || ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z');
    });
    if (!hasToken)
      continue;
    if (!expression.empty())
      expression += ' ';
    expression += '"';
    // Inside an FTS5 string a quote is written twice; for example the phrase ubuntu "22.04" gives
    // "ubuntu" """22.04""", and a word of punctuation such as "--" is dropped.
    for (char c : SpacedWords(word)) {
      if (c == '"')
        expression += '"';
      expression += c;
    }
    expression += '"';
  }
  return expression;
}

TDhtIndexStore::TDhtIndexStore(const std::filesystem::path& file, TAccess access,
                               std::span<const char* const> steps)
    : FFile(file), FWritable(access == TAccess::ReadWrite) {
  std::error_code error;
  // The check keeps a read-only open from reporting a bare SQLite failure; an error from
  // is_regular_file counts as no file.
  if (!FWritable && !std::filesystem::is_regular_file(file, error))
    throw EDhtIndex("no index at \"" + file.string() + "\" (quillon-cli index makes one)");
  if (FWritable && file.has_parent_path())
    std::filesystem::create_directories(file.parent_path(), error);
  const int flags = FWritable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  // NOMUTEX leaves the connection without SQLite's own lock, so callers must not use one store
  // from two threads at once.
  if (sqlite3_open_v2(file.c_str(), &FDb, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 may return a handle even on failure, which must still be closed; a null
    // handle means no memory for it.
    const std::string reason = FDb != nullptr ? sqlite3_errmsg(FDb) : "out of memory";
    sqlite3_close(FDb);
    FDb = nullptr;
    throw EDhtIndex("cannot open the index \"" + file.string() + "\": " + reason);
  }
  try {
    // A locked file is retried for up to five seconds before a statement fails with SQLITE_BUSY.
    sqlite3_busy_timeout(FDb, 5000);
    if (FWritable) {
      Exec("PRAGMA journal_mode=WAL");
      // With WAL a commit survives the program's end at any moment; only a power cut may lose the
      // last batches, never the file's consistency.
      Exec("PRAGMA synchronous=NORMAL");
      Upgrade(steps);
      FInsert =
          Prepare("INSERT OR IGNORE INTO torrents(info_hash, name, size, file_count, files, first_seen, "
                  "seen) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
      FInsertWords = Prepare("INSERT INTO torrent_words(rowid, name, files) VALUES(?1, ?2, ?3)");
      FSighting = Prepare("UPDATE torrents SET seen = seen + ?2 WHERE info_hash = ?1");
    } else {
      // A reader never upgrades: an older file must first be opened ReadWrite, and a newer one is
      // refused too.
      const int version = SchemaVersion();
      if (version != static_cast<int>(steps.size()))
        throw EDhtIndex("the index \"" + file.string() + "\" has schema version " + std::to_string(version) +
                        ", this program reads version " + std::to_string(steps.size()) +
                        (version < static_cast<int>(steps.size()) ? " (quillon-cli index upgrades it)" : ""));
    }
    // Contains is prepared in both modes, since reading needs it as well.
    FContains = Prepare("SELECT 1 FROM torrents WHERE info_hash = ?1");
  } catch (...) {
    // Statements not yet prepared are still null here, and finalizing null does nothing, so one
    // cleanup serves every point of failure.
    sqlite3_finalize(FInsert);
    sqlite3_finalize(FInsertWords);
    sqlite3_finalize(FSighting);
    sqlite3_finalize(FContains);
    sqlite3_close(FDb);
    throw;
  }
}

TDhtIndexStore::~TDhtIndexStore() {
  // A store left mid-batch commits what it holds; an error then is swallowed, since a destructor
  // must not throw.
  if (FInBatch) {
    // Whatever was added stays: a batch ends with the store.
    try {
      Commit();
    } catch (const EDhtIndex&) {
    }
  }
  sqlite3_finalize(FInsert);
  sqlite3_finalize(FInsertWords);
  sqlite3_finalize(FSighting);
  sqlite3_finalize(FContains);
  // FSearch is never prepared in this code, so finalizing it is a no-op.
  sqlite3_finalize(FSearch);
  sqlite3_close(FDb);
}

void TDhtIndexStore::Fail(std::string_view what) const {
  throw EDhtIndex("index \"" + FFile.string() + "\": " + std::string(what) + ": " + sqlite3_errmsg(FDb));
}

void TDhtIndexStore::Exec(const char* sql) const {
  char* message = nullptr;
  if (sqlite3_exec(FDb, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // sqlite3_exec fills `message` only for some errors; otherwise the connection's last error is
    // used.
    const std::string reason = message != nullptr ? message : sqlite3_errmsg(FDb);
    sqlite3_free(message);
    throw EDhtIndex("index \"" + FFile.string() + "\": " + reason);
  }
}

sqlite3_stmt* TDhtIndexStore::Prepare(const char* sql) const {
  sqlite3_stmt* statement = nullptr;
  // PERSISTENT tells SQLite the statement will live long, which fits the statements kept in
  // members.
  if (sqlite3_prepare_v3(FDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
    Fail("cannot prepare a statement");
  return statement;
}

int TDhtIndexStore::SchemaVersion() const {
  TStatement statement(Prepare("PRAGMA user_version"));
  if (sqlite3_step(statement.get()) != SQLITE_ROW)
    Fail("cannot read the schema version");
  return sqlite3_column_int(statement.get(), 0);
}

void TDhtIndexStore::Upgrade(std::span<const char* const> steps) {
  // IMMEDIATE takes the write lock before the version is read, so two writers opening the same
  // older file cannot both run its steps.
  Exec("BEGIN IMMEDIATE");
  try {
    const int version = SchemaVersion();
    if (version < 0 || version > static_cast<int>(steps.size()))
      throw EDhtIndex("the index \"" + FFile.string() + "\" has schema version " + std::to_string(version) +
                      ", newer than this program knows (" + std::to_string(steps.size()) + ")");
    // For example a fresh file reads version 0, runs kStepCreate and is stamped 1; a current file
    // runs nothing and is not stamped again.
    for (std::size_t step = static_cast<std::size_t>(version); step < steps.size(); ++step)
      Exec(steps[step]);
    if (version != static_cast<int>(steps.size()))
      Exec(("PRAGMA user_version=" + std::to_string(steps.size())).c_str());
    Exec("COMMIT");
  } catch (...) {
    // The result of ROLLBACK is ignored so that the first error is the one thrown.
    sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void TDhtIndexStore::Begin() {
  if (!FWritable)
    throw EDhtIndex("index \"" + FFile.string() + "\": opened for reading only");
  // Begin inside a batch does nothing, so nested callers share the outer transaction; Commit
  // outside one does nothing either.
  if (FInBatch)
    return;
  Exec("BEGIN IMMEDIATE");
  FInBatch = true;
}

void TDhtIndexStore::Commit() {
  if (!FInBatch)
    return;
  Exec("COMMIT");
  FInBatch = false;
}

bool TDhtIndexStore::Add(const TIndexRecord& record) {
  if (!FWritable)
    throw EDhtIndex("index \"" + FFile.string() + "\": opened for reading only");
  const std::string name = CleanIndexText(record.Name, kMaxNameBytes);
  std::vector<TIndexedFile> files;
  files.reserve(std::min(record.Files.size(), kMaxStoredFiles));
  std::string fileWords;
  for (const TIndexedFile& file : record.Files) {
    // Only the first kMaxStoredFiles files are kept; FileCount below still records the full count.
    if (files.size() == kMaxStoredFiles)
      break;
    TIndexedFile clean{CleanIndexText(file.Path, kMaxPathBytes), file.Size};
    // The check comes before each path, so the text may pass the limit by one path of up to
    // kMaxPathBytes plus its newline.
    if (fileWords.size() < kMaxFileWordsBytes) {
      fileWords += clean.Path;
      fileWords += '\n';
    }
    files.push_back(std::move(clean));
  }
  const std::string filesText = FilesText(files);
  {
    // The block ends the statement's use before `name` and `filesText`, bound without copying, go
    // out of scope.
    const TReset reset(FInsert);
    sqlite3_bind_blob(FInsert, 1, record.InfoHash.data(), static_cast<int>(record.InfoHash.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(FInsert, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(FInsert, 3, record.Size);
    sqlite3_bind_int64(FInsert, 4,
                       std::max<std::int64_t>(record.FileCount, static_cast<std::int64_t>(files.size())));
    sqlite3_bind_text(FInsert, 5, filesText.data(), static_cast<int>(filesText.size()), SQLITE_STATIC);
    sqlite3_bind_int64(FInsert, 6, record.FirstSeen);
    sqlite3_bind_int64(FInsert, 7, std::max<std::int64_t>(record.Seen, 1));
    if (sqlite3_step(FInsert) != SQLITE_DONE)
      Fail("cannot add a torrent");
  }
  // INSERT OR IGNORE changes no row for a hash already present, and then no words are added
  // either.
  if (sqlite3_changes(FDb) == 0)
    return false;
  // The words table has no content of its own, so its rowid must equal the torrent's id for Search
  // to join them.
  const std::int64_t id = sqlite3_last_insert_rowid(FDb);
  const std::string nameWords = SpacedWords(name);
  const std::string filesWords = SpacedWords(fileWords);
  const TReset reset(FInsertWords);
  sqlite3_bind_int64(FInsertWords, 1, id);
  sqlite3_bind_text(FInsertWords, 2, nameWords.data(), static_cast<int>(nameWords.size()), SQLITE_STATIC);
  sqlite3_bind_text(FInsertWords, 3, filesWords.data(), static_cast<int>(filesWords.size()), SQLITE_STATIC);
  if (sqlite3_step(FInsertWords) != SQLITE_DONE)
    Fail("cannot add a torrent's words");
  return true;
}

bool TDhtIndexStore::CountSighting(const TInfoHash& hash, std::int64_t times) {
  if (!FWritable)
    throw EDhtIndex("index \"" + FFile.string() + "\": opened for reading only");
  const TReset reset(FSighting);
  sqlite3_bind_blob(FSighting, 1, hash.data(), static_cast<int>(hash.size()), SQLITE_STATIC);
  sqlite3_bind_int64(FSighting, 2, times);
  if (sqlite3_step(FSighting) != SQLITE_DONE)
    Fail("cannot count a sighting");
  // The UPDATE changes no row when the hash is absent.
  return sqlite3_changes(FDb) > 0;
}

bool TDhtIndexStore::Contains(const TInfoHash& hash) const {
  const TReset reset(FContains);
  sqlite3_bind_blob(FContains, 1, hash.data(), static_cast<int>(hash.size()), SQLITE_STATIC);
  const int result = sqlite3_step(FContains);
  // DONE with no row means the hash is absent, which is a normal answer rather than an error.
  if (result != SQLITE_ROW && result != SQLITE_DONE)
    Fail("cannot look up a hash");
  return result == SQLITE_ROW;
}

std::optional<TIndexRecord> TDhtIndexStore::Find(const TInfoHash& hash) const {
  // Prepared on each call and finalized by TStatement, since a lookup by hash is rare next to
  // adding.
  TStatement statement(Prepare("SELECT name, size, file_count, files, first_seen, seen FROM torrents "
                               "WHERE info_hash = ?1"));
  sqlite3_bind_blob(statement.get(), 1, hash.data(), static_cast<int>(hash.size()), SQLITE_STATIC);
  const int result = sqlite3_step(statement.get());
  if (result == SQLITE_DONE)
    return std::nullopt;
  if (result != SQLITE_ROW)
    Fail("cannot read a torrent");
  TIndexRecord record;
  record.InfoHash = hash;
  record.Name = std::string(ColumnText(statement.get(), 0));
  record.Size = sqlite3_column_int64(statement.get(), 1);
  record.FileCount = sqlite3_column_int64(statement.get(), 2);
  record.Files = FilesFromText(ColumnText(statement.get(), 3));
  record.FirstSeen = sqlite3_column_int64(statement.get(), 4);
  record.Seen = sqlite3_column_int64(statement.get(), 5);
  return record;
}

std::vector<TIndexRecord> TDhtIndexStore::Search(std::string_view phrase, std::int64_t page,
                                                 int pageSize) const {
  std::vector<TIndexRecord> records;
  const std::string expression = MatchExpression(phrase);
  // An empty expression would be an FTS5 syntax error, so a phrase without a word finds nothing.
  if (expression.empty() || pageSize < 1)
    return records;
  // The page number comes from the user: at most 8 digits, so the offset cannot overflow.
  page = std::clamp<std::int64_t>(page, 1, 100'000'000);
  // Rank and cut first, on the full-text table alone; only the page's rows are then read from torrents.
  TStatement statement(Prepare("SELECT t.info_hash, t.name, t.size, t.file_count, t.first_seen, t.seen FROM "
                               "(SELECT rowid AS id, rank FROM torrent_words WHERE torrent_words MATCH ?1 "
                               "ORDER BY rank LIMIT ?2 OFFSET ?3) AS m JOIN torrents AS t ON t.id = m.id "
                               "ORDER BY m.rank"));
  sqlite3_bind_text(statement.get(), 1, expression.data(), static_cast<int>(expression.size()),
                    SQLITE_STATIC);
  sqlite3_bind_int(statement.get(), 2, pageSize);
  // For example page 3 with 50 per page skips the first 100 matches.
  sqlite3_bind_int64(statement.get(), 3, (page - 1) * pageSize);
  int result = SQLITE_OK;
  // Rank from bm25 is lower for a better match, so ascending order gives best first; the outer
  // ORDER BY is needed because the join does not keep the inner order.
  while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {
    TIndexRecord record;
    record.InfoHash = ColumnHash(statement.get(), 0);
    record.Name = std::string(ColumnText(statement.get(), 1));
    record.Size = sqlite3_column_int64(statement.get(), 2);
    record.FileCount = sqlite3_column_int64(statement.get(), 3);
    record.FirstSeen = sqlite3_column_int64(statement.get(), 4);
    record.Seen = sqlite3_column_int64(statement.get(), 5);
    records.push_back(std::move(record));
  }
  if (result != SQLITE_DONE)
    Fail("cannot search");
  return records;
}

std::int64_t TDhtIndexStore::Count() const {
  TStatement statement(Prepare("SELECT count(*) FROM torrents"));
  if (sqlite3_step(statement.get()) != SQLITE_ROW)
    Fail("cannot count the torrents");
  return sqlite3_column_int64(statement.get(), 0);
}

bool TDhtIndexStore::Empty() const {
  TStatement statement(Prepare("SELECT 1 FROM torrents LIMIT 1"));
  const int step = sqlite3_step(statement.get());
  if (step != SQLITE_ROW && step != SQLITE_DONE)
    Fail("cannot read the torrents");
  return step == SQLITE_DONE;
}

std::uint64_t TDhtIndexStore::FileBytes(const std::filesystem::path& file) {
  std::uint64_t bytes = 0;
  for (const std::filesystem::path& part : {file, std::filesystem::path(file.string() + "-wal")}) {
    std::error_code error;
    const auto size = std::filesystem::file_size(part, error);
    if (!error)
      bytes += size;
  }
  return bytes;
}
