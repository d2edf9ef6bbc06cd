#include "ResultFile.h"

#include "HitFieldKeys.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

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

/// Puts `hit` under `caption`: into the last group when it has that caption, else into a new one.
void AddHit(TResultReadout& readout, const QString& caption, TSavedHit hit) {
  if (readout.Groups.empty() || readout.Groups.back().Caption != caption)
    readout.Groups.push_back(TSavedGroup{caption, {}});
  readout.Groups.back().Hits.push_back(std::move(hit));
}

QByteArrayView WithoutByteOrderMark(QByteArrayView bytes) {
  return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

/// The file's lines with their numbers; a final line end starts no empty line.
template <typename TVisit> void ForEachLine(QByteArrayView bytes, TVisit visit) {
  qsizetype number = 0;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    const qsizetype next = end < 0 ? bytes.size() : end + 1;
    if (end < 0)
      end = bytes.size();
    QByteArrayView line = bytes.sliced(start, end - start);
    if (line.endsWith('\r'))
      line.chop(1);
    visit(++number, line);
    start = next;
  }
}

// ---- text ----

/// A hit line by the reading rule; nothing when it does not fit.
std::optional<TSavedHit> ReadTextHit(const QString& line) {
  const QStringList tokens = line.split(u' ');
  qsizetype magnet = -1;
  for (qsizetype i = 0; i < tokens.size() && magnet < 0; ++i) {
    if (tokens[i].startsWith(kMagnetStart))
      magnet = i;
  }
  // The magnet link, then a date, at least one size token and the popularity.
  if (magnet < 0 || tokens.size() - magnet < 4)
    return std::nullopt;
  TSavedHit hit;
  hit.Name = tokens.mid(0, magnet).join(u' ');
  hit.Magnet = tokens[magnet];
  hit.Date = tokens[magnet + 1];
  hit.Size = tokens.mid(magnet + 2, tokens.size() - magnet - 3).join(u' ');
  hit.Popularity = tokens.back();
  return hit;
}

TResultReadout ReadText(QByteArrayView bytes) {
  TResultReadout readout;
  bool inGroup = false;
  ForEachLine(bytes, [&](qsizetype number, QByteArrayView raw) {
    const QString line = QString::fromUtf8(raw);
    if (line.trimmed().isEmpty())
      return;
    if (line.size() >= 4 && line.startsWith(QStringLiteral("( ")) && line.endsWith(QStringLiteral(" )"))) {
      readout.Groups.push_back(TSavedGroup{line.mid(2, line.size() - 4), {}});
      inGroup = true;
      return;
    }
    std::optional<TSavedHit> hit = ReadTextHit(line);
    if (!hit || !inGroup) {
      readout.BadLines.push_back(number);
      return;
    }
    readout.Groups.back().Hits.push_back(std::move(*hit));
  });
  return readout;
}

// ---- CSV ----

QByteArray CsvField(const QString& text) {
  QByteArray bytes = text.toUtf8();
  if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') && !bytes.contains('\n'))
    return bytes;
  bytes.replace("\"", "\"\"");
  return '"' + bytes + '"';
}

struct TCsvRecord {
  qsizetype Line = 0;  // where it starts
  bool Broken = false; // a quoted field left open or followed by more than a separator
  QStringList Fields;
};

/// Splits RFC 4180 text into records. Separators, quotes and line ends are ASCII, which never occurs
/// inside a UTF-8 sequence, so the bytes are cut first and each field decoded on its own.
std::vector<TCsvRecord> CsvRecords(QByteArrayView bytes) {
  std::vector<TCsvRecord> records;
  qsizetype pos = 0;
  qsizetype line = 1;
  const qsizetype size = bytes.size();
  while (pos < size) {
    TCsvRecord record;
    record.Line = line;
    bool endOfRecord = false;
    while (!endOfRecord) {
      QByteArray field;
      if (pos < size && bytes[pos] == '"') {
        ++pos;
        bool closed = false;
        while (pos < size) {
          const char c = bytes[pos++];
          if (c == '"') {
            if (pos < size && bytes[pos] == '"') {
              field += '"';
              ++pos;
              continue;
            }
            closed = true;
            break;
          }
          if (c == '\n')
            ++line;
          field += c;
        }
        if (!closed)
          record.Broken = true;
        // Only a separator or a line end may follow the closing quote.
        if (closed && pos < size && bytes[pos] != ',' && bytes[pos] != '\r' && bytes[pos] != '\n') {
          record.Broken = true;
          while (pos < size && bytes[pos] != '\n')
            ++pos;
        }
      } else {
        const qsizetype start = pos;
        while (pos < size && bytes[pos] != ',' && bytes[pos] != '\r' && bytes[pos] != '\n')
          ++pos;
        field = bytes.sliced(start, pos - start).toByteArray();
      }
      record.Fields << QString::fromUtf8(field);
      if (pos < size && bytes[pos] == ',') {
        ++pos;
        continue;
      }
      if (pos < size && bytes[pos] == '\r')
        ++pos;
      if (pos < size && bytes[pos] == '\n') {
        ++pos;
        ++line;
      }
      endOfRecord = true;
    }
    const bool emptyLine = record.Fields.size() == 1 && record.Fields[0].isEmpty() && !record.Broken;
    if (!emptyLine)
      records.push_back(std::move(record));
  }
  return records;
}

TResultReadout ReadCsv(QByteArrayView bytes, const QString& defaultCaption) {
  TResultReadout readout;
  std::vector<TCsvRecord> records = CsvRecords(bytes);
  if (records.empty())
    return readout;
  // The header names the columns; without one (no "name" and "magnet" column) the order is ours.
  std::array<int, kFieldCount> column{};
  qsizetype columns = kFieldCount;
  std::size_t first = 0;
  const QStringList& header = records.front().Fields;
  if (!records.front().Broken && header.contains(QStringLiteral("name"), Qt::CaseInsensitive) &&
      header.contains(QStringLiteral("magnet"), Qt::CaseInsensitive)) {
    for (int field = 0; field < kFieldCount; ++field) {
      column[static_cast<std::size_t>(field)] = -1;
      for (qsizetype i = 0; i < header.size(); ++i) {
        if (header[i].trimmed().compare(kFieldNames[static_cast<std::size_t>(field)], Qt::CaseInsensitive) ==
            0)
          column[static_cast<std::size_t>(field)] = static_cast<int>(i);
      }
    }
    columns = header.size();
    first = 1;
  } else {
    for (int field = 0; field < kFieldCount; ++field)
      column[static_cast<std::size_t>(field)] = field;
  }

  for (std::size_t r = first; r < records.size(); ++r) {
    const TCsvRecord& record = records[r];
    const auto value = [&](int field) {
      const int at = column[static_cast<std::size_t>(field)];
      return at >= 0 && at < record.Fields.size() ? record.Fields[at] : QString();
    };
    if (record.Broken || record.Fields.size() != columns || !IsMagnet(value(kMagnet))) {
      readout.BadLines.push_back(record.Line);
      continue;
    }
    TSavedHit hit;
    for (int field = kName; field < kGroup; ++field)
      *HitField(hit, field) = value(field);
    const QString caption = value(kGroup);
    AddHit(readout, caption.isEmpty() ? defaultCaption : caption, std::move(hit));
  }
  return readout;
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

/// A hit from one JSON value: an object with a "magnet" link and a "name"; other keys may be missing.
/// Numbers are taken as their text ("popularity": 42).
bool ReadJsonHit(const QJsonValue& value, const QString& defaultCaption, TResultReadout& readout) {
  if (!value.isObject())
    return false;
  const QJsonObject object = value.toObject();
  std::array<QString, kFieldCount> texts;
  for (int field = 0; field < kFieldCount; ++field) {
    const QJsonValue item = object.value(kFieldNames[static_cast<std::size_t>(field)]);
    if (item.isString())
      texts[static_cast<std::size_t>(field)] = item.toString();
    else if (item.isDouble())
      texts[static_cast<std::size_t>(field)] = QString::number(item.toDouble(), 'g', 17);
    else if (!item.isUndefined() && !item.isNull())
      return false;
  }
  if (!object.value(kFieldNames[kName]).isString() || !IsMagnet(texts[kMagnet]))
    return false;
  TSavedHit hit;
  for (int field = kName; field < kGroup; ++field)
    *HitField(hit, field) = texts[static_cast<std::size_t>(field)];
  AddHit(readout, texts[kGroup].isEmpty() ? defaultCaption : texts[kGroup], std::move(hit));
  return true;
}

/// The line each element of a well-formed top-level array starts on.
std::vector<qsizetype> ArrayElementLines(QByteArrayView bytes) {
  std::vector<qsizetype> lines;
  qsizetype line = 1;
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  bool expecting = false;
  for (const char c : bytes) {
    if (c == '\n')
      ++line;
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
      continue;
    if (depth == 1 && expecting && c != ']') {
      lines.push_back(line);
      expecting = false;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
      if (depth == 1)
        expecting = true;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 1) {
      expecting = true;
    }
  }
  return lines;
}

TResultReadout ReadJson(QByteArrayView bytes, const QString& defaultCaption) {
  TResultReadout readout;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
  if (error.error == QJsonParseError::NoError && document.isArray()) {
    const QJsonArray array = document.array();
    const std::vector<qsizetype> lines = ArrayElementLines(bytes);
    for (qsizetype i = 0; i < array.size(); ++i) {
      if (!ReadJsonHit(array[i], defaultCaption, readout))
        readout.BadLines.push_back(
            static_cast<std::size_t>(i) < lines.size() ? lines[static_cast<std::size_t>(i)] : 1);
    }
    return readout;
  }
  // Not one document: one value per line, as our own file has them and `quillon-cli search --json`
  // prints them; a broken line costs that line only.
  ForEachLine(bytes, [&](qsizetype number, QByteArrayView raw) {
    QByteArrayView text = raw.trimmed();
    if (text.startsWith('['))
      text = text.sliced(1).trimmed();
    if (text.endsWith(','))
      text = text.chopped(1).trimmed();
    if (text.endsWith(']') && !text.startsWith('['))
      text = text.chopped(1).trimmed();
    if (text.isEmpty())
      return;
    QJsonParseError lineError{};
    const QJsonDocument value = QJsonDocument::fromJson(text.toByteArray(), &lineError);
    if (lineError.error != QJsonParseError::NoError || !value.isObject() ||
        !ReadJsonHit(value.object(), defaultCaption, readout))
      readout.BadLines.push_back(number);
  });
  return readout;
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
  switch (format) {
  case TResultFormat::Text:
    for (const QString& line : ResultTextLines(groups)) {
      bytes += line.toUtf8();
      bytes += "\r\n";
    }
    break;
  case TResultFormat::Csv: {
    QStringList header(kFieldNames.begin(), kFieldNames.end());
    bytes += header.join(u',').toUtf8() + "\r\n";
    for (const TSavedGroup& group : groups) {
      for (const TSavedHit& hit : group.Hits) {
        for (const QString* field : HitFields(hit))
          bytes += CsvField(*field) + ',';
        bytes += CsvField(group.Caption) + "\r\n";
      }
    }
    break;
  }
  case TResultFormat::Json: {
    bytes += "[\n";
    bool first = true;
    for (const TSavedGroup& group : groups) {
      for (const TSavedHit& hit : group.Hits) {
        if (!first)
          bytes += ",\n";
        first = false;
        bytes += QJsonDocument(JsonHit(hit, group.Caption)).toJson(QJsonDocument::Compact);
      }
    }
    bytes += first ? "]\n" : "\n]\n";
    break;
  }
  }
  return bytes;
}

TResultReadout ReadResults(QByteArrayView bytes, TResultFormat format, const QString& defaultCaption) {
  bytes = WithoutByteOrderMark(bytes);
  switch (format) {
  case TResultFormat::Csv:
    return ReadCsv(bytes, defaultCaption);
  case TResultFormat::Json:
    return ReadJson(bytes, defaultCaption);
  case TResultFormat::Text:
    break;
  }
  return ReadText(bytes);
}
