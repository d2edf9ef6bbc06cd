/*
 * Builds a fixed catalogue of made-up torrent search results and renders it as result pages in two
 * site formats, Ostrel and Nimbrel, served by pattern routes on a TFixtureSite. MakeCatalogue
 * fills the catalogue once into the static that FixtureSearches returns, and FindFixtureSearch
 * picks an entry by phrase and page. The page builders turn an entry into HTML through OstrelItem
 * or NimbrelItem and PagerLinks. InstallSearchSites registers one route per format; each route
 * maps the captured phrase and page number to an entry, or answers a maintenance page or a 404
 * page. The entries vary the layout (missing values, labels in one span, size before date, no
 * hits, a long title) so that result parsers meet several shapes.
 */
#include "SearchSiteCatalogue.h"

#include "CacheSiteCatalogue.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace {

// A stable made-up info hash per seed, so the catalogue needs no list of 40-digit literals.
std::string MadeUpHash(std::string_view seed) {
  // Each round mixes every seed byte into h by xor and multiply, then mixes in the round number,
  // and appends h as 16 hex digits; h carries over between rounds, so the blocks differ. Three
  // rounds give 48 digits, cut to 40. An empty seed still yields 40 digits from the round mixing
  // alone.
  std::uint64_t h = 1469598103934665603ULL;
  std::string hex;
  for (int round = 0; hex.size() < 40; ++round) {
    for (char c : seed)
      h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    h = (h ^ static_cast<std::uint64_t>(round)) * 1099511628211ULL;
    char block[17];
    std::snprintf(block, sizeof block, "%016llx", static_cast<unsigned long long>(h));
    hex += block;
  }
  return hex.substr(0, 40);
}

// The last field of the hit starts empty; a caller sets it afterwards where a magnet needs more
// than the hash.
TFixtureHit Hit(std::string seed, std::string titleHtml, std::string name, std::string date, std::string size,
                std::string popularity) {
  return {MadeUpHash(seed),
          std::move(titleHtml),
          std::move(name),
          std::move(date),
          std::move(size),
          std::move(popularity),
          ""};
}

std::vector<TFixtureSearch> MakeCatalogue() {
  std::vector<TFixtureSearch> all;
  // The fields are phrase, page, hits, labels-in-one-span and, where given, size-first; "ubuntu"
  // has two pages, so the pager and page lookup can be followed from page 1 to page 2.
  all.push_back({"ubuntu",
                 1,
                 {Hit("u1", "<em>Ubuntu</em> 22.04 Desktop amd64", "Ubuntu 22.04 Desktop amd64", "2022-04-21",
                      "3.4 GB", "1520"),
                  Hit("u2", "<span class=\"hl\">ubuntu</span>-server 20.04.6 <em>LTS</em>",
                      "ubuntu-server 20.04.6 LTS", "2023-03-23", "1.4 GB", "987"),
                  Hit("u3", "Learning <em>Ubuntu</em> &amp; Linux [PDF]", "Learning Ubuntu & Linux [PDF]",
                      "2019-11-02", "12.5 MB", "33")},
                 false});
  all.push_back(
      {"ubuntu",
       2,
       {Hit("u4", "<em>Ubuntu</em> Studio 23.10", "Ubuntu Studio 23.10", "2023-10-12", "5.1 GB", "210"),
        Hit("u5", "Kubuntu 22.04 (<em>Ubuntu</em> KDE)", "Kubuntu 22.04 (Ubuntu KDE)", "2022-04-22", "3.6 GB",
            "154")},
       false});
  all.push_back(
      {"电影",
       1,
       {Hit("m1", "流浪地球 <em>电影</em> 1080p", "流浪地球 电影 1080p", "2019-02-05", "2.1 GB", "8812"),
        Hit("m2", "<em>电影</em>原声音乐合集", "电影原声音乐合集", "2016-05-01", "650 MB", "43"),
        Hit("m3", "纪录片《我在故宫修文物》", "纪录片《我在故宫修文物》", "2017-01-10", "4.4 GB", "1200")},
       false});
  // The second hit has no date, so its label is left out and the hits do not all carry the same
  // labels.
  all.push_back(
      {"incomplete",
       1,
       {Hit("i1", "First <em>incomplete</em> test", "First incomplete test", "2020-01-01", "1 MB", "1"),
        Hit("i2", "Second without a date", "Second without a date", "", "2 MB", "2"),
        Hit("i3", "Third", "Third", "2020-03-03", "3 MB", "3")},
       false});
  all.push_back({"partial",
                 1,
                 {Hit("p1", "<em>Partial</em> one", "Partial one", "2021-01-01", "10 MB", "11"),
                  Hit("p2", "<em>Partial</em> two without a size", "Partial two without a size", "2021-02-02",
                      "", "22")},
                 false});
  // The fourth field is true here, so OstrelItem puts all labels of each hit into one span.
  all.push_back({"onespan",
                 1,
                 {Hit("o1", "One <em>span</em> A", "One span A", "2018-08-08", "700 MB", "70"),
                  Hit("o2", "One <em>span</em> B", "One span B", "2018-09-09", "800 MB", "80")},
                 true});
  // The fifth field is true: OstrelFixturePage applies it to every hit but the first, so s1 keeps
  // date before size and s2 and s3 show size first.
  all.push_back({"sizefirst",
                 1,
                 {Hit("s1", "<em>Size</em> after date", "Size after date", "2015-05-05", "5 GB", "55"),
                  Hit("s2", "<em>Size</em> before date", "Size before date", "2016-06-06", "6 GB", "66"),
                  Hit("s3", "<em>Size</em> first again", "Size first again", "2017-07-07", "7 GB", "77")},
                 false,
                 true});
  all.push_back({"nodate",
                 1,
                 {Hit("n1", "First without a <em>date</em>", "First without a date", "", "1 GB", "10"),
                  Hit("n2", "Second with a <em>date</em>", "Second with a date", "2012-12-12", "2 GB", "20")},
                 false});
  TFixtureHit longHit =
      Hit("l1",
          "A very <em>long</em> title of a collection: documentaries, lectures, "
          "subtitles and extras 纪录片合集 2024",
          "A very long title of a collection: documentaries, lectures, subtitles and extras "
          "纪录片合集 2024",
          "2024-06-01", "123.4 GB", "5");
  // OstrelFixtureMagnet appends this after the hash; OstrelItem escapes the whole magnet, so its &
  // characters appear as &amp; in the href.
  longHit.MagnetTail = "&dn=A+very+long+title+of+a+collection&tr=udp%3A%2F%2Ftracker.invalid%3A80";
  all.push_back({"long", 1, {longHit}, false});
  all.push_back({"empty", 1, {}, false});
  // Hits whose torrents the cache services hold, so that the demo can download and view them.
  std::vector<TFixtureHit> cached;
  // Name and size of each cache torrent, by index.
  const char* const titles[][2] = {
      {"hello.txt", "1 KB"}, {"multi", "3 KB"}, {"中文资料", "2 KB"}, {"deep", "1 KB"}};
  for (std::size_t i = 0; i < std::size(kCacheTorrents); ++i) {
    TFixtureHit hit =
        Hit("c" + std::to_string(i), std::string("<em>demo</em> ") + titles[i][0],
            std::string("demo ") + titles[i][0], "2026-12-13", titles[i][1], std::to_string(100 - i));
    hit.Hash = kCacheTorrents[i].InfoHash;
    // Lowered to match the lowercase hex that MadeUpHash gives every other hit.
    for (char& c : hit.Hash)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    cached.push_back(std::move(hit));
  }
  all.push_back({"demo", 1, std::move(cached), false});
  return all;
}

std::string PageHead(std::string_view title) {
  // Every page carries a magnet anchor as text inside a script string, outside the result area, so
  // anything that scans the raw page text meets it too.
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscape(title) +
         "</title>\n<style>.hl { color: red }</style>\n<script>var q = \"<a href='magnet:?xt=urn:btih:0'>\";"
         "</script>\n</head>\n<body>\n";
}

std::string NotFoundPage() {
  return "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n<body><h1>404 Not Found</h1>\n"
         "<p>The page you asked for is not here.</p></body></html>\n";
}

// Served with status 200, so the maintenance notice arrives as an ordinary page rather than an
// error.
std::string NoRegionPage(std::string_view site) {
  return PageHead(std::string(site) + " - 维护中") +
         "<div class=\"top\"><a href=\"/\">首页</a></div>\n<div class=\"notice\">\n"
         "<p>站点维护中，请稍后再试。</p>\n<ul><li><a "
         "href=\"/\">返回首页</a></li></ul>\n</div>\n</body>\n</html>\n";
}

// Ostrel: <div id="wall"> holds the hits; each shows its title in a li, its three labelled values in
// spans and its magnet link directly.
std::string OstrelItem(const TFixtureHit& hit, bool oneSpan, bool sizeFirst) {
  // TitleHtml goes in unescaped because it already holds markup such as em and span.
  std::string html = "<div class=\"search-item\">\n<div class=\"item-title\"><ul><li><a href=\"/hash/" +
                     hit.Hash + ".html\" target=\"_blank\">" + hit.TitleHtml +
                     "</a></li></ul></div>\n<div class=\"item-bar\">\n";
  // Labels point to the values, so the swap below reorders date and size without copying them.
  std::pair<const char*, const std::string*> labels[] = {
      {"创建时间", &hit.Date}, {"文件大小", &hit.Size}, {"下载热度", &hit.Popularity}};
  if (sizeFirst)
    std::swap(labels[0], labels[1]);
  if (oneSpan)
    html += "<span>";
  for (const auto& [label, value] : labels) {
    // An empty value drops its label as well, as for the hits without a date or a size.
    if (value->empty())
      continue;
    if (oneSpan)
      html += std::string(label) + "：<b>" + *value + "</b> ";
    else
      html += "<span>" + std::string(label) + "：<b>" + *value + "</b></span>\n";
  }
  if (oneSpan)
    html += "</span>\n";
  html += "<a class=\"download\" href=\"" + HtmlEscape(OstrelFixtureMagnet(hit)) +
          "\">磁力链接</a>\n</div>\n</div>\n";
  return html;
}

// Nimbrel: the hits are the lines between <ul class="mlist"> and </ul>; each links to a detail page
// named after its hash (relative, http and https links all occur) and lists its values as lines of a dt.
std::string NimbrelItem(const TFixtureHit& hit, std::size_t index) {
  std::string link;
  // Link forms cycle with the index: hit 0 relative, hit 1 http, hit 2 https with an upper-case
  // .HTML and a query, hit 3 relative again.
  switch (index % 3) {
  case 0:
    link = "/" + hit.Hash + ".html";
    break;
  case 1:
    link = "http://www.nimbrel.invalid/" + hit.Hash + ".html";
    break;
  default:
    link = "https://www.nimbrel.invalid/" + hit.Hash + ".HTML?from=search";
    break;
  }
  std::string html = "<li>\n<div class=\"T1\"><a href=\"" + HtmlEscape(link) + "\" target=\"_blank\">" +
                     hit.TitleHtml + "</a></div>\n<dl class=\"BotInfo\">\n<dt>\n";
  const std::pair<const char*, const std::string*> labels[] = {
      {"创建时间", &hit.Date}, {"文件大小", &hit.Size}, {"下载热度", &hit.Popularity}};
  // Each value is a text line of the dt, led by ten spaces; empty values leave no line.
  for (const auto& [label, value] : labels)
    if (!value->empty())
      html += "          " + std::string(label) + "：" + *value + "\n";
  html += "</dt>\n</dl>\n</li>\n";
  return html;
}

std::string PagerLinks(const std::string& prefix, const TFixtureSearch& search, const char* suffix) {
  std::string html = "<div class=\"pager\">";
  // "Previous" appears only from page 2 on; "next" always appears, even on the last page of a
  // phrase. Example: prefix "/search/ubuntu/", page 1 and suffix "-1.html" give only
  // "/search/ubuntu/2-1.html".
  if (search.Page > 1)
    html += "<a href=\"" + prefix + std::to_string(search.Page - 1) + suffix + "\">上一页</a> ";
  html += "<a href=\"" + prefix + std::to_string(search.Page + 1) + suffix + "\">下一页</a></div>\n";
  return html;
}

bool ParsePage(const std::string& text, int& page) {
  // The route capture holds digits only; at most 8 digits keeps std::stoi within int. Leading
  // zeros parse away, so "01" finds page 1.
  if (text.empty() || text.size() > 8)
    return false;
  page = std::stoi(text);
  return true;
}

TFixtureResponse Answer(std::string body, int status = 200) {
  // Content type and delivery keep the TFixtureResponse defaults: HTML, sent whole.
  TFixtureResponse response;
  response.Status = status;
  response.Body = std::move(body);
  return response;
}

} // namespace

const std::vector<TFixtureSearch>& FixtureSearches() {
  // Built on the first call and kept for the program's life, so the pointers from
  // FindFixtureSearch stay valid.
  static const std::vector<TFixtureSearch> catalogue = MakeCatalogue();
  return catalogue;
}

const TFixtureSearch* FindFixtureSearch(std::string_view phrase, int page) {
  // Linear scan; the first entry with both phrase and page equal wins. An unknown phrase or a page
  // beyond the catalogue, such as "ubuntu" page 3, gives nullptr.
  for (const TFixtureSearch& search : FixtureSearches())
    if (search.Phrase == phrase && search.Page == page)
      return &search;
  return nullptr;
}

std::string OstrelFixtureMagnet(const TFixtureHit& hit) {
  return "magnet:?xt=urn:btih:" + hit.Hash + hit.MagnetTail;
}

std::string OstrelFixturePage(const TFixtureSearch& search) {
  std::string html = PageHead(search.Phrase + " - Ostrel");
  html +=
      "<div class=\"top\"><a href=\"/\">Ostrel</a> <a href=\"/tags/电影.html\">电影</a> "
      "<span>热门搜索：ubuntu</span></div>\n<div id=\"wall\">\n<div class=\"search-statu\"><span>找到约 " +
      std::to_string(search.Hits.size()) + " 条结果</span></div>\n";
  // Only the "empty" entry reaches this notice.
  if (search.Hits.empty())
    html += "<p class=\"none\">没有找到相关的内容。</p>\n";
  for (std::size_t i = 0; i < search.Hits.size(); ++i)
    html += OstrelItem(search.Hits[i], search.LabelsInOneSpan, search.SizeFirst && i > 0);
  // Gives links of the form /search/<phrase>/<n>-1.html; the prefix has no site path, so the links
  // are relative to the site root.
  html += PagerLinks("/search/" + search.Phrase + "/", search, "-1.html");
  html += "</div>\n<div class=\"footer\"><ul><li><a href=\"/about.html\">关于</a></li></ul>"
          "<span>联系：admin</span></div>\n</body>\n</html>\n";
  return html;
}

std::string NimbrelFixturePage(const TFixtureSearch& search) {
  std::string html = PageHead(search.Phrase + "_磁力搜索 - Nimbrel");
  html += "<div class=\"nav\"><a href=\"/\">首页</a> | <a href=\"/search/" + search.Phrase +
          "_rel_1.html\">按相关度</a></div>\n<div class=\"content\">\n<ul class=\"mlist\">\n";
  for (std::size_t i = 0; i < search.Hits.size(); ++i)
    html += NimbrelItem(search.Hits[i], i);
  // The pager links follow the "_ctime_<n>.html" form that the Nimbrel route matches.
  html += "</ul>\n" + PagerLinks("/search/" + search.Phrase + "_ctime_", search, ".html") +
          "</div>\n<div class=\"footer\"><a href=\"/about.html\">关于</a></div>\n</body>\n</html>\n";
  return html;
}

void InstallSearchSites(TFixtureSite& site) {
  const std::string ostrel(kOstrelFixturePath);
  const std::string nimbrel(kNimbrelFixturePath);
  // Patterns match the decoded path, so Matches[1] holds the decoded phrase, e.g. "电影";
  // "/search/ubuntu/2-1.html" under the Ostrel path gives Matches[1] "ubuntu" and Matches[2] "2".
  site.AddPatternRoute(ostrel + "/search/(.+)/([0-9]+)-1\\.html", [](const TFixtureRequest& request) {
    int page = 0;
    // Checked before the page number, so "noregion" answers the maintenance page on every page.
    if (request.Matches[1] == "noregion")
      return Answer(NoRegionPage("Ostrel"));
    const TFixtureSearch* search =
        ParsePage(request.Matches[2], page) ? FindFixtureSearch(request.Matches[1], page) : nullptr;
    return search != nullptr ? Answer(OstrelFixturePage(*search)) : Answer(NotFoundPage(), 404);
  });
  // Same flow as the Ostrel route: "noregion" gives the maintenance page, an unknown phrase or
  // page gives 404, and anything else renders the entry.
  site.AddPatternRoute(nimbrel + "/search/(.+)_ctime_([0-9]+)\\.html", [](const TFixtureRequest& request) {
    int page = 0;
    if (request.Matches[1] == "noregion")
      return Answer(NoRegionPage("Nimbrel"));
    const TFixtureSearch* search =
        ParsePage(request.Matches[2], page) ? FindFixtureSearch(request.Matches[1], page) : nullptr;
    return search != nullptr ? Answer(NimbrelFixturePage(*search)) : Answer(NotFoundPage(), 404);
  });
}
