#include "TorrentCommands.h"

#include "CliJson.h"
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

// Loads `fileName`, reporting on Err why it did not load. Open and read errors name the file.
bool LoadReported(TluTorrentFile& torrent, const std::string& fileName, TCliContext& context) {
  try {
    if (torrent.LoadFromFile(fileName))
      return true;
    context.Err << kLoadError << " " << fileName << "\n";
  } catch (const EFOpenError& error) {
    context.Err << error.what() << "\n";
  } catch (const std::exception& error) {
    context.Err << kLoadError << " " << fileName << ": " << error.what() << "\n";
  }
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

std::string JoinedPath(const TBencodFile& file) {
  return file.Path.empty() ? file.FileName : file.Path + "/" + file.FileName;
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
      .AddRaw("files", files);
  out << object.Str() << "\n";
}

void PrintText(const TluTorrentFile& torrent, std::ostream& out) {
  out << "Name: " << lu::ToUtf8(torrent.TorrentName()) << "\n"
      << "Created by: " << lu::ToUtf8(torrent.Createdby()) << "\n"
      << "Creation date: " << DateText(torrent.CreationdateSeconds()) << "\n"
      << "Comment: " << lu::ToUtf8(torrent.Comment()) << "\n"
      << "Publisher: " << lu::ToUtf8(torrent.Publisher()) << "\n"
      << "Publisher URL: " << lu::ToUtf8(torrent.PublisherUrl()) << "\n"
      << "Announce: " << lu::ToUtf8(torrent.Announce()) << "\n"
      << "Trackers: " << torrent.AnnounceCount() << "\n";
  for (const auto& tracker : torrent.Announces())
    out << "  " << lu::ToUtf8(tracker) << "\n";
  out << "Info hash: " << lu::ToUtf8(torrent.InfoHask()) << "\n";
  std::int64_t total = 0;
  for (const TBencodFile& file : torrent.Files())
    total += file.Size;
  out << "Files: " << torrent.FileCount() << " (" << lu::ToUtf8(FormatFileSize(total)) << ")\n";
  for (const TBencodFile& file : torrent.Files())
    out << "  " << JoinedPath(file) << "\t" << file.Size << "\n";
}

} // namespace

int RunMagnet(const std::vector<std::string>& args, TCliContext& context) {
  if (args.empty()) {
    context.Err << "quillon-cli: magnet needs at least one .torrent file (magnet FILE...)\n";
    return 2;
  }
  bool allGood = true;
  for (const std::string& fileName : args) {
    TluTorrentFile torrent;
    if (LoadReported(torrent, fileName, context))
      context.Out << lu::ToUtf8(TorrentMagnetLink(torrent)) << "\n";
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
      context.Err << "quillon-cli: info: unknown option \"" << arg << "\" (info [--json] FILE)\n";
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
  if (!LoadReported(torrent, files[0], context))
    return 1;
  if (json)
    PrintJson(torrent, context.Out);
  else
    PrintText(torrent, context.Out);
  return 0;
}

} // namespace cli
