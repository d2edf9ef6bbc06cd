// The result rows: handles that die with their rows and are never reused, the whole caption and path
// beside the cut record fields, cell texts, hints, and the model's contract under inserts and deletes.

#include "SearchTestKit.h"

#include <QAbstractItemModelTester>
#include <QTextDocument>

#include <random>

namespace {

using searchtest::MakeTag;
using searchtest::Q;

// Handles rise in the order rows are made, groups and hits alike, and keep rising after Clear, so
// a stale handle can never name a newer row.
TEST(SearchResultModel, HandlesDieWithTheirRowsAndAreNeverReused) {
  TSearchResultModel model([](int) { return QIcon(); });
  // The tester watches every signal the model sends and aborts the test at the first break of the
  // item-model contract, so each add, delete and clear below is checked as well.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const TNodeHandle a = model.AddGroup(QStringLiteral("A"), 5);
  const TNodeHandle a1 = model.AddHit(a, MakeTag("a1", "magnet:?a1"), "Ostrel", "http://o", 0);
  const TNodeHandle a2 = model.AddHit(a, MakeTag("a2", "magnet:?a2"), "Ostrel", "http://o", 0);
  const TNodeHandle b = model.AddGroup(QStringLiteral("B"), 6);
  const TNodeHandle b1 = model.AddHit(b, MakeTag("b1", "magnet:?b1"), "Nimbrel", "http://n", 0);
  const std::vector<TNodeHandle> all = {a, a1, a2, b, b1};
  for (std::size_t i = 1; i < all.size(); ++i)
    EXPECT_GT(all[i], all[i - 1]);
  // Only a live group row takes hits: a hit handle, handle 0 and a handle never given out all make
  // AddHit return 0, which no live row has.
  EXPECT_EQ(model.AddHit(a1, MakeTag("x", "y"), "", "", 0), 0u) << "a hit row is no group";
  EXPECT_EQ(model.AddHit(0, MakeTag("x", "y"), "", "", 0), 0u);
  EXPECT_EQ(model.AddHit(999, MakeTag("x", "y"), "", "", 0), 0u);

  ASSERT_NE(model.Record(a2), nullptr);
  EXPECT_EQ(model.Record(a2)->ResultTag.Video, std::string_view("a2"));
  EXPECT_EQ(model.Record(a2)->Engine, std::string_view("Ostrel"));
  // NodeGroup tells member rows from group rows, and a group's record keeps the image index given
  // to AddGroup, 6 for b.
  EXPECT_EQ(model.Record(a2)->NodeGroup, TNodeGroup::ngMember);
  EXPECT_EQ(model.Record(b)->NodeGroup, TNodeGroup::ngGroup);
  EXPECT_EQ(model.Record(b)->ImageIndex, 6);

  EXPECT_TRUE(model.DeleteRow(a1));
  EXPECT_EQ(model.Record(a1), nullptr);
  EXPECT_FALSE(model.DeleteRow(a1)) << "a dead handle deletes nothing";
  EXPECT_EQ(model.Record(a2)->ResultTag.Video, std::string_view("a2"));
  // With a1 gone, a2 moves up from row 1 to row 0 under a and keeps its handle.
  EXPECT_EQ(model.IndexOf(a2).row(), 0);

  // Deleting the group takes its remaining child a2 with it.
  EXPECT_TRUE(model.DeleteRow(a));
  for (TNodeHandle dead : {a, a1, a2})
    EXPECT_FALSE(model.Contains(dead));
  EXPECT_EQ(model.AddHit(a, MakeTag("late", "m"), "", "", 0), 0u) << "a deleted group takes no late hits";
  // b moves from row 1 to row 0, and b1's index follows it to the new parent row.
  EXPECT_EQ(model.IndexOf(b).row(), 0);
  EXPECT_EQ(model.IndexOf(b1).parent().row(), 0);

  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_FALSE(model.Contains(b));
  EXPECT_FALSE(model.Contains(b1));
  const TNodeHandle c = model.AddGroup(QStringLiteral("C"), 0);
  // b1 was the fifth handle given out; c comes after it instead of reusing a value that Clear
  // freed.
  EXPECT_GT(c, b1) << "handles count on after a clear";
  EXPECT_EQ(model.AddHit(b, MakeTag("late", "m"), "", "", 0), 0u);
  EXPECT_EQ(model.ChildCount(c), 0);
}

// Deleting anywhere in a group of many hits keeps the others, their order and their handles.
TEST(SearchResultModel, DeletesAcrossManyHitsKeepOrderAndHandles) {
  TSearchResultModel model([](int) { return QIcon(); });
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const TNodeHandle before = model.AddGroup(QStringLiteral("before"), 0);
  const TNodeHandle group = model.AddGroup(QStringLiteral("many"), 0);
  std::vector<std::pair<TNodeHandle, std::string>> expected;
  for (int i = 0; i < 150; ++i) {
    const std::string name = "hit " + std::to_string(i);
    expected.emplace_back(model.AddHit(group, MakeTag(name, "m"), "", "", 0), name);
    // The hits made at i = 0, 40, 80 and 120 give the other group four rows, which the last check
    // counts.
    if (i % 40 == 0)
      (void)model.AddHit(before, MakeTag("other", "m"), "", "", 0); // interleaved with another group
  }
  // Room kept for hits to come is given back and taken again as hits come and go.
  model.TrimGroup(group);
  std::mt19937 random(7);
  for (int round = 0; round < 100; ++round) {
    // The fixed seed 7 picks the same victims on every run.
    const std::size_t victim = random() % expected.size();
    ASSERT_TRUE(model.DeleteRow(expected[victim].first));
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(victim));
    ASSERT_EQ(model.ChildCount(group), static_cast<int>(expected.size()));
    // Trimming every tenth round gives back spare room while deletes and late adds keep changing
    // the group's size.
    if (round % 10 == 0)
      model.TrimGroup(group);
    if (round % 25 == 0) {
      // A row moved down leaves its old place behind; a new row there starts empty.
      ASSERT_TRUE(model.SetTorrentFile(expected.back().first, QStringLiteral("/t/last.torrent")));
      ASSERT_TRUE(model.DeleteRow(expected.front().first));
      expected.erase(expected.begin());
      const std::string name = "late " + std::to_string(round);
      expected.emplace_back(model.AddHit(group, MakeTag(name, "m"), "", "", 0), name);
      ASSERT_NE(model.Record(expected.back().first), nullptr);
      EXPECT_TRUE(model.Record(expected.back().first)->TorrentFile.Empty());
      EXPECT_TRUE(model.Record(expected.back().first)->Engine.Empty());
    }
  }
  // Rounds 0, 25, 50 and 75 each delete one more row and add one, so 150 − 100 − 4 + 4 = 50 rows
  // remain; each must sit where expected puts it, show its own name and map back to its own
  // handle.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const QModelIndex index = model.IndexOf(expected[i].first);
    ASSERT_EQ(index.row(), static_cast<int>(i));
    EXPECT_EQ(index.data().toString(), Q(expected[i].second));
    EXPECT_EQ(model.HandleOf(index), expected[i].first);
  }
  EXPECT_EQ(model.ChildCount(before), 4);
}

TEST(SearchResultModel, CellsShowTheRecordAndGroupsTheirWholeCaption) {
  std::vector<int> asked;
  // The icon callback logs every image index it is asked for, showing which cells ask for a
  // decoration.
  TSearchResultModel model([&asked](int index) {
    asked.push_back(index);
    return searchtest::ColourIcon(Qt::blue);
  });
  // In UTF-8 this caption is 34 bytes: the record's 32-byte field loses the page.
  const QString caption = QStringLiteral("Nimbrel磁力引擎 - ubuntu 2 页");
  const TNodeHandle group = model.AddGroup(caption, 7);
  // Nimbrel is 7 bytes, the four Han characters 12 and " - ubuntu 2 " 12, giving 31; the
  // three-byte last character would pass 32, so it is dropped whole and not split.
  EXPECT_EQ(model.Record(group)->Text, std::string_view("Nimbrel磁力引擎 - ubuntu 2 "));
  EXPECT_EQ(model.Caption(group), caption);
  EXPECT_EQ(model.IndexOf(group).data().toString(), caption);
  // Group rows show their caption in column 0 only.
  for (int column = 1; column < 5; ++column)
    EXPECT_FALSE(model.IndexOf(group, column).data().isValid());

  const TNodeHandle hit =
      model.AddHit(group, MakeTag("Name", "magnet:?xt=urn:btih:AB", "2024-01-02", "1 GB", "9"), "e", "h", 0);
  const QStringList cells = {QStringLiteral("Name"), QStringLiteral("magnet:?xt=urn:btih:AB"),
                             QStringLiteral("2024-01-02"), QStringLiteral("1 GB"), QStringLiteral("9")};
  // A hit's five columns show the tag's five fields in the order MakeTag takes them.
  for (int column = 0; column < 5; ++column)
    EXPECT_EQ(model.IndexOf(hit, column).data().toString(), cells[column]);
  asked.clear();
  EXPECT_FALSE(model.IndexOf(hit).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_FALSE(model.IndexOf(hit, 1).data(Qt::DecorationRole).isValid());
  (void)model.IndexOf(group).data(Qt::DecorationRole);
  // Only column 0 asks for an icon: index 0 for the hit (AddHit's last argument) and 7 for the
  // group.
  EXPECT_EQ(asked, (std::vector<int>{0, 7}));
  EXPECT_TRUE(model.SetImageIndex(hit, 2));
  EXPECT_EQ(model.Record(hit)->ImageIndex, 2);

  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
  EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("热度"));
}

TEST(SearchResultModel, TheTorrentPathIsKeptWhole) {
  TSearchResultModel model([](int) { return QIcon(); });
  const TNodeHandle group = model.AddGroup(QStringLiteral("g"), 0);
  const TNodeHandle hit = model.AddHit(group, MakeTag("n", "m"), "", "", 0);
  const QString path = QStringLiteral("/home/用户/下载/") + QString(60, u'种') + QStringLiteral(".torrent");
  // The prefix is 20 bytes, the 60 three-byte characters 180 and ".torrent" 8, giving 208 bytes.
  ASSERT_GT(path.toUtf8().size(), 128);
  EXPECT_TRUE(model.SetTorrentFile(hit, path));
  EXPECT_EQ(model.TorrentFile(hit), path);
  // 20 + 36 × 3 = 128 and a 37th character would need 131, so the record ends on a whole
  // character, while TorrentFile(hit) still returns the full path.
  EXPECT_EQ(model.Record(hit)->TorrentFile.Length(), 128u) << "20 bytes of folders and 36 whole characters";
  EXPECT_TRUE(path.toUtf8().startsWith(QByteArray::fromStdString(model.Record(hit)->TorrentFile.Str())));
  // Group rows refuse a torrent path, and once the hit is deleted its handle gives back an empty
  // QString.
  EXPECT_FALSE(model.SetTorrentFile(group, path)) << "a group row has no torrent";
  EXPECT_TRUE(model.DeleteRow(hit));
  EXPECT_EQ(model.TorrentFile(hit), QString());
}

// Qt reads a tool tip as rich text when it looks like markup: the hint must show a site's text as it is.
TEST(SearchResultModel, HintsHaveFiveLinesOfPlainText) {
  TSearchResultModel model([](int) { return QIcon(); });
  const TNodeHandle group = model.AddGroup(QStringLiteral("<b>g</b>"), 0);
  const std::string name = "<b>bold</b> & <img src=x> <a href=\"http://x\">link</a>";
  const TNodeHandle hit = model.AddHit(
      group, MakeTag(name, "magnet:?xt=urn:btih:1&dn=<i>", "2024\n01", "1\tGB", "<br>"), "", "", 0);
  const QString hint = TResultTexts::HintText(*model.Record(hit));
  // HintText joins its lines with CRLF.
  const QStringList lines = hint.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], QStringLiteral("种子名称 - ") + Q(name));
  EXPECT_EQ(lines[1], QStringLiteral("磁力链接 - magnet:?xt=urn:btih:1&dn=<i>"));
  // The newline in the date and the tab in the size each become one space, so no field can add a
  // line.
  EXPECT_EQ(lines[2], QStringLiteral("发布日期 - 2024 01"));
  EXPECT_EQ(lines[3], QStringLiteral("种子大小 - 1 GB"));
  EXPECT_EQ(lines[4], QStringLiteral("种子热度 - <br>"));
  // This guard makes the check below meaningful: unescaped, the hint would be shown as markup.
  ASSERT_TRUE(Qt::mightBeRichText(hint)) << "the raw hint would be read as markup";

  const QString toolTip = model.IndexOf(hit, 3).data(Qt::ToolTipRole).toString();
  EXPECT_EQ(model.IndexOf(hit, 0).data(Qt::ToolTipRole).toString(), toolTip) << "the same in every column";
  // The text ShownHint gives for the tool tip must equal the hint's lines joined by newlines, with
  // the tags shown literally and once.
  const QString shown = searchtest::ShownHint(toolTip);
  EXPECT_EQ(shown, QStringList(lines).join(u'\n'));
  EXPECT_EQ(shown.count(QStringLiteral("<b>bold</b>")), 1);
  // Only hit rows carry a ToolTipRole value.
  EXPECT_FALSE(model.IndexOf(group).data(Qt::ToolTipRole).isValid()) << "group rows have no hint";
  // Escaping is limited to the tool tip; the display role keeps the raw name.
  EXPECT_EQ(model.IndexOf(hit).data().toString(), Q(name)) << "cells show the text itself";
}

} // namespace
