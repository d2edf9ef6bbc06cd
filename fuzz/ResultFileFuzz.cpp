// Fuzzes the readers of saved result files, which may come from anywhere: whatever the bytes, reading
// ends, names only lines that exist, in order, and what it wrote of what it read reads again without a
// bad line. CSV and JSON, which quote, give back exactly the groups that were read. (The text file does
// not: a tab in a name is written as a blank, and the reading rule then splits the line elsewhere.)

#include "FuzzSupport.h"
#include "ResultFile.h"

#include <cstddef>
#include <cstdint>

namespace {

void CheckFormat(QByteArrayView bytes, TResultFormat format) {
  const TResultReadout first = ReadResults(bytes, format, QStringLiteral("default"));
  const qsizetype lines = bytes.count('\n') + 1;
  qsizetype previous = 0;
  for (const qsizetype line : first.BadLines) {
    fuzz::Check(line >= 1 && line <= lines && line >= previous);
    previous = line;
  }
  const QByteArray written = WriteResults(first.Groups, format);
  const TResultReadout second = ReadResults(written, format, QStringLiteral("default"));
  fuzz::Check(second.BadLines.empty());
  if (format != TResultFormat::Text) {
    fuzz::Check(second.Groups == first.Groups);
    fuzz::Check(WriteResults(second.Groups, format) == written);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const TResultFormat format : {TResultFormat::Text, TResultFormat::Csv, TResultFormat::Json})
    CheckFormat(bytes, format);
  return 0;
}
