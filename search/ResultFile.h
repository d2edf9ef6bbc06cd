#pragma once
// Saved result lists: writing the finished searches as text, CSV or JSON, and reading such a file back.
// Qt Core only, so that the readers can be fuzzed without a window.
//
//   text  the designed file: "( caption )" per group, then one line per hit, five fields separated by one
//         blank, no quoting; CR LF after every line; UTF-8 without a byte-order mark.
//   CSV   RFC 4180: a header row "name,magnet,date,size,popularity,engine,home,group", one record per hit,
//         fields holding a comma, quote or line break quoted; CR LF; UTF-8 without a byte-order mark.
//   JSON  an array with one object per hit and line, keyed as `quillon-cli search --json` prints a hit
//         (name, magnet, date, size, popularity, engine, home) plus "group", the group's caption.
//
// Reading the text file is a rule, since nothing in it is quoted: a line "( caption )" starts a group; in
// a hit line the first blank-separated token that starts with "magnet:?" is the magnet link, the text
// before it the name, the token after it the date, the last token the popularity and what lies between
// them the size ("1.2 GB"). A name or date holding a blank reads differently from how it was written;
// CSV and JSON give every field back as it was.
//
// A line (CSV: record; JSON: array element or line) that does not fit is reported by its line number,
// counted from 1, and the rest still loads. CSV and JSON hits follow each other into one group as long as
// their group caption stays the same.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

enum class TResultFormat { Text, Csv, Json };

struct TSavedHit {
  QString Name;
  QString Magnet;
  QString Date;
  QString Size;
  QString Popularity;
  QString Engine;
  QString Home;
  friend bool operator==(const TSavedHit&, const TSavedHit&) = default;
};

struct TSavedGroup {
  QString Caption;
  std::vector<TSavedHit> Hits;
  friend bool operator==(const TSavedGroup&, const TSavedGroup&) = default;
};

/// What a file gave: its groups in file order, and the numbers of the lines that did not fit, ascending.
struct TResultReadout {
  std::vector<TSavedGroup> Groups;
  std::vector<qsizetype> BadLines;
};

/// The format a file name names by its extension: ".csv" CSV, ".json" JSON (any letter case), any other
/// text.
[[nodiscard]] TResultFormat ResultFormatOf(const QString& fileName);
/// The extension written for a format, without the full stop: "TXT", "csv", "json".
[[nodiscard]] QString ResultSuffix(TResultFormat format);

/// A record's fixed UTF-8 field as text.
[[nodiscard]] QString FieldText(std::string_view field);
/// `text` with every CR, LF and tab replaced by one blank, so a field stays on one line of the text file.
[[nodiscard]] QString OneLineText(QString text);
/// The lines of the text file for `groups`, without line ends. A group without hits has no line.
[[nodiscard]] QStringList ResultTextLines(const std::vector<TSavedGroup>& groups);
/// The whole file for `groups` in `format`. Groups without hits are left out in every format.
[[nodiscard]] QByteArray WriteResults(const std::vector<TSavedGroup>& groups, TResultFormat format);

/// Writes a file in `format` as its hits come, handing its bytes on in pieces of about kPieceBytes: a list
/// of any size is saved without the file, or all of its texts, ever being held at once. The bytes are
/// those WriteResults gives for the same groups.
class TResultWriter {
public:
  static constexpr qsizetype kPieceBytes = qsizetype{64} << 10;

  /// `out` takes each piece in file order and says whether it took all of it; after a refusal nothing
  /// more is handed on.
  TResultWriter(TResultFormat format, std::function<bool(QByteArrayView piece)> out);
  /// A group starts: the hits that follow are its own. A group without hits leaves nothing behind.
  void Group(const QString& caption);
  void Hit(const TSavedHit& hit);
  /// Hands on the rest of the file; false when `out` refused a piece.
  bool Finish();

private:
  void Flush(qsizetype atLeast);

  TResultFormat FFormat;
  std::function<bool(QByteArrayView)> FOut;
  QByteArray FPending;
  QString FCaption;
  bool FGroupWritten = false; // the text file's caption line of the current group
  bool FFirstHit = true;
  bool FFailed = false;
};

/// Reads a file's bytes in `format` (a UTF-8 byte-order mark is skipped). CSV and JSON hits without a
/// group caption go under `defaultCaption`. The same reading as TResultScan and TResultReader together.
[[nodiscard]] TResultReadout ReadResults(QByteArrayView bytes, TResultFormat format,
                                         const QString& defaultCaption);

// ---- reading a file piece by piece ----
//
// A saved file can be larger than the memory it would take to hold it twice, so it is read in two passes,
// each feeding the file's bytes in pieces of any size and holding no more than one line (record, JSON
// element) at a time, and that only up to kMaxResultRecordBytes: a longer one is a line that does not fit,
// skipped without being kept. The first pass (TResultScan) counts what the file can hold, so that a file
// too large for the list is refused before anything is loaded, and sees whether a JSON file is one
// well-formed array; the second (TResultReader) hands each group and hit on as it comes.

/// The longest line, CSV record or JSON element read; no hit we write comes near it.
inline constexpr qsizetype kMaxResultRecordBytes = qsizetype{1} << 20;

/// The first pass.
class TResultScan {
public:
  explicit TResultScan(TResultFormat format);
  void Feed(QByteArrayView bytes);
  void Finish();
  /// The most rows (groups and hits together) the file can give: its lines, or for a JSON array its
  /// elements.
  [[nodiscard]] qsizetype Rows() const;
  /// A JSON file that is one array throughout: read element by element. Otherwise line by line.
  [[nodiscard]] bool JsonArray() const;

private:
  TResultFormat FFormat;
  qsizetype FLines = 0;
  bool FLineOpen = false;
  // The JSON array's shape.
  qsizetype FElements = 0;
  bool FArray = true;    // no fault found yet
  bool FStarted = false; // the "[" seen
  bool FEnded = false;   // its "]" seen
  bool FInString = false;
  bool FEscaped = false;
  bool FExpecting = false;
  std::vector<bool> FOpen; // per depth: true for "[", false for "{"
};

/// Receives what TResultReader reads, in file order.
class TResultSink {
public:
  virtual ~TResultSink() = default;
  /// A group starts; the hits that follow are its own.
  virtual void Group(const QString& caption) = 0;
  virtual void Hit(TSavedHit&& hit) = 0;
  /// Line `line` (from 1) did not fit; numbers come ascending.
  virtual void BadLine(qsizetype line) = 0;
};

/// The second pass.
class TResultReader {
public:
  /// `jsonArray`: what the scan found (TResultScan::JsonArray); only JSON reads it.
  TResultReader(TResultFormat format, QString defaultCaption, bool jsonArray, TResultSink& sink);
  ~TResultReader();
  TResultReader(const TResultReader&) = delete;
  TResultReader& operator=(const TResultReader&) = delete;
  void Feed(QByteArrayView bytes);
  void Finish();
  /// The most bytes of the file held at once while reading.
  [[nodiscard]] qsizetype PeakHeldBytes() const;

  struct TImpl;

private:
  std::unique_ptr<TImpl> FImpl;
};
