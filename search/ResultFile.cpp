#include "ResultFile.h"

#include "HitFieldKeys.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// The columns of the CSV file and the keys of the JSON file, in the order written: a hit's keys as the
// command line writes them, then its group's caption.
constexpr int kFieldCount = static_cast<int>(kHitFieldKeys.size()) + 1;
const std::array<QString, kFieldCount> kFieldNames = [] {
  std::array<QString, kFieldCount> names;
  for (std::size_t i = 0; i < kHitFieldKeys.size(); ++i)
    names[i] = QLatin1StringView(kHitFieldKeys[i].data(), static_cast<qsizetype>(kHitFieldKeys[i].size()));
  names.back() = QStringLiteral("group");
  return names;
}();
enum TField : int { kName, kMagnet, kDate, kSize, kPopularity, kEngine, kHome, kGroup };

const QString kMagnetStart = QStringLiteral("magnet:?");

std::array<const QString*, kFieldCount - 1> HitFields(const TSavedHit& hit) {
  return {&hit.Name, &hit.Magnet, &hit.Date, &hit.Size, &hit.Popularity, &hit.Engine, &hit.Home};
}

QString* HitField(TSavedHit& hit, int field) {
  QString* const fields[] = {&hit.Name,       &hit.Magnet, &hit.Date, &hit.Size,
                             &hit.Popularity, &hit.Engine, &hit.Home};
  return field >= 0 && field < kGroup ? fields[field] : nullptr;
}

bool IsMagnet(const QString& text) {
  return text.startsWith(kMagnetStart, Qt::CaseInsensitive);
}

// ---- text ----

/// A hit line by the reading rule; nothing when it does not fit. Cut by position, not into a list of
/// tokens, so that a long line costs no more than itself.
std::optional<TSavedHit> ReadTextHit(const QString& line) {
  qsizetype start = 0;
  qsizetype magnetEnd = -1;
  while (true) {
    const qsizetype end = line.indexOf(u' ', start);
    if (QStringView(line).sliced(start).startsWith(kMagnetStart)) {
      magnetEnd = end;
      break;
    }
    if (end < 0)
      return std::nullopt;
    start = end + 1;
  }
  // The magnet link, then a date, at least one size token and the popularity.
  if (magnetEnd < 0)
    return std::nullopt;
  const qsizetype dateEnd = line.indexOf(u' ', magnetEnd + 1);
  const qsizetype last = line.lastIndexOf(u' ');
  if (dateEnd < 0 || last <= dateEnd)
    return std::nullopt;
  TSavedHit hit;
  hit.Name = start > 0 ? line.first(start - 1) : QString();
  hit.Magnet = line.sliced(start, magnetEnd - start);
  hit.Date = line.sliced(magnetEnd + 1, dateEnd - magnetEnd - 1);
  hit.Size = line.sliced(dateEnd + 1, last - dateEnd - 1);
  hit.Popularity = line.sliced(last + 1);
  return hit;
}

// ---- CSV ----

/// Whether a cell's text would start a formula in a spreadsheet: after any leading single quotes, one
/// of = + - @ tab CR. Those cells are written behind one more single quote, which the spreadsheet takes
/// as "text follows" and our reader takes away again; counting the quotes already there keeps a name
/// that truly starts with one apart from an escaped one.
bool NeedsFormulaGuard(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == u'\'')
    ++i;
  if (i >= text.size())
    return false;
  const QChar c = text[i];
  return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

QString CsvCellText(const QString& text) {
  return NeedsFormulaGuard(text) ? u'\'' + text : text;
}

/// A cell as written back to its text. A file written before the guard existed reads the same unless a
/// cell starts with quotes followed by a formula sign, which nothing but a guard writes.
QString CsvCellValue(QString cell) {
  if (cell.startsWith(u'\'') && NeedsFormulaGuard(cell))
    cell.remove(0, 1);
  return cell;
}

QByteArray CsvField(const QString& cell) {
  QByteArray bytes = CsvCellText(cell).toUtf8();
  if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') && !bytes.contains('\n'))
    return bytes;
  bytes.replace("\"", "\"\"");
  return '"' + bytes + '"';
}

// ---- JSON ----

QJsonObject JsonHit(const TSavedHit& hit, const QString& caption) {
  QJsonObject object;
  const auto fields = HitFields(hit);
  for (int field = kName; field < kGroup; ++field)
    object.insert(kFieldNames[static_cast<std::size_t>(field)], *fields[static_cast<std::size_t>(field)]);
  object.insert(kFieldNames[kGroup], caption);
  return object;
}

/// A hit and its group caption from one JSON value: an object with a "magnet" link and a "name"; other
/// keys may be missing. Numbers are taken as their text ("popularity": 42).
std::optional<std::pair<QString, TSavedHit>> JsonHitOf(const QJsonValue& value) {
  if (!value.isObject())
    return std::nullopt;
  const QJsonObject object = value.toObject();
  std::array<QString, kFieldCount> texts;
  for (int field = 0; field < kFieldCount; ++field) {
    const QJsonValue item = object.value(kFieldNames[static_cast<std::size_t>(field)]);
    if (item.isString())
      texts[static_cast<std::size_t>(field)] = item.toString();
    else if (item.isDouble())
      texts[static_cast<std::size_t>(field)] = QString::number(item.toDouble(), 'g', 17);
    else if (!item.isUndefined() && !item.isNull())
      return std::nullopt;
  }
  if (!object.value(kFieldNames[kName]).isString() || !IsMagnet(texts[kMagnet]))
    return std::nullopt;
  TSavedHit hit;
  for (int field = kName; field < kGroup; ++field)
    *HitField(hit, field) = std::move(texts[static_cast<std::size_t>(field)]);
  return std::pair{std::move(texts[kGroup]), std::move(hit)};
}

} // namespace

TResultFormat ResultFormatOf(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix();
  if (suffix.compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0)
    return TResultFormat::Csv;
  if (suffix.compare(QStringLiteral("json"), Qt::CaseInsensitive) == 0)
    return TResultFormat::Json;
  return TResultFormat::Text;
}

QString ResultSuffix(TResultFormat format) {
  switch (format) {
  case TResultFormat::Csv:
    return QStringLiteral("csv");
  case TResultFormat::Json:
    return QStringLiteral("json");
  case TResultFormat::Text:
    break;
  }
  return QStringLiteral("TXT");
}

QString FieldText(std::string_view field) {
  return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

QString OneLineText(QString text) {
  for (QChar& c : text) {
    if (c == u'\r' || c == u'\n' || c == u'\t')
      c = u' ';
  }
  return text;
}

QStringList ResultTextLines(const std::vector<TSavedGroup>& groups) {
  QStringList lines;
  for (const TSavedGroup& group : groups) {
    if (group.Hits.empty())
      continue;
    lines.append(QStringLiteral("( ") + OneLineText(group.Caption) + QStringLiteral(" )"));
    for (const TSavedHit& hit : group.Hits) {
      lines.append(OneLineText(hit.Name) + u' ' + OneLineText(hit.Magnet) + u' ' + OneLineText(hit.Date) +
                   u' ' + OneLineText(hit.Size) + u' ' + OneLineText(hit.Popularity));
    }
  }
  return lines;
}

QByteArray WriteResults(const std::vector<TSavedGroup>& groups, TResultFormat format) {
  QByteArray bytes;
  TResultWriter writer(format, [&bytes](QByteArrayView piece) {
    bytes += piece;
    return true;
  });
  for (const TSavedGroup& group : groups) {
    writer.Group(group.Caption);
    for (const TSavedHit& hit : group.Hits)
      writer.Hit(hit);
  }
  (void)writer.Finish();
  return bytes;
}

TResultWriter::TResultWriter(TResultFormat format, std::function<bool(QByteArrayView)> out)
    : FFormat(format), FOut(std::move(out)) {
  FPending.reserve(kPieceBytes + (kPieceBytes >> 2));
  if (FFormat == TResultFormat::Csv) {
    const QStringList header(kFieldNames.begin(), kFieldNames.end());
    FPending += header.join(u',').toUtf8() + "\r\n";
  } else if (FFormat == TResultFormat::Json) {
    FPending += "[\n";
  }
}

void TResultWriter::Group(const QString& caption) {
  FCaption = caption;
  FGroupWritten = false;
}

void TResultWriter::Hit(const TSavedHit& hit) {
  switch (FFormat) {
  case TResultFormat::Text:
    // One hit is one line: a line break or tab inside a field becomes a blank.
    if (!FGroupWritten) {
      FPending += (QStringLiteral("( ") + OneLineText(FCaption) + QStringLiteral(" )")).toUtf8() + "\r\n";
      FGroupWritten = true;
    }
    FPending += (OneLineText(hit.Name) + u' ' + OneLineText(hit.Magnet) + u' ' + OneLineText(hit.Date) +
                 u' ' + OneLineText(hit.Size) + u' ' + OneLineText(hit.Popularity))
                    .toUtf8() +
                "\r\n";
    break;
  case TResultFormat::Csv:
    for (const QString* field : HitFields(hit))
      FPending += CsvField(*field) + ',';
    FPending += CsvField(FCaption) + "\r\n";
    break;
  case TResultFormat::Json:
    if (!FFirstHit)
      FPending += ",\n";
    FPending += QJsonDocument(JsonHit(hit, FCaption)).toJson(QJsonDocument::Compact);
    break;
  }
  FFirstHit = false;
  Flush(kPieceBytes);
}

bool TResultWriter::Finish() {
  if (FFormat == TResultFormat::Json)
    FPending += FFirstHit ? "]\n" : "\n]\n";
  Flush(1);
  return !FFailed;
}

void TResultWriter::Flush(qsizetype atLeast) {
  if (FPending.size() < atLeast)
    return;
  if (!FFailed && !FOut(QByteArrayView(FPending)))
    FFailed = true;
  FPending.resize(0); // keeps its room for the next piece
}

// ---- the first pass ----

TResultScan::TResultScan(TResultFormat format) : FFormat(format) {}

void TResultScan::Feed(QByteArrayView bytes) {
  if (bytes.isEmpty())
    return;
  const qsizetype breaks = bytes.count('\n');
  FLines += breaks;
  FLineOpen = !bytes.endsWith('\n');
  if (FFormat != TResultFormat::Json || !FArray)
    return;
  // The shape of one array of values, its strings skipped; nesting deeper than any hit we write is no
  // array of hits, and keeps the stack small.
  constexpr std::size_t kMaxDepth = 64;
  for (const char c : bytes) {
    if (FInString) {
      if (FEscaped)
        FEscaped = false;
      else if (c == '\\')
        FEscaped = true;
      else if (c == '"')
        FInString = false;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
      continue;
    if (FEnded || (!FStarted && c != '[' && !(c == '\xEF' || c == '\xBB' || c == '\xBF'))) {
      FArray = false;
      return;
    }
    if (!FStarted && c != '[')
      continue; // the byte-order mark
    if (FOpen.size() == 1 && FExpecting && c != ']') {
      ++FElements;
      FExpecting = false;
    }
    if (c == '"') {
      FInString = true;
    } else if (c == '[' || c == '{') {
      if (FOpen.size() >= kMaxDepth) {
        FArray = false;
        return;
      }
      FOpen.push_back(c == '[');
      if (!FStarted) {
        FStarted = true;
        FExpecting = true;
      }
    } else if (c == ']' || c == '}') {
      if (FOpen.empty() || FOpen.back() != (c == ']')) {
        FArray = false;
        return;
      }
      FOpen.pop_back();
      FEnded = FOpen.empty();
    } else if (c == ',' && FOpen.size() == 1) {
      FExpecting = true;
    }
  }
}

void TResultScan::Finish() {
  if (FInString || !FEnded)
    FArray = false;
}

qsizetype TResultScan::Rows() const {
  if (JsonArray())
    return FElements;
  return FLines + (FLineOpen ? 1 : 0);
}

bool TResultScan::JsonArray() const {
  return FFormat == TResultFormat::Json && FArray && FEnded && !FInString;
}

// ---- the second pass ----

namespace {

/// Cuts bytes into lines without their line ends (CR LF or LF), numbered from 1; a final line end starts
/// no empty line. A line longer than kMaxResultRecordBytes is given as overlong, without its bytes.
class TLineCutter {
public:
  template <typename TVisit> void Feed(QByteArrayView bytes, TVisit visit) {
    while (!bytes.isEmpty()) {
      const qsizetype end = bytes.indexOf('\n');
      Append(end < 0 ? bytes : bytes.first(end));
      if (end < 0)
        return;
      Emit(visit);
      bytes = bytes.sliced(end + 1);
    }
  }
  template <typename TVisit> void Finish(TVisit visit) {
    if (FOpen)
      Emit(visit);
  }
  [[nodiscard]] qsizetype Peak() const { return FPeak; }

private:
  void Append(QByteArrayView piece) {
    FOpen = true;
    if (FOverlong)
      return;
    if (FLine.size() + piece.size() > kMaxResultRecordBytes) {
      FOverlong = true;
      FLine = QByteArray();
      return;
    }
    FLine.append(piece);
    FPeak = std::max(FPeak, FLine.size());
  }
  template <typename TVisit> void Emit(TVisit visit) {
    QByteArrayView line = FLine;
    if (line.endsWith('\r'))
      line.chop(1);
    visit(++FNumber, line, FOverlong);
    FLine.resize(0);
    FOverlong = false;
    FOpen = false;
  }

  QByteArray FLine;
  qsizetype FNumber = 0;
  qsizetype FPeak = 0;
  bool FOverlong = false;
  bool FOpen = false; // bytes since the last line end
};

/// RFC 4180 records, byte by byte. Separators, quotes and line ends are ASCII, which never occurs inside
/// a UTF-8 sequence, so the bytes are cut first and each field decoded on its own.
class TCsvCutter {
public:
  struct TRecord {
    qsizetype Line = 0;  // where it starts
    bool Broken = false; // a quoted field left open or followed by more than a separator; or too long
    QStringList Fields;
  };
  // More fields than any header of ours has room for make a record broken, and are not kept.
  static constexpr qsizetype kMaxFields = 64;

  template <typename TVisit> void Feed(QByteArrayView bytes, TVisit visit) {
    for (const char c : bytes)
      Step(c, visit);
  }
  template <typename TVisit> void Finish(TVisit visit) {
    switch (FState) {
    case TState::Quoted:
      FRecord.Broken = true;
      [[fallthrough]];
    case TState::QuoteSeen:
    case TState::Unquoted:
      EndField();
      EndRecord(visit);
      break;
    case TState::FieldStart:
      if (FStarted) {
        EndField();
        EndRecord(visit);
      }
      break;
    case TState::SkipToLineEnd:
      EndRecord(visit);
      break;
    case TState::AfterCr:
      break;
    }
  }
  [[nodiscard]] qsizetype Peak() const { return FPeak; }

private:
  enum class TState { FieldStart, Unquoted, Quoted, QuoteSeen, SkipToLineEnd, AfterCr };

  template <typename TVisit> void Step(char c, TVisit& visit) {
    if (FState == TState::AfterCr) {
      FState = TState::FieldStart;
      if (c == '\n') {
        ++FLine;
        return;
      }
    }
    if (!FStarted) {
      FStarted = true;
      FRecord.Line = FLine;
    }
    switch (FState) {
    case TState::FieldStart:
    case TState::Unquoted:
      if (c == '"' && FState == TState::FieldStart) {
        FState = TState::Quoted;
      } else if (c == ',') {
        EndField();
        FState = TState::FieldStart;
      } else if (c == '\r' || c == '\n') {
        EndField();
        EndLine(c, visit);
      } else {
        Add(c);
        FState = TState::Unquoted;
      }
      break;
    case TState::Quoted:
      if (c == '"') {
        FState = TState::QuoteSeen;
      } else {
        if (c == '\n')
          ++FLine;
        Add(c);
      }
      break;
    case TState::QuoteSeen:
      if (c == '"') {
        Add('"');
        FState = TState::Quoted;
      } else if (c == ',') {
        EndField();
        FState = TState::FieldStart;
      } else if (c == '\r' || c == '\n') {
        EndField();
        EndLine(c, visit);
      } else {
        // Only a separator or a line end may follow the closing quote.
        FRecord.Broken = true;
        EndField();
        FState = TState::SkipToLineEnd;
      }
      break;
    case TState::SkipToLineEnd:
      if (c == '\n') {
        EndRecord(visit);
        ++FLine;
        FState = TState::FieldStart;
      }
      break;
    case TState::AfterCr:
      break;
    }
  }
  template <typename TVisit> void EndLine(char c, TVisit& visit) {
    EndRecord(visit);
    if (c == '\n') {
      ++FLine;
      FState = TState::FieldStart;
    } else {
      FState = TState::AfterCr;
    }
  }
  void Add(char c) {
    if (FBytes >= kMaxResultRecordBytes) {
      FRecord.Broken = true;
      return;
    }
    FField += c;
    ++FBytes;
    FPeak = std::max(FPeak, FBytes);
  }
  void EndField() {
    if (FRecord.Fields.size() >= kMaxFields)
      FRecord.Broken = true;
    else
      FRecord.Fields << QString::fromUtf8(FField);
    FField.resize(0);
  }
  template <typename TVisit> void EndRecord(TVisit& visit) {
    const bool emptyLine = FRecord.Fields.size() == 1 && FRecord.Fields[0].isEmpty() && !FRecord.Broken;
    if (!emptyLine)
      visit(FRecord);
    FRecord = TRecord{};
    FBytes = 0;
    FStarted = false;
  }

  TState FState = TState::FieldStart;
  TRecord FRecord;
  QByteArray FField;
  qsizetype FBytes = 0; // of the record so far
  qsizetype FPeak = 0;
  qsizetype FLine = 1;
  bool FStarted = false; // the record has begun
};

/// The elements of a JSON array the scan found well-formed, each with the line it starts on; one longer
/// than kMaxResultRecordBytes is given as overlong, without its bytes.
class TJsonElementCutter {
public:
  template <typename TVisit> void Feed(QByteArrayView bytes, TVisit visit) {
    for (const char c : bytes) {
      if (c == '\n')
        ++FLine;
      if (FInString) {
        Keep(c);
        if (FEscaped)
          FEscaped = false;
        else if (c == '\\')
          FEscaped = true;
        else if (c == '"')
          FInString = false;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        Keep(c);
        continue;
      }
      if (!FInElement) {
        if (FDepth != 1 || c == ',' || c == ']') {
          if (c == '[')
            ++FDepth;
          else if (c == ']')
            --FDepth;
          continue;
        }
        FInElement = true;
        FContainer = c == '{' || c == '[';
        FElementLine = FLine;
      }
      // A value that is no object or array ends at the separator, which is not its own.
      if (!FContainer && FDepth == 1 && (c == ',' || c == ']')) {
        Emit(visit);
        if (c == ']')
          --FDepth;
        continue;
      }
      Keep(c);
      if (c == '"') {
        FInString = true;
      } else if (c == '[' || c == '{') {
        ++FDepth;
      } else if (c == ']' || c == '}') {
        --FDepth;
        if (FContainer && FDepth == 1)
          Emit(visit);
      }
    }
  }
  /// An element the file's end cut off (the file changed since the scan) does not fit.
  template <typename TVisit> void Finish(TVisit visit) {
    if (FInElement) {
      FOverlong = true;
      Emit(visit);
    }
  }
  [[nodiscard]] qsizetype Peak() const { return FPeak; }

private:
  void Keep(char c) {
    if (!FInElement || FOverlong)
      return;
    if (FElement.size() >= kMaxResultRecordBytes) {
      FOverlong = true;
      FElement = QByteArray();
      return;
    }
    FElement += c;
    FPeak = std::max(FPeak, FElement.size());
  }
  template <typename TVisit> void Emit(TVisit& visit) {
    visit(FElementLine, QByteArrayView(FElement), FOverlong);
    FElement.resize(0);
    FOverlong = false;
    FInElement = false;
  }

  QByteArray FElement;
  qsizetype FLine = 1;
  qsizetype FElementLine = 1;
  qsizetype FPeak = 0;
  int FDepth = 0;
  bool FInString = false;
  bool FEscaped = false;
  bool FInElement = false;
  bool FContainer = false; // the element is an object or an array
  bool FOverlong = false;
};

} // namespace

struct TResultReader::TImpl {
  TResultFormat Format;
  QString DefaultCaption;
  bool JsonArray;
  TResultSink& Sink;
  bool ByteOrderMarkChecked = false;
  QByteArray Start; // the first bytes, until the byte-order mark is ruled in or out

  // text
  bool InGroup = false;
  // CSV and JSON: the caption of the group the last hit went into
  bool HaveGroup = false;
  QString Caption;
  // CSV
  bool HeaderSeen = false;
  std::array<int, kFieldCount> Column{};
  qsizetype Columns = kFieldCount;

  TLineCutter Lines;
  TCsvCutter Records;
  TJsonElementCutter Elements;

  TImpl(TResultFormat format, QString defaultCaption, bool jsonArray, TResultSink& sink)
      : Format(format), DefaultCaption(std::move(defaultCaption)), JsonArray(jsonArray), Sink(sink) {}

  void AddHit(const QString& caption, TSavedHit&& hit) {
    const QString& under = caption.isEmpty() ? DefaultCaption : caption;
    if (!HaveGroup || Caption != under) {
      HaveGroup = true;
      Caption = under;
      Sink.Group(Caption);
    }
    Sink.Hit(std::move(hit));
  }

  void TextLine(qsizetype number, QByteArrayView raw, bool overlong) {
    if (overlong) {
      Sink.BadLine(number);
      return;
    }
    const QString line = QString::fromUtf8(raw);
    if (line.trimmed().isEmpty())
      return;
    if (line.size() >= 4 && line.startsWith(QStringLiteral("( ")) && line.endsWith(QStringLiteral(" )"))) {
      Sink.Group(line.mid(2, line.size() - 4));
      InGroup = true;
      return;
    }
    std::optional<TSavedHit> hit = ReadTextHit(line);
    if (!hit || !InGroup) {
      Sink.BadLine(number);
      return;
    }
    Sink.Hit(std::move(*hit));
  }

  void CsvRecord(TCsvCutter::TRecord& record) {
    if (!HeaderSeen) {
      HeaderSeen = true;
      // The header names the columns; without one (no "name" and "magnet" column) the order is ours.
      const QStringList& header = record.Fields;
      if (!record.Broken && header.contains(QStringLiteral("name"), Qt::CaseInsensitive) &&
          header.contains(QStringLiteral("magnet"), Qt::CaseInsensitive)) {
        for (int field = 0; field < kFieldCount; ++field) {
          Column[static_cast<std::size_t>(field)] = -1;
          for (qsizetype i = 0; i < header.size(); ++i) {
            if (header[i].trimmed().compare(kFieldNames[static_cast<std::size_t>(field)],
                                            Qt::CaseInsensitive) == 0)
              Column[static_cast<std::size_t>(field)] = static_cast<int>(i);
          }
        }
        Columns = header.size();
        return;
      }
      for (int field = 0; field < kFieldCount; ++field)
        Column[static_cast<std::size_t>(field)] = field;
    }
    const auto value = [&](int field) {
      const int at = Column[static_cast<std::size_t>(field)];
      return at >= 0 && at < record.Fields.size() ? record.Fields[at] : QString();
    };
    if (record.Broken || record.Fields.size() != Columns || !IsMagnet(value(kMagnet))) {
      Sink.BadLine(record.Line);
      return;
    }
    TSavedHit hit;
    for (int field = kName; field < kGroup; ++field)
      *HitField(hit, field) = CsvCellValue(value(field));
    AddHit(CsvCellValue(value(kGroup)), std::move(hit));
  }

  void JsonValue(qsizetype number, QByteArrayView text, bool overlong) {
    if (overlong) {
      Sink.BadLine(number);
      return;
    }
    QJsonParseError error{};
    const QJsonDocument value = QJsonDocument::fromJson(text.toByteArray(), &error);
    std::optional<std::pair<QString, TSavedHit>> hit;
    if (error.error == QJsonParseError::NoError && value.isObject())
      hit = JsonHitOf(value.object());
    if (!hit) {
      Sink.BadLine(number);
      return;
    }
    AddHit(hit->first, std::move(hit->second));
  }

  /// Not one array: one value per line, as `quillon-cli search --json` prints them; a broken line costs
  /// that line only.
  void JsonLine(qsizetype number, QByteArrayView raw, bool overlong) {
    QByteArrayView text = raw.trimmed();
    if (text.startsWith('['))
      text = text.sliced(1).trimmed();
    if (text.endsWith(','))
      text = text.chopped(1).trimmed();
    if (text.endsWith(']') && !text.startsWith('['))
      text = text.chopped(1).trimmed();
    if (text.isEmpty() && !overlong)
      return;
    JsonValue(number, text, overlong);
  }

  void Cut(QByteArrayView bytes) {
    switch (Format) {
    case TResultFormat::Text:
      Lines.Feed(bytes,
                 [this](qsizetype n, QByteArrayView line, bool overlong) { TextLine(n, line, overlong); });
      break;
    case TResultFormat::Csv:
      Records.Feed(bytes, [this](TCsvCutter::TRecord& record) { CsvRecord(record); });
      break;
    case TResultFormat::Json:
      if (JsonArray)
        Elements.Feed(
            bytes, [this](qsizetype n, QByteArrayView text, bool overlong) { JsonValue(n, text, overlong); });
      else
        Lines.Feed(bytes,
                   [this](qsizetype n, QByteArrayView line, bool overlong) { JsonLine(n, line, overlong); });
      break;
    }
  }

  void Feed(QByteArrayView bytes) {
    // A UTF-8 byte-order mark is skipped, even when it comes in pieces.
    if (!ByteOrderMarkChecked) {
      static constexpr QByteArrayView kMark("\xEF\xBB\xBF");
      const qsizetype take = std::min<qsizetype>(kMark.size() - Start.size(), bytes.size());
      Start += bytes.first(take);
      bytes = bytes.sliced(take);
      if (Start.size() < kMark.size() && kMark.startsWith(Start))
        return;
      ByteOrderMarkChecked = true;
      if (Start != kMark)
        Cut(Start);
      Start.clear();
    }
    Cut(bytes);
  }

  void Finish() {
    if (!ByteOrderMarkChecked) {
      ByteOrderMarkChecked = true;
      if (Start != QByteArrayView("\xEF\xBB\xBF"))
        Cut(Start);
    }
    switch (Format) {
    case TResultFormat::Text:
      Lines.Finish([this](qsizetype n, QByteArrayView line, bool overlong) { TextLine(n, line, overlong); });
      break;
    case TResultFormat::Csv:
      Records.Finish([this](TCsvCutter::TRecord& record) { CsvRecord(record); });
      break;
    case TResultFormat::Json:
      if (JsonArray)
        Elements.Finish(
            [this](qsizetype n, QByteArrayView text, bool overlong) { JsonValue(n, text, overlong); });
      else
        Lines.Finish(
            [this](qsizetype n, QByteArrayView line, bool overlong) { JsonLine(n, line, overlong); });
      break;
    }
  }
};

TResultReader::TResultReader(TResultFormat format, QString defaultCaption, bool jsonArray, TResultSink& sink)
    : FImpl(std::make_unique<TImpl>(format, std::move(defaultCaption), jsonArray, sink)) {}

TResultReader::~TResultReader() = default;

void TResultReader::Feed(QByteArrayView bytes) {
  FImpl->Feed(bytes);
}

void TResultReader::Finish() {
  FImpl->Finish();
}

qsizetype TResultReader::PeakHeldBytes() const {
  return std::max({FImpl->Lines.Peak(), FImpl->Records.Peak(), FImpl->Elements.Peak()});
}

TResultReadout ReadResults(QByteArrayView bytes, TResultFormat format, const QString& defaultCaption) {
  struct TCollect final : TResultSink {
    TResultReadout Readout;
    void Group(const QString& caption) override { Readout.Groups.push_back(TSavedGroup{caption, {}}); }
    void Hit(TSavedHit&& hit) override { Readout.Groups.back().Hits.push_back(std::move(hit)); }
    void BadLine(qsizetype line) override { Readout.BadLines.push_back(line); }
  } collect;
  TResultScan scan(format);
  scan.Feed(bytes);
  scan.Finish();
  TResultReader reader(format, defaultCaption, scan.JsonArray(), collect);
  reader.Feed(bytes);
  reader.Finish();
  return std::move(collect.Readout);
}
