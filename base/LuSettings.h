#pragma once
// Every key of Config.ini with its section and its default, in one typed table, and the typed reads and
// writes of a Config.ini through it. Nothing else spells a section or key of the file.
//
//   [Options]   DownloadOpen=0  TorrentDownloadTool=  DeleteTorrentFile=0  MergeDuplicates=0
//               MagnetHashOnly=0  SearchIndex=0  EngineIndex=0  SwarmTimeout=120  SwarmDht=1  DhtIndex=0
//   [Hosts]     StateServer= HomePage= MakerPage= MoreEngines= Cache0= ... Cache4=  (read, never written)
//   [DhtIndex]  Listen=  Bootstrap=
//   [SearchNames]  one key per remembered phrase, its value the phrase again

#include "LuBasisUnits.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TluIniFile;

/// One key of Config.ini: where it stands and what it reads as when the file does not have it.
template <typename T> struct TluSetting {
  std::u16string_view Section;
  std::u16string_view Key;
  T Default;
};

/// A section whose keys are a list of free texts (the key is the text, and so is its value).
struct TluSettingList {
  std::u16string_view Section;
};

namespace config {

// Options the options dialog shows; MergeDuplicates alone is written back.
inline constexpr TluSetting<bool> kDownloadOpen{u"Options", u"DownloadOpen", false};
inline constexpr TluSetting<std::u16string_view> kTorrentDownloadTool{u"Options", u"TorrentDownloadTool",
                                                                      u""};
inline constexpr TluSetting<bool> kDeleteTorrentFile{u"Options", u"DeleteTorrentFile", false};
inline constexpr TluSetting<bool> kMergeDuplicates{u"Options", u"MergeDuplicates", false};
inline constexpr TluSetting<bool> kMagnetHashOnly{u"Options", u"MagnetHashOnly", false};
// The search dialog's last choices: a phrase of the history and an engine (a registry index or -1).
inline constexpr TluSetting<std::int32_t> kSearchIndex{u"Options", u"SearchIndex", 0};
inline constexpr TluSetting<std::int32_t> kEngineIndex{u"Options", u"EngineIndex", 0};
// Downloads from the swarm: the time limit in seconds (1 to 3600; any other value means the default)
// and whether the DHT is asked for peers.
inline constexpr TluSetting<std::int32_t> kSwarmTimeout{u"Options", u"SwarmTimeout", 120};
inline constexpr TluSetting<bool> kSwarmDht{u"Options", u"SwarmDht", true};
// The local DHT index: whether it is built in the background, the crawler's listen address (ADDR:PORT;
// empty: the crawler's own) and its bootstrap nodes (HOST:PORT,...; empty: the crawler's own).
inline constexpr TluSetting<bool> kDhtIndex{u"Options", u"DhtIndex", false};
inline constexpr TluSetting<std::u16string_view> kDhtIndexListen{u"DhtIndex", u"Listen", u""};
inline constexpr TluSetting<std::u16string_view> kDhtIndexBootstrap{u"DhtIndex", u"Bootstrap", u""};

// The maker's web addresses and the cache services' hosts: an empty value keeps the default.
inline constexpr TluSetting<std::u16string_view> kStateServer{u"Hosts", u"StateServer",
                                                              u"https://tovik.quillon.app"};
inline constexpr TluSetting<std::u16string_view> kHomePage{u"Hosts", u"HomePage", u"https://quillon.app/"};
inline constexpr TluSetting<std::u16string_view> kMakerPage{u"Hosts", u"MakerPage",
                                                            u"https://quillon.app/about/"};
inline constexpr TluSetting<std::u16string_view> kMoreEngines{u"Hosts", u"MoreEngines",
                                                              u"https://quillon.app/engines/"};
inline constexpr std::array<TluSetting<std::u16string_view>, 5> kCacheHosts = {{
    {u"Hosts", u"Cache0", u"cache0.quillon.app"},
    {u"Hosts", u"Cache1", u"cache1.quillon.app"},
    {u"Hosts", u"Cache2", u"cache2.quillon.app"},
    {u"Hosts", u"Cache3", u"cache3.quillon.app"},
    {u"Hosts", u"Cache4", u"cache4.quillon.app"},
}};

// The search dialog's phrase history.
inline constexpr TluSettingList kSearchNames{u"SearchNames"};

/// Every key above, by type, so that a check can walk the whole table.
inline constexpr std::array<const TluSetting<bool>*, 6> kAllBools = {
    &kDownloadOpen, &kDeleteTorrentFile, &kMergeDuplicates, &kMagnetHashOnly, &kSwarmDht, &kDhtIndex};
inline constexpr std::array<const TluSetting<std::int32_t>*, 3> kAllIntegers = {&kSearchIndex, &kEngineIndex,
                                                                                &kSwarmTimeout};
inline constexpr std::array<const TluSetting<std::u16string_view>*, 12> kAllTexts = {
    &kDhtIndexListen, &kDhtIndexBootstrap, &kTorrentDownloadTool, &kStateServer,
    &kHomePage,       &kMakerPage,         &kMoreEngines,         &kCacheHosts[0],
    &kCacheHosts[1],  &kCacheHosts[2],     &kCacheHosts[3],       &kCacheHosts[4]};

} // namespace config

/// The value of `setting` in `file`, or its default when the file lacks it or cannot be read (TluIniFile's
/// rules: an integer or flag that is not a number reads as the default too).
[[nodiscard]] bool ReadSetting(const TluIniFile& file, const TluSetting<bool>& setting);
[[nodiscard]] std::int32_t ReadSetting(const TluIniFile& file, const TluSetting<std::int32_t>& setting);
[[nodiscard]] std::u16string ReadSetting(const TluIniFile& file,
                                         const TluSetting<std::u16string_view>& setting);

/// Config.ini read and written through the table. Holds the file object, which must outlive it.
class TluSettings {
public:
  explicit TluSettings(TluIniFile& file) : FFile(file) {}

  /// ReadSetting of this file.
  template <typename T> [[nodiscard]] auto Read(const TluSetting<T>& setting) const {
    return ReadSetting(FFile, setting);
  }
  /// The file has the key (whatever its value).
  template <typename T> [[nodiscard]] bool Has(const TluSetting<T>& setting) const {
    return Has(setting.Section, setting.Key);
  }

  /// Writes `value` under the setting's key. Throws EluIniFile as TluIniFile's writes do.
  void Write(const TluSetting<bool>& setting, bool value);
  void Write(const TluSetting<std::int32_t>& setting, std::int32_t value);
  void Write(const TluSetting<std::u16string_view>& setting, std::u16string_view value);

  /// The texts of a list section, in file order; empty when it is missing.
  [[nodiscard]] TStringArray ReadList(const TluSettingList& list) const;
  /// Puts `text` in a list section, as key and value (an entry of that key is replaced). Throws like Write.
  void AddToList(const TluSettingList& list, std::u16string_view text);

  /// The file itself, for readers below the program that take a Config.ini.
  [[nodiscard]] TluIniFile& File() const { return FFile; }

private:
  [[nodiscard]] bool Has(std::u16string_view section, std::u16string_view key) const;

  TluIniFile& FFile;
};
