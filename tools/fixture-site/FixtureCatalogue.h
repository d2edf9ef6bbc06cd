#pragma once
// The route sets the `fixture-site` program serves. Each set is a free function that adds its routes to
// a site; tests call the ones they need directly. To add a set: write `void InstallXxx(TFixtureSite&)` in
// its own file of this folder, list the file in CMakeLists.txt and add a row to the table in
// FixtureCatalogue.cpp.

#include "FixtureSite.h"

#include <span>

struct TFixtureCatalogue {
  const char* Name;
  void (*Install)(TFixtureSite& site);
};

/// Every route set, in the order the program installs them.
[[nodiscard]] std::span<const TFixtureCatalogue> FixtureCatalogues();

/// Installs every route set of FixtureCatalogues() on `site`.
void InstallAllCatalogues(TFixtureSite& site);

/// Pages that show how a client copes with a bad site:
///   /status/404, /status/500   error pages with an HTML body
///   /redirect                  302 to /status/200
///   /status/200                a small page
///   /hang                      an answer that never comes (ends when the site stops)
///   /trickle                   a page sent 4 bytes every 100 ms
void InstallBasicRoutes(TFixtureSite& site);
