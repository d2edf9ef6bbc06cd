/*
 * Reads Torznab indexer settings from a named ini section, checks them, and builds the search and
 * caps addresses. It probes an indexer by reading its caps answer with an XML handler. Searches go
 * through TSourceSearch: Execute picks a usable indexer and hands the search address, the
 * TorznabHit reader and the API key to SearchFeed. Texts that may echo the key pass through
 * HideSecret before they are kept.
 */
#include "TorznabSearch.h"

#include "LuURLCoding.h"
#include "LuWebPage.h"

namespace {

// Percent-encodes UTF-8 text by way of UTF-16 and URLEncode.
std::string Encoded(std::string_view text) {
  return lu::ToUtf8(URLEncode(lu::FromUtf8(text)));
}

// The indexer's address with its own query kept; our parameters follow it.
std::string Base(const TTorznabIndexer& indexer, std::string_view function) {
  std::string url = indexer.Url;
  url += url.find('?') == std::string::npos ? '?' : '&';
  return url + "t=" + std::string(function);
}

// Reads a t=caps answer: <caps><server title=".."/><searching><search available="yes"/>.
class TCapsReader final : public TXmlHandler {
public:
  // FDepth counts open elements, with the root at 1. Caps is set only when the root is caps. An
  // error root instead collects 'code description', or just whichever is present: code 100 with
  // description 'bad key' gives '100 bad key'. Server, searching and search count only at their
  // own depths.
  bool OnStart(std::string_view name, const TXmlAttributes& attributes) override {
    ++FDepth;
    const std::string_view local = LocalName(name);
    if (FDepth == 1) {
      Caps = local == "caps";
      if (local == "error") {
        IsError = true;
        const char* code = attributes.Find("code");
        const char* description = attributes.Find("description");
        Error = std::string(code ? code : "") + (code && description ? " " : "") +
                (description ? description : "");
      }
    } else if (Caps && FDepth == 2 && local == "server") {
      if (const char* title = attributes.Find("title"))
        Title = title;
    } else if (Caps && FDepth == 2 && local == "searching") {
      FInSearching = true;
    } else if (FInSearching && FDepth == 3 && local == "search") {
      const char* available = attributes.Find("available");
      // Only the exact value 'yes' counts, and each later search element overwrites the answer.
      SearchAvailable = available != nullptr && std::string_view(available) == "yes";
    }
    return false;
  }
  void OnEnd(std::string_view name, std::string_view) override {
    // Leaving the searching element ends the search lookup before the depth goes down.
    if (FDepth == 2 && LocalName(name) == "searching")
      FInSearching = false;
    --FDepth;
  }

  bool Caps = false;
  bool IsError = false;
  bool SearchAvailable = false;
  std::string Title;
  std::string Error;

private:
  int FDepth = 0;
  bool FInSearching = false;
};

} // namespace

std::optional<TTorznabIndexer> ReadTorznabIndexer(const std::filesystem::path& ini, std::string_view name) {
  const TluIniFile file(ini);
  if (!file.SectionExists(lu::FromUtf8(name)))
    return std::nullopt;
  TTorznabIndexer indexer;
  indexer.Name = std::string(name);
  indexer.Url = SourceValue(file, name, u"Url");
  indexer.ApiKey = SourceValue(file, name, u"ApiKey");
  // Only digits and commas stay: '2000, 5000x' becomes '2000,5000'.
  for (const char c : SourceValue(file, name, u"Categories"))
    if ((c >= '0' && c <= '9') || c == ',')
      indexer.Categories += c;
  indexer.Limit = SourceLimit(file, name, indexer.Limit);
  return indexer;
}

std::string TorznabIndexerProblem(const TTorznabIndexer& indexer) {
  if (indexer.Url.empty())
    return "no Url= for \"" + indexer.Name + "\" in TorznabEngine.ini";
  if (!IsWebAddress(indexer.Url))
    return "Url= of \"" + indexer.Name + "\" is not an http(s) address";
  return {};
}

std::string TorznabSearchUrl(const TTorznabIndexer& indexer, std::string_view phrase, std::string_view page) {
  // The offset counts skipped results in 64 bits: page number 3 with Limit 50 gives offset 100.
  const std::uint64_t offset = (SourcePageNumber(page) - 1) * static_cast<std::uint64_t>(indexer.Limit);
  std::string url = Base(indexer, "search") + "&q=" + Encoded(phrase) + "&apikey=" + Encoded(indexer.ApiKey) +
                    "&limit=" + std::to_string(indexer.Limit) + "&offset=" + std::to_string(offset);
  if (!indexer.Categories.empty())
    url += "&cat=" + indexer.Categories;
  return url;
}

std::string TorznabCapsUrl(const TTorznabIndexer& indexer) {
  return Base(indexer, "caps") + "&apikey=" + Encoded(indexer.ApiKey);
}

TTorznabCaps CheckTorznabIndexer(const TTorznabIndexer& indexer) {
  TTorznabCaps caps;
  if (indexer.Url.empty()) {
    caps.State = lcsNoUrl;
    return caps;
  }
  if (!IsWebAddress(indexer.Url)) {
    caps.State = lcsNotWebAddress;
    return caps;
  }
  TWebRequest request;
  request.Url = TorznabCapsUrl(indexer);
  const auto started = std::chrono::steady_clock::now();
  const TWebResponse response = FetchUrl(request);
  caps.HttpStatus = response.Status;
  if (response.Outcome != TWebOutcome::Ok) {
    caps.State = lcsNoAnswer;
    caps.TransferCode = response.TransferCode;
    caps.Detail = HideSecret(response.Error, indexer.ApiKey);
    return caps;
  }
  TCapsReader reader;
  TXmlLimits limits;
  // The XML read gets the request's total timeout measured from before the fetch, so fetching and
  // parsing share one deadline.
  limits.Deadline = started + request.Limits.TotalTimeout;
  const TXmlRead read = ReadXml(response.Body, reader, limits);
  // An indexer answers a wrong key with an error document under any status; its words say more.
  if (reader.IsError) {
    caps.State = lcsErrorAnswer;
    caps.Detail = HideSecret(reader.Error, indexer.ApiKey);
  } else if (response.Status < 200 || response.Status > 299) {
    caps.State = lcsHttpError;
  } else if (!read.Ok) {
    caps.State = lcsMalformed;
    caps.Detail = HideSecret(read.Text(), indexer.ApiKey);
  } else if (!reader.Caps) {
    caps.State = lcsNotCapabilities;
  } else {
    caps.State = reader.SearchAvailable ? lcsSearchAvailable : lcsNoSearch;
    caps.Title = HideSecret(reader.Title, indexer.ApiKey);
  }
  return caps;
}

TTorznabSearch::TTorznabSearch(const TOnSearchResult& onSearchResult,
                               const TOnSearchComplete& onSearchComplete, std::string name)
    : TSourceSearch(onSearchResult, onSearchComplete, std::move(name), &ReadTorznabIndexer) {}

TTorznabSearch::TTorznabSearch(const TOnSearchResult& onSearchResult,
                               const TOnSearchComplete& onSearchComplete, TTorznabIndexer indexer)
    : TSourceSearch(onSearchResult, onSearchComplete, std::move(indexer)) {}

// Returns false when UsableSource gives no indexer or TorznabIndexerProblem finds fault with it;
// otherwise SearchFeed fetches, parses and delivers the hits.
bool TTorznabSearch::Execute(TNodeHandle node, const std::u16string& name, const std::u16string& index) {
  const TTorznabIndexer* indexer = UsableSource("no indexer", "in TorznabEngine.ini", &TorznabIndexerProblem);
  if (indexer == nullptr)
    return false;
  return SearchFeed(node, TorznabSearchUrl(*indexer, lu::ToUtf8(name), lu::ToUtf8(index)), &TorznabHit,
                    indexer->Name, SourceHome(indexer->Url), indexer->ApiKey);
}
