// Fuzzes the readers of saved result files, which may come from anywhere: whatever the bytes, reading
// ends, names only lines that exist, in order, and what it wrote of what it read reads again without a
// bad line. CSV and JSON, which quote, give back exactly the groups that were read. (The text file does
// not: a tab in a name is written as a blank, and the reading rule then splits the line elsewhere.) Read
// in two pieces cut anywhere, a file reads as it does whole.

#include "FuzzSupport.h"
#include "ResultFile.h"

#include <cstddef>
#include <cstdint>

namespace {

struct TCollect final : TResultSink {
  TResultReadout Readout;
  void Group(const QString& caption) override { Readout.Groups.push_back(TSavedGroup{caption, {}}); }
  void Hit(TSavedHit&& hit) override {
    fuzz::Check(!Readout.Groups.empty());
    Readout.Groups.back().Hits.push_back(std::move(hit));
  }
  void BadLine(qsizetype line) override { Readout.BadLines.push_back(line); }
};

void CheckFormat(QByteArrayView bytes, TResultFormat format, qsizetype cut) {
  const TResultReadout first = ReadResults(bytes, format, QStringLiteral("default"));
  TCollect pieces;
  TResultScan scan(format);
  scan.Feed(bytes.first(cut));
  scan.Feed(bytes.sliced(cut));
  scan.Finish();
  TResultReader reader(format, QStringLiteral("default"), scan.JsonArray(), pieces);
  reader.Feed(bytes.first(cut));
  reader.Feed(bytes.sliced(cut));
  reader.Finish();
  fuzz::Check(pieces.Readout.Groups == first.Groups && pieces.Readout.BadLines == first.BadLines);
  fuzz::Check(reader.PeakHeldBytes() <= kMaxResultRecordBytes);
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
  // Where the pieces meet, taken from the input so that the fuzzer steers it too.
  const qsizetype cut = size == 0 ? 0 : static_cast<qsizetype>(data[0]) * static_cast<qsizetype>(size) / 256;
  for (const TResultFormat format : {TResultFormat::Text, TResultFormat::Csv, TResultFormat::Json})
    CheckFormat(bytes, format, cut);
  return 0;
}
