/*
 * Builds a fake Torznab indexer and RSS and Atom search feeds as XML strings, and installs them as
 * exact routes. Torznab checks the key and the t parameter, then hands q, cat, offset and limit to
 * TorznabFixtureAnswer, which picks a canned document by query. Rss and Atom return items only for
 * q=ubuntu with a given page or offset. Every info hash comes from Hash, so a seed always yields
 * the same 40 hex digits and a test can rebuild the value it expects. Kinds, UbuntuItem and
 * TorznabFixtureItems supply the item XML, and kRssHead and kRssTail wrap the Torznab channel.
 */
#include "FeedSiteCatalogue.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace {

// Five 32-bit values, each printed as eight lowercase hex digits, make exactly 40 characters,
// which with the terminator fill text[41].
std::string Hash(unsigned seed) {
  char text[41];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x%08x", seed * 2654435761u, seed + 0x1234567u,
                seed * 40503u + 7u, seed ^ 0x5bd1e995u, seed * 97u + 13u);
  return text;
}

std::string Magnet(unsigned seed, std::string_view name) {
  // The separator is written as "&amp;" because the link is placed inside XML; the RSS feed's
  // CDATA magnet uses a raw "&" instead.
  return "magnet:?xt=urn:btih:" + Hash(seed) + "&amp;dn=" + std::string(name);
}

const char* const kRssHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<rss version=\"2.0\" xmlns:atom=\"http://www.w3.org/2005/Atom\" "
    "xmlns:torznab=\"http://torznab.com/schemas/2015/feed\" "
    "xmlns:newznab=\"http://www.newznab.com/DTD/2010/feeds/attributes/\">\n"
    "<channel><title>Quillon fixture indexer</title><description>fixture</description>\n";
const char* const kRssTail = "</channel></rss>\n";

struct TKind {
  std::vector<int> Categories;
  std::string Xml;
};

// Built anew on each call; each entry pairs the categories the filter tests with the item's
// literal XML.
std::vector<TKind> Kinds() {
  return {
      {{2000},
       "<item><title>Magnet attr item</title><guid>https://indexer.invalid/details/1</guid>"
       "<link>https://indexer.invalid/dl/1.torrent</link>"
       "<pubDate>Sun, 13 Dec 2026 19:05:48 +0800</pubDate>"
       "<torznab:attr name=\"category\" value=\"2000\"/>"
       "<torznab:attr name=\"magneturl\" value=\"" +
           Magnet(1, "Magnet+attr+item") +
           "\"/><torznab:attr name=\"size\" value=\"1073741824\"/>"
           "<torznab:attr name=\"seeders\" value=\"12\"/><torznab:attr name=\"peers\" "
           "value=\"30\"/></item>\n"},
      {{2000},
       "<item><title>Hash only item</title><pubDate>Mon, 14 Dec 2026 01:30:00 +0800</pubDate>"
       "<torznab:attr name=\"category\" value=\"2000\"/>"
       "<torznab:attr name=\"infohash\" value=\"" +
           Hash(2) +
           "\"/><torznab:attr name=\"size\" value=\"734003200\"/>"
           "<torznab:attr name=\"seeders\" value=\"5\"/></item>\n"},
      {{5000},
       "<item><title>Torrent file only</title><link>https://indexer.invalid/dl/3.torrent</link>"
       "<enclosure url=\"https://indexer.invalid/dl/3.torrent\" length=\"1000\" "
       "type=\"application/x-bittorrent\"/>"
       "<torznab:attr name=\"category\" value=\"5000\"/><torznab:attr name=\"seeders\" "
       "value=\"9\"/></item>\n"},
      {{5000},
       "<item><title>Newznab item</title><pubDate>Tue, 15 Dec 2026 10:00:00 GMT</pubDate><size>2048</size>"
       "<newznab:attr name=\"category\" value=\"5000\"/>"
       "<newznab:attr name=\"magneturl\" value=\"" +
           Magnet(4, "Newznab+item") + "\"/><newznab:attr name=\"seeders\" value=\"3\"/></item>\n"},
      {{5000},
       "<item><title>Bare item</title><link>magnet:?xt=urn:btih:" + Hash(5) +
           "</link><torznab:attr name=\"category\" value=\"5000\"/></item>\n"},
      {{5000},
       "<item><title>Guid magnet item</title><guid isPermaLink=\"false\">magnet:?xt=urn:btih:" + Hash(6) +
           "</guid><enclosure url=\"https://indexer.invalid/dl/6.torrent\" length=\"5242880\" "
           "type=\"application/x-bittorrent\"/><pubDate>Wed, 16 Dec 26 08:00 EST</pubDate>"
           "<torznab:attr name=\"category\" value=\"5000\"/><torznab:attr name=\"seeders\" "
           "value=\"1\"/></item>\n"},
  };
}

// An empty filter admits every item. Otherwise each comma-separated entry is parsed and compared:
// item {5000} with "2000,5000" fails on 2000 and matches on 5000. Entries that do not parse, such
// as "abc" or the empty one after a trailing comma, are skipped rather than rejected.
bool InCategories(const std::vector<int>& item, std::string_view wanted) {
  if (wanted.empty())
    return true;
  while (!wanted.empty()) {
    const std::size_t comma = wanted.find(',');
    const std::string_view one = wanted.substr(0, comma);
    int value = 0;
    if (std::from_chars(one.data(), one.data() + one.size(), value).ec == std::errc())
      for (const int category : item)
        if (category == value)
          return true;
    wanted = comma == std::string_view::npos ? std::string_view() : wanted.substr(comma + 1);
  }
  return false;
}

std::string UbuntuItem(unsigned n) {
  const std::string name = "Ubuntu fixture " + std::to_string(n);
  // n is pasted after a literal 0, so n from 1 to 5 gives days 01 to 05. The size is n MiB and the
  // seeders 10·n, so item 3 has 3145728 bytes and 30 seeders.
  return "<item><title>" + name + "</title><pubDate>Sat, 0" + std::to_string(n) +
         " Aug 2026 12:00:00 +0000</pubDate><torznab:attr name=\"magneturl\" value=\"" +
         Magnet(100 + n, "Ubuntu") + "\"/><torznab:attr name=\"size\" value=\"" +
         std::to_string(n * 1048576) + "\"/><torznab:attr name=\"seeders\" value=\"" +
         std::to_string(10 * n) + "\"/></item>\n";
}

// std::from_chars stops at the first non-digit and still succeeds, so "12abc" gives 12; only empty
// text, or text not starting with a digit, falls back.
std::size_t Number(const std::string& text, std::size_t fallback) {
  std::size_t value = 0;
  if (text.empty() || std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
    return fallback;
  return value;
}

// Status defaults to 200; Atom replaces the content type afterwards.
TFixtureResponse Xml(std::string body, int status = 200) {
  TFixtureResponse r;
  r.Status = status;
  r.ContentType = "application/rss+xml; charset=utf-8";
  r.Body = std::move(body);
  return r;
}

std::string Error(int code, std::string_view description) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<error code=\"" + std::to_string(code) +
         "\" description=\"" + std::string(description) + "\"/>\n";
}

// The key is checked before t, so a bad key gets 401 even for caps. A missing t reads as "" and
// gets error 202, which goes out with status 200.
TFixtureResponse Torznab(const TFixtureRequest& request) {
  if (request.Param("apikey") != kTorznabFixtureKey)
    return Xml(Error(100, "Invalid API Key"), 401);
  const std::string function = request.Param("t");
  if (function == "caps")
    return Xml(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<caps><server version=\"1.0\" title=\"" +
        std::string(kTorznabFixtureTitle) +
        "\"/><limits max=\"1000\" default=\"100\"/><searching><search available=\"yes\" "
        "supportedParams=\"q\"/><tv-search available=\"no\"/></searching><categories>"
        "<category id=\"2000\" name=\"Movies\"/><category id=\"5000\" name=\"TV\"/></categories></caps>\n");
  if (function != "search")
    return Xml(Error(202, "No such function"));
  // offset defaults to 0 and limit to 100 when they are absent or cannot be parsed.
  return Xml(TorznabFixtureAnswer(request.Param("q"), request.Param("cat"),
                                  Number(request.Param("offset"), 0), Number(request.Param("limit"), 100)));
}

std::string FeedItem(const std::string& inner) {
  return "<item>" + inner + "</item>\n";
}

TFixtureResponse Rss(const TFixtureRequest& request) {
  std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
                     "xmlns:torrent=\"http://xmlns.ezrss.it/0.1/\"><channel><title>fixture feed</title>\n";
  // Only pages 1 and 2 of q=ubuntu have items; any other q or page gets an empty channel with the
  // same head.
  if (request.Param("q") == "ubuntu" && request.Param("page") == "1") {
    body += FeedItem("<title>Feed magnetURI item</title><pubDate>Thu, 10 Dec 2026 23:30:00 -0500</pubDate>"
                     "<link>https://feed.invalid/t/1</link><torrent:torrent><torrent:contentLength>3221225472"
                     "</torrent:contentLength><torrent:magnetURI><![CDATA[magnet:?xt=urn:btih:" +
                     Hash(201) +
                     "&dn=Feed]]></torrent:magnetURI><torrent:seeds>44</torrent:seeds>"
                     "</torrent:torrent>");
    body += FeedItem("<title>Feed infoHash item</title><pubDate>Fri, 11 Dec 2026 08:00:00 +0000</pubDate>"
                     "<torrent:infoHash>" +
                     Hash(202) + "</torrent:infoHash><torrent:seeds>2</torrent:seeds>");
    body += FeedItem("<title>Feed enclosure item</title><size>1.2 GiB</size>"
                     "<enclosure url=\"magnet:?xt=urn:btih:" +
                     Hash(203) + "\" length=\"0\" type=\"application/x-bittorrent\"/>");
    body += FeedItem("<title>Feed page link only</title><link>https://feed.invalid/t/4</link>");
  } else if (request.Param("q") == "ubuntu" && request.Param("page") == "2") {
    body += FeedItem("<title>Feed second page</title><guid>magnet:?xt=urn:btih:" + Hash(205) + "</guid>");
  }
  return Xml(body + "</channel></rss>\n");
}

TFixtureResponse Atom(const TFixtureRequest& request) {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">"
      "<title>fixture atom</title><id>urn:fixture</id><updated>2026-12-01T00:00:00Z</updated>\n";
  // Only an offset of exactly "0" matches; "00" or a missing offset returns the feed without
  // entries.
  if (request.Param("q") == "ubuntu" && request.Param("offset") == "0") {
    body += "<entry><title>Atom magnet entry</title><id>urn:1</id><updated>2026-12-02T10:00:00Z</updated>"
            "<published>2026-12-01T23:00:00-02:00</published><link rel=\"alternate\" "
            "href=\"magnet:?xt=urn:btih:" +
            Hash(301) + "\"/><size>123456789</size><seeders>7</seeders></entry>\n";
    body += "<entry><title>Atom hash entry</title><id>urn:2</id><updated>2026-12-03T10:00:00+08:00</updated>"
            "<infoHash>" +
            Hash(302) + "</infoHash><link rel=\"alternate\" href=\"https://feed.invalid/e/2\"/></entry>\n";
  }
  TFixtureResponse r = Xml(body + "</feed>\n");
  r.ContentType = "application/atom+xml; charset=utf-8";
  return r;
}

} // namespace

std::string TorznabFixtureAnswer(std::string_view query, std::string_view categories, std::size_t offset,
                                 std::size_t limit) {
  std::string body = kRssHead;
  // Item n has zero-based index n-1; with offset 2 and limit 2 only indices 2 and 3 pass, which
  // are items 3 and 4.
  if (query == "ubuntu") {
    for (unsigned n = 1; n <= 5; ++n)
      if (n - 1 >= offset && n - 1 < offset + limit)
        body += UbuntuItem(n);
  } else if (query == "kinds") {
    for (const TKind& kind : Kinds())
      if (InCategories(kind.Categories, categories))
        body += kind.Xml;
  } else if (query == "thousand") {
    // The thousand-item answer ignores categories, offset and limit.
    return TorznabFixtureItems(1000);
  } else if (query == "dtd") {
    // dtd returns its own document, not wrapped in kRssHead.
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY boom "
           "\"boom\">]>\n<rss><channel><item><title>&boom;"
           "</title><link>magnet:?xt=urn:btih:" +
           Hash(7) + "</link></item></channel></rss>\n";
  } else if (query == "broken") {
    // Returned without kRssTail, so the channel and rss elements are left open after the bare "&".
    body += UbuntuItem(1) + UbuntuItem(2) + "<item><title>Fish & chips</title></item>\n";
    return body;
  }
  // Every other query, including an empty one, falls through to a channel with no items.
  return body + kRssTail;
}

std::string TorznabFixtureItems(std::size_t count) {
  std::string body = kRssHead;
  for (std::size_t i = 0; i < count; ++i) {
    // The numbers follow from i: size 1000000 + i, seeders i % 97 and peers i % 113. Item 100 has
    // size 1000100, 3 seeders and 100 peers.
    const auto n = static_cast<unsigned>(i);
    body +=
        "<item><title>Fixture item " + std::to_string(i) +
        " 1080p WEB-DL</title><guid>https://indexer.invalid/details/" + std::to_string(i) +
        "</guid><link>https://indexer.invalid/dl/" + std::to_string(i) +
        ".torrent</link><comments>https://indexer.invalid/details/" + std::to_string(i) +
        "</comments><pubDate>Sun, 13 Dec 2026 19:05:48 +0800</pubDate><size>" + std::to_string(1000000 + i) +
        "</size><description>fixture</description><enclosure url=\"https://indexer.invalid/dl/" +
        std::to_string(i) + ".torrent\" length=\"" + std::to_string(1000000 + i) +
        "\" type=\"application/x-bittorrent\"/><torznab:attr name=\"category\" value=\"2000\"/>"
        "<torznab:attr name=\"magneturl\" value=\"" +
        Magnet(1000 + n, "Fixture+item") + "\"/><torznab:attr name=\"size\" value=\"" +
        std::to_string(1000000 + i) + "\"/><torznab:attr name=\"seeders\" value=\"" + std::to_string(i % 97) +
        "\"/><torznab:attr name=\"peers\" value=\"" + std::to_string(i % 113) + "\"/></item>\n";
  }
  return body + kRssTail;
}

void InstallFeedSites(TFixtureSite& site) {
  // These are exact routes, so query strings do not affect matching; the handlers read them
  // through Param.
  site.AddRoute(std::string(kTorznabFixturePath), &Torznab);
  site.AddRoute("/feed/rss", &Rss);
  site.AddRoute("/feed/atom", &Atom);
}
