/*
 * Holds what every kind of torrent download shares: the user's texts, the builders of refusal
 * results, request checking, and TTorrentTarget, which owns the temporary ".part" file a transfer
 * writes into. Create makes a hidden, uniquely named temporary file next to the final name.
 * WriteAt fills it by position. Commit reads it back, checks that it is a torrent with the link's
 * info hash, syncs it and renames it over the final name. Drop closes and removes it, and runs on
 * every failure and in the destructor. DownloadFileKind and DownloadFiles find final and leftover
 * files in a folder by their names.
 */
#include "TorrentTarget.h"

#include "LuErrorText.h"
#include "LuPathJoin.h"
#include "LuText.h"
#include "LuTorrentCache.h"
#include "LuTorrentFile.h"
#include "LuUtf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

// The texts a user sees; the dialog's own where it has them. Asked for when shown, so that they come in
// the language installed by then.
std::u16string TextCannotCreate() {
  return LU_TR("TTorrentDownload", "创建种子文件失败.");
}

using TEnd = TTorrentDownloadResult::TEnd;

std::string ErrorText(int error) {
  return std::strerror(error);
}

std::string Quoted(std::u16string_view path) {
  return "\"" + lu::ToUtf8(path) + "\"";
}

// The whole file behind `fd`, read by position so that nothing depends on the descriptor's offset.
bool ReadAll(int fd, std::string& bytes) {
  struct stat info {};
  if (fstat(fd, &info) != 0)
    return false;
  // The size comes from fstat, so bytes added after it are not read; an empty file gives an empty
  // string and true.
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    // EINTR retries; any other error, or a zero read before the stated size (the file shrank), is
    // a failure.
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace

// Hours are dropped by the % 60: 3725 s shows as "02:05".
std::u16string ElapsedClockText(std::chrono::milliseconds elapsed) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d", static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60));
  return lu::FromUtf8(clock);
}

std::u16string CannotStartText() {
  return LU_TR("TTorrentDownload", "开始下载失败.");
}

std::u16string CannotSaveText() {
  return LU_TR("TTorrentDownload", "保存种子文件失败.");
}

// Picks the most exact reason a user can read. A system error wins. NotATorrent is told apart by
// the phrases Commit writes into Reason, so those phrases and these searches must change together.
// A negative code goes to TransferErrorText, falling back to the raw reason when that gives
// nothing.
std::u16string DownloadReasonText(const TTorrentDownloadResult& result) {
  const std::string_view reason = result.Reason;
  if (result.SystemError != 0)
    return SystemErrorText(result.SystemError);
  if (result.End == TEnd::NotATorrent) {
    if (reason.find("an HTML page") != std::string_view::npos)
      return LU_TR("TTorrentDownload", "种子库发来的是一个网页.");
    if (reason.find("info hash is") != std::string_view::npos)
      return LU_TR("TTorrentDownload", "种子库发来的是另一个种子.");
    return LU_TR("TTorrentDownload", "种子库发来的不是种子文件.");
  }
  if (result.Code < 0) {
    if (std::u16string text = TransferErrorText(result.Code, reason); !text.empty())
      return text;
  } else if (result.Code >= 400) {
    // The status line itself ("HTTP/1.1 404 Not Found") is the most exact reason there is.
    const std::size_t open = reason.find('"');
    const std::size_t close = reason.rfind('"');
    // close > open needs two distinct quotes; a reason with one quote has open == close and falls
    // through to the raw text.
    if (open != std::string_view::npos && close > open)
      return lu::FormatText(LU_TR("TTorrentDownload", "服务器的回答是 %1."),
                            {lu::FromUtf8(reason.substr(open + 1, close - open - 1))});
  }
  return lu::FromUtf8(reason);
}

// Outcome is always Failed; Code and SystemError keep the result type's defaults, and callers set
// them where they matter.
TTorrentDownloadResult DownloadRefusal(TEnd end, std::u16string_view message, std::string reason) {
  TTorrentDownloadResult result;
  result.End = end;
  result.Outcome = TDownloadOutcome::Failed;
  result.Message = std::u16string(message);
  result.Reason = std::move(reason);
  return result;
}

std::u16string DownloadFailureWarning(std::u16string_view source, int code) {
  return lu::FormatText(LU_TR("TTorrentDownload", "从种子库 - %1 下载种子失败 Error = %2"),
                        {source, lu::FromUtf8(std::to_string(code))});
}

// The checks run in the dialog's order, and the first failure returns with Refusal set; Hash is
// filled only when every check passes. The error_code overload makes an unreadable path read as
// "not a folder" instead of throwing.
TCheckedRequest CheckDownloadRequest(std::u16string_view magnet, std::u16string_view folder) {
  TCheckedRequest checked;
  if (magnet.empty()) {
    checked.Refusal = DownloadRefusal(TEnd::Refused, LU_TR("TTorrentDownload", "连接地址不能为空."),
                                      "the magnet link is empty");
    return checked;
  }
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(std::filesystem::path(lu::ToUtf8(folder)), ec)) {
    checked.Refusal = DownloadRefusal(TEnd::Refused, LU_TR("TTorrentDownload", "保持路径不正确."),
                                      Quoted(folder) + " is not a folder");
    return checked;
  }
  TMagnetHash hash = MagnetHashText(magnet);
  if (hash.Problem != TMagnetHash::TProblem::None) {
    checked.Refusal =
        DownloadRefusal(TEnd::Refused, LU_TR("TTorrentDownload", "磁力链接不正确."), hash.Detail);
    return checked;
  }
  checked.Hash = std::move(hash.Hash);
  return checked;
}

TTorrentTarget::~TTorrentTarget() {
  Drop();
}

std::optional<TTorrentDownloadResult> TTorrentTarget::Create(std::u16string_view folder,
                                                             std::u16string_view hash) {
  // A target reused for another download first closes and removes the previous temporary file.
  Drop();
  // A base32 link names the file by its hexadecimal hash, as the hexadecimal link of the same torrent does.
  FHash = TorrentFileHash(hash);
  FFinalPath = lu::JoinPath(folder, FHash + u".torrent");
  FWriteError = 0;

  // Renaming over a folder would fail only at the end, after the whole transfer.
  struct stat target {};
  // lstat does not follow a link at the final path, so only a real folder is refused here.
  if (lstat(lu::ToUtf8(FFinalPath).c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
    TTorrentDownloadResult refused =
        DownloadRefusal(TEnd::StartFailed, TextCannotCreate(), Quoted(FFinalPath) + " is a folder");
    refused.SystemError = EISDIR;
    return refused;
  }

  std::random_device random;
  int error = 0;
  // Up to 16 names are tried. Only EEXIST moves on to another suffix; any other error stops at
  // once.
  for (int attempt = 0; attempt < 16 && FFd < 0; ++attempt) {
    char suffix[16];
    // Eight lowercase hexadecimal digits, the form DownloadFileKind recognises as a Leftover; the
    // leading "." keeps the file hidden.
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    FTemporary = lu::ToUtf8(lu::JoinPath(folder, u"." + FHash + u".torrent.")) + suffix + ".part";
    // O_EXCL: never write into a file someone else made, nor through a link planted under the name.
    FFd = open(FTemporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    error = errno;
    if (FFd < 0 && error != EEXIST)
      break;
  }
  // FTemporary is cleared so that Drop never unlinks the last tried name, which after EEXIST
  // belongs to another file.
  if (FFd < 0) {
    const std::string path = FTemporary;
    FTemporary.clear();
    TTorrentDownloadResult refused = DownloadRefusal(TEnd::StartFailed, TextCannotCreate(),
                                                     "cannot create \"" + path + "\": " + ErrorText(error));
    refused.SystemError = error;
    return refused;
  }
  return std::nullopt;
}

// A short write continues from where it stopped, and EINTR retries. A write of zero bytes counts
// as ENOSPC. Only the first error is kept, so later failures do not hide the cause.
bool TTorrentTarget::WriteAt(std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = pwrite(FFd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      if (FWriteError == 0)
        FWriteError = n < 0 ? errno : ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Every failure goes through fail, which drops the temporary file; Outcome stays Failed until the
// rename succeeds.
TTorrentDownloadResult TTorrentTarget::Commit(std::u16string_view source) {
  TTorrentDownloadResult done;
  done.Outcome = TDownloadOutcome::Failed;
  const auto fail = [&](TEnd end, std::u16string message, std::string reason, int error = 0) {
    Drop();
    done.End = end;
    done.Message = std::move(message);
    done.Reason = std::move(reason);
    done.SystemError = error;
    return done;
  };

  // A cache service answers 200 with an HTML page for a torrent it lacks, and a broken source may send
  // another torrent: only the link's own torrent is a download.
  std::string bytes;
  // A target that was never created, or was already committed or dropped, has no descriptor and
  // reports EBADF.
  if (FFd < 0 || !ReadAll(FFd, bytes)) {
    const int error = FFd < 0 ? EBADF : errno;
    return fail(TEnd::Failed, CannotSaveText(),
                "cannot read back \"" + lu::ToUtf8(FFinalPath) + "\": " + ErrorText(error), error);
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
    // A '<' within the first 64 bytes marks a web page. For example, a 512-byte answer that opens
    // with an HTML tag gives "the answer (512 bytes, an HTML page) is not a torrent", which
    // DownloadReasonText shows as the web-page message.
    mismatch = "the answer (" + std::to_string(bytes.size()) + " bytes" +
               (bytes.find('<') != std::string::npos && bytes.find('<') < 64 ? ", an HTML page" : "") +
               ") is not a torrent";
  } else if (!SameInfoHash(FHash, torrent.InfoHask())) {
    mismatch = torrent.InfoHask().empty() ? std::string("the torrent has no info hash")
                                          : "the torrent's info hash is " + lu::ToUtf8(torrent.InfoHask()) +
                                                ", not the link's " + lu::ToUtf8(FHash);
  }
  if (!mismatch.empty()) {
    return fail(
        TEnd::NotATorrent,
        lu::FormatText(LU_TR("TTorrentDownload", "从种子库 - %1 下载种子失败, 种子库没有发送这个种子."),
                       {source}),
        "the service did not send the torrent: " + mismatch);
  }

  // On disk before it replaces a good file of the same name.
  if (fsync(FFd) != 0 || close(FFd) != 0) {
    const int error = errno;
    FFd = -1;
    return fail(TEnd::Failed, CannotSaveText(),
                "cannot write \"" + lu::ToUtf8(FFinalPath) + "\": " + ErrorText(error), error);
  }
  FFd = -1;
  // The temporary file sits in the same folder, so the rename stays on one filesystem and replaces
  // an existing file of the final name in one step. On failure, fail's Drop removes the temporary
  // file.
  if (std::rename(FTemporary.c_str(), lu::ToUtf8(FFinalPath).c_str()) != 0) {
    const int error = errno;
    return fail(TEnd::Failed, CannotSaveText(),
                "cannot save \"" + lu::ToUtf8(FFinalPath) + "\": " + ErrorText(error), error);
  }
  // The file now lives under the final name; clearing the temporary name keeps a later Drop, such
  // as the destructor's, from unlinking anything.
  FTemporary.clear();
  done.End = TEnd::Saved;
  done.Outcome = TDownloadOutcome::Done;
  done.Path = FFinalPath;
  return done;
}

// Safe to call any number of times: the descriptor and name are reset, so a second call does
// nothing.
void TTorrentTarget::Drop() {
  if (FFd >= 0)
    close(FFd);
  FFd = -1;
  if (!FTemporary.empty())
    unlink(FTemporary.c_str());
  FTemporary.clear();
}

// "<hash>.torrent" with a 40- or 32-character hash that InfoHashBytes accepts is Torrent; "." hash
// ".torrent." plus eight lowercase hexadecimal digits plus ".part" is Leftover; anything else is
// Foreign. The shortest possible leftover is 1 + 8 + 1 + 8 + 5 = 23 characters; with a
// 40-character hash it is 63.
TDownloadFileKind DownloadFileKind(std::string_view name) {
  constexpr std::string_view kTorrent = ".torrent";
  constexpr std::string_view kPart = ".part";
  const auto isHash = [](std::string_view text) {
    return (text.size() == 40 || text.size() == 32) && InfoHashBytes(lu::FromUtf8(text)).has_value();
  };
  if (name.ends_with(kTorrent) && isHash(name.substr(0, name.size() - kTorrent.size())))
    return TDownloadFileKind::Torrent;
  // "." hash ".torrent." 8 hexadecimal digits ".part"
  constexpr std::size_t kRandom = 8;
  if (!name.starts_with('.') || !name.ends_with(kPart) ||
      name.size() < 1 + kTorrent.size() + 1 + kRandom + kPart.size())
    return TDownloadFileKind::Foreign;
  const std::string_view random = name.substr(name.size() - kPart.size() - kRandom, kRandom);
  // head runs from after the leading '.' up to the random digits, e.g. hash + ".torrent.";
  // dropping its last nine characters (".torrent.") leaves the hash.
  const std::string_view head = name.substr(1, name.size() - 1 - kPart.size() - kRandom);
  const bool hexRandom = std::all_of(random.begin(), random.end(),
                                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  if (hexRandom && head.ends_with(".torrent.") && isHash(head.substr(0, head.size() - kTorrent.size() - 1)))
    return TDownloadFileKind::Leftover;
  return TDownloadFileKind::Foreign;
}

// A folder that cannot be opened gives an empty list. "." and ".." are Foreign by name. A matching
// name that is a link, folder or other non-regular entry is skipped, because AT_SYMLINK_NOFOLLOW
// describes the entry itself. The list keeps readdir's order.
std::vector<TDownloadFile> DownloadFiles(const std::filesystem::path& folder) {
  std::vector<TDownloadFile> files;
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr)
    return files;
  const int folderFd = dirfd(listing);
  while (const dirent* entry = readdir(listing)) {
    const TDownloadFileKind kind = DownloadFileKind(entry->d_name);
    if (kind == TDownloadFileKind::Foreign)
      continue;
    // The entry itself, never what a link points to.
    struct stat info {};
    if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
      continue;
    files.push_back({folder / entry->d_name, kind});
  }
  closedir(listing);
  return files;
}
