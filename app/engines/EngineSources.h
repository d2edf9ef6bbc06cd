#pragma once
// The sources behind the engine modules that "引擎设置" sets up: the Torznab indexers (one section each in
// TorznabEngine.ini: Url, ApiKey, Categories, Limit), the search feeds (one section each in FeedEngine.ini:
// Url, a template) and the site root of each site engine ([Site] Root= in its module's settings file).
// The files are the ones the modules read (TluProgramPaths::EngineSettingsFile of the running program),
// written through TluIniFile; TorznabEngine.ini holds API keys and is always written private (0600).

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <vector>

class TluPluginTools;
class TPluginItems;

/// Site: an engine that searches one web site, its root in [Site] Root= (every module the window does not
/// know by name).
enum class TSourceKind { Torznab, Feed, Site, DhtIndex };

/// One loaded engine module with settings the window can change.
struct TEngineModule {
  TSourceKind Kind = TSourceKind::Site;
  QString Module;                 ///< file name without folder and ".so": "TorznabEngine"
  std::filesystem::path Settings; ///< the module's settings file
  QStringList Engines;            ///< its search entries' names, in registry order
};

/// One indexer, feed or site root as the dialog edits it.
struct TEngineSource {
  QString Name;       ///< the section's name; a site engine: its module's first engine name
  QString Url;        ///< Url= (Torznab: the API address; feed: the template) or the site root
  QString ApiKey;     ///< Torznab only. A secret: never shown, logged, copied or put in a message
  QString Categories; ///< Torznab only, "2000,5000"
  QString Limit;      ///< Torznab only, hits per page; empty: the module's default
};

/// The modules of `tools` that hold search entries of `items`, in loading order, with their settings file
/// (`settingsFileOf` of the module's file). TorznabEngine and FeedEngine are always listed while loaded,
/// with or without entries.
[[nodiscard]] std::vector<TEngineModule> EngineModules(
    const TluPluginTools& tools, const TPluginItems& items,
    const std::function<std::filesystem::path(const std::filesystem::path& module)>& settingsFileOf);

/// The indexers or feeds of `module` in file order; a site engine: its one root (Name = its first engine).
[[nodiscard]] std::vector<TEngineSource> ReadSources(const TEngineModule& module);

/// Why `source` cannot be saved in `module` under its name, or empty when it can: an empty or unusable
/// name, a name in `takenNames` (compared ignoring case), an empty URL, an address that is not http(s),
/// categories or a limit that are no numbers. Never mentions the API key.
[[nodiscard]] QString SourceProblem(TSourceKind kind, const TEngineSource& source,
                                    const QStringList& takenNames);

/// Writes `source` into the module's settings file: a new section, or the one called `oldName` (renamed
/// when the name changed), or the site root. Throws EluIniFile when the file cannot be written.
void WriteSource(const TEngineModule& module, const QString& oldName, const TEngineSource& source);
/// Removes the indexer or feed `name`. Throws EluIniFile when the file cannot be written.
void RemoveSource(const TEngineModule& module, const QString& name);

/// The address part of a URL for a list or a message: scheme, host, port and path, never the query (an
/// API key may be written into it).
[[nodiscard]] QString ShownAddress(const QString& url);

/// True when some engine can answer a search: an indexer or feed with an http(s) address, a site engine
/// whose root is set and no placeholder (".invalid"), or a loaded DHT index module whose index
/// (`indexDatabase`) holds torrents.
[[nodiscard]] bool AnyUsableSource(const std::vector<TEngineModule>& modules,
                                   const std::filesystem::path& indexDatabase);
