// Fuzzes the hand-over message a second start sends to the running program, and the arguments it reads
// them from. Whatever the bytes: a message taken whole names only absolute paths and magnet links, encodes
// back to the same requests, and none of its beginnings is taken for a whole message or refused (the
// server waits for the rest); arguments give requests of the two kinds only, or a problem.

#include "FuzzSupport.h"
#include "LaunchRequest.h"

#include <QDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QList<TLaunchRequest> requests;
  if (DecodeLaunchMessage(bytes, requests) == TLaunchMessage::Complete) {
    fuzz::Check(!requests.isEmpty() && requests.size() <= static_cast<qsizetype>(kMaxLaunchRequests));
    for (const TLaunchRequest& request : requests)
      fuzz::Check(request.Kind == TLaunchRequest::TKind::Magnet
                      ? request.Target.startsWith(QStringLiteral("magnet:"), Qt::CaseInsensitive)
                      : QDir::isAbsolutePath(request.Target));
    QList<TLaunchRequest> again;
    fuzz::Check(DecodeLaunchMessage(EncodeLaunchMessage(requests), again) == TLaunchMessage::Complete);
    fuzz::Check(again == requests);
    for (qsizetype length = 0; length < bytes.size(); length += 1 + length / 4) {
      QList<TLaunchRequest> part;
      fuzz::Check(DecodeLaunchMessage(bytes.first(length), part) == TLaunchMessage::Incomplete);
    }
  }

  // The same bytes as command-line arguments, cut at each zero byte.
  const QList<QByteArray> parts = bytes.split('\0');
  QStringList arguments;
  for (const QByteArray& part : parts)
    arguments << QString::fromUtf8(part);
  const TLaunchArguments read = ParseLaunchArguments(arguments, QStringLiteral("/work"));
  for (const TLaunchRequest& request : read.Requests)
    fuzz::Check(request.Kind == TLaunchRequest::TKind::Magnet
                    ? request.Target.startsWith(QStringLiteral("magnet:"), Qt::CaseInsensitive)
                    : QDir::isAbsolutePath(request.Target));
  return 0;
}
