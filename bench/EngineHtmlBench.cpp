// The Ostrel engine's page passes (every link, then the li and span texts) over a 2 MB result page,
// beside a full gumbo parse of the same page, the tree-building parser they avoid.

#include "HtmlParserUnits.h"
#include "LuUtf8.h"
#include "OstrelSearch.h"
#include "SearchSiteCatalogue.h"

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <string>

namespace {

constexpr std::size_t kPageBytes = 2u << 20;

// A result page in the site's markup, its hits repeated from the catalogue until it reaches 2 MB.
const std::string& PageUtf8() {
  static const std::string page = [] {
    std::vector<TFixtureHit> all;
    for (const TFixtureSearch& search : FixtureSearches())
      all.insert(all.end(), search.Hits.begin(), search.Hits.end());
    TFixtureSearch big;
    big.Phrase = "ubuntu";
    big.Hits = all;
    const std::size_t frame = OstrelFixturePage({}).size();
    const std::size_t perHit = (OstrelFixturePage(big).size() - frame) / all.size();
    while (frame + big.Hits.size() * perHit < kPageBytes)
      big.Hits.push_back(all[big.Hits.size() % all.size()]);
    return OstrelFixturePage(big);
  }();
  return page;
}

const std::u16string& Page() {
  static const std::u16string page = lu::FromUtf8(PageUtf8());
  return page;
}

void OstrelPasses(benchmark::State& state) {
  const std::u16string& page = Page();
  std::size_t hits = 0;
  for (auto _ : state) {
    const TSearchResultTags results = TOstrelSearch::ReadHits(page);
    hits = results.size();
    benchmark::DoNotOptimize(results.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PageUtf8().size()));
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["pageBytes"] = static_cast<double>(PageUtf8().size());
}

void GumboParse(benchmark::State& state) {
  const std::string& page = PageUtf8();
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&options, page.data(), page.size());
    benchmark::DoNotOptimize(output->root);
    gumbo_destroy_output(&options, output);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

BENCHMARK(OstrelPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(GumboParse)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
