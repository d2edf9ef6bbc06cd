// The plain helpers of the swarm fetch and the DHT crawler (LuSwarmFetcher.h, LuDhtCrawler.h), shared by
// the program's side and the swarm module.

#include "LuDhtCrawler.h"
#include "LuIniFile.h"
#include "LuSettings.h"
#include "LuSwarmFetcher.h"
#include "LuText.h"
#include "LuUtf8.h"

// Reads the swarm timeout and DHT switch from the ini file, builds the translated status and
// service texts, and tells whether a comma-separated listen list names only loopback addresses.
std::chrono::seconds ReadSwarmTimeout(const TluIniFile& ini) {
  const std::int32_t seconds = ReadSetting(ini, config::kSwarmTimeout);
  // Values outside 1..3600 seconds, such as 0 or 7200, fall back to the default.
  if (seconds < 1 || seconds > 3600)
    return kDefaultSwarmTimeout;
  return std::chrono::seconds(seconds);
}

bool ReadSwarmDht(const TluIniFile& ini) {
  return ReadSetting(ini, config::kSwarmDht);
}

std::u16string SwarmStatsText(int peersFound, int peersConnected, std::chrono::milliseconds elapsed) {
  return lu::FormatText(LU_TR("TTorrentDownload", "找到节点: %1 已连接: %2 用时: %3"),
                        {lu::FromUtf8(std::to_string(peersFound)),
                         lu::FromUtf8(std::to_string(peersConnected)), ElapsedClockText(elapsed)});
}

std::u16string SwarmServiceName() {
  return LU_TR("TTorrentDownload", "DHT 网络");
}

bool IsLoopbackListen(const std::string& listen) {
  std::size_t start = 0;
  bool any = false;
  while (start <= listen.size()) {
    std::size_t end = listen.find(',', start);
    if (end == std::string::npos)
      end = listen.size();
    const std::string item = listen.substr(start, end - start);
    start = end + 1;
    if (item.empty())
      continue;
    any = true;
    if (item.rfind("127.", 0) != 0 && item.rfind("[::1]", 0) != 0 && item.rfind("localhost:", 0) != 0)
      return false;
  }
  // An empty list, or one of commas only, gives false.
  return any;
}
