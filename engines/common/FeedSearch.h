#pragma once
// What the Torznab and feed modules share beside the item readers: the plug-in object of a module whose
// sources are the sections of its settings file (one search function per source, named after it), and
// the search worker of one answer page (fetch, read, hand over the hits, say why some were left out).

#include "EngineModule.h"
#include "EngineSearch.h"
#include "FeedItems.h"
#include "LuIniFile.h"
#include "LuUtf8.h"
#include "LuWebPage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Text of the status note for `count` items that carried no magnet link: "3 条没有磁力链接".
[[nodiscard]] std::string NoMagnetNote(std::size_t count);

/// True for an http:// or https:// address with a host.
[[nodiscard]] bool IsWebAddress(std::string_view url);

/// The scheme, host and port of `url` ("http://127.0.0.1:9117"), never its user, path or query, which may
/// hold secrets; "" when it is no web address.
[[nodiscard]] std::string SourceHome(std::string_view url);

/// `text` with every occurrence of `secret` (as written, and percent-encoded as a URL carries it) replaced
/// by "***". An empty secret changes nothing.
[[nodiscard]] std::string HideSecret(std::string text, std::string_view secret);

/// A value of `section` in the module's settings file, trimmed; "" when missing.
[[nodiscard]] std::string SourceValue(const TluIniFile& ini, std::string_view section,
                                      std::u16string_view key);

/// The number of a page text ("3"); a text that is no number from 1 to 100,000,000 counts as page 1.
[[nodiscard]] std::uint64_t SourcePageNumber(std::string_view page);

/// The hits per page of `section` ("Limit="), at most 10,000; `fallback` when it is missing or no number
/// above 0.
[[nodiscard]] int SourceLimit(const TluIniFile& ini, std::string_view section, int fallback);

using TFeedHitRule = std::optional<TFeedHit> (*)(const TFeedItem&);

class TFeedSearch : public TEngineSearch {
public:
  TFeedSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete);

protected:
  /// One answer page: fetches `url` (the limits of the site engines), reads its items with `rule` and hands
  /// every item with a magnet link to the result callback with `engine` and `home`, in page order, then
  /// completes: with success unless the document broke off, whose reason (XML: ..., with its position) is
  /// then the note; items without a magnet link are left out and counted in the note ("3 条没有磁力链接").
  /// An answer with items but no magnet link at all completes with success and that note. False with no
  /// callback for no answer (LastFetchError says why: the fetch's reason, "HTTP 500", or a Torznab error's
  /// code and description, whatever the HTTP status) and for an answer without items. `secret` never
  /// appears in a reason.
  bool SearchFeed(TNodeHandle node, const std::string& url, TFeedHitRule rule, const std::string& engine,
                  const std::string& home, std::string_view secret);
};

/// The search of one source of the module's settings file (an indexer, a feed): the source is read when
/// the search is made, or given as it is.
template <class TSource> class TSourceSearch : public TFeedSearch {
public:
  using TRead = std::optional<TSource> (*)(const std::filesystem::path& ini, std::string_view name);
  using TProblem = std::string (*)(const TSource& source);

protected:
  /// The section `name` of the module's settings file, as `read` makes it.
  TSourceSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete,
                std::string name, TRead read)
      : TFeedSearch(onSearchResult, onSearchComplete), FName(std::move(name)) {
    if (const std::filesystem::path module = ModuleFileName(); !module.empty())
      FSource = read(EngineSettingsFile(module), FName);
  }
  TSourceSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete,
                TSource source)
      : TFeedSearch(onSearchResult, onSearchComplete), FName(source.Name), FSource(std::move(source)) {}

  /// The source to search; null, with LastFetchError saying why, when the settings have no such section
  /// (`missing` + the name + `in`) or when `problem` finds something wrong with it.
  [[nodiscard]] const TSource* UsableSource(std::string_view missing, std::string_view in, TProblem problem) {
    if (!FSource) {
      SetLastFetchError(std::string(missing) + " \"" + FName + "\" " + std::string(in));
      return nullptr;
    }
    if (std::string reason = problem(*FSource); !reason.empty()) {
      SetLastFetchError(std::move(reason));
      return nullptr;
    }
    return &*FSource;
  }

private:
  std::string FName;
  std::optional<TSource> FSource;
};

/// The plug-in object of a module whose sources are the sections of its settings file (EngineSettingsFile):
/// version 0.0, name TSearch::kModuleName, effect peSearch, a new GUID on every load, and one search
/// function per section, registered under the section's name in file order. The sections are read once,
/// when the module's InitPlugins makes the object; a search reads its source's keys afresh, so an edited
/// address needs no reload. TSearch is made with the callbacks and the source's name.
template <class TSearch> class TSourceEnginePlugin : public TluPlugin {
public:
  TSourceEnginePlugin() {
    SetVersion(0.0);
    SetName(TSearch::kModuleName);
    SetTag(static_cast<std::int32_t>(TPluginEffect::peSearch));
    SetGUID(NewGuid());
    const std::filesystem::path file = ModuleFileName();
    if (file.empty())
      return;
    for (const std::u16string& section : TluIniFile(EngineSettingsFile(file)).ReadSections()) {
      const std::string name = lu::ToUtf8(section);
      if (name.empty())
        continue;
      FSources.push_back(std::make_unique<TSource>(TSource{name}));
      AddFunction(name, MethodOf<&TSource::DoSearch>(FSources.back().get()));
    }
  }

private:
  struct TSource {
    std::string Name;
    void* DoSearch(void* parameter) {
      return RunEngineSearchWith(parameter, [this](const TOnSearchResult& r, const TOnSearchComplete& c) {
        return std::make_unique<TSearch>(r, c, Name);
      });
    }
  };
  // Each source is the object its function is bound to, so it keeps its address for the plug-in's life.
  std::vector<std::unique_ptr<TSource>> FSources;
};
