#pragma once
// The search worker of the Torznab engine: one page of one indexer (Jackett, Prowlarr, bitmagnet, any
// server of the Torznab API), as its section of TorznabEngine.ini describes it:
//
//   [Jackett]
//   Url=http://127.0.0.1:9117/api/v2.0/indexers/all/results/torznab/api
//   ApiKey=...
//   Categories=2000,5000      (optional)
//   Limit=100                 (optional, hits per page)
//
// The API key is a secret: it goes into the request and nowhere else (no reason, no hit, no home text).

#include "FeedSearch.h"
#include "LuPluginModule.h"

#include <optional>
#include <string>

/// One indexer's settings.
struct TTorznabIndexer {
  std::string Name;
  std::string Url;
  std::string ApiKey;
  std::string Categories; ///< digits and commas only; "" for all
  int Limit = 100;
};

/// The indexer `name` of the settings file `ini`; nothing when it has no such section.
[[nodiscard]] std::optional<TTorznabIndexer> ReadTorznabIndexer(const std::filesystem::path& ini,
                                                                std::string_view name);

/// What is wrong with `indexer` before anything is fetched ("Url= is not an http(s) address"), or "".
[[nodiscard]] std::string TorznabIndexerProblem(const TTorznabIndexer& indexer);

/// Url?t=search&q=PHRASE&apikey=KEY&limit=L&offset=(page-1)*L[&cat=...]; the phrase and key
/// percent-encoded as UTF-8; a page text that is no number above 0 counts as page 1.
[[nodiscard]] std::string TorznabSearchUrl(const TTorznabIndexer& indexer, std::string_view phrase,
                                           std::string_view page);
/// Url?t=caps&apikey=KEY.
[[nodiscard]] std::string TorznabCapsUrl(const TTorznabIndexer& indexer);

/// The outcome of a t=caps request, as facts the program words (TluEngineCheckFacts).
struct TTorznabCaps {
  TluEngineCheckState State = lcsNoAnswer;
  long HttpStatus = 0;
  int TransferCode = 0;
  std::string Title;  ///< the server's title, without the key
  std::string Detail; ///< the server's error, the parser's reason or curl's words, without the key
  [[nodiscard]] bool Ok() const { return State == lcsSearchAvailable; }
};

/// Asks `indexer` for its capabilities (blocking, the site engines' limits).
[[nodiscard]] TTorznabCaps CheckTorznabIndexer(const TTorznabIndexer& indexer);

class TTorznabSearch : public TSourceSearch<TTorznabIndexer> {
public:
  /// The module's file name without ".so", also its plug-in's name.
  static constexpr const char* kModuleName = "TorznabEngine";

  /// Searches the indexer of the module's settings file called `name`.
  TTorznabSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete,
                 std::string name);
  /// Searches `indexer` as given.
  TTorznabSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete,
                 TTorznabIndexer indexer);

  [[nodiscard]] bool Execute(TNodeHandle node, const std::u16string& name,
                             const std::u16string& index) override;
};
