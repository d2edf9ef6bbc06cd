/*
 * Drives one download of a magnet link's torrent from a cache service. Start checks the request,
 * makes the temporary file through TTorrentTarget and wires the multipart downloader's writes and
 * events to it. When the downloader reports its end, Finish turns that into a
 * TTorrentDownloadResult: the temporary file is dropped unless the transfer succeeded and Commit
 * accepted it. OnDone then receives the result.
 */
#include "TorrentDownload.h"

#include "LuBasisUnits.h"
#include "LuText.h"
#include "LuUtf8.h"

#include <cstring>

namespace {

using TEnd = TTorrentDownloadResult::TEnd;

} // namespace

TTorrentDownload::TTorrentDownload() = default;

// The downloader's events are cleared before Abort so that ending the transfer raises nothing into
// a job being destroyed; the TTorrentTarget member's destructor then removes the temporary file.
TTorrentDownload::~TTorrentDownload() {
  FDownloader.OnRequestDone = nullptr;
  FDownloader.OnShowStats = nullptr;
  FDownloader.Abort();
}

std::optional<TTorrentDownloadResult> TTorrentDownload::Start(const TTorrentDownloadRequest& request) {
  if (FDownloader.Running())
    return DownloadRefusal(TEnd::StartFailed, CannotStartText(), "a download is running");
  TCheckedRequest checked = CheckDownloadRequest(request.Magnet, request.Folder);
  if (checked.Refusal)
    return checked.Refusal;
  // Checked here because Service indexes request.Hosts below.
  if (request.Service < 0 || request.Service >= kCacheServiceCount)
    return DownloadRefusal(TEnd::Refused, LU_TR("TTorrentDownload", "种子库不正确."),
                           "there is no cache service " + std::to_string(request.Service));

  FHost = request.Hosts[static_cast<std::size_t>(request.Service)];
  FUrl = TorrentCacheURL(request.Service, request.Magnet, request.Hosts);
  // The temporary file is made only after every check has passed, so a refused request leaves
  // nothing on disk.
  if (auto failed = FTarget.Create(request.Folder, checked.Hash))
    return failed;

  FDownloader.Url = lu::ToUtf8(FUrl);
  FDownloader.PartCount = kPartCount;
  // Each part writes its bytes at its own offset; a false return stops the transfer, and the
  // target keeps the first errno for Finish to report.
  FDownloader.Target = [this](std::uint64_t offset, std::string_view bytes) {
    return FTarget.WriteAt(offset, bytes);
  };
  FDownloader.OnShowStats = [this] {
    if (OnShowStats)
      OnShowStats();
  };
  FDownloader.OnRequestDone = [this](const TDownloadResult& result) { OnRequestDone(result); };
  try {
    FDownloader.Start();
  } catch (const EluDownloader& refused) {
    FTarget.Drop();
    return DownloadRefusal(TEnd::StartFailed, CannotStartText(), refused.what());
  }
  return std::nullopt;
}

void TTorrentDownload::Abort() {
  FDownloader.Abort();
}

void TTorrentDownload::OnRequestDone(const TDownloadResult& result) {
  const TTorrentDownloadResult done = Finish(result);
  if (OnDone)
    OnDone(done);
}

// A cancel is reported as Cancelled whatever its code. Any other code than kDownloadOk is Failed,
// with the target's first write error added, since a failed write is what ends such a transfer.
// Only a successful transfer reaches Commit, which checks that the file really is the link's
// torrent.
TTorrentDownloadResult TTorrentDownload::Finish(const TDownloadResult& result) {
  TTorrentDownloadResult done;
  done.Code = result.Code;
  if (result.End == TDownloadEnd::Cancelled) {
    FTarget.Drop();
    done.End = TEnd::Cancelled;
    done.Outcome = TDownloadOutcome::Cancelled;
    done.Reason = result.Reason;
    return done;
  }
  if (result.Code != kDownloadOk) {
    FTarget.Drop();
    done.End = TEnd::Failed;
    done.Outcome = TDownloadOutcome::Failed;
    done.Message = DownloadFailureWarning(FHost, result.Code);
    done.Reason = result.Reason;
    if (FTarget.WriteError() != 0) {
      done.Reason += std::string(": ") + std::strerror(FTarget.WriteError());
      done.SystemError = FTarget.WriteError();
    }
    return done;
  }
  // Commit builds a fresh result without a Code, so the transfer's code is copied in afterwards.
  done = FTarget.Commit(FHost);
  done.Code = result.Code;
  return done;
}

std::u16string DownloadStatsText(std::int64_t contentLength, std::int64_t totalCount,
                                 std::chrono::milliseconds elapsed) {
  return lu::FormatText(LU_TR("TTorrentDownload", "大小: %1已完成: %2用时: %3"),
                        {contentLength < 0 ? std::u16string(u"?") : FormatFileSize(contentLength),
                         FormatFileSize(totalCount), ElapsedClockText(elapsed)});
}
