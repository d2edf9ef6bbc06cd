// The Torznab engine's read of a 1000-item answer page into hit records (the XML reader, the item reader
// and the records), beside expat's bare parse of the same bytes with no handler at all. The whole
// `quillon-cli search` of a Torznab page beside curl is search_page_bench's.

#include "FeedItems.h"
#include "FeedSiteCatalogue.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>
#include <vector>

namespace {

const std::string& Page() {
  static const std::string page = TorznabFixtureItems(1000);
  return page;
}

void TorznabRead(benchmark::State& state) {
  const std::string& page = Page();
  std::size_t hits = 0;
  for (auto _ : state) {
    const TFeedAnswer answer = ReadFeedAnswer(page);
    std::vector<TSearchResultTag> records;
    records.reserve(answer.Items.size());
    for (const TFeedItem& item : answer.Items)
      if (const auto hit = TorznabHit(item))
        records.push_back(FeedHitRecord(*hit));
    hits = records.size();
    benchmark::DoNotOptimize(records.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Page().size()));
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["pageBytes"] = static_cast<double>(Page().size());
}

void ExpatBareParse(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    const XML_Status status = XML_Parse(parser, page.data(), static_cast<int>(page.size()), XML_TRUE);
    benchmark::DoNotOptimize(status);
    XML_ParserFree(parser);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

BENCHMARK(TorznabRead)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpatBareParse)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
