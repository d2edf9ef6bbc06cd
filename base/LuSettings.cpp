/*
 * Typed reads and writes of Config.ini keys, each overload passing the setting's section and key,
 * and for reads its default, straight to the matching TluIniFile call; the setting's value type
 * chooses the overload.
 */
#include "LuSettings.h"

#include "LuIniFile.h"

bool ReadSetting(const TluIniFile& file, const TluSetting<bool>& setting) {
  return file.ReadBool(setting.Section, setting.Key, setting.Default);
}

std::int32_t ReadSetting(const TluIniFile& file, const TluSetting<std::int32_t>& setting) {
  return file.ReadInteger(setting.Section, setting.Key, setting.Default);
}

std::u16string ReadSetting(const TluIniFile& file, const TluSetting<std::u16string_view>& setting) {
  return file.ReadString(setting.Section, setting.Key, setting.Default);
}

// Private, and reached through the public template Has, which passes the section and key of a
// setting of any value type.
bool TluSettings::Has(std::u16string_view section, std::u16string_view key) const {
  return FFile.ValueExists(section, key);
}

void TluSettings::Write(const TluSetting<bool>& setting, bool value) {
  FFile.WriteBool(setting.Section, setting.Key, value);
}

void TluSettings::Write(const TluSetting<std::int32_t>& setting, std::int32_t value) {
  FFile.WriteInteger(setting.Section, setting.Key, value);
}

void TluSettings::Write(const TluSetting<std::u16string_view>& setting, std::u16string_view value) {
  FFile.WriteString(setting.Section, setting.Key, value);
}

TStringArray TluSettings::ReadList(const TluSettingList& list) const {
  return FFile.ReadSection(list.Section);
}

void TluSettings::AddToList(const TluSettingList& list, std::u16string_view text) {
  FFile.WriteString(list.Section, text, text);
}
