#include "TorznabSearch.h"

#include "LuURLCoding.h"
#include "LuWebPage.h"

#include <charconv>

namespace {

constexpr int kMaxLimit = 10000;

std::string Encoded(std::string_view text) {
  return lu::ToUtf8(URLEncode(lu::FromUtf8(text)));
}

// The indexer's address with its own query kept; our parameters follow it.
std::string Base(const TTorznabIndexer& indexer, std::string_view function) {
  std::string url = indexer.Url;
  url += url.find('?') == std::string::npos ? '?' : '&';
  return url + "t=" + std::string(function);
}

std::uint64_t PageNumber(std::string_view page) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(page.data(), page.data() + page.size(), number);
  if (error != std::errc() || end != page.data() + page.size() || number == 0 || number > 100'000'000)
    return 1;
  return number;
}

// Reads a t=caps answer: <caps><server title=".."/><searching><search available="yes"/>.
class TCapsReader final : public TXmlHandler {
public:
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
      SearchAvailable = available != nullptr && std::string_view(available) == "yes";
    }
    return false;
  }
  void OnEnd(std::string_view name, std::string_view) override {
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
  for (const char c : SourceValue(file, name, u"Categories"))
    if ((c >= '0' && c <= '9') || c == ',')
      indexer.Categories += c;
  const std::string limit = SourceValue(file, name, u"Limit");
  int value = 0;
  if (const auto [end, error] = std::from_chars(limit.data(), limit.data() + limit.size(), value);
      error == std::errc() && end == limit.data() + limit.size() && value > 0)
    indexer.Limit = std::min(value, kMaxLimit);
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
  const std::uint64_t offset = (PageNumber(page) - 1) * static_cast<std::uint64_t>(indexer.Limit);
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
  if (std::string problem = TorznabIndexerProblem(indexer); !problem.empty()) {
    caps.Text = std::move(problem);
    return caps;
  }
  TWebRequest request;
  request.Url = TorznabCapsUrl(indexer);
  const auto started = std::chrono::steady_clock::now();
  const TWebResponse response = FetchUrl(request);
  if (response.Outcome != TWebOutcome::Ok) {
    caps.Text = HideSecret(response.Error, indexer.ApiKey);
    return caps;
  }
  TCapsReader reader;
  TXmlLimits limits;
  limits.Deadline = started + request.Limits.TotalTimeout;
  const TXmlRead read = ReadXml(response.Body, reader, limits);
  if (reader.IsError) {
    caps.Text = HideSecret(reader.Error.empty() ? "error answer without a description" : reader.Error,
                           indexer.ApiKey);
    return caps;
  }
  if (response.Status < 200 || response.Status > 299) {
    caps.Text = "HTTP " + std::to_string(response.Status);
    return caps;
  }
  if (!read.Ok) {
    caps.Text = HideSecret(read.Text(), indexer.ApiKey);
    return caps;
  }
  if (!reader.Caps) {
    caps.Text = "the answer is no Torznab capabilities document";
    return caps;
  }
  const std::string title = HideSecret(reader.Title.empty() ? "(no title)" : reader.Title, indexer.ApiKey);
  caps.Ok = reader.SearchAvailable;
  caps.Text = "server \"" + title + "\", " + (caps.Ok ? "search available" : "search not available");
  return caps;
}

TTorznabSearch::TTorznabSearch(const TOnSearchResult& onSearchResult,
                               const TOnSearchComplete& onSearchComplete, std::string name)
    : TFeedSearch(onSearchResult, onSearchComplete), FName(std::move(name)) {
  if (const std::filesystem::path module = ModuleFileName(); !module.empty())
    FIndexer = ReadTorznabIndexer(EngineSettingsFile(module), FName);
}

TTorznabSearch::TTorznabSearch(const TOnSearchResult& onSearchResult,
                               const TOnSearchComplete& onSearchComplete, TTorznabIndexer indexer)
    : TFeedSearch(onSearchResult, onSearchComplete), FName(indexer.Name), FIndexer(std::move(indexer)) {}

bool TTorznabSearch::Execute(TNodeHandle node, const std::u16string& name, const std::u16string& index) {
  if (!FIndexer) {
    SetLastFetchError("no indexer \"" + FName + "\" in TorznabEngine.ini");
    return false;
  }
  if (std::string problem = TorznabIndexerProblem(*FIndexer); !problem.empty()) {
    SetLastFetchError(std::move(problem));
    return false;
  }
  return SearchFeed(node, TorznabSearchUrl(*FIndexer, lu::ToUtf8(name), lu::ToUtf8(index)), &TorznabHit,
                    FIndexer->Name, SourceHome(FIndexer->Url), FIndexer->ApiKey);
}
