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

// Fixture that builds the search environment with no engines, puts the model under a fatal
// QAbstractItemModelTester and shows the window. Env is declared before Tester, so Env is built
// first and destroyed last. The tester therefore never outlives the model it watches.
class ResultFile : public ::testing::Test {
protected:
  // Tester is created in the body because it needs Env.Model(), and Env is constructed by then.
  ResultFile() : Env({.Engines = TEngines::None}) {
    // In Fatal mode, a breach of the model contract stops the test at the insert, removal or reset
    // that caused it, not at a later check.
    Tester = std::make_unique<QAbstractItemModelTester>(
        &Env.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The window must be shown and exposed so that the header has real section positions and the
    // synthetic mouse clicks in ClickHeader reach it.
    Env.Window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Env.Window.get()));
  }

  /// A finished search of `hits` under `caption`, as a search run adds it.
  TNodeHandle Finished(const QString& caption, const std::vector<TSearchResultTag>& hits,
                       const QString& engine = QStringLiteral("Ostrel")) {
    // The same three steps a search run takes: add the group row, feed each hit, then complete
    // with success. A completed group is the kind that the save command writes and that a reopen
    // restores.
    const TNodeHandle group = Env.List->AddSearchResultNode(caption, 5);
    for (const TSearchResultTag& hit : hits)
      Env.List->OnSearchResult(group, hit, engine, QStringLiteral("http://127.0.0.1:8080/") + engine);
    Env.List->OnSearchComplete(group, true);
    return group;
  }
  /// Saves through the tool bar command in the format of filter `filter` and returns the file's bytes.
  std::string Save(const std::string& name, int filter = 0) {
    // The queued answer is used by the next file dialog: the full path in the test folder and the
    // filter index. The cases use 0 for text, 1 for CSV and 2 for JSON. If the save writes
    // nothing, Read returns empty bytes.
    TFileDialogSeam::QueueFileName(QString::fromStdString((Env.Folder / name).string()), filter);
    Env.List->Btn_SaveResultClick();
    return Env.Folder.Read(name);
  }
  /// Opens a file through the tool bar command.
  void Open(const std::filesystem::path& file) {
    // No filter is queued here, since opening picks the format from the file itself.
    TFileDialogSeam::QueueFileName(QString::fromStdString(file.string()));
    Env.List->Btn_OpenResultClick();
  }
  void ClearAll() {
    // Clearing a non-empty list asks first; answering yes empties it. Boxes() is then drained so
    // the question does not show up in the next check of the shown boxes.
    TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
    Env.List->Btn_ClearClick();
    (void)TSearchEnv::Boxes();
  }
  void ClickHeader(int column) {
    QHeaderView* header = Env.View().header();
    // The click lands 10 pixels right of the section's left edge and halfway down the header.
    // sectionViewportPosition follows moved sections and scrolling, so the right column is hit.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
  }

  TSearchEnv Env;
  std::unique_ptr<QAbstractItemModelTester> Tester;
};

// Names with blanks, commas, quotes, line breaks and Chinese text, in two groups of two engines.
std::vector<TSearchResultTag> AwkwardHits() {
  // The second hit's link has a comma in its dn part and its popularity is "1,200". The CSV writer
  // must quote both cells, as the byte check after the loop shows.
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
  // The second group has a name with a CR LF break and a name that is a lone quote. Its second
  // link carries a 32-character hash instead of 40.
  std::vector<TSearchResultTag> second = {
      MakeTag("two\r\nlines", "magnet:?xt=urn:btih:" + std::string(40, 'D'), "2020-01-01", "1 GB", "5"),
      MakeTag("\"", "magnet:?xt=urn:btih:" + std::string(32, 'E'), "2020-01-02", "700 MB", "6")};
  // Each pass rebuilds the same two groups, because ClearAll empties the list between formats.
  const auto fill = [&] {
    Finished(QStringLiteral("Ostrel磁力引擎 - ubuntu, \"电影\" 1 页"), AwkwardHits());
    Finished(QStringLiteral("Nimbrel磁力引擎 - 电影 2 页"), second, QStringLiteral("Nimbrel"));
  };
  fill();
  // Taken once, before any save. Every format's reopened groups are compared against this.
  const std::vector<TSavedGroup> before = Env.List->SavedGroups();
  ASSERT_EQ(before.size(), 2u);
  ClearAll();

  struct TCase {
    const char* File;
    int Filter;
    bool Exact; // every field back as it was, engine and home included
  };
  // The extension's case differs between cases on purpose ("TXT" against "csv"). Only the text
  // format drops engine and home, so only it is inexact.
  const TCase cases[] = {
      {.File = "results.TXT", .Filter = 0, .Exact = false},
      {.File = "results.csv", .Filter = 1, .Exact = true},
      {.File = "results.json", .Filter = 2, .Exact = true},
  };
  for (const TCase& c : cases) {
    fill();
    const std::string bytes = Save(c.File, c.Filter);
    // When nothing was written, the failure message also shows the boxes the save raised.
    ASSERT_FALSE(bytes.empty()) << c.File << TSearchEnv::Boxes().join(u'|').toStdString();
    ClearAll();
    Open(Env.Folder / c.File);
    // An empty box list on opening means no line was refused as unreadable.
    EXPECT_TRUE(TSearchEnv::Boxes().isEmpty()) << c.File;
    const std::vector<TSavedGroup> after = Env.List->SavedGroups();
    ASSERT_EQ(after.size(), before.size()) << c.File;
    for (std::size_t g = 0; g < before.size(); ++g) {
      EXPECT_EQ(after[g].Caption, before[g].Caption) << c.File;
      ASSERT_EQ(after[g].Hits.size(), before[g].Hits.size()) << c.File;
      for (std::size_t h = 0; h < before[g].Hits.size(); ++h) {
        // The expected hit starts as the saved one. For the text file, it is reduced to what a
        // one-line format can carry.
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
    // Reopened groups are entered in ParentNodes like finished searches, so a further save
    // includes them.
    EXPECT_EQ(Env.List->ParentNodes().Length(), 2) << "opened groups save again";
    // The first group row shows its caption exactly, with its comma, quotes and Chinese text.
    EXPECT_EQ(Env.Model().IndexOf(Env.Model().GroupAt(0)).data().toString(), before[0].Caption);
    ClearAll();
  }

  // The bytes of the two new formats, for the first hits.
  Finished(QStringLiteral("G"), {AwkwardHits()[1]});
  // Exact CSV bytes: a header row, then one record, both ending in CR LF. A cell holding a comma
  // or quote is quoted with inner quotes doubled, so `a, b, "quoted" and, more` becomes `"a, b,
  // ""quoted"" and, more"`. The link and "1,200" are quoted for their commas, while date and size
  // are written bare.
  EXPECT_EQ(Save("one.csv", 1),
            "name,magnet,date,size,popularity,engine,home,group\r\n"
            "\"a, b, \"\"quoted\"\" and, more\",\"magnet:?xt=urn:btih:" +
                std::string(40, 'B') +
                "&dn=a,b\",2023-01-02,12.5 MB,\"1,200\",Ostrel,http://127.0.0.1:8080/Ostrel,G\r\n");
  // QJsonDocument parses a QByteArray, so the saved std::string is converted first.
  const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(Save("one.json", 2)));
  ASSERT_TRUE(json.isArray());
  const QJsonObject object = json.array().at(0).toObject();
  // QJsonObject::keys() returns the keys in sorted order. This checks the set of eight fields, not
  // the order they were written in.
  EXPECT_EQ(object.keys(),
            (QStringList{QStringLiteral("date"), QStringLiteral("engine"), QStringLiteral("group"),
                         QStringLiteral("home"), QStringLiteral("magnet"), QStringLiteral("name"),
                         QStringLiteral("popularity"), QStringLiteral("size")}));
  // Popularity stays the site's text: "1,200" is a string, not the number 1200.
  EXPECT_EQ(object.value(QStringLiteral("popularity")).toString(), QStringLiteral("1,200"));
  // A name typed without an extension gets the chosen format's.
  TFileDialogSeam::QueueFileName(QString::fromStdString((Env.Folder / "plain").string()), 2);
  // Filter 2 with the bare name "plain" must produce plain.json.
  Env.List->Btn_SaveResultClick();
  EXPECT_TRUE(std::filesystem::exists(Env.Folder / "plain.json"));
}

// Runs without the fixture, calling WriteResults and ReadResults directly. A cell that starts with
// =, +, -, @, tab or CR gets one leading quote, even after quotes it already has. "'=already"
// becomes "''=already", while "'quoted name", "'" and "a=b" stay as they are. The reader removes
// exactly one quote where this rule added one.
TEST(ResultFileCsv, FormulaCellsAreWrittenAsTextAndReadBackAsTheyWere) {
  struct TCase {
    const char* Name;
    const char* Cell; // the name's cell as written, before CSV quoting
  };
  const TCase cases[] = {
      {"=HYPERLINK(A1)", "'=HYPERLINK(A1)"},
      {"+1+2", "'+1+2"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tcmd", "'\tcmd"},
      {"\rcmd", "'\rcmd"},
      {"'quoted name", "'quoted name"},
      {"'=already", "''=already"},
      {"''-two", "'''-two"},
      {"'", "'"},
      {"a=b", "a=b"},
      {"", ""},
  };
  const QString link = QStringLiteral("magnet:?xt=urn:btih:") + QString(40, u'A');
  for (const TCase& c : cases) {
    // The name also fills the caption and the size, so those cells pass through the same guard.
    // The date "-" and popularity "@1" must come out as "'-" and "'@1".
    const QString name = QString::fromUtf8(c.Name);
    // The group caption and the other fields take the same guard.
    const std::vector<TSavedGroup> groups = {
        {name, {TSavedHit{name, link, QStringLiteral("-"), name, QStringLiteral("@1"), {}, {}}}}};
    const QByteArray bytes = WriteResults(groups, TResultFormat::Csv);
    // Skips the header row: the record starts after the first line feed.
    const QByteArray record = bytes.mid(bytes.indexOf('\n') + 1);
    // A quoted name cell runs from after its opening quote to the first `",`; an unquoted one runs
    // to the first comma. The cell is compared as written, with doubled quotes still in it.
    const QByteArray cell =
        record.startsWith('"') ? record.mid(1, record.indexOf("\",") - 1) : record.left(record.indexOf(','));
    EXPECT_EQ(cell, QByteArray(c.Cell)) << c.Name;
    EXPECT_TRUE(record.contains(",'-,")) << c.Name << record.toStdString();
    EXPECT_TRUE(record.contains(",'@1,")) << c.Name << record.toStdString();
    // "x" plays the file name, which is used as the caption for a group that has none.
    const TResultReadout readout = ReadResults(bytes, TResultFormat::Csv, QStringLiteral("x"));
    EXPECT_TRUE(readout.BadLines.empty()) << c.Name;
    // Everything reads back as it was, except an empty caption, which becomes the fallback "x".
    const std::vector<TSavedGroup> expected = {{name.isEmpty() ? QStringLiteral("x") : name, groups[0].Hits}};
    EXPECT_EQ(readout.Groups, expected) << c.Name;
  }

  // A file written before the guard: cells that start with a quote or a formula sign read as they are.
  const TResultReadout old = ReadResults(
      "name,magnet,date,size,popularity,engine,home,group\r\n'name,magnet:?x,=1,-2,+3,@e,'h,G\r\n",
      TResultFormat::Csv, QString());
  ASSERT_EQ(old.Groups.size(), 1u);
  // In this old file, "'name" and "'h" keep their quote because no formula sign follows it. "=1",
  // "-2", "+3" and "@e" carry no added quote, so nothing is stripped.
  EXPECT_EQ(
      old.Groups[0].Hits[0],
      (TSavedHit{QStringLiteral("'name"), QStringLiteral("magnet:?x"), QStringLiteral("=1"),
                 QStringLiteral("-2"), QStringLiteral("+3"), QStringLiteral("@e"), QStringLiteral("'h")}));
}

// An extension typed in any case picks the format over the dialog's filter. Only a bare name takes
// the filter's format and extension. A text file starts with its "( G )" group line, a JSON file
// with "[" and a line break.
TEST_F(ResultFile, ATypedExtensionDecidesTheFormatAndTheFilterOnlyForABareName) {
  struct TCase {
    const char* Typed;
    int Filter;
    const char* Written; // the file that appears
    const char* Start;   // how its bytes begin
  };
  const TCase cases[] = {
      {"typed.csv", 0, "typed.csv", "name,magnet,"},
      {"typed.JSON", 0, "typed.JSON", "[\n{"},
      {"typed.json", 1, "typed.json", "[\n{"},
      {"typed.TXT", 2, "typed.TXT", "( G )\r\n"},
      {"typed.Csv", 2, "typed.Csv", "name,magnet,"},
      {"bare", 1, "bare.csv", "name,magnet,"},
      {"bare2", 2, "bare2.json", "[\n{"},
      {"bare3", 0, "bare3.TXT", "( G )\r\n"},
  };
  // A single group named "G", so the text file's first line is "( G )" followed by CR LF.
  Finished(QStringLiteral("G"), AwkwardHits());
  const std::vector<TSavedGroup> before = Env.List->SavedGroups();
  for (const TCase& c : cases) {
    TFileDialogSeam::QueueFileName(QString::fromStdString((Env.Folder / c.Typed).string()), c.Filter);
    Env.List->Btn_SaveResultClick();
    EXPECT_TRUE(TSearchEnv::Boxes().isEmpty()) << c.Typed;
    ASSERT_TRUE(std::filesystem::exists(Env.Folder / c.Written)) << c.Typed;
    // Checking the first bytes is enough to tell the three formats apart.
    EXPECT_TRUE(Env.Folder.Read(c.Written).starts_with(c.Start)) << c.Typed << " " << c.Filter;
  }
  // Each opens again with every hit.
  ClearAll();
  // Each file from the first loop is opened on an empty list, and the list is cleared again after
  // each one.
  for (const TCase& c : cases) {
    Open(Env.Folder / c.Written);
    EXPECT_TRUE(TSearchEnv::Boxes().isEmpty()) << c.Written;
    const std::vector<TSavedGroup> after = Env.List->SavedGroups();
    ASSERT_EQ(after.size(), 1u) << c.Written;
    EXPECT_EQ(after[0].Hits.size(), before[0].Hits.size()) << c.Written;
    // Hit 1 has the commas and quotes that CSV must escape. It needs no one-line reduction, so
    // every format gives it back unchanged.
    EXPECT_EQ(after[0].Hits[1].Name, before[0].Hits[1].Name) << c.Written;
    ClearAll();
  }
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
    // Write puts the raw content in the test folder and returns its path.
    const std::filesystem::path file = Env.Folder.Write(c.File, c.Content);
    Open(file);
    const QStringList boxes = TSearchEnv::Boxes();
    QStringList numbers;
    for (const qsizetype line : c.Bad)
      numbers << QString::number(line);
    // A single warning names the file, then after CR LF lists the skipped line numbers joined by
    // ", ".
    EXPECT_EQ(boxes, QStringList{QStringLiteral("warning: ") + QString::fromStdString(file.string()) +
                                 QStringLiteral("\r\n以下行无法读取, 已跳过: 第 ") +
                                 numbers.join(QStringLiteral(", ")) + QStringLiteral(" 行")})
        << c.File;
    std::vector<int> hits;
    // Counts each group row's children in model order; a group with no loaded hits would show as
    // 0.
    for (int g = 0; g < Env.Model().GroupCount(); ++g)
      hits.push_back(Env.Model().ChildCount(Env.Model().GroupAt(g)));
    EXPECT_EQ(hits, c.Hits) << c.File;
    ClearAll();
  }

  // The rule's fields, and a hit without a group caption in JSON going under the file's name.
  const TResultReadout text = ReadResults("( G )\r\nname with blanks " + QByteArray::fromStdString(link) +
                                              " 2024-01-01 12:00 1.2 GB 77\r\n",
                                          TResultFormat::Text, QString());
  // The text rule: the name is everything before the link, the date is the one token after it and
  // popularity is the last token. The size is everything between date and popularity. So
  // "2024-01-01 12:00 1.2 GB 77" gives date "2024-01-01", size "12:00 1.2 GB" and popularity "77".
  ASSERT_EQ(text.Groups.size(), 1u);
  ASSERT_EQ(text.Groups[0].Hits.size(), 1u);
  const TSavedHit& hit = text.Groups[0].Hits[0];
  EXPECT_EQ(hit.Name, QStringLiteral("name with blanks"));
  EXPECT_EQ(hit.Date, QStringLiteral("2024-01-01")) << "the token after the link";
  EXPECT_EQ(hit.Size, QStringLiteral("12:00 1.2 GB")) << "a blank in a date moves into the size";
  EXPECT_EQ(hit.Popularity, QStringLiteral("77"));
  // JSON lines with no enclosing array also read. A hit with no group goes under the name passed
  // in, here "saved".
  const TResultReadout lines = ReadResults(
      QByteArray::fromStdString("{\"name\":\"cli\",\"magnet\":\"" + link + "\",\"engine\":\"Ostrel\"}\n"),
      TResultFormat::Json, QStringLiteral("saved"));
  ASSERT_EQ(lines.Groups.size(), 1u);
  EXPECT_EQ(lines.Groups[0].Caption, QStringLiteral("saved"));
  EXPECT_EQ(lines.Groups[0].Hits[0].Engine, QStringLiteral("Ostrel"));

  // A file that cannot be read at all.
  Env.Folder.MakeFolder("folder.csv");
  // A folder named like a CSV file cannot be read. The open fails with a single error box and
  // nothing loads.
  Open(Env.Folder / "folder.csv");
  const QStringList boxes = TSearchEnv::Boxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("error: 打开失败: "))) << boxes[0].toStdString();
  EXPECT_EQ(Env.Model().GroupCount(), 0);
}

// Whatever pieces the file arrives in, the reading is the same, and no line, record or element is held
// beyond the bound: an overlong one is a line that does not fit, and the lines around it still load.
TEST(ResultFileReader, ReadsInPiecesAndHoldsNoMoreThanOneBoundedRecord) {
  const std::string link = "magnet:?xt=urn:btih:" + std::string(40, 'A');
  const std::string big(kMaxResultRecordBytes * 3, 'x');
  const std::string commas(kMaxResultRecordBytes * 3, ',');
  const std::string blanks(kMaxResultRecordBytes * 3, ' ');
  struct TCase {
    const char* Name;
    TResultFormat Format;
    std::string Content;
    std::vector<qsizetype> Bad;
    std::size_t Hits;
  };
  const std::string csvHead = "name,magnet,date,size,popularity,engine,home,group\r\n";
  const std::string csvHit = "one," + link + ",d,s,p,e,h,G\r\n";
  const std::string jsonHit = "{\"name\":\"one\",\"magnet\":\"" + link + "\",\"group\":\"G\"}";
  const TCase cases[] = {
      {"text, a long line",
       TResultFormat::Text,
       "( G )\r\none " + link + " d 1 GB 3\r\n" + big + "\r\ntwo " + link + " d 1 GB 3\r\n",
       {3},
       2},
      {"text, a long hit line",
       TResultFormat::Text,
       "( G )\r\n" + big + " " + link + " d 1 GB 3\r\ntwo " + link + " d 1 GB 3",
       {2},
       1},
      {"text, blanks", TResultFormat::Text, "( G )\n" + blanks + "\nx " + link + " d s p\n", {2}, 1},
      {"CSV, commas", TResultFormat::Csv, csvHead + csvHit + commas + "\r\n" + csvHit, {3}, 2},
      {"CSV, a long quoted field",
       TResultFormat::Csv,
       csvHead + "\"" + big + "\r\n\"," + link + ",d,s,p,e,h,G\r\n" + csvHit,
       {2},
       1},
      {"CSV, a quote left open", TResultFormat::Csv, csvHead + csvHit + "\"" + big + "\r\n" + csvHit, {3}, 1},
      {"CSV, a BOM and no header", TResultFormat::Csv, "\xEF\xBB\xBF" + csvHit + csvHit, {}, 2},
      {"JSON lines, a long line", TResultFormat::Json, jsonHit + "\n" + big + "\n" + jsonHit + "\n", {2}, 2},
      {"JSON array, a long string",
       TResultFormat::Json,
       "[\n" + jsonHit + ",\n{\"name\":\"" + big + "\",\"magnet\":\"" + link + "\"},\n" + jsonHit + "\n]\n",
       {3},
       2},
      {"JSON array, pretty and with a scalar",
       TResultFormat::Json,
       "\xEF\xBB\xBF[\n  {\n    \"name\": \"one\",\n    \"magnet\": \"" + link +
           "\"\n  },\n  5,\n  [1, 2],\n  {\"name\": \"two\", \"magnet\": \"" + link + "\"}\n]\n",
       {6, 7},
       2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArrayView bytes(c.Content.data(), static_cast<qsizetype>(c.Content.size()));
    // The one-call reading is the reference that every piecewise reading must match.
    const TResultReadout whole = ReadResults(bytes, c.Format, QStringLiteral("file"));
    EXPECT_EQ(whole.BadLines, c.Bad);
    std::size_t hits = 0;
    for (const TSavedGroup& group : whole.Groups)
      hits += group.Hits.size();
    EXPECT_EQ(hits, c.Hits);
    // Pieces of 1, 7, 4096 and 65536 bytes cut lines, quotes and UTF-8 characters in different
    // places. Byte-at-a-time feeding is skipped for inputs over 100 000 bytes.
    for (const qsizetype piece : {qsizetype{1}, qsizetype{7}, qsizetype{4096}, qsizetype{65536}}) {
      if (piece == 1 && bytes.size() > 100'000)
        continue;
      struct TCollect final : TResultSink {
        TResultReadout Readout;
        void Group(const QString& caption) override { Readout.Groups.push_back(TSavedGroup{caption, {}}); }
        // Hit appends to the latest group, so this sink depends on the reader sending Group before
        // any Hit.
        void Hit(TSavedHit&& hit) override { Readout.Groups.back().Hits.push_back(std::move(hit)); }
        void BadLine(qsizetype line) override { Readout.BadLines.push_back(line); }
      } collect;
      // Two passes over the same bytes. The scan must Finish before JsonArray() is asked, because
      // the reader is built with that answer and cannot learn it while reading.
      TResultScan scan(c.Format);
      for (qsizetype at = 0; at < bytes.size(); at += piece)
        scan.Feed(bytes.sliced(at, std::min(piece, bytes.size() - at)));
      scan.Finish();
      TResultReader reader(c.Format, QStringLiteral("file"), scan.JsonArray(), collect);
      for (qsizetype at = 0; at < bytes.size(); at += piece)
        reader.Feed(bytes.sliced(at, std::min(piece, bytes.size() - at)));
      reader.Finish();
      EXPECT_EQ(collect.Readout.Groups, whole.Groups) << piece;
      EXPECT_EQ(collect.Readout.BadLines, whole.BadLines) << piece;
      // The reader may hold at most one record's bound, however the input is split and however
      // long its lines are.
      EXPECT_LE(reader.PeakHeldBytes(), kMaxResultRecordBytes) << piece;
      // Rows() is an upper count: it is never below the number of hits that actually load.
      EXPECT_GE(scan.Rows(), static_cast<qsizetype>(c.Hits)) << piece;
    }
  }
}

TEST_F(ResultFile, AFileTooLargeForTheListIsRefusedBeforeAnythingLoads) {
  const std::string link = "magnet:?xt=urn:btih:" + std::string(40, 'A');
  std::string text = "( G1 )\r\n";
  for (int i = 0; i < 4; ++i)
    text += "hit " + link + " 2024-01-01 1 GB 3\r\n";
  // Two group lines plus five hit lines make the 7 rows that ReopenRowLimit is compared with.
  text += "( G2 )\r\nlast " + link + " 2024-01-01 1 GB 3\r\n"; // 7 rows
  const std::filesystem::path file = Env.Folder.Write("seven.txt", text);
  // A JSON array counts its elements, not its lines.
  std::string json = "[\n";
  // Each element spans four lines, yet counts as one row. Seven hits without a group also add one
  // group row under the file's name.
  for (int i = 0; i < 7; ++i)
    json += std::string(i == 0 ? "" : ",\n") + "{\n\"name\": \"n\",\n\"magnet\": \"" + link + "\"\n}";
  json += "\n]\n";
  const std::filesystem::path jsonFile = Env.Folder.Write("seven.json", json);
  // With a limit of 6, both files exceed it and are refused before anything enters the list.
  Env.List->ReopenRowLimit = 6;
  for (const std::filesystem::path& f : {file, jsonFile}) {
    Open(f);
    const QStringList boxes = TSearchEnv::Boxes();
    ASSERT_EQ(boxes.size(), 1) << f;
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("error: 打开失败: ") + QString::fromStdString(f.string())))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("文件太大"))) << boxes[0].toStdString();
    EXPECT_EQ(Env.Model().GroupCount(), 0) << "nothing loaded";
    EXPECT_EQ(Env.List->ParentNodes().Length(), 0);
  }
  // Exactly 7 rows fits: the text file loads its 2 groups and 5 hits.
  Env.List->ReopenRowLimit = 7;
  Open(file);
  EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
  EXPECT_EQ(Env.Model().GroupCount(), 2);
  EXPECT_EQ(Env.Model().HitCount(), 5);
  // The rows already in the list count too.
  Open(jsonFile);
  // The list already holds 7 rows. The JSON file's 7 hits plus its group row make 15, which is
  // over the limit of 7.
  const QStringList boxes = TSearchEnv::Boxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("文件太大"))) << boxes[0].toStdString();
  EXPECT_EQ(Env.Model().GroupCount(), 2);
  // 7 rows already in the list, plus 7 hits and their one group row, is 15, so this limit just
  // fits. The hit count becomes 5 + 7 = 12.
  Env.List->ReopenRowLimit = 7 + 7 + 1;
  Open(jsonFile);
  EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
  EXPECT_EQ(Env.Model().HitCount(), 12);
}

// Many groups come back whole and in order, each a finished search that saves again.
TEST_F(ResultFile, ManyGroupsReopenInOrder) {
  // Each group holds one hit, so the open inserts 40 000 rows.
  constexpr int kGroups = 20000;
  std::vector<TSavedGroup> groups;
  for (int g = 0; g < kGroups; ++g)
    groups.push_back(TSavedGroup{QStringLiteral("G%1").arg(g),
                                 {TSavedHit{QStringLiteral("n%1").arg(g),
                                            QStringLiteral("magnet:?xt=urn:btih:%1").arg(g),
                                            QStringLiteral("d"),
                                            QStringLiteral("1 GB"),
                                            QStringLiteral("1"),
                                            {},
                                            {}}}});
  // The text format carries no engine or home, so the input leaves both empty to make the round
  // trip exact.
  const QByteArray bytes = WriteResults(groups, TResultFormat::Text);
  const std::filesystem::path file = Env.Folder.Write("many.txt", bytes.toStdString());
  Tester.reset(); // checking the model at each of 40 000 insertions is not what this test is about
  Open(file);
  EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
  ASSERT_EQ(Env.List->ParentNodes().Length(), kGroups);
  // Comparing whole vectors checks both the content and the order of all 20 000 groups.
  EXPECT_EQ(Env.List->SavedGroups(), groups);
}

/// A device that keeps what it is given and the largest single write, or takes only part of a write
/// once `FailAt` bytes are reached.
class TPieceDevice : public QIODevice {
public:
  // Everything the device accepted, in order.
  QByteArray Bytes;
  // The size of the largest single write request, taken before any truncation.
  qint64 Largest = 0;
  // The byte count at which the device stops taking bytes; -1 means no limit.
  qint64 FailAt = -1;

protected:
  // Returning -1 makes any read fail; the device is for writing only.
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    Largest = std::max(Largest, size);
    // A write that would cross FailAt is cut to what fits, giving a short write. With FailAt at 2
    // pieces and 1.5 pieces already held, a 1-piece write is cut to 0.5. Once full, every later
    // write accepts 0 bytes.
    if (FailAt >= 0 && Bytes.size() + size > FailAt)
      size = FailAt - Bytes.size();
    Bytes.append(data, size);
    return size;
  }
};

// A long list is written as it is read off the rows, in pieces, never as one whole file; the bytes are
// those of the same groups written at once. A device that stops taking bytes fails the write.
TEST_F(ResultFile, SaveWritesALongListInPieces) {
  // 3000 hits of long names with commas, quotes and Chinese text, to make each format several
  // pieces long.
  std::vector<TSearchResultTag> hits;
  for (int i = 0; i < 3000; ++i) {
    hits.push_back(MakeTag("Ubuntu " + std::to_string(i) + " desktop, \"amd64\" \u7535\u5f71",
                           "magnet:?xt=urn:btih:" + std::to_string(1'000'000 + i), "2024-01-02", "1.5 GB",
                           std::to_string(i)));
  }
  Tester.reset(); // checking the model at each insertion is not what this test is about
  Finished(QStringLiteral("Ostrel - ubuntu 1 页"), hits);
  // The second group reuses the first 500 hits under another engine, so the groups hold duplicate
  // links.
  Finished(QStringLiteral("Nimbrel - ubuntu, \"1\" 页"), {hits.begin(), hits.begin() + 500},
           QStringLiteral("Nimbrel"));
  for (const TResultFormat format : {TResultFormat::Text, TResultFormat::Csv, TResultFormat::Json}) {
    // The same groups written in one call. The streamed output must be byte for byte equal to it.
    const QByteArray whole = WriteResults(Env.List->SavedGroups(), format);
    // The output must be over four pieces long, so that writing in pieces can be seen at all.
    ASSERT_GT(whole.size(), 4 * TResultWriter::kPieceBytes);
    TPieceDevice device;
    // Unbuffered, so the sizes that writeData sees are the writer's own writes.
    ASSERT_TRUE(device.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    EXPECT_TRUE(Env.List->WriteResultFile(device, format));
    EXPECT_EQ(device.Bytes, whole) << static_cast<int>(format);
    // No single write may exceed a piece by more than 1024 bytes, so the file is never handed over
    // as one whole buffer.
    EXPECT_LE(device.Largest, TResultWriter::kPieceBytes + 1024) << static_cast<int>(format);

    TPieceDevice full;
    full.FailAt = 2 * TResultWriter::kPieceBytes;
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // A short write must make WriteResultFile report failure rather than treat the file as
    // complete.
    EXPECT_FALSE(Env.List->WriteResultFile(full, format));
    EXPECT_LE(full.Bytes.size(), full.FailAt);
  }
}

TEST_F(ResultFile, FilterSortAndMergeNeverChangeWhatSaveWrites) {
  std::vector<TSearchResultTag> hits = AwkwardHits();
  // This hash differs from the first hit's only in letter case, and its date, size and popularity
  // are not parseable values.
  hits.push_back(MakeTag("Ubuntu again", "magnet:?xt=urn:btih:" + std::string(40, 'a'), "昨天", "?", "n/a"));
  Finished(QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"), hits);
  Finished(QStringLiteral("Nimbrel磁力引擎 - ubuntu 1 页"), AwkwardHits(), QStringLiteral("Nimbrel"));
  // The reference bytes, saved before any filter, sort or merge.
  const std::string plain[] = {Save("plain.txt", 0), Save("plain.csv", 1), Save("plain.json", 2)};

  QLineEdit* filter = Env.Filter();
  filter->setFocus();
  // "ubuntu" keeps matching hits without regard to case, and "-again" drops the fourth hit. That
  // leaves the first hit in each group: 1 of 4 and 1 of 3, so 2 of 7 overall.
  QTest::keyClicks(filter, QStringLiteral("ubuntu -again"));
  Env.View().expandAll();
  EXPECT_EQ(Env.HitTexts(0), QStringList{QStringLiteral("Ubuntu 22.04 Desktop amd64")});
  EXPECT_EQ(Env.GroupCaptions(), (QStringList{QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页 (1 / 4)"),
                                              QStringLiteral("Nimbrel磁力引擎 - ubuntu 1 页 (1 / 3)")}));
  EXPECT_EQ(Env.Status->currentMessage(), QStringLiteral("筛选结果- 2 / 7"));
  // The Nimbrel hit that matches carries a hash that Ostrel's group already has, so merging hides
  // it and leaves the second group empty.
  Env.List->SetMergeDuplicates(true);
  EXPECT_EQ(Env.HitTexts(1), QStringList()) << "the same hash came first from Ostrel";
  // A sort by size is also in effect during the saves that follow.
  ClickHeader(TSearchResultModel::kColumnSize);
  EXPECT_EQ(Save("filtered.txt", 0), plain[0]);
  EXPECT_EQ(Save("filtered.csv", 1), plain[1]);
  EXPECT_EQ(Save("filtered.json", 2), plain[2]);

  // Esc empties the field; the merged duplicates stay hidden.
  QTest::keyClick(filter, Qt::Key_Escape);
  // Esc empties the field but leaves merging on. Ostrel's fourth hit counts as a duplicate of its
  // first by hash, without regard to case, so 3 of 7 still show.
  EXPECT_TRUE(filter->text().isEmpty());
  EXPECT_EQ(Env.Model().ShownHitCount(), 3) << "every Nimbrel hit came first from Ostrel";
  EXPECT_EQ(Env.Status->currentMessage(), QStringLiteral("筛选结果- 3 / 7"));
}

TEST_F(ResultFile, HeaderClicksSortEachGroupAndTheThirdReturnsToPageOrder) {
  // Group A in page order is b, c, a. Its unparseable size, date and "n/a" value put c last in
  // every sorted order.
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
  // The first click on a column sorts ascending, the second descending, and the third restores
  // page order and hides the indicator. Sizes put a (700 MB) before b (2 GB), with c's "unknown"
  // last in both directions. Group B sorts on its own: y (1 KB) before x (1 MB).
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
