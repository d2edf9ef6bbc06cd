#include "TorrentDownload.h"

#include "LuBasisUnits.h"
#include "LuTorrentFile.h"
#include "LuUtf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

// The texts a user sees; the Part's own where it has them.
constexpr std::u16string_view kTextNoMagnet = u"连接地址不能为空.";
constexpr std::u16string_view kTextBadFolder = u"保持路径不正确.";
constexpr std::u16string_view kTextBadMagnet = u"磁力链接不正确.";
constexpr std::u16string_view kTextBadService = u"种子库不正确.";
constexpr std::u16string_view kTextCannotCreate = u"创建种子文件失败.";
constexpr std::u16string_view kTextCannotStart = u"开始下载失败.";
constexpr std::u16string_view kTextCannotSave = u"保存种子文件失败.";

using TEnd = TTorrentDownloadResult::TEnd;

TTorrentDownloadResult Refusal(TEnd end, std::u16string_view message, std::string reason) {
  TTorrentDownloadResult result;
  result.End = end;
  result.Outcome = kDownloadOutcomeFailed;
  result.Message = std::u16string(message);
  result.Reason = std::move(reason);
  return result;
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

std::string Quoted(std::u16string_view path) {
  return "\"" + lu::ToUtf8(path) + "\"";
}

bool WriteAll(int fd, std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// The whole file behind `fd`, read by position so that nothing depends on the descriptor's offset.
bool ReadAll(int fd, std::string& bytes) {
  struct stat info {};
  if (fstat(fd, &info) != 0)
    return false;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::u16string FailureWarning(std::u16string_view host, int code) {
  return u"从种子库 - " + std::u16string(host) + u" 下载种子失败 Error = " +
         lu::FromUtf8(std::to_string(code));
}

} // namespace

TTorrentDownload::TTorrentDownload() = default;

TTorrentDownload::~TTorrentDownload() {
  FDownloader.OnRequestDone = nullptr;
  FDownloader.OnShowStats = nullptr;
  FDownloader.Abort();
  DropTemporary();
}

std::optional<TTorrentDownloadResult> TTorrentDownload::Start(const TTorrentDownloadRequest& request) {
  if (FDownloader.Running())
    return Refusal(TEnd::StartFailed, kTextCannotStart, "a download is running");
  if (request.Magnet.empty())
    return Refusal(TEnd::Refused, kTextNoMagnet, "the magnet link is empty");
  std::error_code ec;
  const std::filesystem::path folder(lu::ToUtf8(request.Folder));
  if (request.Folder.empty() || !std::filesystem::is_directory(folder, ec))
    return Refusal(TEnd::Refused, kTextBadFolder, Quoted(request.Folder) + " is not a folder");
  const TMagnetHash hash = MagnetHashText(request.Magnet);
  if (hash.Problem != TMagnetHash::TProblem::None)
    return Refusal(TEnd::Refused, kTextBadMagnet, hash.Detail);
  if (request.Service < 0 || request.Service >= kCacheServiceCount)
    return Refusal(TEnd::Refused, kTextBadService,
                   "there is no cache service " + std::to_string(request.Service));

  FHash = hash.Hash;
  FHost = request.Hosts[static_cast<std::size_t>(request.Service)];
  FUrl = TorrentCacheURL(request.Service, request.Magnet, request.Hosts);
  FTargetPath = JoinPath(request.Folder, FHash + u".torrent");

  // Renaming over a folder would fail only at the end, after the whole transfer.
  struct stat target {};
  if (lstat(lu::ToUtf8(FTargetPath).c_str(), &target) == 0 && S_ISDIR(target.st_mode))
    return Refusal(TEnd::StartFailed, kTextCannotCreate, Quoted(FTargetPath) + " is a folder");

  std::random_device random;
  int error = 0;
  for (int attempt = 0; attempt < 16 && FFd < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    FTemporary = lu::ToUtf8(JoinPath(request.Folder, u"." + FHash + u".torrent.")) + suffix + ".part";
    // O_EXCL: never write into a file someone else made, nor through a link planted under the name.
    FFd = open(FTemporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    error = errno;
    if (FFd < 0 && error != EEXIST)
      break;
  }
  if (FFd < 0) {
    const std::string path = FTemporary;
    FTemporary.clear();
    return Refusal(TEnd::StartFailed, kTextCannotCreate,
                   "cannot create \"" + path + "\": " + ErrorText(error));
  }

  FWriteError = 0;
  FDownloader.Url = lu::ToUtf8(FUrl);
  FDownloader.PartCount = kPartCount;
  FDownloader.Target = [this](std::uint64_t offset, std::string_view bytes) {
    if (WriteAll(FFd, offset, bytes))
      return true;
    FWriteError = errno;
    return false;
  };
  FDownloader.OnShowStats = [this] {
    if (OnShowStats)
      OnShowStats();
  };
  FDownloader.OnRequestDone = [this](const TDownloadResult& result) { OnRequestDone(result); };
  try {
    FDownloader.Start();
  } catch (const EluDownloader& refused) {
    DropTemporary();
    return Refusal(TEnd::StartFailed, kTextCannotStart, refused.what());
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

TTorrentDownloadResult TTorrentDownload::Finish(const TDownloadResult& result) {
  TTorrentDownloadResult done;
  done.Code = result.Code;
  if (result.End == TDownloadEnd::Cancelled) {
    DropTemporary();
    done.End = TEnd::Cancelled;
    done.Outcome = kDownloadOutcomeCancelled;
    done.Reason = result.Reason;
    return done;
  }
  done.Outcome = kDownloadOutcomeFailed;
  if (result.Code != kDownloadOk) {
    DropTemporary();
    done.End = TEnd::Failed;
    done.Message = FailureWarning(FHost, result.Code);
    done.Reason = result.Reason;
    if (FWriteError != 0)
      done.Reason += ": " + ErrorText(FWriteError);
    return done;
  }

  // A cache service answers 200 with an HTML page for a torrent it lacks, and a broken one may send
  // another torrent: only the link's own torrent is a download.
  std::string bytes;
  if (!ReadAll(FFd, bytes)) {
    const int error = errno;
    DropTemporary();
    done.End = TEnd::Failed;
    done.Message = std::u16string(kTextCannotSave);
    done.Reason = "cannot read back \"" + lu::ToUtf8(FTargetPath) + "\": " + ErrorText(error);
    return done;
  }
  TluTorrentFile torrent;
  bool loaded = false;
  try {
    loaded = torrent.LoadFromBytes(bytes);
  } catch (const std::exception&) {
    loaded = false; // an empty answer
  }
  std::string mismatch;
  if (!loaded) {
    mismatch = "the answer (" + std::to_string(bytes.size()) + " bytes" +
               (bytes.find('<') != std::string::npos && bytes.find('<') < 64 ? ", an HTML page" : "") +
               ") is not a torrent";
  } else if (!SameInfoHash(FHash, torrent.InfoHask())) {
    mismatch = torrent.InfoHask().empty() ? std::string("the torrent has no info hash")
                                          : "the torrent's info hash is " + lu::ToUtf8(torrent.InfoHask()) +
                                                ", not the link's " + lu::ToUtf8(FHash);
  }
  if (!mismatch.empty()) {
    DropTemporary();
    done.End = TEnd::NotATorrent;
    done.Message = u"从种子库 - " + FHost + u" 下载种子失败, 种子库没有发送这个种子.";
    done.Reason = "the service did not send the torrent: " + mismatch;
    return done;
  }

  // On disk before it replaces a good file of the same name.
  if (fsync(FFd) != 0 || close(FFd) != 0) {
    const int error = errno;
    FFd = -1;
    DropTemporary();
    done.End = TEnd::Failed;
    done.Message = std::u16string(kTextCannotSave);
    done.Reason = "cannot write \"" + lu::ToUtf8(FTargetPath) + "\": " + ErrorText(error);
    return done;
  }
  FFd = -1;
  if (std::rename(FTemporary.c_str(), lu::ToUtf8(FTargetPath).c_str()) != 0) {
    const int error = errno;
    DropTemporary();
    done.End = TEnd::Failed;
    done.Message = std::u16string(kTextCannotSave);
    done.Reason = "cannot save \"" + lu::ToUtf8(FTargetPath) + "\": " + ErrorText(error);
    return done;
  }
  FTemporary.clear();
  done.End = TEnd::Saved;
  done.Outcome = kDownloadOutcomeDone;
  done.Path = FTargetPath;
  return done;
}

void TTorrentDownload::DropTemporary() {
  if (FFd >= 0)
    close(FFd);
  FFd = -1;
  if (!FTemporary.empty())
    unlink(FTemporary.c_str());
  FTemporary.clear();
}

std::u16string DownloadStatsText(std::int64_t contentLength, std::int64_t totalCount,
                                 std::chrono::milliseconds elapsed) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d", static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60));
  return u"大小: " + (contentLength < 0 ? std::u16string(u"?") : FormatFileSize(contentLength)) +
         u"已完成: " + FormatFileSize(totalCount) + u"用时: " + lu::FromUtf8(clock);
}
