#pragma once
// The search worker of the Ostrel engine: one result page of the first search site. The page carries
// each hit's magnet link directly; the hits stand in the element with the id "wall": titles in li
// elements, creation time, size and popularity as labelled texts in span elements.

#include "EngineSearch.h"

#include <string>

class TOstrelSearch : public TEngineSearch {
public:
  /// Built-in site root, used when the module has no "OstrelEngine.ini" beside it.
  static constexpr std::u16string_view kDefaultRoot = u"http://ostrel.invalid";
  /// Engine text handed with every hit.
  static constexpr const char* kEngineName = "Ostrel";
  /// Every link target holding this (case-sensitive) is a hit's magnet link.
  static constexpr std::u16string_view kMagnetPrefix = u"magnet:?xt=urn:btih:";

  /// The site root is the module's configured one unless `siteRoot` is given.
  TOstrelSearch(const TOnSearchResult& onSearchResult, const TOnSearchComplete& onSearchComplete,
                std::u16string siteRoot = {});

  /// Fetches root + "/search/" + URLEncode(name) + "/" + index + "-1.html" and delivers its hits.
  [[nodiscard]] bool Execute(TNodeHandle node, const std::u16string& name,
                             const std::u16string& index) override;

  /// The address of one result page.
  [[nodiscard]] std::u16string PageUrl(const std::u16string& name, const std::u16string& index) const;

private:
  /// The inner HTML of the page's "wall" element; empty when the page cannot be fetched or has none.
  [[nodiscard]] std::u16string GetResultPage(const std::u16string& url) const;

  std::u16string FSiteRoot;
};
