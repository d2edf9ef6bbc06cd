// The Torznab and feed item readers: which field each hit takes from where, in the order of the rules, and
// the date, size and magnet texts every feed engine shares.

#include "FeedItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 40-digit hex info hash; kOther is a second valid hash, so in each case the expected magnet
// shows which of the competing sources won.
const std::string kHash = "0123456789abcdef0123456789abcdef01234567";
const std::string kOther = "fedcba9876543210fedcba9876543210fedcba98";

// Wraps item markup in an RSS channel that declares the torznab and newznab prefixes. The channel
// has a title of its own, and the one-item assertions below check that this title never becomes an
// item.
std::string Rss(const std::string& items) {
  return "<rss xmlns:torznab=\"http://torznab.com/schemas/2015/feed\" "
         "xmlns:newznab=\"http://www.newznab.com/DTD/2010/feeds/attributes/\"><channel><title>Channel</"
         "title>" +
         items + "</channel></rss>";
}

// Each case is one <item>. Listed says whether TorznabHit returns a hit at all, and the strings
// are the hit's expected fields, empty where the item supplies none.
TEST(FeedItems, TorznabRulesPickEachField) {
  struct TCase {
    const char* Name;
    std::string Item;
    bool Listed;
    std::string Magnet;
    std::string Date;
    std::string Size;
    std::string Seeders;
    std::string Peers;
  };
  // In the first case the link and the infohash carry kOther while magneturl carries kHash, and
  // kHash wins. In the last case the attribute's 3650722202 beats <size> 1024 and length 5, and
  // 3650722202 / 2^30 gives 3.4 GB. Its +0800 pubDate moves 01:05 on the 13th back to 17:05 UTC on
  // the 12th.
  const TCase cases[] = {
      {"magneturl wins over link and infohash",
       "<title>A</title><link>magnet:?xt=urn:btih:" + kOther +
           "</link><torznab:attr name=\"infohash\" value=\"" + kOther +
           "\"/><torznab:attr name=\"magneturl\" value=\"magnet:?xt=urn:btih:" + kHash +
           "\"/><torznab:attr name=\"seeders\" value=\"7\"/><torznab:attr name=\"peers\" value=\"9\"/>",
       true, "magnet:?xt=urn:btih:" + kHash, "", "", "7", "9"},
      {"newznab attributes count too",
       "<title>A</title><newznab:attr name=\"magneturl\" value=\"magnet:?xt=urn:btih:" + kHash +
           "\"/><newznab:attr name=\"size\" value=\"2048\"/>",
       true, "magnet:?xt=urn:btih:" + kHash, "", "2.0 KB", "", ""},
      {"a magnet link, then guid, then enclosure",
       "<title>A</title><link>https://x.invalid/dl</link><guid>magnet:?xt=urn:btih:" + kHash +
           "</guid><enclosure url=\"magnet:?xt=urn:btih:" + kOther + "\" length=\"1048576\"/>",
       true, "magnet:?xt=urn:btih:" + kHash, "", "1.0 MB", "", ""},
      {"the enclosure when nothing else is a magnet link",
       "<title>A</title><link>https://x.invalid/dl</link><enclosure url=\"magnet:?xt=urn:btih:" + kOther +
           "\"/>",
       true, "magnet:?xt=urn:btih:" + kOther, "", "", "", ""},
      {"built from the info hash with the title as dn",
       "<title>Ab c</title><torznab:attr name=\"infohash\" value=\"" + kHash + "\"/>", true,
       "magnet:?xt=urn:btih:" + kHash + "&dn=Ab%20c", "", "", "", ""},
      {"only a .torrent link: left out",
       "<title>A</title><link>https://x.invalid/a.torrent</link><enclosure "
       "url=\"https://x.invalid/a.torrent\"/>",
       false, "", "", "", "", ""},
      {"an info hash that is no hash: left out",
       "<title>A</title><torznab:attr name=\"infohash\" value=\"xyz\"/>", false, "", "", "", "", ""},
      {"size attribute before <size> before the enclosure's length",
       "<title>A</title><link>magnet:?xt=urn:btih:" + kHash +
           "</link><size>1024</size><enclosure url=\"https://x\" length=\"5\"/><torznab:attr name=\"size\" "
           "value=\"3650722202\"/><pubDate>Sun, 13 Dec 2026 01:05:48 +0800</pubDate>",
       true, "magnet:?xt=urn:btih:" + kHash, "2026-12-12", "3.4 GB", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A parse failure is asserted first so it cannot be mistaken for a rule failure in TorznabHit,
    // which judges only the single parsed item.
    const TFeedAnswer answer = ReadFeedAnswer(Rss("<item>" + c.Item + "</item>"));
    ASSERT_TRUE(answer.Read.Ok) << answer.Read.Text();
    ASSERT_EQ(answer.Items.size(), 1u);
    const auto hit = TorznabHit(answer.Items[0]);
    // When no hit is expected, the case ends here and no field is compared.
    ASSERT_EQ(hit.has_value(), c.Listed);
    if (!hit)
      continue;
    EXPECT_EQ(hit->Magnet, c.Magnet);
    // There is no name column: every listed hit must carry its item's parsed title.
    EXPECT_EQ(hit->Name, answer.Items[0].Title);
    EXPECT_EQ(hit->Date, c.Date);
    EXPECT_EQ(hit->Size, c.Size);
    EXPECT_EQ(hit->Seeders, c.Seeders);
    EXPECT_EQ(hit->Peers, c.Peers);
  }
}

// FeedHit reads plain RSS and Atom items. Unlike the Torznab cases, each document here is written
// out whole and every case must give a hit.
TEST(FeedItems, FeedRulesPickEachField) {
  struct TCase {
    const char* Name;
    std::string Document;
    std::string Magnet;
    std::string Date;
    std::string Size;
    std::string Seeders;
  };
  // contentLength 1288490189 is 1.2 GiB and shows as 1.2 GB, and -0500 turns 23:30 on the 10th
  // into 04:30 UTC on the 11th. The Atom -02:00 at 23:00 on the 1st is 01:00 UTC on the 2nd. A
  // zero enclosure length gives way to the 1.5 GiB <size>.
  const TCase cases[] = {
      {"magnetURI in the torrent namespace, nested",
       "<rss><channel><item><title>A</title><link>magnet:?xt=urn:btih:" + kOther +
           "</link><pubDate>Thu, 10 Dec 2026 23:30:00 -0500</pubDate><torrent:torrent "
           "xmlns:torrent=\"http://xmlns.ezrss.it/0.1/\"><torrent:magnetURI>magnet:?xt=urn:btih:" +
           kHash +
           "</torrent:magnetURI><torrent:contentLength>1288490189</torrent:contentLength><torrent:seeds>4"
           "</torrent:seeds></torrent:torrent></item></channel></rss>",
       "magnet:?xt=urn:btih:" + kHash, "2026-12-11", "1.2 GB", "4"},
      {"infoHash before the enclosure",
       "<rss><channel><item><title>A</title><enclosure url=\"magnet:?xt=urn:btih:" + kOther +
           "\" length=\"0\"/><infoHash>" + kHash +
           "</infoHash><size>1.5 GiB</size><seeders>3</seeders></item>"
           "</channel></rss>",
       "magnet:?xt=urn:btih:" + kHash + "&dn=A", "", "1.5 GB", "3"},
      {"Atom: the link's href, published before updated",
       "<feed "
       "xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>A</title><updated>2026-01-05T00:00:00Z</updated>"
       "<published>2026-01-01T23:00:00-02:00</published><link href=\"magnet:?xt=urn:btih:" +
           kHash + "\"/></entry></feed>",
       "magnet:?xt=urn:btih:" + kHash, "2026-01-02", "", ""},
      {"Atom: an enclosure link with its length, updated alone",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>A</title><updated>2026-01-05</updated>"
       "<link rel=\"enclosure\" href=\"magnet:?xt=urn:btih:" +
           kHash + "\" length=\"700\"/></entry></feed>",
       "magnet:?xt=urn:btih:" + kHash, "2026-01-05", "700 B", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFeedAnswer answer = ReadFeedAnswer(c.Document);
    ASSERT_TRUE(answer.Read.Ok) << answer.Read.Text();
    ASSERT_EQ(answer.Items.size(), 1u);
    const auto hit = FeedHit(answer.Items[0]);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->Magnet, c.Magnet);
    EXPECT_EQ(hit->Date, c.Date);
    EXPECT_EQ(hit->Size, c.Size);
    EXPECT_EQ(hit->Seeders, c.Seeders);
  }
}

TEST(FeedItems, ErrorsAndBrokenDocuments) {
  // A root <error> element makes the whole answer an error, and Error joins the code and the
  // description with one space.
  TFeedAnswer answer =
      ReadFeedAnswer("<?xml version=\"1.0\"?><error code=\"100\" description=\"Invalid API Key\"/>");
  EXPECT_TRUE(answer.IsError);
  EXPECT_EQ(answer.Error, "100 Invalid API Key");

  // An <error> inside a channel is no error answer.
  answer = ReadFeedAnswer(Rss("<error code=\"1\"/>"));
  EXPECT_FALSE(answer.IsError);

  // Items read before the break are kept, beside the parser's reason and position.
  answer = ReadFeedAnswer(Rss("<item><title>A</title></item>\n<item><title>B & C</title></item>"));
  EXPECT_FALSE(answer.Read.Ok);
  EXPECT_EQ(answer.Read.Reason, "not well-formed (invalid token)");
  EXPECT_EQ(answer.Read.Line, 2u);
  ASSERT_EQ(answer.Items.size(), 1u) << "the item the fault cut short is dropped";
  EXPECT_EQ(answer.Items[0].Title, "A");

  // A nested title (an Atom source) does not rename the item; the channel's title is no item's.
  answer = ReadFeedAnswer(
      "<feed><title>F</title><entry><source><title>S</title></source><title>E</title></entry></feed>");
  ASSERT_EQ(answer.Items.size(), 1u);
  EXPECT_EQ(answer.Items[0].Title, "E");
}

// Every expected date is the UTC calendar day. Both RFC 822 forms with numeric or named zones and
// ISO 8601 forms with an optional fraction are read, and an impossible day or an unknown zone
// gives no date.
TEST(FeedItems, Dates) {
  // 23:30 -0100 is 00:30 UTC on the 14th. With the two-digit 98 read as 1998, 20:00 EST becomes
  // 01:00 UTC on 1999-01-01. 29 Feb 2021 does not exist, so nothing is returned.
  struct TCase {
    const char* Text;
    const char* Date; // "" for no date
  } const cases[] = {
      {"Sun, 13 Dec 2026 19:05:48 +0000", "2026-12-13"},
      {"Sun, 13 Dec 2026 01:05:48 +0800", "2026-12-12"},
      {"13 Dec 2026 23:30 -0100", "2026-12-14"},
      {"Thu, 31 Dec 98 20:00:00 EST", "1999-01-01"},
      {"Tue, 1 Mar 2022 10:00:00 GMT", "2022-03-01"},
      {"Mon, 29 Feb 2021 10:00:00 GMT", ""},
      {"Sun, 13 Dec 2026 19:05:48 XYZ", ""},
      {"2026-12-13T19:05:48Z", "2026-12-13"},
      {"2026-12-13T23:05:48.123-02:00", "2026-12-14"},
      {"2026-12-13", "2026-12-13"},
      {"yesterday", ""},
      {"", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const auto date = FeedDateText(c.Text);
    // value_or folds a missing date into the empty string the table uses for no date.
    EXPECT_EQ(date.value_or(""), c.Date);
  }
}

// Units step by 1024 whatever their spelling. 1.2 × 2^30 = 1288490188.8 rounds to 1288490189, and
// 700MB is 700 × 2^20 = 734003200. " 12 kb " is trimmed, matched in any case and read as 12 ×
// 1024.
TEST(FeedItems, SizesAndTheirTexts) {
  EXPECT_EQ(FeedSizeBytes("1073741824"), 1073741824);
  EXPECT_EQ(FeedSizeBytes("1.2 GiB"), 1288490189);
  EXPECT_EQ(FeedSizeBytes("700MB"), 734003200);
  EXPECT_EQ(FeedSizeBytes(" 12 kb "), 12288);
  EXPECT_FALSE(FeedSizeBytes("").has_value());
  EXPECT_FALSE(FeedSizeBytes("big").has_value());
  // An unknown unit gives no value, and so does a number too large to hold in bytes.
  EXPECT_FALSE(FeedSizeBytes("1 XB").has_value());
  EXPECT_FALSE(FeedSizeBytes("99999999999 TB").has_value());
  // Texts go back in binary units. 13107200 / 2^20 = 12.5 MB, and 3650722202 / 2^30 ≈ 3.40 shows
  // one decimal, while 681574400 / 2^20 is exactly 650 and shows none.
  EXPECT_EQ(FeedSizeText(512), "512 B");
  EXPECT_EQ(FeedSizeText(13107200), "12.5 MB");
  EXPECT_EQ(FeedSizeText(681574400), "650 MB");
  EXPECT_EQ(FeedSizeText(3650722202), "3.4 GB");
}

TEST(FeedItems, MagnetLinksFitTheRecord) {
  // An info hash is 40 hex digits or 32 base-32 characters from A–Z and 2–7. The digit 1 is
  // outside base 32, and 39 hex digits matches neither length.
  EXPECT_TRUE(IsInfoHashText(kHash));
  EXPECT_TRUE(IsInfoHashText("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"));
  EXPECT_FALSE(IsInfoHashText("ABCDEFGHIJKLMNOPQRSTUVWXYZ234561"));
  EXPECT_FALSE(IsInfoHashText(kHash.substr(1)));
  // 20 + 40 + 4 leaves 8 bytes of the name: whole characters only, none when the first is too long.
  EXPECT_EQ(MagnetFromHash(kHash, "abc中文"), "magnet:?xt=urn:btih:" + kHash + "&dn=abc");
  // abc takes 3 of the 8 bytes. 中 is only 3 bytes in UTF-8, yet it is dropped, which fits a name
  // counted percent-encoded as in Ab%20c, where 中 takes 9. When 中 comes first, dn is left out
  // altogether.
  EXPECT_EQ(MagnetFromHash(kHash, "中文 name"), "magnet:?xt=urn:btih:" + kHash);
  EXPECT_EQ(MagnetFromHash(kHash, "abc"), "magnet:?xt=urn:btih:" + kHash + "&dn=abc");
  // The tr parameter carries the link past 72 bytes; the fitted text keeps xt and dn and ends
  // before &tr.
  const std::string withTrackers =
      "magnet:?xt=urn:btih:" + kHash + "&dn=x&tr=udp%3A%2F%2Ftracker.example%3A80";
  EXPECT_EQ(FitMagnet(withTrackers), "magnet:?xt=urn:btih:" + kHash + "&dn=x");

  // The hit carries only a magnet. The record takes Video from the magnet's hash and shows - for
  // each field the hit left empty.
  TFeedHit hit;
  hit.Magnet = withTrackers;
  TSearchResultTag record = FeedHitRecord(hit);
  EXPECT_EQ(record.Magnet.View(), "magnet:?xt=urn:btih:" + kHash + "&dn=x");
  EXPECT_EQ(record.Video.View(), kHash);
  EXPECT_EQ(record.Date.View(), "-");
  EXPECT_EQ(record.Size.View(), "-");
  EXPECT_EQ(record.Number.View(), "-");
}

} // namespace
