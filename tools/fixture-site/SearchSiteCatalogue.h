#pragma once
// Result pages of the two search sites, in each site's own markup, served from one small catalogue so
// that the engines can search end to end on 127.0.0.1. Each site lives under its own path on the
// fixture site; an engine's site root is BaseUrl() + that path:
//
//   Ostrel   /ostrel/search/<phrase>/<page>-1.html       hits in <div id="wall">, magnet links on the page
//   Nimbrel  /nimbrel/search/<phrase>_ctime_<page>.html  hits in <ul class="mlist">, links to detail pages
//                                                        named after the info hash
//
// Phrases of the catalogue (page 1 unless said):
//   ubuntu       pages 1 (3 hits) and 2 (2 hits), English titles with highlighted words
//   电影         3 hits with Chinese titles
//   incomplete   3 hits, the second without a creation time
//   partial      2 hits, the last without a file size
//   onespan      2 hits whose three labels stand in one span (Ostrel markup; Nimbrel as usual)
//   sizefirst    3 hits; the second and third show their size before their date (Ostrel markup)
//   nodate       2 hits, the first without a creation time
//   long         1 hit with a long title and (Ostrel) a magnet link with a display name
//   empty        a result page that found nothing (the result region without hits)
//   demo         4 hits whose torrents the cache services hold (tests/data tr-single, tr-multi, tr-utf8,
//                tr-deep), so that the demo downloads and views them
//   noregion     a page without the result region
// Any other phrase or page answers 404 with an HTML body. Navigation links (home, tags, pages) stand
// around the result region on every page.

#include "FixtureSite.h"

#include <string>
#include <string_view>
#include <vector>

/// One hit as the catalogue holds it.
struct TFixtureHit {
  std::string Hash;       ///< 40 hexadecimal digits in lower case, as the sites write them
  std::string TitleHtml;  ///< the title as the page marks it up (highlighted words in tags)
  std::string Name;       ///< the title's text as a reader should deliver it
  std::string Date;       ///< "" when the page leaves the label out
  std::string Size;       ///< likewise
  std::string Popularity; ///< likewise
  std::string MagnetTail; ///< appended to the Ostrel magnet link (e.g. "&dn=name"), usually ""
};

/// One result page of the catalogue.
struct TFixtureSearch {
  std::string Phrase;
  int Page = 1;
  std::vector<TFixtureHit> Hits;
  bool LabelsInOneSpan = false; ///< Ostrel markup only
  bool SizeFirst = false; ///< Ostrel markup only: every hit but the first shows its size before its date
};

inline constexpr std::string_view kOstrelFixturePath = "/ostrel";
inline constexpr std::string_view kNimbrelFixturePath = "/nimbrel";

/// Every result page of the catalogue.
[[nodiscard]] const std::vector<TFixtureSearch>& FixtureSearches();

/// The catalogue's page for `phrase` and `page`, or null.
[[nodiscard]] const TFixtureSearch* FindFixtureSearch(std::string_view phrase, int page);

/// The Ostrel magnet link of `hit` as a reader should take it from the page (references decoded, uncut).
[[nodiscard]] std::string OstrelFixtureMagnet(const TFixtureHit& hit);

/// The full result pages in each site's markup.
[[nodiscard]] std::string OstrelFixturePage(const TFixtureSearch& search);
[[nodiscard]] std::string NimbrelFixturePage(const TFixtureSearch& search);

/// Installs both sites' routes.
void InstallSearchSites(TFixtureSite& site);
