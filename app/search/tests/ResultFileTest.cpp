// The result list's filter field, header sorting, export and reopen as the user meets them: typed into
// the field, clicked on the header, saved through the file dialog in each format and opened again with
// the tool bar's command. The model runs under QAbstractItemModelTester throughout.

#include "ResultFile.h"
#include "SearchTestKit.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

namespace {

using searchtest::MakeTag;
using searchtest::Q;
using searchtest::TEngines;
using searchtest::TSearchEnv;

class ResultFile : public ::testing::Test {
protected:
  ResultFile() : Env({.Engines = TEngines::None}) {
    Tester = std::make_unique<QAbstractItemModelTester>(
        &Env.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Env.Window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Env.Window.get()));
  }

  /// A finished search of `hits` under `caption`, as a search run adds it.
  TNodeHandle Finished(const QString& caption, const std::vector<TSearchResultTag>& hits,
                       const QString& engine = QStringLiteral("Ostrel")) {
    const TNodeHandle group = Env.List->AddSearchResultNode(caption, 5);
    for (const TSearchResultTag& hit : hits)
      Env.List->OnSearchResult(group, hit, engine, QStringLiteral("http://127.0.0.1:8080/") + engine);
    Env.List->OnSearchComplete(group, true);
    return group;
  }
  /// Saves through the tool bar command in the format of filter `filter` and returns the file's bytes.
  std::string Save(const std::string& name, int filter = 0) {
    TFileDialogSeam::QueueFileName(QString::fromStdString((Env.Folder / name).string()), filter);
    Env.List->Btn_SaveResultClick();
    return Env.Folder.Read(name);
  }
  /// Opens a file through the tool bar command.
  void Open(const std::filesystem::path& file) {
    TFileDialogSeam::QueueFileName(QString::fromStdString(file.string()));
    Env.List->Btn_OpenResultClick();
  }
  void ClearAll() {
    TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
    Env.List->Btn_ClearClick();
    (void)TSearchEnv::Boxes();
  }
  void ClickHeader(int column) {
    QHeaderView* header = Env.View().header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
  }

  TSearchEnv Env;
  std::unique_ptr<QAbstractItemModelTester> Tester;
};

// Names with blanks, commas, quotes, line breaks and Chinese text, in two groups of two engines.
std::vector<TSearchResultTag> AwkwardHits() {
  return {
      MakeTag("Ubuntu 22.04 Desktop amd64", "magnet:?xt=urn:btih:" + std::string(40, 'A'), "2022-04-21",
              "3.4 GB", "1520"),
      MakeTag("a, b, \"quoted\" and, more", "magnet:?xt=urn:btih:" + std::string(40, 'B') + "&dn=a,b",
              "2023-01-02", "12.5 MB", "1,200"),
      MakeTag("流浪地球 电影 1080p", "magnet:?xt=urn:btih:" + std::string(40, 'C'), "2019-02-05", "2.1 GB",
              "8812"),
  };
}

TEST_F(ResultFile, ExportThenReopenRoundTripsInEachFormat) {
  std::vector<TSearchResultTag> second = {
      MakeTag("two\r\nlines", "magnet:?xt=urn:btih:" + std::string(40, 'D'), "2020-01-01", "1 GB", "5"),
      MakeTag("\"", "magnet:?xt=urn:btih:" + std::string(32, 'E'), "2020-01-02", "700 MB", "6")};
  const auto fill = [&] {
    Finished(QStringLiteral("Ostrel磁力引擎 - ubuntu, \"电影\" 1 页"), AwkwardHits());
    Finished(QStringLiteral("Nimbrel磁力引擎 - 电影 2 页"), second, QStringLiteral("Nimbrel"));
  };
  fill();
  const std::vector<TSavedGroup> before = Env.List->SavedGroups();
  ASSERT_EQ(before.size(), 2u);
  ClearAll();

  struct TCase {
    const char* File;
    int Filter;
    bool Exact; // every field back as it was, engine and home included
  };
  const TCase cases[] = {
      {.File = "results.TXT", .Filter = 0, .Exact = false},
      {.File = "results.csv", .Filter = 1, .Exact = true},
      {.File = "results.json", .Filter = 2, .Exact = true},
  };
  for (const TCase& c : cases) {
    fill();
    const std::string bytes = Save(c.File, c.Filter);
    ASSERT_FALSE(bytes.empty()) << c.File << TSearchEnv::Boxes().join(u'|').toStdString();
    ClearAll();
    Open(Env.Folder / c.File);
    EXPECT_TRUE(TSearchEnv::Boxes().isEmpty()) << c.File;
    const std::vector<TSavedGroup> after = Env.List->SavedGroups();
    ASSERT_EQ(after.size(), before.size()) << c.File;
    for (std::size_t g = 0; g < before.size(); ++g) {
      EXPECT_EQ(after[g].Caption, before[g].Caption) << c.File;
      ASSERT_EQ(after[g].Hits.size(), before[g].Hits.size()) << c.File;
      for (std::size_t h = 0; h < before[g].Hits.size(); ++h) {
        TSavedHit expected = before[g].Hits[h];
        if (!c.Exact) {
          // The text file: one line per hit, no engine or home.
          expected.Name = OneLineText(expected.Name);
          expected.Engine.clear();
          expected.Home.clear();
        }
        EXPECT_EQ(after[g].Hits[h], expected) << c.File << " " << expected.Name.toStdString();
      }
    }
    EXPECT_EQ(Env.List->ParentNodes().Length(), 2) << "opened groups save again";
    EXPECT_EQ(Env.Model().IndexOf(Env.Model().GroupAt(0)).data().toString(), before[0].Caption);
    ClearAll();
  }

  // The bytes of the two new formats, for the first hits.
  Finished(QStringLiteral("G"), {AwkwardHits()[1]});
  EXPECT_EQ(Save("one.csv", 1),
            "name,magnet,date,size,popularity,engine,home,group\r\n"
            "\"a, b, \"\"quoted\"\" and, more\",\"magnet:?xt=urn:btih:" +
                std::string(40, 'B') +
                "&dn=a,b\",2023-01-02,12.5 MB,\"1,200\",Ostrel,http://127.0.0.1:8080/Ostrel,G\r\n");
  const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(Save("one.json", 2)));
  ASSERT_TRUE(json.isArray());
  const QJsonObject object = json.array().at(0).toObject();
  EXPECT_EQ(object.keys(),
            (QStringList{QStringLiteral("date"), QStringLiteral("engine"), QStringLiteral("group"),
                         QStringLiteral("home"), QStringLiteral("magnet"), QStringLiteral("name"),
                         QStringLiteral("popularity"), QStringLiteral("size")}));
  EXPECT_EQ(object.value(QStringLiteral("popularity")).toString(), QStringLiteral("1,200"));
  // A name typed without an extension gets the chosen format's.
  TFileDialogSeam::QueueFileName(QString::fromStdString((Env.Folder / "plain").string()), 2);
  Env.List->Btn_SaveResultClick();
  EXPECT_TRUE(std::filesystem::exists(Env.Folder / "plain.json"));
}

TEST_F(ResultFile, LinesThatDoNotFitAreNamedAndTheRestLoads) {
  const std::string link = "magnet:?xt=urn:btih:" + std::string(40, 'A');
  struct TCase {
    const char* File;
    std::string Content;
    std::vector<qsizetype> Bad;
    std::vector<int> Hits; // per group
  };
  const TCase cases[] = {
      {.File = "bad.txt",
       .Content = "a stray hit " + link +
                  " 2024-01-01 1 GB 3\r\n" // before any group
                  "( G1 )\r\n"
                  "one " +
                  link +
                  " 2024-01-01 1 GB 3\r\n"
                  "no link at all\r\n"
                  "\r\n"
                  "two " +
                  link +
                  " 2024-01-01 5\r\n" // no size
                  "three " +
                  link +
                  " 2024-01-01 1.5 GB 4\r\n"
                  "( G2 )\n"
                  "four " +
                  link + "  GB 9\n", // an empty date, as a site may leave it
       .Bad = {1, 4, 6},
       .Hits = {2, 1}},
      {.File = "bad.csv",
       .Content = "name,magnet,date,size,popularity,engine,home,group\r\n"
                  "one," +
                  link +
                  ",2024-01-01,1 GB,3,Ostrel,h,G1\r\n"
                  "short,row\r\n"
                  "\"multi\r\nline\"," +
                  link +
                  ",d,s,p,e,h,G1\r\n"
                  "not a link,http://x,d,s,p,e,h,G1\r\n"
                  "\"open quote," +
                  link + ",d,s,p,e,h,G2\r\n",
       .Bad = {3, 6, 7},
       .Hits = {2}},
      {.File = "bad.json",
       .Content = "[\n{\"name\":\"one\",\"magnet\":\"" + link +
                  "\",\"group\":\"G1\"},\n"
                  "{\"name\":\"broken\",\n"
                  "{\"name\":\"no link\",\"magnet\":\"x\"},\n"
                  "{\"name\":\"two\",\"magnet\":\"" +
                  link + "\",\"popularity\":42}\n]\n",
       .Bad = {3, 4},
       .Hits = {1, 1}},
  };
  for (const TCase& c : cases) {
    const std::filesystem::path file = Env.Folder.Write(c.File, c.Content);
    Open(file);
    const QStringList boxes = TSearchEnv::Boxes();
    QStringList numbers;
    for (const qsizetype line : c.Bad)
      numbers << QString::number(line);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("warning: ") + QString::fromStdString(file.string()) +
                                 QStringLiteral("\r\n以下行无法读取, 已跳过: 第 ") +
                                 numbers.join(QStringLiteral(", ")) + QStringLiteral(" 行")})
        << c.File;
    std::vector<int> hits;
    for (int g = 0; g < Env.Model().GroupCount(); ++g)
      hits.push_back(Env.Model().ChildCount(Env.Model().GroupAt(g)));
    EXPECT_EQ(hits, c.Hits) << c.File;
    ClearAll();
  }

  // The rule's fields, and a hit without a group caption in JSON going under the file's name.
  const TResultReadout text = ReadResults("( G )\r\nname with blanks " + QByteArray::fromStdString(link) +
                                              " 2024-01-01 12:00 1.2 GB 77\r\n",
                                          TResultFormat::Text, QString());
  ASSERT_EQ(text.Groups.size(), 1u);
  ASSERT_EQ(text.Groups[0].Hits.size(), 1u);
  const TSavedHit& hit = text.Groups[0].Hits[0];
  EXPECT_EQ(hit.Name, QStringLiteral("name with blanks"));
  EXPECT_EQ(hit.Date, QStringLiteral("2024-01-01")) << "the token after the link";
  EXPECT_EQ(hit.Size, QStringLiteral("12:00 1.2 GB")) << "a blank in a date moves into the size";
  EXPECT_EQ(hit.Popularity, QStringLiteral("77"));
  const TResultReadout lines = ReadResults(
      QByteArray::fromStdString("{\"name\":\"cli\",\"magnet\":\"" + link + "\",\"engine\":\"Ostrel\"}\n"),
      TResultFormat::Json, QStringLiteral("saved"));
  ASSERT_EQ(lines.Groups.size(), 1u);
  EXPECT_EQ(lines.Groups[0].Caption, QStringLiteral("saved"));
  EXPECT_EQ(lines.Groups[0].Hits[0].Engine, QStringLiteral("Ostrel"));

  // A file that cannot be read at all.
  Env.Folder.MakeFolder("folder.csv");
  Open(Env.Folder / "folder.csv");
  const QStringList boxes = TSearchEnv::Boxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("error: 打开失败: "))) << boxes[0].toStdString();
  EXPECT_EQ(Env.Model().GroupCount(), 0);
}

TEST_F(ResultFile, FilterSortAndMergeNeverChangeWhatSaveWrites) {
  std::vector<TSearchResultTag> hits = AwkwardHits();
  hits.push_back(MakeTag("Ubuntu again", "magnet:?xt=urn:btih:" + std::string(40, 'a'), "昨天", "?", "n/a"));
  Finished(QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"), hits);
  Finished(QStringLiteral("Nimbrel磁力引擎 - ubuntu 1 页"), AwkwardHits(), QStringLiteral("Nimbrel"));
  const std::string plain[] = {Save("plain.txt", 0), Save("plain.csv", 1), Save("plain.json", 2)};

  QLineEdit* filter = Env.List->Edit_Filter;
  filter->setFocus();
  QTest::keyClicks(filter, QStringLiteral("ubuntu -again"));
  Env.View().expandAll();
  EXPECT_EQ(Env.HitTexts(0), QStringList{QStringLiteral("Ubuntu 22.04 Desktop amd64")});
  EXPECT_EQ(Env.GroupCaptions(), (QStringList{QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页 (1 / 4)"),
                                              QStringLiteral("Nimbrel磁力引擎 - ubuntu 1 页 (1 / 3)")}));
  EXPECT_EQ(Env.Status->currentMessage(), QStringLiteral("筛选结果- 2 / 7"));
  Env.List->SetMergeDuplicates(true);
  EXPECT_EQ(Env.HitTexts(1), QStringList()) << "the same hash came first from Ostrel";
  ClickHeader(TSearchResultModel::kColumnSize);
  EXPECT_EQ(Save("filtered.txt", 0), plain[0]);
  EXPECT_EQ(Save("filtered.csv", 1), plain[1]);
  EXPECT_EQ(Save("filtered.json", 2), plain[2]);

  // Esc empties the field; the merged duplicates stay hidden.
  QTest::keyClick(filter, Qt::Key_Escape);
  EXPECT_TRUE(filter->text().isEmpty());
  EXPECT_EQ(Env.Model().ShownHitCount(), 3) << "every Nimbrel hit came first from Ostrel";
  EXPECT_EQ(Env.Status->currentMessage(), QStringLiteral("筛选结果- 3 / 7"));
}

TEST_F(ResultFile, HeaderClicksSortEachGroupAndTheThirdReturnsToPageOrder) {
  Finished(QStringLiteral("A"), {MakeTag("b", "magnet:?b", "2024-01-01", "2 GB", "5"),
                                 MakeTag("c", "magnet:?c", "bad date", "unknown", "n/a"),
                                 MakeTag("a", "magnet:?a", "2023-01-01", "700 MB", "50")});
  Finished(QStringLiteral("B"), {MakeTag("y", "magnet:?y", "2022-05-05", "1 KB", "1"),
                                 MakeTag("x", "magnet:?x", "2021-05-05", "1 MB", "2")});
  Env.View().expandAll();
  QHeaderView* header = Env.View().header();
  struct TStep {
    int Column;
    std::vector<const char*> A, B;
    bool Indicator;
    Qt::SortOrder Order = Qt::AscendingOrder;
  };
  const auto texts = [](const std::vector<const char*>& names) {
    QStringList list;
    for (const char* name : names)
      list << Q(name);
    return list;
  };
  const TStep steps[] = {
      {TSearchResultModel::kColumnSize, {"a", "b", "c"}, {"y", "x"}, true, Qt::AscendingOrder},
      {TSearchResultModel::kColumnSize, {"b", "a", "c"}, {"x", "y"}, true, Qt::DescendingOrder},
      {TSearchResultModel::kColumnSize, {"b", "c", "a"}, {"y", "x"}, false},
      {TSearchResultModel::kColumnNumber, {"b", "a", "c"}, {"y", "x"}, true, Qt::AscendingOrder},
      {TSearchResultModel::kColumnDate, {"a", "b", "c"}, {"x", "y"}, true, Qt::AscendingOrder},
      {TSearchResultModel::kColumnName, {"a", "b", "c"}, {"x", "y"}, true, Qt::AscendingOrder},
  };
  for (const TStep& step : steps) {
    ClickHeader(step.Column);
    EXPECT_EQ(Env.HitTexts(0), texts(step.A)) << step.Column;
    EXPECT_EQ(Env.HitTexts(1), texts(step.B)) << step.Column;
    EXPECT_EQ(header->isSortIndicatorShown(), step.Indicator);
    if (step.Indicator) {
      EXPECT_EQ(header->sortIndicatorSection(), step.Column);
      EXPECT_EQ(header->sortIndicatorOrder(), step.Order);
    }
  }
  EXPECT_EQ(Env.GroupCaptions(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}))
      << "groups keep their order";

  // A row picked while sorted is the row the commands act on.
  Env.ClickRow(0, Env.Model().index(0, 0));
  QTest::keyClick(&Env.View(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("magnet:?a"));
  QTest::keyClick(&Env.View(), Qt::Key_Delete);
  EXPECT_EQ(Env.HitTexts(0), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
}

} // namespace
