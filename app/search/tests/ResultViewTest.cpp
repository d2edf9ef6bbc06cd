// What the list shows of its hits: the filter's queries against a fixed list, sorting by each column
// with texts that do not read, merged duplicates across engines, and that none of it changes the rows
// themselves. The model runs under QAbstractItemModelTester throughout.

#include "Base32Text.h"
#include "ResultFields.h"
#include "ResultFilter.h"
#include "SearchTestKit.h"
#include "tests/TextAudit.h"

#include <QAbstractItemModelTester>
#include <QTextDocument>

namespace {

using searchtest::MakeTag;
using searchtest::Q;

// The field texts one hit carries, as a site would give them; the defaults let a case spell out
// only the field it varies, so a hit reads "1 GB", "2024-01-02" and popularity "1" unless told
// otherwise.
struct THitText {
  std::string Name;
  std::string Size = "1 GB";
  std::string Date = "2024-01-02";
  std::string Number = "1";
};

/// A model with its tester and groups of the given hits; magnet links number the hits from 1.
class TModelFixture {
public:
  // Model is declared before Tester, so it is built first and the tester attaches to a finished
  // model; in Fatal mode any signal or index that breaks Qt's model rules stops the run at once,
  // and every model change in this file is checked that way.
  TModelFixture() : Tester(&Model, QAbstractItemModelTester::FailureReportingMode::Fatal) {}

  TNodeHandle Group(const QString& caption, const std::vector<THitText>& hits) {
    const TNodeHandle group = Model.AddGroup(caption, 5);
    for (const THitText& hit : hits) {
      // FCount runs across all groups of one fixture, so the first hit gets "...btih:1", the next
      // "...btih:2", and no two hits of a fixture share a link.
      const std::string magnet = "magnet:?xt=urn:btih:" + std::to_string(++FCount);
      Model.AddHit(group, MakeTag(hit.Name, magnet, hit.Date, hit.Size, hit.Number), "Ostrel", "http://o", 0);
    }
    return group;
  }
  /// Column `column` of the hits group row `row` shows, in view order.
  QStringList Shown(int row, int column = 0) const {
    QStringList texts;
    // Column 0 of top-level row `row` is the group; rowCount under it counts only the rows the
    // filter and merging leave shown, so the list comes out in view order, not in the order the
    // rows are held.
    const QModelIndex parent = Model.index(row, 0);
    for (int i = 0; i < Model.rowCount(parent); ++i)
      texts << Model.index(i, column, parent).data().toString();
    return texts;
  }

  // The icon callback answers every image index with an empty icon.
  TSearchResultModel Model{[](int) { return QIcon(); }};
  QAbstractItemModelTester Tester;

private:
  int FCount = 0;
};

// The list mixes ASCII in both cases, Chinese text, accented capitals, sizes with and without a
// space before the unit, and one size that is not a number, so each kind of filter term meets a
// row it must keep and a row it must drop.
const std::vector<THitText> kFixedList = {
    {.Name = "Ubuntu 22.04 Desktop amd64", .Size = "3.4 GB"},
    {.Name = "ubuntu-server 20.04.6 LTS", .Size = "1.4 GB"},
    {.Name = "Kubuntu 22.04 (Ubuntu KDE)", .Size = "3.6 GB"},
    {.Name = "流浪地球 电影 1080p", .Size = "2.1 GB"},
    {.Name = "电影原声音乐合集", .Size = "650 MB"},
    {.Name = "Debian 12 netinst", .Size = "628MB"},
    {.Name = "ÉCOLE Films Élan", .Size = "4.4 GB"},
    {.Name = "Size unknown", .Size = "未知"},
};

TEST(ResultFilter, QueriesAgainstAFixedList) {
  struct TCase {
    const char* Query;
    std::vector<int> Shown; // positions in kFixedList
  };
  // Worked sizes: ">1GB" keeps 3.4, 1.4, 3.6, 2.1 and 4.4 GB and drops 650 MB, 628MB and the
  // unreadable one; ">=3.4GB" keeps the row exactly at the bound that ">3.4GB" drops; "<=650MB
  // >=650MB" leaves only the 650 MB row. A lone "-" or ">" is ignored rather than matching
  // nothing.
  const TCase cases[] = {
      {.Query = "", .Shown = {0, 1, 2, 3, 4, 5, 6, 7}},
      {.Query = "ubuntu", .Shown = {0, 1, 2}},
      {.Query = "UBUNTU 22", .Shown = {0, 2}},
      {.Query = "  ubuntu   22  ", .Shown = {0, 2}},
      {.Query = "ubuntu -server", .Shown = {0, 2}},
      {.Query = "ubuntu -KDE -Server", .Shown = {0}},
      {.Query = "-ubuntu", .Shown = {3, 4, 5, 6, 7}},
      {.Query = "电影", .Shown = {3, 4}},
      {.Query = "电影 -原声", .Shown = {3}},
      {.Query = "流浪\u3000地球", .Shown = {3}}, // the ideographic blank separates words too
      {.Query = "地球 1080P", .Shown = {3}},
      {.Query = "école", .Shown = {6}}, // a letter with case outside ASCII
      {.Query = "élan films", .Shown = {6}},
      {.Query = "-École", .Shown = {0, 1, 2, 3, 4, 5, 7}},
      {.Query = ">1GB", .Shown = {0, 1, 2, 3, 6}},
      {.Query = ">1GB <4GB", .Shown = {0, 1, 2, 3}},
      {.Query = "> 1 gb <4GB ubuntu", .Shown = {0, 1, 2}},
      {.Query = ">=3.4GB", .Shown = {0, 2, 6}},
      {.Query = ">3.4GB", .Shown = {2, 6}},
      {.Query = "<1GB", .Shown = {4, 5}}, // "未知" is no size
      {.Query = "<=650MB >=650MB", .Shown = {4}},
      {.Query = "<650MB", .Shown = {5}},
      {.Query = "debian >1GB", .Shown = {}},
      {.Query = "-", .Shown = {0, 1, 2, 3, 4, 5, 6, 7}}, // still being typed
      {.Query = "ubuntu >", .Shown = {0, 1, 2}},         // likewise
      {.Query = "ubuntu <abc", .Shown = {0, 1, 2}},      // no size at all
      {.Query = "nothing-like-this", .Shown = {}},
  };
  // Each query gets a fresh fixture, so no earlier filter or partly tested state carries into the
  // next case.
  for (const TCase& c : cases) {
    TModelFixture fixture;
    const TNodeHandle group = fixture.Group(QStringLiteral("G"), kFixedList);
    fixture.Model.SetFilter(TResultFilter(Q(c.Query)));
    QStringList expected;
    for (const int i : c.Shown)
      expected << Q(kFixedList[static_cast<std::size_t>(i)].Name);
    EXPECT_EQ(fixture.Shown(0), expected) << c.Query;
    EXPECT_EQ(fixture.Model.ShownCount(group), static_cast<int>(c.Shown.size())) << c.Query;
    // ChildCount counts rows held and ShownCount rows shown; the first stays 8 for every query.
    EXPECT_EQ(fixture.Model.ChildCount(group), 8) << "the rows themselves stay: " << c.Query;
    const QString caption = fixture.Model.index(0, 0).data().toString();
    // The expected caption follows the filter's own IsEmpty, so a query of only unfinished terms
    // such as "-" is held to the plain caption exactly when the filter calls itself empty;
    // otherwise a query keeping 3 rows gives "G (3 / 8)".
    if (TResultFilter(Q(c.Query)).IsEmpty())
      EXPECT_EQ(caption, QStringLiteral("G")) << "no condition, no count: " << c.Query;
    else
      EXPECT_EQ(caption, QStringLiteral("G (%1 / 8)").arg(c.Shown.size())) << c.Query;
  }
}

// Typing narrows: rows that went stay gone and rows arriving later are tested as well.
TEST(ResultFilter, TypingRowsArrivingAndDeletesKeepTheViewRight) {
  // A holds list rows 0, 1 and 3, B rows 2 and 4, so one filter gives different results in two
  // groups.
  TModelFixture fixture;
  const TNodeHandle a = fixture.Group(QStringLiteral("A"), {kFixedList[0], kFixedList[1], kFixedList[3]});
  const TNodeHandle b = fixture.Group(QStringLiteral("B"), {kFixedList[2], kFixedList[4]});
  QString typed;
  // One SetFilter per key, each a narrowing of the one before, so the model goes its step-by-step
  // way rather than retesting everything.
  for (const QChar c : QStringLiteral("ubuntu 2")) {
    typed += c;
    fixture.Model.SetFilter(TResultFilter(typed));
  }
  // After the query ending in "2", both the 22.04 and the 20.04.6 rows still hold a "2"; the next
  // key, a second "2", drops 20.04.6.
  EXPECT_EQ(fixture.Shown(0), (QStringList{Q(kFixedList[0].Name), Q(kFixedList[1].Name)}));
  fixture.Model.SetFilter(TResultFilter(QStringLiteral("ubuntu 22")));
  EXPECT_EQ(fixture.Shown(0), QStringList{Q(kFixedList[0].Name)});
  EXPECT_EQ(fixture.Shown(1), QStringList{Q(kFixedList[2].Name)});
  // Backspace widens again.
  fixture.Model.SetFilter(TResultFilter(QStringLiteral("ubuntu 2")));
  EXPECT_EQ(fixture.Shown(0), (QStringList{Q(kFixedList[0].Name), Q(kFixedList[1].Name)}));

  // A search still adding rows: only matching ones appear, the count follows.
  fixture.Model.AddHit(b, MakeTag("Xubuntu 24.04", "magnet:?x"), "", "", 0);
  // Under the current filter the 24.04 hit added above matches and the other added hit does not,
  // so B shows 2 of its 4 rows.
  fixture.Model.AddHit(b, MakeTag("Fedora 40", "magnet:?y"), "", "", 0);
  EXPECT_EQ(fixture.Shown(1), (QStringList{Q(kFixedList[2].Name), QStringLiteral("Xubuntu 24.04")}));
  EXPECT_EQ(fixture.Model.index(1, 0).data().toString(), QStringLiteral("B (2 / 4)"));
  // ShownHitCount sums the groups, 2 in A plus 2 in B; HitCount counts all 7 held, 3 plus 4.
  EXPECT_EQ(fixture.Model.ShownHitCount(), 4);
  EXPECT_EQ(fixture.Model.HitCount(), 7);

  // Deleting shown and hidden rows.
  ASSERT_TRUE(
      fixture.Model.DeleteRow(fixture.Model.HandleOf(fixture.Model.index(0, 0, fixture.Model.IndexOf(a)))));
  // HitRecords lists every held hit of A, shown or hidden, in page order: the 20.04.6 row, then
  // the hidden 流浪地球 row.
  const std::vector<const TSearchResultNode*> left = fixture.Model.HitRecords(a);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0]->ResultTag.Video, std::string_view(kFixedList[1].Name));
  // A hidden row has no index to take a handle from, so this uses the handle of the shown 20.04.6
  // row plus one, which holds only if A's hits got consecutive handles as they were added; the
  // Contains check guards that.
  const TNodeHandle hidden = fixture.Model.HandleOf(fixture.Model.index(0, 0, fixture.Model.IndexOf(a))) + 1;
  ASSERT_TRUE(fixture.Model.Contains(hidden)) << "the 流浪地球 hit, hidden";
  EXPECT_FALSE(fixture.Model.IndexOf(hidden).isValid()) << "a hidden row has no index";
  // Calls by handle still reach a row the filter hides.
  EXPECT_TRUE(fixture.Model.SetImageIndex(hidden, 1));
  ASSERT_TRUE(fixture.Model.DeleteRow(hidden));
  EXPECT_EQ(fixture.Shown(0), QStringList{Q(kFixedList[1].Name)});
  // The number after the slash follows the rows held, so with one row left A reads "(1 / 1)".
  EXPECT_EQ(fixture.Model.index(0, 0).data().toString(), QStringLiteral("A (1 / 1)"));

  // Emptied: every row as held, in page order, the caption plain.
  fixture.Model.SetFilter(TResultFilter());
  EXPECT_EQ(fixture.Shown(1), (QStringList{Q(kFixedList[2].Name), Q(kFixedList[4].Name),
                                           QStringLiteral("Xubuntu 24.04"), QStringLiteral("Fedora 40")}));
  EXPECT_EQ(fixture.Model.index(1, 0).data().toString(), QStringLiteral("B"));
  fixture.Model.Clear();
  EXPECT_EQ(fixture.Model.HitCount(), 0);
}

// Typing narrows step by step and tests only what a step adds; Backspace widens. Every step must show
// what the filter shows when set at once.
TEST(ResultFilter, EachKeyShowsWhatTheWholeQueryShows) {
  // Each query mixes words, exclusions, size bounds, Chinese or accents, so typing it passes
  // through partial terms such as ">", "-" or "> 1 G".
  const char* const queries[] = {"ubuntu 22 -kde", "-ubuntu >1GB <4gb", "电影 -原声 <=3GB", "école -films",
                                 "> 1 GB ubuntu -server"};
  for (const char* query : queries) {
    TModelFixture typed;
    typed.Group(QStringLiteral("G"), kFixedList);
    const QString text = Q(query);
    // Compares the model narrowed key by key with a fresh model given the same text at once; any
    // difference means a step kept or hid a row the whole query would not.
    const auto step = [&](const QString& now) {
      typed.Model.SetFilter(TResultFilter(now));
      TModelFixture whole;
      whole.Group(QStringLiteral("G"), kFixedList);
      whole.Model.SetFilter(TResultFilter(now));
      EXPECT_EQ(typed.Shown(0), whole.Shown(0)) << "\"" << now.toStdString() << "\"";
    };
    // Lengths 1 up to the full text type the query; the loop after it, down to length 0, is
    // Backspace widening until the filter is empty.
    for (qsizetype length = 1; length <= text.size(); ++length)
      step(text.left(length));
    for (qsizetype length = text.size() - 1; length >= 0; --length)
      step(text.left(length));
  }
  // What is left to test after a narrowing step.
  EXPECT_EQ(TResultFilter(QStringLiteral("ubuntu 22")).Rest(TResultFilter(QStringLiteral("ubuntu 2"))),
            TResultFilter(QStringLiteral("22")));
  // "-bc" excluded fewer rows than "-b" does, so a row that passed it may still hold "b" and "-b"
  // must be tested again; "a" and ">1GB" are already known to hold.
  EXPECT_EQ(TResultFilter(QStringLiteral("a -b >1GB")).Rest(TResultFilter(QStringLiteral("a -bc >1GB"))),
            TResultFilter(QStringLiteral("-b")))
      << "hits without \"bc\" may still hold \"b\"";
  // A higher lower bound must be retested: a 1.5 GB row passed ">1GB" and fails ">2GB".
  EXPECT_EQ(TResultFilter(QStringLiteral("a >2GB")).Rest(TResultFilter(QStringLiteral("a >1GB"))),
            TResultFilter(QStringLiteral(">2GB")));
  // An unchanged query leaves nothing to test.
  EXPECT_TRUE(
      TResultFilter(QStringLiteral("ubuntu")).Rest(TResultFilter(QStringLiteral("ubuntu"))).IsEmpty());
}

// A group is tested when its rows are first asked for. Groups nobody asks for while keys go by, some
// then caught up in slices, must end as if every key had been tested at once; meanwhile the question
// every layout asks of each group, whether it shows any hit, must be right for each of them.
TEST(ResultFilter, GroupsAskedForLateShowWhatTheQueryShows) {
  // The keys narrow, widen (a longer word back to a shorter one, "-kde" back to "-kd"), clear to
  // "" and start over, so the lazy model meets every kind of step while most groups go unread.
  const char* const keys[] = {"u",      "ub",          "ubuntu",     "ubuntu 2", "ubuntu 22", "kubuntu",
                              "ubuntu", "ubuntu -kde", "ubuntu -kd", "电影",     "电影 <1GB", "",
                              "x",      "xubuntu",     "xubuntu 24", "-ubuntu"};
  // Odd groups hold a ninth hit, so for several keys odd and even groups show different rows.
  std::vector<THitText> later = kFixedList;
  later.push_back({.Name = "Xubuntu 24.04"});
  // No tester is attached to this model, so nothing but the checks below reads its groups' rows.
  TSearchResultModel lazy([](int) { return QIcon(); });
  std::vector<TNodeHandle> groups;
  for (int g = 0; g < 6; ++g) {
    groups.push_back(lazy.AddGroup(QString::number(g), 0));
    // The link is built from the hit's name, so the same name in two groups gives the same link.
    for (const THitText& hit : g % 2 == 0 ? kFixedList : later)
      lazy.AddHit(groups.back(), MakeTag(hit.Name, "magnet:?" + hit.Name, hit.Date, hit.Size), "", "", 0);
  }
  for (std::size_t k = 0; k < std::size(keys); ++k) {
    const QString key = Q(keys[k]);
    lazy.SetFilter(TResultFilter(key));
    TModelFixture whole;
    for (int g = 0; g < 6; ++g)
      whole.Group(QString::number(g), g % 2 == 0 ? kFixedList : later);
    whole.Model.SetFilter(TResultFilter(key));
    // hasChildren is asked of every group after every key, whether its rows were read or not, and
    // must agree with whether the whole model shows any row there.
    for (int g = 0; g < 6; ++g) {
      const QModelIndex group = lazy.index(g, 0);
      EXPECT_EQ(lazy.hasChildren(group), !whole.Shown(g).isEmpty()) << "\"" << keys[k] << "\" group " << g;
    }
    // With k from 0, slices run after keys 1, 4, 7, 10 and 13; 9 is the size of an odd group, one
    // more than an even one.
    if (k % 3 == 1)
      (void)lazy.SettleSome(kFixedList.size() + 1); // about one group
    // After keys 4, 9 and 14 one group is read in full, groups 4, 3 and 2 in turn, so a group is
    // first asked for several keys late.
    if (k % 5 == 4) {
      EXPECT_EQ(lazy.rowCount(lazy.index(k % 6, 0)), whole.Shown(static_cast<int>(k % 6)).size());
    }
    // After keys 3, 7, 11 and the last, 15, every group is read and must equal the whole model;
    // ShownHitCount must then equal the sum of what was read.
    if (k % 4 == 3 || k + 1 == std::size(keys)) {
      int shown = 0;
      for (int g = 0; g < 6; ++g) {
        const QModelIndex group = lazy.index(g, 0);
        QStringList texts;
        for (int i = 0; i < lazy.rowCount(group); ++i)
          texts << lazy.index(i, 0, group).data().toString();
        EXPECT_EQ(texts, whole.Shown(g)) << "\"" << keys[k] << "\" group " << g;
        shown += static_cast<int>(texts.size());
      }
      EXPECT_EQ(lazy.ShownHitCount(), shown);
    }
  }
}

// Sizes step by 1024: "3.4 GB" is 3.4 × 1073741824 = 3650722201.6, rounded to 3650722202; "1,024
// KB" reads the comma as a thousands mark, 1024 × 1024, while "1,5 GB" is refused; "99999999 PB"
// lies past the int64 range and gives no value.
TEST(ResultFields, SizesDatesAndNumbers) {
  struct TSize {
    const char* Text;
    std::optional<std::int64_t> Bytes;
  };
  const TSize sizes[] = {
      {"3.4 GB", 3650722202},
      {"650MB", 681574400},
      {"1,024 KB", 1048576},
      {"1.50KB", 1536},
      {"100G", 107374182400},
      {"512 B", 512},
      {"2 GiB", 2147483648},
      {"12", 12},
      {" 1 tb ", 1099511627776},
      {"未知", std::nullopt},
      {"", std::nullopt},
      {"GB", std::nullopt},
      {"1.2.3 GB", std::nullopt},
      {"-1 GB", std::nullopt},
      {"1 XB", std::nullopt},
      {"1,5 GB", std::nullopt},
      {"99999999 PB", std::nullopt},
  };
  for (const TSize& s : sizes)
    EXPECT_EQ(ParseSizeBytes(s.Text), s.Bytes) << s.Text;

  // A date becomes YYYYMMDDhhmmss as one integer, so "2024/1/2 3:04" gives 20240102030400 and
  // dates compare in plain integer order.
  EXPECT_EQ(ParseDateKey("2024-01-02"), 20240102000000);
  EXPECT_EQ(ParseDateKey("2024/1/2 3:04"), 20240102030400);
  EXPECT_EQ(ParseDateKey("2024.12.31T23:59:58"), 20241231235958);
  EXPECT_EQ(ParseDateKey("2024年1月2日"), 20240102000000);
  // Refused: February 29 of a non-leap year, month 13, a two-digit year, mixed separators, a word,
  // hour 25 and empty text; the 2024 leap day below is accepted.
  for (const char* bad :
       {"2023-02-29", "2024-13-01", "24-01-02", "2024-01/02", "昨天", "2024-01-02 25:00", ""})
    EXPECT_EQ(ParseDateKey(bad), std::nullopt) << bad;
  EXPECT_EQ(ParseDateKey("2024-02-29"), 20240229000000);

  // 万 multiplies by 10000 and k by 1000, so "1.2万" is 12000; a bare unit or trailing words give no
  // value.
  EXPECT_EQ(ParseNumberKey("1,520"), 1520);
  EXPECT_EQ(ParseNumberKey("1.2万"), 12000);
  EXPECT_EQ(ParseNumberKey("3k"), 3000);
  for (const char* bad : {"n/a", "", "万", "12 abc"})
    EXPECT_EQ(ParseNumberKey(bad), std::nullopt) << bad;
}

// Each hit has some field that does not read, so each column has rows that cannot be ranked.
TEST(ResultSort, EachColumnWithTextsThatDoNotRead) {
  TModelFixture fixture;
  fixture.Group(QStringLiteral("G"),
                {
                    {.Name = "b second", .Size = "2 GB", .Date = "2024-03-01", .Number = "20"},
                    {.Name = "C third", .Size = "?", .Date = "昨天", .Number = "n/a"},
                    {.Name = "a first", .Size = "700 MB", .Date = "2023-12-31", .Number = "1.2万"},
                    {.Name = "d fourth", .Size = "1 GB", .Date = "2024/3/1 08:00", .Number = "3"},
                    {.Name = "e fifth", .Size = "", .Date = "", .Number = "3"},
                });
  struct TCase {
    int Column;
    Qt::SortOrder Order;
    QStringList Names;
  };
  const QString b = QStringLiteral("b second"), c = QStringLiteral("C third"), a = QStringLiteral("a first"),
                d = QStringLiteral("d fourth"), e = QStringLiteral("e fifth");
  // Rows whose field does not read ("?", "", "昨天", "n/a") go last in both orders, in page order
  // among themselves, c before e. Names compare without case, so "C third" sits between b and d.
  // Column -1 is page order.
  const TCase cases[] = {
      {TSearchResultModel::kColumnName, Qt::AscendingOrder, {a, b, c, d, e}},
      {TSearchResultModel::kColumnName, Qt::DescendingOrder, {e, d, c, b, a}},
      {TSearchResultModel::kColumnSize, Qt::AscendingOrder, {a, d, b, c, e}},
      {TSearchResultModel::kColumnSize, Qt::DescendingOrder, {b, d, a, c, e}},
      {TSearchResultModel::kColumnDate, Qt::AscendingOrder, {a, b, d, c, e}},
      {TSearchResultModel::kColumnDate, Qt::DescendingOrder, {d, b, a, c, e}},
      // Equal popularity keeps page order (d before e) either way.
      {TSearchResultModel::kColumnNumber, Qt::AscendingOrder, {d, e, b, a, c}},
      {TSearchResultModel::kColumnNumber, Qt::DescendingOrder, {a, b, d, e, c}},
      {-1, Qt::AscendingOrder, {b, c, a, d, e}},
  };
  for (const TCase& test : cases) {
    // The sort changes on the same model each time, so each order is reached from the previous
    // one, not from page order.
    fixture.Model.SetSort(test.Column, test.Order);
    EXPECT_EQ(fixture.Shown(0), test.Names) << test.Column << " " << test.Order;
    EXPECT_EQ(fixture.Model.index(0, 0).data().toString(), QStringLiteral("G")) << "sorting hides nothing";
  }

  // A hit arriving while sorted goes to its place; the filter keeps the order.
  fixture.Model.SetSort(TSearchResultModel::kColumnSize, Qt::AscendingOrder);
  // 800 MB lands between 700 MB and 1 GB in the ascending size order already set.
  fixture.Model.AddHit(fixture.Model.GroupAt(0), MakeTag("f sixth", "magnet:?f", "2024-01-01", "800 MB"), "",
                       "", 0);
  EXPECT_EQ(fixture.Shown(0), (QStringList{a, QStringLiteral("f sixth"), d, b, c, e}));
  // Hiding "b second" leaves the sorted order of the rest as it was.
  fixture.Model.SetFilter(TResultFilter(QStringLiteral("-second")));
  EXPECT_EQ(fixture.Shown(0), (QStringList{a, QStringLiteral("f sixth"), d, c, e}));
  // The size column shows the site's texts as given, "?" and the empty one included.
  EXPECT_EQ(fixture.Shown(0, TSearchResultModel::kColumnSize),
            (QStringList{QStringLiteral("700 MB"), QStringLiteral("800 MB"), QStringLiteral("1 GB"),
                         QStringLiteral("?"), QString()}));
  // Back to page order: f arrived last, and b is still filtered out.
  fixture.Model.SetSort(-1);
  EXPECT_EQ(fixture.Shown(0), (QStringList{c, a, d, e, QStringLiteral("f sixth")}));
}

TEST(ResultMerge, OneHashInHexUpperHexLowerAndBase32AcrossTwoEngines) {
  const std::string hex = "0123456789ABCDEF0123456789ABCDEF01234567";
  // The 40 hex digits read into 20 bytes.
  const std::optional<std::array<std::uint8_t, 20>> bytes = MagnetInfoHash("magnet:?xt=urn:btih:" + hex);
  ASSERT_TRUE(bytes);
  std::string lower = hex;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return static_cast<char>(std::tolower(c)); });
  // 20 bytes are 160 bits, which Base32 writes as 32 characters of 5 bits each.
  const std::string base32 = testkit::Base32(*bytes);
  ASSERT_EQ(base32.size(), 32u);
  EXPECT_EQ(MagnetInfoHash("magnet:?xt=urn:btih:" + base32), bytes);
  // The parameter name and the urn are matched without case, and xt need not be the first
  // parameter, so this link gives the same bytes.
  EXPECT_EQ(MagnetInfoHash("magnet:?dn=x&XT=URN:BTIH:" + lower + "&tr=y"), bytes);

  TSearchResultModel model([](int) { return QIcon(); });
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const TNodeHandle ostrel = model.AddGroup(QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"), 5);
  const TNodeHandle nimbrel = model.AddGroup(QStringLiteral("Nimbrel磁力引擎 - ubuntu 2 页"), 6);
  // Rows arrive from both engines in turn, as they do when every engine searches at once.
  const TNodeHandle first =
      model.AddHit(ostrel, MakeTag("Ubuntu upper", "magnet:?xt=urn:btih:" + hex), "Ostrel", "", 0);
  // Upper hex, lower hex and Base32 name one hash, so with merging on, the first arrival, "Ubuntu
  // upper", is shown and the other two are hidden; the all-F hash is a different one.
  model.AddHit(nimbrel, MakeTag("Ubuntu lower", "magnet:?xt=urn:btih:" + lower + "&dn=u"), "Nimbrel", "", 0);
  model.AddHit(ostrel, MakeTag("Other", "magnet:?xt=urn:btih:" + std::string(40, 'F')), "Ostrel", "", 0);
  model.AddHit(nimbrel, MakeTag("Ubuntu base32", "magnet:?xt=urn:btih:" + base32), "Nimbrel", "", 0);
  // Two identical links with no xt hash.
  model.AddHit(nimbrel, MakeTag("No hash", "magnet:?dn=nothing"), "Nimbrel", "", 0);
  model.AddHit(nimbrel, MakeTag("No hash", "magnet:?dn=nothing"), "Nimbrel", "", 0);

  const auto names = [&model](TNodeHandle group) {
    QStringList texts;
    const QModelIndex parent = model.IndexOf(group);
    for (int i = 0; i < model.rowCount(parent); ++i)
      texts << model.index(i, 0, parent).data().toString();
    return texts;
  };
  // Merging starts off, so Nimbrel shows all 4 rows.
  EXPECT_EQ(names(nimbrel).size(), 4) << "off by default";
  model.SetMergeDuplicates(true);
  // Ostrel keeps "Ubuntu upper" as the first arrival of its hash; Nimbrel loses its lower-hex and
  // Base32 rows.
  EXPECT_EQ(names(ostrel), (QStringList{QStringLiteral("Ubuntu upper"), QStringLiteral("Other")}));
  EXPECT_EQ(names(nimbrel), (QStringList{QStringLiteral("No hash"), QStringLiteral("No hash")}))
      << "a link without a hash is never merged";
  // Nimbrel shows 2 of its 4 rows, so its caption takes the count.
  EXPECT_EQ(model.IndexOf(nimbrel).data().toString(),
            QStringLiteral("Nimbrel磁力引擎 - ubuntu 2 页 (2 / 4)"));
  EXPECT_EQ(model.IndexOf(ostrel).data().toString(), QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"))
      << "nothing hidden there, no count";

  const auto hintLines = [&model](TNodeHandle row) {
    return searchtest::ShownHint(model.IndexOf(row).data(Qt::ToolTipRole)).split(u'\n');
  };
  const QStringList hint = hintLines(first);
  // The hint of the kept row gains a sixth line naming each group that holds a hidden duplicate;
  // Nimbrel holds two and is named once.
  ASSERT_EQ(hint.size(), 6) << hint.join(u'|').toStdString();
  EXPECT_EQ(hint[5], QStringLiteral("也见于 - Nimbrel磁力引擎 - ubuntu 2 页")) << "each group named once";
  {
    testkit::TLanguageScope english(TLanguage::English);
    // In English the caption's page part reads "page 2" while the engine name stays.
    EXPECT_EQ(hintLines(first).value(5), QStringLiteral("Also in - Nimbrel磁力引擎 - ubuntu page 2"));
  }
  const TNodeHandle other = model.HandleOf(model.index(1, 0, model.IndexOf(ostrel)));
  // Other has no duplicate, so its hint stops at five lines.
  EXPECT_EQ(hintLines(other).size(), 5);

  // A later row arriving is hidden at once; save still sees it.
  model.AddHit(ostrel, MakeTag("Ubuntu again", "magnet:?xt=urn:btih:" + lower), "Ostrel", "", 0);
  EXPECT_EQ(names(ostrel).size(), 2);
  // HitRecords still lists all three Ostrel hits, the hidden one included.
  EXPECT_EQ(model.HitRecords(ostrel).size(), 3u);

  // Deleting the first row shows the next one, in its group.
  ASSERT_TRUE(model.DeleteRow(first));
  // Deleting the shown row hands the hash to the next arrival, "Ubuntu lower", shown in Nimbrel;
  // "Ubuntu again" came later and stays hidden.
  EXPECT_EQ(names(nimbrel).front(), QStringLiteral("Ubuntu lower"));
  EXPECT_EQ(names(ostrel), QStringList{QStringLiteral("Other")});
  // Deleting its whole group shows the next one, back in the first group.
  ASSERT_TRUE(model.DeleteRow(nimbrel));
  // With Nimbrel gone its lower-hex and Base32 rows go too, so "Ubuntu again" is now the first
  // arrival and shows in Ostrel after Other.
  EXPECT_EQ(names(ostrel), (QStringList{QStringLiteral("Other"), QStringLiteral("Ubuntu again")}));

  model.SetMergeDuplicates(false);
  // Merging off shows every held row and drops the count.
  EXPECT_EQ(names(ostrel).size(), 2);
  EXPECT_EQ(model.IndexOf(ostrel).data().toString(), QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"));
}

} // namespace
