#pragma once
// The item readers of the Torznab and feed engines, on the one XML reader: every <item> (RSS 2.0, Torznab)
// or <entry> (Atom) of an answer collected into a TFeedItem, then turned into a hit by the rules of the
// Torznab API (TorznabHit) or of a search feed (FeedHit). Shared by both modules, so that a date, a size
// or a magnet link reads the same whichever engine found it.

#include "PublicConstTypeUnits.h"
#include "XmlReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What one item of an answer says, each field as written (first occurrence wins); empty when absent.
struct TFeedItem {
  std::string Title;
  std::string Link;          ///< RSS <link> text, or an Atom <link href> that is no enclosure
  std::string Guid;          ///< RSS <guid>, Atom <id>
  std::string PubDate;       ///< RSS <pubDate>
  std::string Published;     ///< Atom <published>
  std::string Updated;       ///< Atom <updated>
  std::string Size;          ///< an element <size> in any namespace
  std::string ContentLength; ///< an element <contentLength> in any namespace
  std::string MagnetUri;     ///< an element <magnetURI> in any namespace
  std::string InfoHash;      ///< an element <infoHash> in any namespace
  std::string Seeders;       ///< an element <seeders> or <seeds> in any namespace
  std::string EnclosureUrl;
  std::string EnclosureLength;
  // torznab:attr / newznab:attr values by name
  std::string AttrMagnetUrl;
  std::string AttrInfoHash;
  std::string AttrSize;
  std::string AttrSeeders;
  std::string AttrPeers;
};

/// An answer read into items.
struct TFeedAnswer {
  std::vector<TFeedItem> Items; ///< the items read whole, also those before a read error
  TXmlRead Read;                ///< how the read ended
  /// The document is a Torznab error (<error code=".." description=".."/> as its root).
  bool IsError = false;
  std::string Error; ///< "100 Invalid API Key"
};

/// Reads every item or entry of `document`, and a Torznab error document.
[[nodiscard]] TFeedAnswer ReadFeedAnswer(std::string_view document, const TXmlLimits& limits = {});

/// One hit as an engine hands it over, before it is cut into the boundary's record.
struct TFeedHit {
  std::string Magnet;
  std::string Name;
  std::string Date; ///< "2026-12-13" (UTC), the text as written when it does not read as a date, or ""
  std::string Size; ///< "1.4 GB", or ""
  std::string Seeders;
  std::string Peers;
};

/// A Torznab item as a hit: the magnet link from the magneturl attribute, else from link, guid or the
/// enclosure when that is a magnet: link, else built from the infohash attribute; the date from pubDate;
/// the size from the size attribute, <size> or the enclosure's length; seeders and peers from their
/// attributes. Nothing when the item has neither a magnet link nor an info hash.
[[nodiscard]] std::optional<TFeedHit> TorznabHit(const TFeedItem& item);

/// A feed item as a hit: the magnet link from <magnetURI>, else built from <infoHash>, else the
/// enclosure, link or guid that is a magnet: link; the date from pubDate, else published, else updated;
/// the size from <contentLength> or <size> (bytes, or a number with a unit such as "1.2 GiB"), else the
/// enclosure's length; seeders from <seeds>/<seeders>. Nothing without a magnet link or info hash.
[[nodiscard]] std::optional<TFeedHit> FeedHit(const TFeedItem& item);

/// The boundary's record of `hit`: a field the answer left out reads "-" (a hit is listed with what its
/// source knows), a missing name is the magnet link's info hash; the magnet link is cut to 72 bytes
/// only between its parameters (or, for a first parameter longer than that, never inside an escape).
[[nodiscard]] TSearchResultTag FeedHitRecord(const TFeedHit& hit);

/// "YYYY-MM-DD" in UTC of an RFC 822 date ("Sun, 13 Dec 2026 19:05:48 +0800", any zone, seconds and day
/// name optional, two-digit years) or an RFC 3339 one ("2026-12-13T19:05:48Z"); nothing otherwise.
[[nodiscard]] std::optional<std::string> FeedDateText(std::string_view text);

/// Bytes of a size text: plain digits, or a number with a unit (B, KB/KiB, MB/MiB, GB/GiB, TB/TiB, in
/// 1024s, any case, blank optional); nothing for anything else or past 2^62.
[[nodiscard]] std::optional<std::int64_t> FeedSizeBytes(std::string_view text);

/// "512 B", "12.5 MB", "650 MB", "3.4 GB": one decimal below 100 of the unit, a point whatever the locale.
[[nodiscard]] std::string FeedSizeText(std::int64_t bytes);

/// True for 40 hexadecimal digits or 32 base32 characters, either case.
[[nodiscard]] bool IsInfoHashText(std::string_view text);

/// "magnet:?xt=urn:btih:" + hash + "&dn=" + the name percent-encoded, as many whole characters of the
/// name as fit 72 bytes (no dn when none does).
[[nodiscard]] std::string MagnetFromHash(std::string_view hash, std::string_view name);

/// `link` cut to at most `maxBytes` at the last parameter boundary that fits; a first parameter too long
/// for it is cut where no escape breaks.
[[nodiscard]] std::string FitMagnet(std::string_view link, std::size_t maxBytes = 72);
