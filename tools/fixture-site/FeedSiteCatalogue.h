#pragma once
// A Torznab indexer and two search feeds on the fixture site, so that the Torznab and feed engines can
// search end to end on 127.0.0.1.
//
//   /torznab/api   the Torznab API with the key kTorznabFixtureKey:
//                  t=caps               capabilities: server title kTorznabFixtureTitle, search available
//                  t=search&q=...       q, cat (comma list), offset, limit (default 100) are honoured:
//                    ubuntu    5 items with magneturl (use offset/limit to page)
//                    kinds     one item of each kind (TorznabKindsItems): magneturl, infohash only, only a
//                              .torrent link (left out), newznab:attr, magnet in link or guid, fields
//                              missing; categories 2000 for the first two, 5000 for the others
//                    thousand  1000 items with magneturl, size, seeders, peers
//                    dtd       a document with a DTD and an entity declaration
//                    broken    two items, then a bare "&" that makes the document malformed
//                    anything else: a channel without items
//                  a wrong or missing key: HTTP 401 with <error code="100" description="Invalid API Key"/>;
//                  another t: <error code="202" description="No such function"/>
//   /feed/rss      RSS 2.0 with torrent-namespace elements; ?q=&page= (kFeedRssTemplate). ubuntu page 1:
//                  magnetURI, infoHash only, enclosure magnet with a size written with a unit, an HTML
//                  link only (left out); page 2: one item. Anything else: no items.
//   /feed/atom     Atom; ?q=&offset= (kFeedAtomTemplate). ubuntu offset 0: two entries, a magnet link
//                  element and an infoHash; dates in published and updated.

#include "FixtureSite.h"

#include <string>
#include <string_view>

inline constexpr std::string_view kTorznabFixturePath = "/torznab/api";
inline constexpr std::string_view kTorznabFixtureKey = "fixture-secret-4f9c2a7e";
inline constexpr std::string_view kTorznabFixtureTitle = "Quillon fixture indexer";
inline constexpr std::string_view kFeedRssTemplate = "/feed/rss?q={query}&page={page}";
inline constexpr std::string_view kFeedAtomTemplate = "/feed/atom?q={query}&offset={offset}";

/// The Torznab search answer for the request's parameters (the key already checked).
[[nodiscard]] std::string TorznabFixtureAnswer(std::string_view query, std::string_view categories,
                                               std::size_t offset, std::size_t limit);

/// A Torznab answer of `count` items, each with magneturl, size, seeders, peers and a date.
[[nodiscard]] std::string TorznabFixtureItems(std::size_t count);

/// Installs /torznab/api, /feed/rss and /feed/atom.
void InstallFeedSites(TFixtureSite& site);
