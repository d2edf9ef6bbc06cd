#pragma once
// Where a magnet link's torrent is saved, whatever fetches it (a cache service, the swarm), and how a
// fetch ends.
//
// The bytes go to a temporary file beside the final one (".<hash>.torrent.<random>.part" in the chosen
// folder). Only bytes that load as a torrent whose info hash is the link's hash are renamed over the final
// name; anything else (a failure, a cancel, an HTML page sent with 200, another torrent) removes the
// temporary file and leaves whatever had the final name before untouched.

#include "DownloadOutcome.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// How a download ended (or why it never began).
struct TTorrentDownloadResult {
  enum class TEnd {
    Saved,       ///< the torrent is at Path
    Refused,     ///< the request was refused before anything was created or fetched
    StartFailed, ///< the temporary file could not be made or the fetch refused to start
    Failed,      ///< the transfer failed (Code says how) or the file could not be put in place
    NotATorrent, ///< the source answered with something that is not the link's torrent
    Cancelled,   ///< the user cancelled
  };
  TEnd End = TEnd::Refused;
  TDownloadOutcome Outcome = TDownloadOutcome::Failed;
  int Code = 0;        ///< the transfer's completion code; 0 when no transfer ended
  std::u16string Path; ///< the saved file (Saved only)
  /// The message for the user, in the program's words (an error or warning box's text); empty for Saved and
  /// Cancelled.
  std::u16string Message;
  /// Why, in detail (what was refused, the system's or the transfer's reason); empty for Saved.
  std::string Reason;
  /// The errno value of a failure of the system (making, writing or saving the file); 0 for others.
  int SystemError = 0;
};

/// Why `result` failed, in the user's language, for the line under its message: the system's error,
/// the transfer's failure or what the source sent instead, in our words; Reason as it is where there
/// are none. Empty when there is no reason.
[[nodiscard]] std::u16string DownloadReasonText(const TTorrentDownloadResult& result);

/// `elapsed` as the statistics lines show it: "mm:ss", minutes and seconds with two digits each, hours not
/// shown.
[[nodiscard]] std::u16string ElapsedClockText(std::chrono::milliseconds elapsed);

/// "开始下载失败." and "保存种子文件失败." in the user's language, asked for when shown: the words of every
/// kind of download, from a cache service or the swarm.
[[nodiscard]] std::u16string CannotStartText();
[[nodiscard]] std::u16string CannotSaveText();

/// A result that ends a download before or instead of its transfer.
[[nodiscard]] TTorrentDownloadResult DownloadRefusal(TTorrentDownloadResult::TEnd end,
                                                     std::u16string_view message, std::string reason);

/// The warning of a transfer from `source` (a service's list text) that ended with `code`, in the user's
/// language:
/// "从种子库 - " source " 下载种子失败 Error = " code.
[[nodiscard]] std::u16string DownloadFailureWarning(std::u16string_view source, int code);

/// Checks a request in the dialog's order: the magnet text is not empty, `folder` is an existing folder,
/// the link has a hash text (LuTorrentCache.h). Returns the hash text, or the Refused result.
struct TCheckedRequest {
  std::u16string Hash;
  std::optional<TTorrentDownloadResult> Refusal;
};
[[nodiscard]] TCheckedRequest CheckDownloadRequest(std::u16string_view magnet, std::u16string_view folder);

/// What a file in a download folder is to the program, by its name alone.
enum class TDownloadFileKind {
  Foreign,  ///< not a name the program gives
  Torrent,  ///< "<hash text>.torrent", as a download is saved
  Leftover, ///< ".<hash text>.torrent.<8 hexadecimal digits>.part", a download's temporary file
};
/// The kind of the file name `name` (no folder); the hash text is 40 hexadecimal digits or 32 base32
/// characters in any letter case, ".torrent" and ".part" are written as the program writes them.
[[nodiscard]] TDownloadFileKind DownloadFileKind(std::string_view name);

/// One file a cleanup of a download folder may remove.
struct TDownloadFile {
  std::filesystem::path Path;
  TDownloadFileKind Kind = TDownloadFileKind::Foreign;
};
/// The regular files directly in `folder` whose names the program gives its downloads (Torrent and
/// Leftover), in the order the folder lists them. Symbolic links, folders and anything else with such a
/// name are never listed, so removing what is listed never reaches past the folder. Empty when the folder
/// cannot be listed.
[[nodiscard]] std::vector<TDownloadFile> DownloadFiles(const std::filesystem::path& folder);

class TTorrentTarget {
public:
  TTorrentTarget() = default;
  /// Removes a temporary file that was not committed.
  ~TTorrentTarget();
  TTorrentTarget(const TTorrentTarget&) = delete;
  TTorrentTarget& operator=(const TTorrentTarget&) = delete;

  /// Makes the temporary file for `hash` (a hash text that passed CheckDownloadRequest) in `folder`, which
  /// exists. Returns nothing when it is ready; else the StartFailed result (nothing is left on disk). A
  /// target still open is dropped first.
  [[nodiscard]] std::optional<TTorrentDownloadResult> Create(std::u16string_view folder,
                                                             std::u16string_view hash);
  /// Writes `bytes` at `offset` of the temporary file; false (and WriteError() set) when it could not.
  [[nodiscard]] bool WriteAt(std::uint64_t offset, std::string_view bytes);
  /// The errno of the first failed write; 0 when every write went well.
  [[nodiscard]] int WriteError() const { return FWriteError; }
  /// Puts the file in place when it holds the link's torrent: Saved with the final path; NotATorrent (its
  /// message names `source`) or Failed otherwise, with the temporary file removed. Code is 0; the caller
  /// sets it.
  [[nodiscard]] TTorrentDownloadResult Commit(std::u16string_view source);
  /// Removes the temporary file; nothing when there is none.
  void Drop();

  /// The final path of the current (or last) target: folder + "/" + hash + ".torrent".
  [[nodiscard]] const std::u16string& FinalPath() const { return FFinalPath; }
  [[nodiscard]] bool Open() const { return FFd >= 0; }

private:
  int FFd = -1;
  int FWriteError = 0;
  std::string FTemporary;
  std::u16string FFinalPath;
  std::u16string FHash;
};
