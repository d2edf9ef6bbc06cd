/*
 * Tests for the typed settings layer over an INI file in the sandbox. They walk the bool, integer
 * and text setting tables to check defaults on an empty file and round trips of non-default
 * values. One test reads a file in the existing format and checks that a write changes only the
 * touched line. Others check list handling and that no two settings share a section and key.
 */
#include "LuIniFile.h"
#include "LuSettings.h"
#include "LuUtf8.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

class BaseSettings : public testkit::TSandboxedTest {
protected:
  // Members initialise in declaration order: FIni needs FFile and FSettings needs FIni, so
  // reordering these lines breaks construction.
  const std::filesystem::path FFile = Sandbox.Path() / "Config.ini";
  TluIniFile FIni{FFile};
  TluSettings FSettings{FIni};
};

// Formats "[section] key" for failure messages.
std::string Name(std::u16string_view section, std::u16string_view key) {
  return "[" + lu::ToUtf8(section) + "] " + lu::ToUtf8(key);
}

TEST_F(BaseSettings, EveryKeyReadsItsDefaultFromAnEmptyFile) {
  // An empty file and one with only empty sections must both read every default. The engine index
  // counts as absent and the search-name list as empty.
  for (const std::string text : {"", "[Options]\n[Hosts]\n"}) {
    Sandbox.Write(FFile, text);
    for (const TluSetting<bool>* setting : config::kAllBools)
      EXPECT_EQ(FSettings.Read(*setting), setting->Default) << Name(setting->Section, setting->Key);
    for (const TluSetting<std::int32_t>* setting : config::kAllIntegers)
      EXPECT_EQ(FSettings.Read(*setting), setting->Default) << Name(setting->Section, setting->Key);
    for (const TluSetting<std::u16string_view>* setting : config::kAllTexts)
      EXPECT_EQ(FSettings.Read(*setting), setting->Default) << Name(setting->Section, setting->Key);
    EXPECT_FALSE(FSettings.Has(config::kEngineIndex));
    EXPECT_TRUE(FSettings.ReadList(config::kSearchNames).empty());
  }
}

TEST_F(BaseSettings, EveryKeyRoundTripsAValueOtherThanItsDefault) {
  for (const TluSetting<bool>* setting : config::kAllBools) {
    // Negating or adding 7 guarantees a value that differs from the default, so a write that is
    // silently dropped cannot pass.
    FSettings.Write(*setting, !setting->Default);
    EXPECT_EQ(FSettings.Read(*setting), !setting->Default) << Name(setting->Section, setting->Key);
  }
  for (const TluSetting<std::int32_t>* setting : config::kAllIntegers) {
    FSettings.Write(*setting, setting->Default + 7);
    EXPECT_EQ(FSettings.Read(*setting), setting->Default + 7) << Name(setting->Section, setting->Key);
    EXPECT_TRUE(FSettings.Has(*setting));
  }
  for (const TluSetting<std::u16string_view>* setting : config::kAllTexts) {
    // The CJK prefix checks that non-ASCII text survives, and appending the key makes each value
    // distinct.
    const std::u16string value = u"中 " + std::u16string(setting->Key);
    FSettings.Write(*setting, value);
    EXPECT_EQ(FSettings.Read(*setting), value) << Name(setting->Section, setting->Key);
  }
  // Adding a name already in the list is ignored, and first-insertion order is kept.
  FSettings.AddToList(config::kSearchNames, u"ubuntu");
  FSettings.AddToList(config::kSearchNames, u"中文");
  FSettings.AddToList(config::kSearchNames, u"ubuntu");
  EXPECT_EQ(FSettings.ReadList(config::kSearchNames), (TStringArray{u"ubuntu", u"中文"}));
}

// Files written before the table existed read the same: the sections, keys and value forms are the file's.
TEST_F(BaseSettings, AnExistingFileReadsAsItAlwaysDid) {
  // CRLF line ends and the 0/1 boolean form are the file's own format. Keys absent from the file
  // fall back to defaults, so Cache2 reads its default while Cache3 reads the file.
  Sandbox.Write(FFile,
                "[Options]\r\nDownloadOpen=1\r\nTorrentDownloadTool=/usr/bin/tool\r\nMergeDuplicates=1\r\n"
                "SearchIndex=2\r\nEngineIndex=-1\r\nSwarmTimeout=30\r\nSwarmDht=0\r\n"
                "[Hosts]\r\nHomePage=http://127.0.0.1:8080/\r\nCache3=127.0.0.1:8081\r\n"
                "[SearchNames]\r\nubuntu=ubuntu\r\ndebian=debian\r\n");
  EXPECT_TRUE(FSettings.Read(config::kDownloadOpen));
  EXPECT_EQ(FSettings.Read(config::kTorrentDownloadTool), u"/usr/bin/tool");
  EXPECT_FALSE(FSettings.Read(config::kDeleteTorrentFile));
  EXPECT_TRUE(FSettings.Read(config::kMergeDuplicates));
  EXPECT_FALSE(FSettings.Read(config::kMagnetHashOnly));
  EXPECT_EQ(FSettings.Read(config::kSearchIndex), 2);
  EXPECT_EQ(FSettings.Read(config::kEngineIndex), -1);
  EXPECT_EQ(FSettings.Read(config::kSwarmTimeout), 30);
  EXPECT_FALSE(FSettings.Read(config::kSwarmDht));
  EXPECT_EQ(FSettings.Read(config::kHomePage), u"http://127.0.0.1:8080/");
  EXPECT_EQ(FSettings.Read(config::kCacheHosts[3]), u"127.0.0.1:8081");
  EXPECT_EQ(FSettings.Read(config::kCacheHosts[2]), u"cache2.quillon.app");
  EXPECT_EQ(FSettings.ReadList(config::kSearchNames), (TStringArray{u"ubuntu", u"debian"}));

  FSettings.Write(config::kMergeDuplicates, false);
  // The whole file is compared byte for byte, so any reordering, line-end change or rewrite of
  // other keys fails.
  EXPECT_EQ(Sandbox.Read(FFile),
            "[Options]\r\nDownloadOpen=1\r\nTorrentDownloadTool=/usr/bin/tool\r\nMergeDuplicates=0\r\n"
            "SearchIndex=2\r\nEngineIndex=-1\r\nSwarmTimeout=30\r\nSwarmDht=0\r\n"
            "[Hosts]\r\nHomePage=http://127.0.0.1:8080/\r\nCache3=127.0.0.1:8081\r\n"
            "[SearchNames]\r\nubuntu=ubuntu\r\ndebian=debian\r\n")
      << "a write changes its own line only";
}

TEST(BaseSettingsTable, NoTwoSettingsShareAKey) {
  // Every setting goes in as a (section, key) pair, and a failed emplace means a duplicate. No
  // table setting may live in the search-names section, which holds the list.
  std::set<std::pair<std::u16string_view, std::u16string_view>> seen;
  const auto add = [&](std::u16string_view section, std::u16string_view key) {
    EXPECT_TRUE(seen.emplace(section, key).second) << Name(section, key);
    EXPECT_NE(section, config::kSearchNames.Section) << Name(section, key);
  };
  for (const TluSetting<bool>* setting : config::kAllBools)
    add(setting->Section, setting->Key);
  for (const TluSetting<std::int32_t>* setting : config::kAllIntegers)
    add(setting->Section, setting->Key);
  for (const TluSetting<std::u16string_view>* setting : config::kAllTexts)
    add(setting->Section, setting->Key);
}

} // namespace
