/*
 * Turns the loaded plugin modules into editable source lists and reads and writes their settings
 * through TluIniFile. EngineModules sorts each module into a kind by its file stem and collects
 * its search entries. The per-module functions then work on that kind: one section per indexer or
 * feed, the [Site] Root key for a site engine, and nothing for the DHT index. SourceProblem is
 * meant to run before WriteSource. ShownAddress strips secrets from a URL before it is displayed.
 * AnyUsableSource tests the addresses first and opens the index database only when no address can
 * search.
 */
#include "EngineSources.h"

#include "DhtIndexStore.h"
#include "LuIniFile.h"
#include "LuPluginSystem.h"
#include "LuPluginTools.h"
#include "LuUtf8.h"
#include "PluginItems.h"

#include <QCoreApplication>
#include <QUrl>

#include <exception>

namespace {

constexpr std::u16string_view kTorznabModule = u"TorznabEngine";
constexpr std::u16string_view kFeedModule = u"FeedEngine";
constexpr std::u16string_view kDhtIndexModule = u"DhtIndexEngine";

// Uses the dialog's translation context, so these messages translate together with its own texts.
QString Tr(const char* text) {
  return QCoreApplication::translate("TEngineSettingsForm", text);
}

QString Read(const TluIniFile& file, const QString& section, std::u16string_view key) {
  // A missing key reads as an empty string, and every value comes back trimmed.
  return QString::fromStdU16String(file.ReadString(section.toStdU16String(), key, u"")).trimmed();
}

void MakePrivate(TluIniFile& file, const TEngineModule& module) {
  // The indexers' file holds their API keys.
  file.SetPrivate(module.Kind == TSourceKind::Torznab);
}

bool IsHttpAddress(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

// A feed's template with its placeholders filled, so that it can be read as an address.
QString Filled(const QString& url) {
  return QString(url)
      .replace(QLatin1String("{query}"), QLatin1String("q"))
      .replace(QLatin1String("{page}"), QLatin1String("1"))
      .replace(QLatin1String("{offset}"), QLatin1String("0"));
}

// Each comma-separated part must be an unsigned number. "2000,5000" passes, while "movies",
// "2000,,5000" and "-1" fail. An empty text fails too, so callers test for empty first.
bool IsNumberList(const QString& text) {
  for (const QString& part : text.split(u',')) {
    bool ok = false;
    part.trimmed().toUInt(&ok);
    if (!ok)
      return false;
  }
  return true;
}

} // namespace

std::vector<TEngineModule> EngineModules(
    const TluPluginTools& tools, const TPluginItems& items,
    const std::function<std::filesystem::path(const std::filesystem::path& module)>& settingsFileOf) {
  std::vector<TEngineModule> modules;
  for (int i = 0; i < tools.Count(); ++i) {
    const TluPluginSystem& system = tools.GetPluinSystme(i);
    const std::filesystem::path file(lu::PathToBytes(system.FileName()));
    // The stem drops the folder and the last extension, e.g. ".../TorznabEngine.so" gives
    // "TorznabEngine".
    const std::u16string stem = lu::PathFromBytes(file.stem().string());
    TEngineModule module;
    module.Module = QString::fromStdU16String(stem);
    // Any stem not matched here keeps the default kind, Site.
    if (stem == kTorznabModule)
      module.Kind = TSourceKind::Torznab;
    else if (stem == kFeedModule)
      module.Kind = TSourceKind::Feed;
    else if (stem == kDhtIndexModule)
      module.Kind = TSourceKind::DhtIndex;
    // An entry belongs to this module when it points at this very plugin system and its effect is
    // search; names keep the order of items.
    for (int j = 0; j < items.Count(); ++j)
      if (items[j].PluginSystem() == &system && items[j].Effect() == TPluginEffect::peSearch)
        module.Engines << QString::fromStdU16String(items[j].FunctionName());
    const bool sourceModule = module.Kind == TSourceKind::Torznab || module.Kind == TSourceKind::Feed;
    // Torznab and Feed stay listed with no entries, so their first source can still be added. A
    // site or DHT module without search entries is dropped.
    if (module.Engines.isEmpty() && !sourceModule)
      continue;
    module.Settings = settingsFileOf(file);
    modules.push_back(std::move(module));
  }
  return modules;
}

std::vector<TEngineSource> ReadSources(const TEngineModule& module) {
  std::vector<TEngineSource> sources;
  if (module.Settings.empty())
    return sources;
  const TluIniFile file(module.Settings);
  if (module.Kind == TSourceKind::Site) {
    TEngineSource root;
    // Falls back to the module name when the module has no entries.
    root.Name = module.Engines.value(0, module.Module);
    root.Url = Read(file, QStringLiteral("Site"), u"Root");
    sources.push_back(root);
    return sources;
  }
  if (module.Kind == TSourceKind::DhtIndex)
    return sources;
  // Each non-empty section becomes one source, in the order ReadSections gives them.
  for (const std::u16string& section : file.ReadSections()) {
    TEngineSource source;
    source.Name = QString::fromStdU16String(section);
    if (source.Name.isEmpty())
      continue;
    source.Url = Read(file, source.Name, u"Url");
    if (module.Kind == TSourceKind::Torznab) {
      source.ApiKey = Read(file, source.Name, u"ApiKey");
      source.Categories = Read(file, source.Name, u"Categories");
      source.Limit = Read(file, source.Name, u"Limit");
    }
    sources.push_back(std::move(source));
  }
  return sources;
}

QString SourceProblem(TSourceKind kind, const TEngineSource& source, const QStringList& takenNames) {
  const QString name = source.Name.trimmed();
  // A site root's name is fixed, so only its address is checked.
  if (kind != TSourceKind::Site) {
    if (name.isEmpty())
      return Tr("请输入名称.");
    // These characters are INI syntax for sections, keys and comments, and would break the file.
    for (const QChar c : name)
      if (c == u'[' || c == u']' || c == u'=' || c == u';' || c.category() == QChar::Other_Control)
        return Tr("名称不能含有 [ ] = ; 或控制字符.");
    // The name crosses the engine boundary as a function name (at most 255 bytes of UTF-8).
    if (name.toUtf8().size() > 64)
      return Tr("名称太长 (最多 64 字节).");
    // Names are compared ignoring case, so "JACKETT" is refused when "Jackett" is taken.
    for (const QString& taken : takenNames)
      if (taken.compare(name, Qt::CaseInsensitive) == 0)
        return Tr("名称 \"%1\" 已被使用, 请换一个名称.").arg(name);
  }
  const QString url = source.Url.trimmed();
  if (url.isEmpty())
    return Tr("请输入地址.");
  if (!IsHttpAddress(kind == TSourceKind::Feed ? Filled(url) : url))
    return Tr("地址必须是 http:// 或 https:// 开头的网址.");
  if (kind == TSourceKind::Feed && !url.contains(QLatin1String("{query}")))
    return Tr("订阅源地址必须含有 {query} (搜索词的位置).");
  if (kind == TSourceKind::Torznab) {
    if (!source.Categories.trimmed().isEmpty() && !IsNumberList(source.Categories.trimmed()))
      return Tr("分类必须是以逗号分隔的数字, 例如 2000,5000.");
    bool ok = true;
    // Evaluation order matters: toInt runs first and sets ok. "0" and "-5" give a value of 0 or
    // less, and "abc" gives 0 with ok false; all three are refused.
    if (!source.Limit.trimmed().isEmpty() && (source.Limit.trimmed().toInt(&ok) <= 0 || !ok))
      return Tr("每页数量必须是大于 0 的数字.");
  }
  return {};
}

void WriteSource(const TEngineModule& module, const QString& oldName, const TEngineSource& source) {
  TluIniFile file(module.Settings);
  MakePrivate(file, module);
  // A site engine stores only its root; there are no sections to rename.
  if (module.Kind == TSourceKind::Site) {
    file.WriteString(u"Site", u"Root", source.Url.trimmed().toStdU16String());
    return;
  }
  const std::u16string name = source.Name.trimmed().toStdU16String();
  // On a rename the old section is erased first, otherwise both names would stay in the file. When
  // adding, oldName is empty and nothing is erased.
  if (!oldName.isEmpty() && oldName.compare(source.Name.trimmed(), Qt::CaseSensitive) != 0)
    file.EraseSection(oldName.toStdU16String());
  file.WriteString(name, u"Url", source.Url.trimmed().toStdU16String());
  // Feeds store only Url.
  if (module.Kind != TSourceKind::Torznab)
    return;
  // The key is written even when empty.
  file.WriteString(name, u"ApiKey", source.ApiKey.trimmed().toStdU16String());
  // Optional keys: an emptied field leaves no empty key behind.
  for (const auto& [key, value] :
       {std::pair{u"Categories", source.Categories.trimmed()}, std::pair{u"Limit", source.Limit.trimmed()}}) {
    if (value.isEmpty())
      file.DeleteKey(name, key);
    else
      file.WriteString(name, key, value.toStdU16String());
  }
}

void RemoveSource(const TEngineModule& module, const QString& name) {
  TluIniFile file(module.Settings);
  MakePrivate(file, module);
  // Erasing the section also drops the stored key.
  file.EraseSection(name.toStdU16String());
}

QString ShownAddress(const QString& url) {
  // Parsed leniently. An unparsable text, or one without a host, falls back to everything before
  // its first '?'.
  const QUrl parsed(url.trimmed());
  if (!parsed.isValid() || parsed.host().isEmpty())
    return url.section(u'?', 0, 0);
  return parsed.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

bool AnyUsableSource(const std::vector<TEngineModule>& modules, const std::filesystem::path& indexDatabase) {
  // A DHT module is only noted here, because opening its database costs more than testing
  // addresses.
  bool indexEngine = false;
  for (const TEngineModule& module : modules) {
    if (module.Kind == TSourceKind::DhtIndex) {
      indexEngine = true;
      continue;
    }
    // Without search entries the module cannot search, whatever its file holds.
    if (module.Engines.isEmpty())
      continue;
    for (const TEngineSource& source : ReadSources(module)) {
      // Torznab and site addresses have no placeholders, so Filled leaves them unchanged.
      if (!IsHttpAddress(Filled(source.Url)))
        continue;
      // The site engines' built-in roots are placeholders on the reserved ".invalid" domain.
      if (module.Kind == TSourceKind::Site && QUrl(source.Url).host().endsWith(QLatin1String(".invalid")))
        continue;
      return true;
    }
  }
  if (!indexEngine)
    return false;
  // The index last: it is a database to open, asked every time the search dialog shows.
  try {
    // The store is opened read-only and only asked whether it is empty.
    return !TDhtIndexStore(indexDatabase, TDhtIndexStore::TAccess::ReadOnly).Empty();
  } catch (const std::exception&) {
    // A missing or unreadable index answers no search.
    return false;
  }
}
