#pragma once
// Helpers for tests that drive the engines: a recorder for the two search callbacks, a filled search
// parameter, a temporary portable folder with an engine module and its site root configured, and a
// check of delivered hits against the fixture site's catalogue.

#include "MethodPointer.h"
#include "PublicConstTypeUnits.h"
#include "SearchSiteCatalogue.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace enginetest {

/// Records every callback of one or more searches.
struct THitRecorder {
  std::vector<TSearchResultTag> Hits;
  std::vector<std::string> Engines;
  std::vector<std::string> Homes;
  std::vector<TNodeHandle> Nodes;
  int Completions = 0;
  bool Success = false;
  TNodeHandle CompletedNode = 0;

  void OnResult(TNodeHandle node, const TSearchResultTag& value, const char* engine, const char* home) {
    EXPECT_EQ(Completions, 0) << "a hit after the completion";
    Hits.push_back(value);
    Engines.emplace_back(engine);
    Homes.emplace_back(home);
    Nodes.push_back(node);
  }
  void OnComplete(TNodeHandle node, bool success) {
    ++Completions;
    Success = success;
    CompletedNode = node;
  }
  [[nodiscard]] TOnSearchResult ResultCallback() { return MethodOf<&THitRecorder::OnResult>(this); }
  [[nodiscard]] TOnSearchComplete CompleteCallback() { return MethodOf<&THitRecorder::OnComplete>(this); }
  [[nodiscard]] bool Silent() const { return Hits.empty() && Completions == 0; }
  void Clear() { *this = THitRecorder(); }
};

/// A zero-filled parameter with the phrase, page text, node and the recorder's callbacks.
inline TPluginParameter MakeParameter(std::string_view phrase, std::string_view page, TNodeHandle node,
                                      THitRecorder& recorder) {
  TPluginParameter parameter{};
  parameter.Name.Assign(phrase);
  parameter.Index.Assign(page);
  parameter.Node = node;
  parameter.OnSearchResult = recorder.ResultCallback();
  parameter.OnSearchComplete = recorder.CompleteCallback();
  return parameter;
}

/// The tests' one temporary-folder sandbox.
using TTempFolder = testkit::TTempFolder;

/// Copies the built module `moduleName` ("OstrelEngine") into `folder`/Engines/ and, when `root` is not
/// empty, writes its "<moduleName>.ini" there with [Site] Root=root. Returns the copy's path.
inline std::filesystem::path InstallModule(const std::filesystem::path& folder, const std::string& moduleName,
                                           const std::string& root) {
  const std::filesystem::path engines = folder / "Engines";
  std::filesystem::create_directories(engines);
  const std::filesystem::path module = engines / (moduleName + ".so");
  std::filesystem::copy_file(std::filesystem::path(QUILLON_BIN_DIR) / "Engines" / (moduleName + ".so"),
                             module, std::filesystem::copy_options::overwrite_existing);
  if (!root.empty()) {
    std::ofstream ini(engines / (moduleName + ".ini"));
    ini << "; written by a test\n[Site]\nRoot=" << root << "\n";
  }
  return module;
}

/// Expects exactly the catalogue page's hits, in order, with the given magnet link of each.
template <class TMagnetOf>
void ExpectCatalogueHits(const THitRecorder& recorder, const TFixtureSearch& search, TMagnetOf magnetOf) {
  ASSERT_EQ(recorder.Hits.size(), search.Hits.size()) << search.Phrase << " page " << search.Page;
  for (std::size_t i = 0; i < search.Hits.size(); ++i) {
    const TSearchResultTag& got = recorder.Hits[i];
    const TFixtureHit& want = search.Hits[i];
    SCOPED_TRACE(search.Phrase + " hit " + std::to_string(i));
    EXPECT_EQ(got.Magnet.View(), magnetOf(want));
    EXPECT_EQ(got.Video.View(), want.Name);
    EXPECT_EQ(got.Date.View(), want.Date);
    EXPECT_EQ(got.Size.View(), want.Size);
    EXPECT_EQ(got.Number.View(), want.Popularity);
  }
}

/// The 40 hexadecimal digits in upper case.
inline std::string UpperHash(const std::string& hash) {
  std::string upper = hash;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 32);
  return upper;
}

} // namespace enginetest
