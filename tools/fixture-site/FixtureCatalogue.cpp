/*
 * Lists the named route sets in a static table and installs them in table order; the basic status,
 * redirect, hang and trickle pages are defined here.
 */
#include "FixtureCatalogue.h"
#include "CacheSiteCatalogue.h"
#include "FeedSiteCatalogue.h"
#include "SearchSiteCatalogue.h"
#include "StateCatalogue.h"

#include <string>

namespace {

// Table order is install order; InstallAllCatalogues walks it front to back.
constexpr TFixtureCatalogue kCatalogues[] = {
    {"basic", &InstallBasicRoutes},    {"search-sites", &InstallSearchSites},
    {"state", &InstallStateDocuments}, {"cache-sites", &InstallCacheSites},
    {"feed-sites", &InstallFeedSites},
};

std::string ErrorPage(int status, const char* title) {
  std::string code = std::to_string(status);
  return "<html><head><title>" + code + " " + title + "</title></head><body><h1>" + code + " " + title +
         "</h1></body></html>";
}

} // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const TFixtureCatalogue> FixtureCatalogues() {
  return kCatalogues;
}

void InstallAllCatalogues(TFixtureSite& site) {
  for (const auto& catalogue : FixtureCatalogues())
    catalogue.Install(site);
}

void InstallBasicRoutes(TFixtureSite& site) {
  site.AddPage("/status/200", "<html><body><p>fixture site</p></body></html>");
  site.AddPage("/status/404", ErrorPage(404, "Not Found"), 404);
  site.AddPage("/status/500", ErrorPage(500, "Internal Server Error"), 500);
  site.AddRedirect("/redirect", "/status/200");
  site.AddHungRoute("/hang");
  // The 30-byte page goes out as eight 4-byte writes: the first at once, then seven pauses of 100
  // ms, about 0.7 s in all.
  site.AddTrickleRoute("/trickle", "<html><body>slow</body></html>", 4, std::chrono::milliseconds(100));
}
