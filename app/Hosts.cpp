#include "Hosts.h"

#include "LuIniFile.h"

THosts THosts::Defaults() {
  return THosts{
      .StateServer = QStringLiteral("https://tovik.quillon.app"),
      .HomePage = QStringLiteral("https://quillon.app/"),
      .MakerPage = QStringLiteral("https://quillon.app/about/"),
      .MoreEngines = QStringLiteral("https://quillon.app/engines/"),
  };
}

THosts THosts::Read(const TluIniFile& ini) {
  THosts hosts = Defaults();
  const auto read = [&ini](const char16_t* key, QString& value) {
    const std::u16string text = ini.ReadString(u"Hosts", key, u"");
    if (!text.empty()) {
      value = QString::fromStdU16String(text).trimmed();
    }
  };
  read(u"StateServer", hosts.StateServer);
  read(u"HomePage", hosts.HomePage);
  read(u"MakerPage", hosts.MakerPage);
  read(u"MoreEngines", hosts.MoreEngines);
  return hosts;
}

bool IsWebAddress(const QString& address) {
  return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}
