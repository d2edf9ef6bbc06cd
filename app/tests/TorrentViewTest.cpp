// The torrent viewer and the torrent-to-magnet command, driven as a user meets them: the real dialog is
// shown and its widgets read; the file dialog and the message boxes are answered through their seams.

#include "FileDialogs.h"
#include "LuMessageBox.h"
#include "LuTorrentFile.h"
#include "MessageBoxSeam.h"
#include "TextAudit.h"
#include "torrent/Torrent2Magnet.h"
#include "torrent/TorrentFilesModel.h"
#include "torrent/TorrentViewForm.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Texts in failure messages as text, not as code units.
void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace {

// Turns a UTF-8 byte string, as the torrent texts here are written, into a QString, so expected
// labels can be built from the same bytes that went into the torrent.
QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

// Path of a file in the test data folder, whose location is fixed at build time by
// QUILLON_TEST_DATA_DIR.
QString DataFile(const char* name) {
  return QString::fromUtf8(QUILLON_TEST_DATA_DIR) + QLatin1Char('/') + QString::fromUtf8(name);
}

// Concatenates `count` copies of `text`; a count of zero or less gives an empty string.
std::string Repeat(std::string_view text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += text;
  return out;
}

// --- torrents made in the test -----------------------------------------------------------------------

std::string Str(std::string_view s) {
  // A bencoded byte string: its length in bytes, a colon, then the bytes. The length counts UTF-8
  // bytes, not characters, so Str("长") gives "3:长" and Str("announce") gives "8:announce".
  return std::to_string(s.size()) + ":" + std::string(s);
}

// A bencoded integer, e.g. Int(86400) gives "i86400e" and Int(-1) gives "i-1e".
std::string Int(std::int64_t v) {
  return "i" + std::to_string(v) + "e";
}

// One entry of a multi-file torrent's "files" list: the path elements, the last one being the file
// name, and the length in bytes.
struct TFileSpec {
  std::vector<std::string> Path;
  std::int64_t Length = 0;
};

// What Bencode writes. An empty CreatedBy and an unset CreationDate leave their keys out of the
// torrent altogether.
struct TTorrentSpec {
  std::string Name = "torrent";
  std::string CreatedBy;
  std::optional<std::int64_t> CreationDate;
  /// Several files: a "files" list. One file without a path: a single-file torrent of that length.
  std::vector<TFileSpec> Files;
  std::optional<std::int64_t> SingleLength;
};

// Builds a whole torrent as bytes. Keys are written in sorted order at both levels, as bencoded
// dictionaries require: announce, created by, creation date, info at the top; files or length,
// name, piece length, pieces inside info.
std::string Bencode(const TTorrentSpec& spec) {
  std::string out = "d" + Str("announce") + Str("http://tracker.example/announce");
  // An empty CreatedBy writes no "created by" key, so the viewer meets a torrent without one, not
  // one with an empty value.
  if (!spec.CreatedBy.empty())
    out += Str("created by") + Str(spec.CreatedBy);
  if (spec.CreationDate)
    out += Str("creation date") + Int(*spec.CreationDate);
  out += Str("info") + "d";
  // SingleLength wins over Files: with it set, the info dictionary is single-file and any Files
  // are ignored. With neither set, an empty "files" list is written, which is how the "no files"
  // case is made.
  if (spec.SingleLength) {
    out += Str("length") + Int(*spec.SingleLength);
  } else {
    out += Str("files") + "l";
    for (const TFileSpec& file : spec.Files) {
      // Each file is a dictionary of "length" then "path"; the "ee" after the path elements closes
      // first the path list and then the file's dictionary.
      out += "d" + Str("length") + Int(file.Length) + Str("path") + "l";
      for (const std::string& element : file.Path)
        out += Str(element);
      out += "ee";
    }
    // Closes the "files" list opened above.
    out += "e";
  }
  // A fixed piece length of 16384 and a "pieces" value of one 20-byte piece hash; the viewer's
  // labels and tree do not depend on them.
  out +=
      Str("name") + Str(spec.Name) + Str("piece length") + Int(16384) + Str("pieces") + Str(Repeat("A", 20));
  // The two closing "e"s end the info dictionary and then the outer one.
  return out + "ee";
}

// --- reading the dialog ----------------------------------------------------------------------------------

// The tree, one line per node in display order: two blanks per level, the cell texts of both columns
// ("name | size" for a file, "name/" for a folder node).
QStringList DumpTree(const QTreeView& tree, const TTorrentFilesModel& model, const QModelIndex& parent = {},
                     int depth = 0) {
  // Walks the model, not the view, depth first, so collapsed folders are listed too and the order
  // is the model's row order.
  QStringList lines;
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex name = model.index(row, 0, parent);
    const QModelIndex size = model.index(row, 1, parent);
    const TTorrentNode* node = model.Node(name);
    // Indents two blanks per depth: a file inside folder "a" reads "  x.txt | 2.93KB".
    QString line = QString(depth * 2, QLatin1Char(' ')) + name.data().toString();
    if (node->Kind == TTorrentNode::kFolder)
      line += QLatin1Char('/');
    // A folder row has no size text, so it ends with "/" and no " | " part.
    if (!size.data().toString().isEmpty())
      line += QStringLiteral(" | ") + size.data().toString();
    lines << line;
    // Children follow their parent straight away, so the flat list keeps the tree's shape.
    lines << DumpTree(tree, model, name, depth + 1);
  }
  return lines;
}

// Every node carries a picture: from the icon theme, else the style's own.
int NodesWithoutIcon(const TTorrentFilesModel& model, const QModelIndex& parent = {}) {
  // Counts, over the whole tree, the rows whose name cell has no decoration icon; the viewer tests
  // expect zero.
  int missing = 0;
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex name = model.index(row, 0, parent);
    if (name.data(Qt::DecorationRole).value<QIcon>().isNull())
      ++missing;
    missing += NodesWithoutIcon(model, name);
  }
  return missing;
}

// What the viewer showed at one moment, gathered by Read so that tests compare plain values after
// the dialog has closed.
struct TViewSnapshot {
  bool Shown = false; // on screen and modal when the event loop first ran
  QString Title;
  QString Video;
  QString CreateBy;
  QString CreateDate;
  QString Status;
  QStringList Tree;
  int MissingIcons = 0;
};

// The lookups by object name assume a TTorrentViewForm child layout with these names; the model
// must be a TTorrentFilesModel for DumpTree to reach its nodes.
TViewSnapshot Read(TTorrentViewForm& form) {
  TViewSnapshot shot;
  // Shown is true only while the form is both visible and the active modal widget, that is, from
  // inside its own modal loop.
  shot.Shown = form.isVisible() && QApplication::activeModalWidget() == &form;
  shot.Title = form.windowTitle();
  shot.Video = form.findChild<QLabel*>(QStringLiteral("Lab_Video"))->text();
  shot.CreateBy = form.findChild<QLabel*>(QStringLiteral("Lab_CreateBy"))->text();
  shot.CreateDate = form.findChild<QLabel*>(QStringLiteral("Lab_CreateDate"))->text();
  shot.Status = form.findChild<QLabel*>(QStringLiteral("StatusText"))->text();
  const auto* tree = form.findChild<QTreeView*>(QStringLiteral("FilesTree"));
  const auto* model = dynamic_cast<const TTorrentFilesModel*>(tree->model());
  shot.Tree = DumpTree(*tree, *model);
  shot.MissingIcons = NodesWithoutIcon(*model);
  return shot;
}

// Runs `open` (a call that shows the viewer modally) and reads the dialog once it is up, then closes it.
// A dialog that is not shown is read as it stands after `open` returns.
template <typename Open> TViewSnapshot View(TTorrentViewForm& form, Open open) {
  // The timer fires only once an event loop runs. When `open` shows the dialog, that is the
  // dialog's own loop, so the snapshot sees it up and accept() then ends the loop and lets `open`
  // return.
  TViewSnapshot shot;
  bool read = false;
  QTimer::singleShot(0, &form, [&] {
    shot = Read(form);
    read = true;
    form.accept();
  });
  open();
  // If `open` returned without entering a loop, for example because loading failed and no dialog
  // was shown, the queued read has not run yet; processing events here runs it, so the form is
  // read as `open` left it and Shown comes out false.
  if (!read)
    QCoreApplication::processEvents();
  return shot;
}

class TorrentViewTest : public ::testing::Test {
protected:
  // Both seams are enabled in every test, so message boxes and file dialogs are recorded instead
  // of shown, and the file dialog answers with queued names. Reset first so nothing from an
  // earlier test is left behind.
  void SetUp() override {
    TluMessageBoxSeam::Reset();
    TluMessageBoxSeam::Enable(true);
    TFileDialogSeam::Reset();
    TFileDialogSeam::Enable(true);
    ASSERT_TRUE(Folder.isValid());
  }
  void TearDown() override {
    TluMessageBoxSeam::Reset();
    TFileDialogSeam::Reset();
  }

  // Writes `bytes` into the temporary folder, replacing any earlier file of that name, so one name
  // can be reused case after case; a failed open is reported but the path is still returned.
  QString Write(const QString& name, const std::string& bytes) {
    const QString path = Folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }

  // Declaration order matters: Box needs Window and Form needs Box, and members are built top to
  // bottom and destroyed in reverse.
  QTemporaryDir Folder;
  QMainWindow Window;
  TluMessageBox Box{&Window};
  TTorrentViewForm Form{Box, &Window};
};

// --- the viewer ------------------------------------------------------------------------------------------

struct TViewCase {
  const char* Title;
  std::string Torrent;
  QString Video;
  QString CreateBy;
  QString CreateDate;
  QStringList Tree;
  QString Status;
};

// Each case is a torrent built in the test together with what the Chinese viewer must show for it.
// Other tests reuse cases by index, chiefly the second one.
std::vector<TViewCase> ViewCases() {
  std::vector<TViewCase> cases;
  // Size text is worked out from bytes: 12345 / 1024 gives 12.06, shown as "12.1KB", and the same
  // figure appears in the status line for the single file.
  cases.push_back({.Title = "single file",
                   .Torrent = Bencode({.Name = "hello.txt",
                                       .CreatedBy = "maker 1.0",
                                       .CreationDate = 86400,
                                       .Files = {},
                                       .SingleLength = 12345}),
                   .Video = QStringLiteral("名称 hello.txt"),
                   .CreateBy = QStringLiteral("发布人 maker 1.0"),
                   .CreateDate = QStringLiteral("创建日期 1970-01-02"),
                   .Tree = {QStringLiteral("hello.txt | 12.1KB")},
                   .Status = QStringLiteral("文件数 - 1 资源大小 - 12.1KB")});
  // Folder "a" is listed before the top-level "z.txt"; 3000 bytes shows as "2.93KB", 40000 as
  // "39.1KB", and the total 43005 bytes as "42.0KB".
  cases.push_back(
      {.Title = "a/x, a/y and z",
       .Torrent = Bencode({.Name = "abc",
                           .CreatedBy = "maker",
                           .CreationDate = 1700000000,
                           .Files = {{{"a", "x.txt"}, 3000}, {{"a", "y.txt"}, 40000}, {{"z.txt"}, 5}},
                           .SingleLength = {}}),
       .Video = QStringLiteral("名称 abc"),
       .CreateBy = QStringLiteral("发布人 maker"),
       .CreateDate = QStringLiteral("创建日期 2023-11-14"),
       .Tree = {QStringLiteral("a/"), QStringLiteral("  x.txt | 2.93KB"), QStringLiteral("  y.txt | 39.1KB"),
                QStringLiteral("z.txt | 5")},
       .Status = QStringLiteral("文件数 - 3 资源大小 - 42.0KB")});
  // Folder names are matched case-sensitively: "Dir", "dir" and "DIR" are three nodes, while the
  // later "Dir/c" joins the first "Dir" after "a". Nodes keep the order in which they first
  // appear, and the sizes 1 to 5 add up to 15.
  cases.push_back(
      {.Title = "folders differing in case, and one met again later",
       .Torrent = Bencode(
           {.Name = "case",
            .CreatedBy = "",
            .CreationDate = 86400,
            .Files =
                {{{"Dir", "a"}, 1}, {{"top"}, 2}, {{"dir", "b"}, 3}, {{"Dir", "c"}, 4}, {{"DIR", "d"}, 5}},
            .SingleLength = {}}),
       .Video = QStringLiteral("名称 case"),
       .CreateBy = QStringLiteral("发布人 "),
       .CreateDate = QStringLiteral("创建日期 1970-01-02"),
       .Tree = {QStringLiteral("Dir/"), QStringLiteral("  a | 1"), QStringLiteral("  c | 4"),
                QStringLiteral("top | 2"), QStringLiteral("dir/"), QStringLiteral("  b | 3"),
                QStringLiteral("DIR/"), QStringLiteral("  d | 5")},
       .Status = QStringLiteral("文件数 - 5 资源大小 - 15")});
  {
    // 300 folders, each met twice with every other folder in between.
    TTorrentSpec spec{
        .Name = "many", .CreatedBy = "", .CreationDate = 86400, .Files = {}, .SingleLength = {}};
    // The expected tree lists each folder once with both of its files: 600 files of 1024 bytes
    // each, so the total is 614400 bytes, shown as "600KB".
    QStringList tree;
    for (const char* file : {"1.bin", "2.bin"})
      for (int i = 0; i < 300; ++i)
        spec.Files.push_back({{"f" + std::to_string(i), file}, 1024});
    for (int i = 0; i < 300; ++i)
      tree << QStringLiteral("f%1/").arg(i) << QStringLiteral("  1.bin | 1.00KB")
           << QStringLiteral("  2.bin | 1.00KB");
    cases.push_back({.Title = "300 folders",
                     .Torrent = Bencode(spec),
                     .Video = QStringLiteral("名称 many"),
                     .CreateBy = QStringLiteral("发布人 "),
                     .CreateDate = QStringLiteral("创建日期 1970-01-02"),
                     .Tree = tree,
                     .Status = QStringLiteral("文件数 - 600 资源大小 - 600KB")});
  }
  {
    // Names longer than a node holds: cut to 64 bytes, never inside a character. The labels keep the
    // whole name.
    const std::string longName = Repeat("长", 45) + ".txt";
    // Each "长" is 3 bytes in UTF-8, so the 135 bytes of the long name are cut to 21 characters (63
    // bytes), since a 22nd would reach 66. The 70 "f"s and the 66 "x"s are cut to 64 each, and
    // ".txt" is lost.
    const std::string longFolder = Repeat("f", 70);
    cases.push_back(
        {.Title = "long names",
         .Torrent = Bencode({.Name = longName,
                             .CreatedBy = "",
                             .CreationDate = 86400,
                             .Files = {{{longFolder, Repeat("x", 66) + ".txt"}, 1}, {{longName}, 2}},
                             .SingleLength = {}}),
         .Video = QStringLiteral("名称 ") + Q(longName),
         .CreateBy = QStringLiteral("发布人 "),
         .CreateDate = QStringLiteral("创建日期 1970-01-02"),
         .Tree = {Q(Repeat("f", 64) + "/"),
                  QStringLiteral("  ") + Q(Repeat("x", 64)) + QStringLiteral(" | 1"),
                  Q(Repeat("长", 21)) + QStringLiteral(" | 2")},
         .Status = QStringLiteral("文件数 - 2 资源大小 - 3")});
  }
  // Texts that would reorder or break the labels and the tree: shown as one line each, every control
  // marked; the torrent itself keeps them.
  cases.push_back({.Title = "bidirectional and control characters",
                   .Torrent = Bencode({.Name = "harmless\u202Egpj.exe",
                                       .CreatedBy = "line one\r\nline two\u2066x\u2069\x07",
                                       .CreationDate = 86400,
                                       .Files = {{{"dir\u202Drtl", "a\nb.txt"}, 1}},
                                       .SingleLength = {}}),
                   .Video = QStringLiteral("名称 harmless\uFFFDgpj.exe"),
                   .CreateBy = QStringLiteral("发布人 line one  line two\uFFFDx\uFFFD\uFFFD"),
                   .CreateDate = QStringLiteral("创建日期 1970-01-02"),
                   .Tree = {QStringLiteral("dir\uFFFDrtl/"), QStringLiteral("  a b.txt | 1")},
                   .Status = QStringLiteral("文件数 - 1 资源大小 - 1")});
  // With no "creation date" key the label keeps its caption and shows nothing after it.
  cases.push_back(
      {.Title = "no creation date",
       .Torrent = Bencode(
           {.Name = "undated", .CreatedBy = "someone", .CreationDate = {}, .Files = {}, .SingleLength = 1}),
       .Video = QStringLiteral("名称 undated"),
       .CreateBy = QStringLiteral("发布人 someone"),
       .CreateDate = QStringLiteral("创建日期 "),
       .Tree = {QStringLiteral("undated | 1")},
       .Status = QStringLiteral("文件数 - 1 资源大小 - 1")});
  // A torrent with an empty file list shows an empty tree and no status text at all, not a zero
  // count.
  cases.push_back(
      {.Title = "no files",
       .Torrent = Bencode(
           {.Name = "empty", .CreatedBy = "nobody", .CreationDate = 86400, .Files = {}, .SingleLength = {}}),
       .Video = QStringLiteral("名称 empty"),
       .CreateBy = QStringLiteral("发布人 nobody"),
       .CreateDate = QStringLiteral("创建日期 1970-01-02"),
       .Tree = {},
       .Status = QString()});
  return cases;
}

// All cases share one form and one file name, so each case also checks that the previous torrent's
// tree and labels have been replaced.
TEST_F(TorrentViewTest, ShowsLabelsTreeAndStatus) {
  for (const TViewCase& c : ViewCases()) {
    SCOPED_TRACE(c.Title);
    const QString file = Write(QStringLiteral("t.torrent"), c.Torrent);
    const TViewSnapshot shot = View(Form, [&] { Form.ViewTorrentFile(file); });
    EXPECT_TRUE(shot.Shown);
    EXPECT_EQ(shot.Title, QStringLiteral("Torrent文件查看"));
    EXPECT_EQ(shot.Video, c.Video);
    EXPECT_EQ(shot.CreateBy, c.CreateBy);
    EXPECT_EQ(shot.CreateDate, c.CreateDate);
    EXPECT_EQ(shot.Tree, c.Tree);
    EXPECT_EQ(shot.Status, c.Status);
    EXPECT_EQ(shot.MissingIcons, 0);
    EXPECT_TRUE(TluMessageBoxSeam::TakeShown().empty());
  }
}

TEST_F(TorrentViewTest, StreamShowsTheSameAsTheFile) {
  // The stream starts partway through the torrent's bytes, and the test still expects the same
  // tree as the file gives, so the viewer must seek back to the start before reading.
  std::istringstream stream(ViewCases()[1].Torrent);
  stream.seekg(5); // read from the start whatever the position
  const TViewSnapshot shot = View(Form, [&] { Form.ViewTorrentStream(stream); });
  EXPECT_TRUE(shot.Shown);
  EXPECT_EQ(shot.Tree, ViewCases()[1].Tree);
  EXPECT_EQ(shot.Status, ViewCases()[1].Status);
}

TEST_F(TorrentViewTest, FileMadeByARealTool) {
  // A torrent made outside these tests, expected to give the same tree and status as the second
  // built case.
  const TViewSnapshot shot = View(Form, [&] { Form.ViewTorrentFile(DataFile("tr-multi.torrent")); });
  EXPECT_TRUE(shot.Shown);
  EXPECT_EQ(shot.Video, QStringLiteral("名称 multi"));
  EXPECT_EQ(shot.CreateBy, QStringLiteral("发布人 Transmission/3.00 (bb6b5a062e)"));
  EXPECT_EQ(shot.CreateDate, QStringLiteral("创建日期 2026-12-13"));
  EXPECT_EQ(shot.Tree, (QStringList{QStringLiteral("a/"), QStringLiteral("  x.txt | 2.93KB"),
                                    QStringLiteral("  y.txt | 39.1KB"), QStringLiteral("z.txt | 5")}));
  EXPECT_EQ(shot.Status, QStringLiteral("文件数 - 3 资源大小 - 42.0KB"));
}

// Read straight after construction, without showing the form: the dialog's fixed size, its parent,
// the tree's two column widths, and the labels stacked 19 pixels apart on the panel.
TEST_F(TorrentViewTest, DialogLayout) {
  const auto* tree = Form.findChild<QTreeView*>(QStringLiteral("FilesTree"));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Form.size(), QSize(415, 326));
  EXPECT_EQ(Form.parentWidget(), &Window);
  EXPECT_FALSE(tree->isSortingEnabled());
  EXPECT_EQ(tree->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(tree->header()->sectionSize(0), 350);
  EXPECT_EQ(tree->header()->sectionSize(1), 60);
  const auto* panel = Form.findChild<QWidget*>(QStringLiteral("Panel_Torrent"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->height(), 64);
  int i = 0;
  for (const char* name : {"Lab_Video", "Lab_CreateBy", "Lab_CreateDate"}) {
    const auto* label = Form.findChild<QLabel*>(QString::fromUtf8(name));
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->parentWidget(), panel) << name;
    EXPECT_EQ(label->pos(), QPoint(8, (int[]){6, 25, 44}[i++])) << name;
  }
}

// The check runs inside the dialog's modal loop, like View, because the tree only exists on screen
// while ViewTorrentFile is blocked in that loop.
TEST_F(TorrentViewTest, FolderOpensFromTheKeyboard) {
  const QString file = Write(QStringLiteral("t.torrent"), ViewCases()[1].Torrent);
  bool expanded = false;
  QTimer::singleShot(0, &Form, [&] {
    auto* tree = Form.findChild<QTreeView*>(QStringLiteral("FilesTree"));
    const QModelIndex folder = tree->model()->index(0, 0);
    EXPECT_FALSE(tree->isExpanded(folder)); // folders start closed
    tree->setFocus();
    tree->setCurrentIndex(folder);
    // In a QTreeView the Right key expands the current collapsed item that has children.
    QTest::keyClick(tree, Qt::Key_Right);
    expanded = tree->isExpanded(folder);
    Form.accept();
  });
  Form.ViewTorrentFile(file);
  EXPECT_TRUE(expanded);
}

TEST_F(TorrentViewTest, TorrentThatDoesNotLoadShowsTheErrorAndNoDialog) {
  for (const char* name : {"length-past-end.torrent", "list-first.torrent", "info-not-dict.torrent"}) {
    SCOPED_TRACE(name);
    // A good torrent first, so a leftover tree would show.
    (void)View(Form, [&] { Form.ViewTorrentFile(DataFile("tr-multi.torrent")); });
    const TViewSnapshot shot = View(Form, [&] { Form.ViewTorrentFile(DataFile(name)); });
    // After a failed load the dialog is never shown and the tree and status left by the good
    // torrent are cleared; exactly one error box explains the failure.
    EXPECT_FALSE(shot.Shown);
    EXPECT_TRUE(shot.Tree.isEmpty());
    EXPECT_TRUE(shot.Status.isEmpty());
    const auto boxes = TluMessageBoxSeam::TakeShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, QStringLiteral("error"));
    EXPECT_EQ(boxes[0].Text, QStringLiteral("加载种子文件错误."));
  }
}

// A missing file and a folder path both fail to open, and an empty file fails to read; these come
// out as exceptions, with no message box shown by the viewer itself.
TEST_F(TorrentViewTest, UnreadableFilesRaise) {
  EXPECT_THROW(Form.ViewTorrentFile(Folder.filePath(QStringLiteral("missing.torrent"))), EFOpenError);
  EXPECT_THROW(Form.ViewTorrentFile(Folder.path()), EFOpenError);
  EXPECT_THROW(Form.ViewTorrentFile(Write(QStringLiteral("empty.torrent"), "")), EReadError);
  // What the error box then shows: our words, in the windows' language.
  try {
    // Called again only to inspect the exception's text, which comes in the windows' current
    // language.
    Form.ViewTorrentFile(Write(QStringLiteral("empty.torrent"), ""));
  } catch (const EReadError& error) {
    EXPECT_STREQ(error.what(), "种子文件是空的或不完整.");
  }
  EXPECT_TRUE(TluMessageBoxSeam::TakeShown().empty());
}

TEST_F(TorrentViewTest, ReadOnlyFileIsShown) {
  const QString file = Write(QStringLiteral("ro.torrent"), ViewCases()[0].Torrent);
  ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  const TViewSnapshot shot = View(Form, [&] { Form.ViewTorrentFile(file); });
  EXPECT_TRUE(shot.Shown);
  EXPECT_EQ(shot.Tree, ViewCases()[0].Tree);
}

// --- both languages ------------------------------------------------------------------------------------

struct TLanguageCase {
  TLanguage Language;
  TMessageLanguage BoxLanguage;
  QString Title;
  QString Video;
  QString CreateBy;
  QString CreateDate;
  QString Status;
  QString LoadError;
  QString Copied;
};

// The expected texts of the second view case and of both boxes in each language; the box language
// is set apart from the window language.
const TLanguageCase kLanguageCases[] = {
    {.Language = TLanguage::Chinese,
     .BoxLanguage = TMessageLanguage::MlChinese,
     .Title = QStringLiteral("Torrent文件查看"),
     .Video = QStringLiteral("名称 abc"),
     .CreateBy = QStringLiteral("发布人 maker"),
     .CreateDate = QStringLiteral("创建日期 2023-11-14"),
     .Status = QStringLiteral("文件数 - 3 资源大小 - 42.0KB"),
     .LoadError = QStringLiteral("加载种子文件错误."),
     .Copied = QStringLiteral("磁力链接已复制到剪切板.")},
    {.Language = TLanguage::English,
     .BoxLanguage = TMessageLanguage::MlEnglish,
     .Title = QStringLiteral("Torrent File Viewer"),
     .Video = QStringLiteral("Name abc"),
     .CreateBy = QStringLiteral("Created by maker"),
     .CreateDate = QStringLiteral("Creation date 2023-11-14"),
     .Status = QStringLiteral("Files - 3 Total size - 42.0KB"),
     .LoadError = QStringLiteral("Could not load the torrent file."),
     .Copied = QStringLiteral("Magnet link copied to the clipboard.")},
};

// The form is made inside the language scope, after the language is installed, so its texts come
// out in that language. A timer is used instead of View so that the window's texts can also be
// captured while it is up.
TEST_F(TorrentViewTest, ViewerInBothLanguages) {
  // Folder "a" with two files, and a file at the top level.
  const QString file = Write(QStringLiteral("t.torrent"), ViewCases()[1].Torrent);
  std::map<TLanguage, testkit::TShownTexts> shown;
  for (const TLanguageCase& c : kLanguageCases) {
    SCOPED_TRACE(static_cast<int>(c.Language));
    testkit::TLanguageScope scope(c.Language);
    // Built in the language, as the program builds its windows after installing it.
    TTorrentViewForm form(Box, &Window);
    TViewSnapshot shot;
    QTimer::singleShot(0, &form, [&] {
      shot = Read(form);
      shown[c.Language] = testkit::WindowTexts(&form);
      form.accept();
    });
    form.ViewTorrentFile(file);
    EXPECT_TRUE(shot.Shown);
    EXPECT_EQ(shot.Title, c.Title);
    EXPECT_EQ(shot.Video, c.Video);
    EXPECT_EQ(shot.CreateBy, c.CreateBy);
    EXPECT_EQ(shot.CreateDate, c.CreateDate);
    EXPECT_EQ(shot.Status, c.Status);
    EXPECT_EQ(shot.Tree, ViewCases()[1].Tree);
  }
  testkit::ExpectTranslated(shown[TLanguage::Chinese], shown[TLanguage::English]);
}

TEST_F(TorrentViewTest, TorrentTextsStayAsTheyAreInEnglish) {
  // A name with "%2" and Chinese in it: never read as a place holder, never translated.
  const QString file = Write(
      QStringLiteral("t.torrent"),
      Bencode(
          {.Name = "视频 %2 %1", .CreatedBy = "制作者", .CreationDate = {}, .Files = {}, .SingleLength = 1}));
  // The scope comes before the form so that the form is built in English.
  testkit::TLanguageScope scope(TLanguage::English);
  TTorrentViewForm form(Box, &Window);
  const TViewSnapshot shot = View(form, [&] { form.ViewTorrentFile(file); });
  EXPECT_EQ(shot.Video, QStringLiteral("Name 视频 %2 %1"));
  EXPECT_EQ(shot.CreateBy, QStringLiteral("Created by 制作者"));
  EXPECT_EQ(shot.CreateDate, QStringLiteral("Creation date "));
  EXPECT_EQ(shot.Status, QStringLiteral("Files - 1 Total size - 1"));
}

// Three boxes in order: the viewer's load error, then Torrent2Magnet's load error for the same
// broken file, then the "copied" notice for the good file. The viewer opens no file dialog, so
// only the two Torrent2Magnet calls show one.
TEST_F(TorrentViewTest, MessageBoxesInBothLanguages) {
  for (const TLanguageCase& c : kLanguageCases) {
    SCOPED_TRACE(static_cast<int>(c.Language));
    testkit::TLanguageScope scope(c.Language);
    Box.SetMessageLanguage(c.BoxLanguage);
    TTorrentViewForm form(Box, &Window);
    (void)View(form, [&] { form.ViewTorrentFile(DataFile("list-first.torrent")); });
    TFileDialogSeam::QueueFileName(DataFile("list-first.torrent"));
    EXPECT_FALSE(Torrent2Magnet(&Window, Box, {}));
    TFileDialogSeam::QueueFileName(DataFile("tr-multi.torrent"));
    EXPECT_TRUE(Torrent2Magnet(&Window, Box, {}));

    const auto boxes = TluMessageBoxSeam::TakeShown();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].Text, c.LoadError) << "the viewer's";
    EXPECT_EQ(boxes[1].Text, c.LoadError) << "the command's";
    EXPECT_EQ(boxes[2].Text, c.Copied);
    if (c.Language == TLanguage::English) {
      for (const TluShownBox& box : boxes)
        testkit::ExpectNoChinese(box);
    }
    const auto dialogs = TFileDialogSeam::TakeShown();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].Caption,
              c.Language == TLanguage::English ? QStringLiteral("Open") : QStringLiteral("打开"));
  }
  // Puts the fixture's box back to Chinese after the English pass.
  Box.SetMessageLanguage(TMessageLanguage::MlChinese);
}

// The tester in Fatal mode checks the model's consistency on every change, so a broken Build or
// Clear stops the test. Build returns the total size, 3 + 5 + 4 + 6 = 18, and the top level holds
// "a", "z.txt" and "b/c".
TEST(TorrentFilesModel, PassesTheModelTesterAndRebuilds) {
  TTorrentFilesModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const TBencodFiles files = {{.Path = "a", .FileName = "x.txt", .Size = 3},
                              {.Path = "", .FileName = "z.txt", .Size = 5},
                              {.Path = "a", .FileName = "y.txt", .Size = 4},
                              {.Path = "b/c", .FileName = "w.txt", .Size = 6}};
  EXPECT_EQ(model.Build(files), 18);
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 2);
  // A multi-level path such as "b/c" becomes one top-level node under that whole name, not a "b"
  // folder holding a "c" folder.
  EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("b/c"));
  // Only column 0 has children; the size column reports none.
  EXPECT_EQ(model.rowCount(model.index(0, 1)), 0);
  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  // Rebuilding after Clear gives the same rows and total again.
  EXPECT_EQ(model.Build(files), 18);
  EXPECT_EQ(model.rowCount(), 3);
}

TEST(TorrentFilesModel, TotalStaysAtTheLimitInsteadOfWrapping) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  TTorrentFilesModel model;
  // Two maximum sizes would overflow a 64-bit sum; the total stays at the maximum instead.
  EXPECT_EQ(
      model.Build({{.Path = "", .FileName = "a", .Size = kMax}, {.Path = "", .FileName = "b", .Size = kMax}}),
      kMax);
  // A negative size is still added, so the maximum plus -1 gives the maximum less one.
  EXPECT_EQ(
      model.Build({{.Path = "", .FileName = "a", .Size = kMax}, {.Path = "", .FileName = "b", .Size = -1}}),
      kMax - 1);
}

// --- torrent to magnet ----------------------------------------------------------------------------------

struct TMagnetCase {
  const char* Title;
  QString File;        // empty: the user cancels the file dialog
  QString Clipboard;   // empty: left as it was
  const char* BoxKind; // nullptr: no box
  QString BoxText;
};

// Each case queues one answer for the file dialog; an empty name means the dialog is cancelled.
// The clipboard is set to a marker beforehand, so that any case expected to leave it alone can be
// shown to have done so.
TEST_F(TorrentViewTest, TorrentToMagnet) {
  const QString copied = QStringLiteral("磁力链接已复制到剪切板.");
  const QString loadError = QStringLiteral("加载种子文件错误.");
  // A copy under an upper-case name checks that the ".TORRENT" extension is accepted.
  QFile::copy(DataFile("tr-single.torrent"), Folder.filePath(QStringLiteral("HELLO.TORRENT")));
  // Info hashes from transmission-show and libtorrent.
  const TMagnetCase cases[] = {
      {.Title = "good torrent",
       .File = DataFile("tr-multi.torrent"),
       .Clipboard = QStringLiteral(
           "magnet:?xt=urn:btih:4F03210FC31DE56B088C790F6C5F4B053B95B588&dn=multi"
           "&tr=http%3A%2F%2Ft1.example%2Fannounce&tr=udp%3A%2F%2Ft2.example%3A6969%2Fannounce"),
       .BoxKind = "information",
       .BoxText = copied},
      {.Title = "upper-case file name",
       .File = Folder.filePath(QStringLiteral("HELLO.TORRENT")),
       .Clipboard = QStringLiteral("magnet:?xt=urn:btih:B47E77F1C18E3D4BCFAC1EC05D6A16203BCD0FE0&dn=hello.txt"
                                   "&tr=http%3A%2F%2Ftracker.example%2Fannounce"),
       .BoxKind = "information",
       .BoxText = copied},
      {.Title = "keys after the info dictionary",
       .File = DataFile("keys-after-info.torrent"),
       .Clipboard =
           QStringLiteral("magnet:?xt=urn:btih:F2401602E38DE8486C3979E57276DB5D88804230&dn=abc"
                          "&tr=http%3A%2F%2Ftracker.example%2Fannounce&ws=http%3A%2F%2Fmirror.example%2Fabc"),
       .BoxKind = "information",
       .BoxText = copied},
      {.Title = "broken file",
       .File = DataFile("length-past-end.torrent"),
       .Clipboard = {},
       .BoxKind = "error",
       .BoxText = loadError},
      {.Title = "not a dictionary",
       .File = DataFile("list-first.torrent"),
       .Clipboard = {},
       .BoxKind = "error",
       .BoxText = loadError},
      {.Title = "no info dictionary",
       .File = DataFile("no-info.torrent"),
       .Clipboard = {},
       .BoxKind = "error",
       .BoxText = loadError},
      {.Title = "cancelled", .File = {}, .Clipboard = {}, .BoxKind = nullptr, .BoxText = {}},
  };
  // Torrent2Magnet returns true exactly when a link was copied.
  const QString untouched = QStringLiteral("untouched");
  for (const TMagnetCase& c : cases) {
    SCOPED_TRACE(c.Title);
    QGuiApplication::clipboard()->setText(untouched);
    TFileDialogSeam::QueueFileName(c.File);
    std::vector<int> sounds;
    const bool result = Torrent2Magnet(
        &Window, Box, [&](TSoundEffect effect) { sounds.push_back(static_cast<int>(effect)); });
    EXPECT_EQ(result, !c.Clipboard.isEmpty());
    // The sound callback is called once with the same effect value in every case, cancel included.
    EXPECT_EQ(sounds, std::vector<int>{2});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.Clipboard.isEmpty() ? untouched : c.Clipboard);

    const auto dialogs = TFileDialogSeam::TakeShown();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Parent, &Window);
    // The filter lists both spellings of the extension, which case-sensitive file systems need.
    EXPECT_TRUE(dialogs[0].Filter.endsWith(QStringLiteral("(*.torrent *.TORRENT)")))
        << dialogs[0].Filter.toStdString();

    const auto boxes = TluMessageBoxSeam::TakeShown();
    if (c.BoxKind == nullptr) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, QString::fromUtf8(c.BoxKind));
    EXPECT_EQ(boxes[0].Text, c.BoxText);
  }
}

// Unreadable files raise from Torrent2Magnet as they do from the viewer, and neither the clipboard
// nor a box shows anything.
TEST_F(TorrentViewTest, TorrentToMagnetRaisesForUnreadableFiles) {
  QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
  TFileDialogSeam::QueueFileName(Write(QStringLiteral("EMPTY.TORRENT"), ""));
  EXPECT_THROW(Torrent2Magnet(&Window, Box, {}), EReadError);
  TFileDialogSeam::QueueFileName(Folder.filePath(QStringLiteral("missing.torrent")));
  EXPECT_THROW(Torrent2Magnet(&Window, Box, {}), EFOpenError);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
  EXPECT_TRUE(TluMessageBoxSeam::TakeShown().empty());
}

} // namespace
