/*
 * Builds THosts from the settings table. Defaults copies each setting's built-in default, and Read
 * starts from those defaults and replaces a value only when the settings give non-empty text,
 * trimmed. IsWebAddress checks only the scheme prefix.
 */
#include "Hosts.h"

#include "LuSettings.h"

THosts THosts::Defaults() {
  const auto address = [](const TluSetting<std::u16string_view>& setting) {
    // The view is copied with its explicit size, so no terminator is needed.
    return QString::fromUtf16(setting.Default.data(), static_cast<qsizetype>(setting.Default.size()));
  };
  return THosts{
      .StateServer = address(config::kStateServer),
      .HomePage = address(config::kHomePage),
      .MakerPage = address(config::kMakerPage),
      .MoreEngines = address(config::kMoreEngines),
  };
}

THosts THosts::Read(const TluSettings& settings) {
  THosts hosts = Defaults();
  const auto read = [&settings](const TluSetting<std::u16string_view>& setting, QString& value) {
    const std::u16string text = settings.Read(setting);
    // Empty text keeps the default; text of only spaces passes this check and then trims to empty.
    if (!text.empty()) {
      value = QString::fromStdU16String(text).trimmed();
    }
  };
  read(config::kStateServer, hosts.StateServer);
  read(config::kHomePage, hosts.HomePage);
  read(config::kMakerPage, hosts.MakerPage);
  read(config::kMoreEngines, hosts.MoreEngines);
  return hosts;
}

bool IsWebAddress(const QString& address) {
  return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}
