#include "TorrentCommands.h"

#include "CliJson.h"
#include "CliText.h"
#include "LuBasisUnits.h"
#include "LuMagnet.h"
#include "LuTorrentFile.h"
#include "LuUtf8.h"

#include <ctime>
#include <exception>
#include <ostream>

namespace cli {

namespace {

constexpr const char* kLoadError = "加载种子文件错误.";

// What each torrent command needs of a file beyond loading.
enum class TNeed { Fields, InfoHash };

// Loads `fileName`, reporting on Err why it did not load: the designed message, the file and the
// reader's reason. Open errors are reported as they are, since they name the file themselves. A torrent
// without an info dictionary counts as not loaded for both commands; a v2-only one only where its
// (missing) v1 info hash is the point.
bool LoadReported(TluTorrentFile& torrent, const std::string& fileName, TNeed need, TCliContext& context) {
  std::string reason;
  try {
    if (!torrent.LoadFromFile(fileName))
      reason = torrent.LoadError();
    else if (torrent.InfoHask().empty() && !torrent.V2Only())
      reason = "no info dictionary";
    else if (need == TNeed::InfoHash && torrent.V2Only())
      reason = "v2-only torrent (no v1 info hash), no btih magnet link";
    else
      return true;
  } catch (const EFOpenError& error) {
    context.Err << "quillon-cli: " << TextField(error.what()) << "\n";
    return false;
  } catch (const std::exception& error) {
    reason = error.what();
  }
  context.Err << "quillon-cli: " << kLoadError << " " << TextField(fileName) << ": " << TextField(reason)
              << "\n";
  return false;
}

// "YYYY-MM-DD HH:MM:SS" of seconds since 1970, taken as they are (no time zone); empty for 0.
std::string DateText(std::int64_t seconds) {
  if (seconds == 0)
    return {};
  const auto t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (gmtime_r(&t, &parts) == nullptr)
    return std::to_string(seconds);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

// A size with its unit: bytes below 1 KiB, else the viewer's size text and the exact count.
std::string SizeText(std::int64_t bytes) {
  if (bytes < 1024)
    return std::to_string(bytes) + " B";
  return lu::ToUtf8(FormatFileSize(bytes)) + ", " + std::to_string(bytes) + " B";
}

// The trackers a client would announce to: the list, or the one "announce" when there is no list.
TStringArray Trackers(const TluTorrentFile& torrent) {
  if (!torrent.Announces().empty() || torrent.Announce().empty())
    return torrent.Announces();
  return {torrent.Announce()};
}

std::string JoinedPath(const TBencodFile& file) {
  std::string path(file.Path);
  if (!path.empty())
    path += '/';
  return path.append(file.FileName);
}

void PrintJson(const TluTorrentFile& torrent, std::ostream& out) {
  std::string trackers = "[";
  for (std::size_t i = 0; i < torrent.Announces().size(); ++i)
    trackers += (i > 0 ? "," : "") + JsonQuote(lu::ToUtf8(torrent.Announces()[i]));
  trackers += "]";
  std::string files = "[";
  for (std::size_t i = 0; i < torrent.Files().size(); ++i) {
    const TBencodFile& file = torrent.Files()[i];
    TJsonObject entry;
    entry.Add("path", file.Path).Add("name", file.FileName).Add("size", file.Size);
    files += (i > 0 ? "," : "") + entry.Str();
  }
  files += "]";
  TJsonObject object;
  object.Add("name", lu::ToUtf8(torrent.TorrentName()))
      .Add("created_by", lu::ToUtf8(torrent.Createdby()))
      .Add("creation_date", torrent.CreationdateSeconds())
      .Add("comment", lu::ToUtf8(torrent.Comment()))
      .Add("publisher", lu::ToUtf8(torrent.Publisher()))
      .Add("publisher_url", lu::ToUtf8(torrent.PublisherUrl()))
      .Add("announce", lu::ToUtf8(torrent.Announce()))
      .AddRaw("announce_list", trackers)
      .Add("info_hash", lu::ToUtf8(torrent.InfoHask()))
      .Add("info_hash_v2", torrent.InfoHashV2())
      .Add("encoding", lu::ToUtf8(torrent.Encoding()))
      .Add("v2_only", torrent.V2Only())
      .Add("total_size", torrent.TotalSize())
      .AddRaw("files", files);
  out << object.Str() << "\n";
}

// Every text from the file goes through TextField: a name may hold line breaks or terminal escapes.
void PrintText(const TluTorrentFile& torrent, std::ostream& out) {
  const auto text = [](const std::u16string& value) { return TextField(lu::ToUtf8(value)); };
  out << "Name: " << text(torrent.TorrentName()) << "\n"
      << "Created by: " << text(torrent.Createdby()) << "\n"
      << "Creation date: " << DateText(torrent.CreationdateSeconds()) << "\n"
      << "Comment: " << text(torrent.Comment()) << "\n"
      << "Publisher: " << text(torrent.Publisher()) << "\n"
      << "Publisher URL: " << text(torrent.PublisherUrl()) << "\n"
      << "Announce: " << text(torrent.Announce()) << "\n"
      << "Encoding: " << text(torrent.Encoding()) << "\n";
  const TStringArray trackers = Trackers(torrent);
  out << "Trackers: " << trackers.size() << "\n";
  for (const auto& tracker : trackers)
    out << "  " << text(tracker) << "\n";
  if (torrent.V2Only())
    out << "Info hash: none (v2-only torrent, no v1 info hash)\n";
  else
    out << "Info hash: " << text(torrent.InfoHask()) << "\n";
  if (!torrent.InfoHashV2().empty())
    out << "Info hash v2: " << torrent.InfoHashV2() << "\n";
  out << "Files: " << torrent.FileCount() << " (" << SizeText(torrent.TotalSize()) << ")\n";
  for (const TBencodFile& file : torrent.Files())
    out << "  " << TextField(JoinedPath(file)) << "\t" << SizeText(file.Size) << "\n";
}

} // namespace

int RunMagnet(const std::vector<std::string>& args, TCliContext& context) {
  TMagnetParts parts = TMagnetParts::Full;
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (!optionsEnded && arg == "--hash-only") {
      parts = TMagnetParts::HashOnly;
    } else if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      context.Err << "quillon-cli: magnet: unknown option \"" << TextField(arg)
                  << "\" (magnet [--hash-only] FILE...)\n";
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    context.Err << "quillon-cli: magnet needs at least one .torrent file (magnet [--hash-only] FILE...)\n";
    return 2;
  }
  bool allGood = true;
  for (const std::string& fileName : files) {
    TluTorrentFile torrent;
    torrent.SetListFiles(false); // a link names no file
    if (LoadReported(torrent, fileName, TNeed::InfoHash, context))
      context.Out << lu::ToUtf8(TorrentMagnetLink(torrent, parts)) << "\n";
    else
      allGood = false;
  }
  return allGood ? 0 : 1;
}

int RunInfo(const std::vector<std::string>& args, TCliContext& context) {
  bool json = false;
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      context.Err << "quillon-cli: info: unknown option \"" << TextField(arg) << "\" (info [--json] FILE)\n";
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 1) {
    context.Err << "quillon-cli: info takes exactly one .torrent file (info [--json] FILE)\n";
    return 2;
  }
  TluTorrentFile torrent;
  if (!LoadReported(torrent, files[0], TNeed::Fields, context))
    return 1;
  if (json)
    PrintJson(torrent, context.Out);
  else
    PrintText(torrent, context.Out);
  return 0;
}

} // namespace cli
