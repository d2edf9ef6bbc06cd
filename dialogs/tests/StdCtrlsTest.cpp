/*
 * Tests a colour helper and two Qt label controls, TluLabelLink and TluLabelText. The
 * LinkLabelTest fixture builds a temporary folder holding one file and one subfolder. It also
 * swaps the desktop opener for a recorder, so a click yields TluOpenRequest records instead of
 * launching anything. SetUp installs the recorder and TearDown puts the earlier opener back. The
 * TluLabelText tests compare control sizes with QFontMetrics and render the control into an image
 * to find which pixel rows were painted.
 */
#include "LuStdCtrls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

// Turns UTF-8 literals into QString, so test data with non-ASCII text does not depend on the
// source codec.
QString S(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The lowest byte is red and the highest is blue: 0xFF9224 gives red 0x24=36, green 0x92=146 and
// blue 0xFF=255.
TEST(StdCtrls, ColorsAreStoredBlueGreenRed) {
  EXPECT_EQ(ColorFromBgr(0xFF9224), QColor(36, 146, 255));
  EXPECT_EQ(ColorFromBgr(0x8C1AFF), QColor(255, 26, 140));
  EXPECT_EQ(ColorFromBgr(0x000000FF), QColor(255, 0, 0));
}

class LinkLabelTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox.isValid());
    // The file gets content but no permissions are changed here, so the TyExe cases below rest on
    // a regular file existing at this path.
    program = sandbox.filePath(S("tool"));
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    folder = sandbox.filePath(S("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The recorder stores each request and the click count at that moment, and it reports success.
    // The click count lets ClickOpensByKind prove that Clicked was emitted before the open.
    previous = TDesktopOpener::SetOpener([this](const TluOpenRequest& r) {
      requests.push_back(r);
      clickedBeforeOpen.push_back(clicks);
      return true;
    });
  }
  // The recorder captures `this`, so leaving it installed after the fixture is destroyed would
  // leave a dangling pointer for later tests.
  void TearDown() override { TDesktopOpener::SetOpener(previous); }

  QTemporaryDir sandbox;
  QString program;
  QString folder;
  TDesktopOpener::TOpener previous;
  std::vector<TluOpenRequest> requests;
  std::vector<int> clickedBeforeOpen;
  // Raised by the Clicked connection made in ClickOpensByKind.
  int clicks = 0;
};

TEST_F(LinkLabelTest, DefaultsAndLook) {
  TluLabelLink label;
  EXPECT_EQ(label.LinkType(), TluLinkType::TyURL);
  // The default link must pass its own type's validation; the streamed link shows up in the
  // failure message.
  EXPECT_TRUE(TluLabelLink::IsValidLink(TluLinkType::TyURL, label.Link())) << label.Link().toStdString();
  EXPECT_EQ(label.FontColor(), QColor(0, 128, 255));
  EXPECT_EQ(label.EnterFontColor(), QColor(244, 11, 116));
  // The font colour reaches the screen through the palette's WindowText role.
  EXPECT_EQ(label.palette().color(QPalette::WindowText), label.FontColor());
  EXPECT_TRUE(label.font().underline());
  EXPECT_EQ(label.FontSize(), label.font().pointSize());
  EXPECT_TRUE(label.Browser().isEmpty());
  EXPECT_EQ(label.textFormat(), Qt::PlainText) << "a caption from the network is never markup";
}

TEST_F(LinkLabelTest, ValidationTable) {
  struct Case {
    TluLinkType type;
    QString link;
    bool valid;
  };
  const std::vector<Case> cases = {
      {.type = TluLinkType::TyURL, .link = S("http://example.org/"), .valid = true},
      {.type = TluLinkType::TyURL, .link = S("HTTPS://x"), .valid = true},
      {.type = TluLinkType::TyURL, .link = S("hTtP://x"), .valid = true},
      {.type = TluLinkType::TyURL, .link = S("ftp://x"), .valid = false},
      {.type = TluLinkType::TyURL, .link = S("javascript:alert(1)"), .valid = false},
      {.type = TluLinkType::TyURL, .link = S("xhttp://"), .valid = false},
      {.type = TluLinkType::TyURL, .link = S("file:///etc/http"), .valid = false},
      {.type = TluLinkType::TyURL, .link = S(" http://x"), .valid = false},
      {.type = TluLinkType::TyURL, .link = S("http:x"), .valid = false},
      {.type = TluLinkType::TyURL, .link = QString(), .valid = false},
      {.type = TluLinkType::TyMail, .link = S("me@example.org"), .valid = true},
      {.type = TluLinkType::TyMail, .link = S("example.org"), .valid = false},
      {.type = TluLinkType::TyExe, .link = program, .valid = true},
      {.type = TluLinkType::TyExe, .link = folder, .valid = false},
      {.type = TluLinkType::TyExe, .link = program + S(".missing"), .valid = false},
      {.type = TluLinkType::TyFolder, .link = folder, .valid = true},
      {.type = TluLinkType::TyFolder, .link = program, .valid = false},
      {.type = TluLinkType::TyFolder, .link = folder + S("/missing"), .valid = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link.toStdString());
    EXPECT_EQ(TluLabelLink::IsValidLink(c.type, c.link), c.valid);
    // Setting a link stores only a valid one; an invalid one leaves the old link.
    TluLabelLink label;
    label.SetLinkType(c.type);
    // Captured after SetLinkType, because switching the type can itself empty the link.
    const QString before = label.Link();
    label.SetLink(c.link);
    EXPECT_EQ(label.Link(), c.valid ? c.link : before);
  }
}

TEST_F(LinkLabelTest, SwitchingTypeEmptiesALinkThatNoLongerFits) {
  TluLabelLink label;
  label.SetLink(S("http://a.example/"));
  label.SetLinkType(TluLinkType::TyMail);
  EXPECT_TRUE(label.Link().isEmpty()) << "an address without @";
  EXPECT_EQ(label.LinkType(), TluLinkType::TyMail);

  label.SetLink(S("http://me@a.example/"));
  label.SetLinkType(TluLinkType::TyURL);
  EXPECT_EQ(label.Link(), S("http://me@a.example/")) << "fits both, so it stays";

  // A web address is no existing folder, so it is emptied. A folder is no regular file, so the
  // switch to TyExe empties it too.
  label.SetLinkType(TluLinkType::TyFolder);
  EXPECT_TRUE(label.Link().isEmpty());
  label.SetLink(folder);
  label.SetLinkType(TluLinkType::TyExe);
  EXPECT_TRUE(label.Link().isEmpty());
}

TEST_F(LinkLabelTest, ClickOpensByKind) {
  struct Case {
    const char* name;
    TluLinkType type;
    QString link;
    QString browser;
    TluOpenRequest::TKind kind;
    QString url = {};
    QString program = {};
    QStringList arguments = {};
    QString workingFolder = {};
  };
  // A URL with no browser opens directly. With a browser set, the browser starts with the
  // unencoded link as its one argument. Mail always opens as a mailto URL, even with a browser. A
  // program starts in its own folder, and a folder opens as a file URL.
  const std::vector<Case> cases = {
      {.name = "web address",
       .type = TluLinkType::TyURL,
       .link = S("https://example.org/a?b=1"),
       .browser = {},
       .kind = TluOpenRequest::TKind::OpenUrl,
       .url = S("https://example.org/a?b=1")},
      {.name = "web address with a browser",
       .type = TluLinkType::TyURL,
       .link = S("http://example.org/x y"),
       .browser = S("/usr/bin/browser"),
       .kind = TluOpenRequest::TKind::StartProgram,
       .program = S("/usr/bin/browser"),
       .arguments = {S("http://example.org/x y")}},
      {.name = "mail",
       .type = TluLinkType::TyMail,
       .link = S("me@example.org"),
       .browser = {},
       .kind = TluOpenRequest::TKind::OpenUrl,
       .url = S("mailto:me@example.org")},
      // What would end the address and add header fields is encoded.
      {.name = "mail with extras",
       .type = TluLinkType::TyMail,
       .link = S("a b@x.org?cc=c@y.org&body=z#f"),
       .browser = S("/usr/bin/browser"),
       .kind = TluOpenRequest::TKind::OpenUrl,
       .url = S("mailto:a%20b@x.org%3Fcc%3Dc@y.org%26body%3Dz%23f")},
      {.name = "program",
       .type = TluLinkType::TyExe,
       .link = program,
       .browser = {},
       .kind = TluOpenRequest::TKind::StartProgram,
       .program = program,
       .arguments = {},
       .workingFolder = sandbox.path()},
      {.name = "folder",
       .type = TluLinkType::TyFolder,
       .link = folder,
       .browser = {},
       .kind = TluOpenRequest::TKind::OpenUrl,
       .url = QUrl::fromLocalFile(folder).toString()},
  };
  // The fixture is shared across loop passes, so the recorded state is reset for each case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    requests.clear();
    clickedBeforeOpen.clear();
    clicks = 0;
    TluLabelLink label;
    // Using the label as context ties the connection's lifetime to the label.
    QObject::connect(&label, &TluLabelLink::Clicked, &label, [this] { ++clicks; });
    label.setText(S("link"));
    label.SetLinkType(c.type);
    label.SetLink(c.link);
    label.SetBrowser(c.browser);
    // If the link were refused, the click would open nothing and the case would not test dispatch
    // at all.
    ASSERT_EQ(label.Link(), c.link);
    label.show();
    QTest::mouseClick(&label, Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(clickedBeforeOpen[0], 1) << "the ordinary click runs first";
    const auto& r = requests[0];
    EXPECT_EQ(r.Kind, c.kind);
    if (c.kind == TluOpenRequest::TKind::OpenUrl) {
      // Compared in fully encoded form, so the percent escapes of the mailto case are checked
      // literally.
      EXPECT_EQ(r.Url.toString(QUrl::FullyEncoded), c.url);
    } else {
      EXPECT_EQ(r.Program, c.program);
      EXPECT_EQ(r.Arguments, c.arguments);
      EXPECT_EQ(r.WorkingFolder, c.workingFolder);
    }
  }
}

TEST_F(LinkLabelTest, ClickWithoutAUsableLinkOpensNothing) {
  TluLabelLink label;
  label.SetLinkType(TluLinkType::TyMail); // empties the web address
  label.show();
  QSignalSpy clicked(&label, &TluLabelLink::Clicked);
  QTest::mouseClick(&label, Qt::LeftButton);
  // Clicked is still emitted even though there is no usable link to open.
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_TRUE(requests.empty());

  // A program that vanished after it was chosen is not started.
  label.SetLinkType(TluLinkType::TyExe);
  label.SetLink(program);
  // The file is removed after SetLink accepted it, so only a check made at click time can stop the
  // start.
  ASSERT_TRUE(QFile::remove(program));
  QTest::mouseClick(&label, Qt::LeftButton);
  EXPECT_TRUE(requests.empty());

  // A right click is no click.
  label.SetLinkType(TluLinkType::TyURL);
  label.SetLink(S("http://example.org/"));
  QTest::mouseClick(&label, Qt::RightButton);
  EXPECT_TRUE(requests.empty());

  // A cleared link opens nothing either.
  QTest::mouseClick(&label, Qt::LeftButton);
  EXPECT_EQ(requests.size(), 1u);
  // ClearLink empties the link but keeps its type, as the last check shows.
  label.ClearLink();
  QTest::mouseClick(&label, Qt::LeftButton);
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_EQ(label.LinkType(), TluLinkType::TyURL);
}

TEST_F(LinkLabelTest, HoverSwapsColourUnderlineAndCursor) {
  TluLabelLink label;
  label.SetFontColor(QColor(1, 2, 3));
  label.SetEnterFontColor(QColor(4, 5, 6));
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(1, 2, 3)) << "FontColor colours at once";
  label.show();

  const QPointF at(1, 1);
  // QEnterEvent takes local, window and global positions; the point (1,1) lies inside the label.
  QEnterEvent enter(at, at, label.mapToGlobal(at));
  QApplication::sendEvent(&label, &enter);
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(4, 5, 6));
  EXPECT_FALSE(label.font().underline());
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&label, &leave);
  // Leaving restores the plain colour, the underline and the arrow cursor.
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(1, 2, 3));
  EXPECT_TRUE(label.font().underline());
  EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(LinkLabelTest, FontSizeTakesOnlyPositiveValues) {
  TluLabelLink label;
  const int start = label.FontSize();
  // Zero and negative sizes are both ignored, so FontSize stays at its start value.
  label.SetFontSize(0);
  label.SetFontSize(-3);
  EXPECT_EQ(label.FontSize(), start);
  label.SetFontSize(start + 5);
  EXPECT_EQ(label.FontSize(), start + 5);
  EXPECT_EQ(label.font().pointSize(), start + 5);
  EXPECT_TRUE(label.font().underline());
}

// ---- TluLabelText ----

/// Height that `lines` lines of text take in the label's font, as Qt lays them out.
int LinesHeight(const TluLabelText& label, int lines) {
  // For 3 lines this builds "x\nx\nx". The 1000 by 1000 box is big enough that a few lines are
  // measured unclipped, using Qt's own line spacing.
  const QString text = QStringList(lines, QStringLiteral("x")).join(QLatin1Char('\n'));
  return QFontMetrics(label.font()).boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignTop, text).height();
}

/// Rows of the control that got any ink, top and bottom; {-1, -1} when none.
std::pair<int, int> InkRows(TluLabelText& label) {
  // The image starts fully transparent, so any pixel with alpha came from the control. Only
  // DrawChildren is passed, not DrawWindowBackground, so the background appears only if the
  // control paints it itself.
  QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  int top = -1;
  int bottom = -1;
  // Rows are scanned top-down. The first inked pixel in a row ends that row's scan. `top` is set
  // once, while `bottom` moves down to each inked row.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) {
        if (top < 0)
          top = y;
        bottom = y;
        break;
      }
  return {top, bottom};
}

TEST(LabelText, CreatedEmptyAt65By65) {
  TluLabelText label;
  EXPECT_EQ(label.size(), QSize(65, 65));
  EXPECT_TRUE(label.AutoSize());
  EXPECT_TRUE(label.Lines().isEmpty());
  EXPECT_FALSE(label.autoFillBackground());
  // With autoFillBackground off and no lines, the render leaves every pixel transparent.
  EXPECT_EQ(InkRows(label).first, -1) << "nothing painted, background included";
}

TEST(LabelText, AutoSizeTakesTheLinesNotOneMore) {
  TluLabelText label;
  label.SetLines({S("one"), S("two"), S("three, the widest")});
  const QFontMetrics metrics(label.font());
  // Exactly three line heights with no extra blank line; the width is the advance of the widest
  // line.
  EXPECT_EQ(label.height(), LinesHeight(label, 3));
  EXPECT_EQ(label.width(), metrics.horizontalAdvance(S("three, the widest")));

  label.SetLines({S("only")});
  EXPECT_EQ(label.height(), LinesHeight(label, 1));
  label.SetLines({S("a"), QString()});
  // The trailing empty string is still laid out as a line, so the height covers two lines.
  EXPECT_EQ(label.height(), LinesHeight(label, 2)) << "an empty last line still counts";
}

TEST(LabelText, AutoSizeFollowsFontAndWrapAndKeepsTheRightEdgeWhenRightAligned) {
  TluLabelText label;
  label.SetLines({S("alpha beta gamma delta")});
  const int oneLine = label.height();

  QFont bigger = label.font();
  bigger.setPixelSize(40);
  label.setFont(bigger);
  EXPECT_EQ(label.height(), LinesHeight(label, 1));
  EXPECT_GT(label.height(), oneLine);

  label.setFont(QFont());
  // The width fits "alpha beta" plus 2 pixels, so wrapping must break after "beta" at the latest.
  // That is why the check is EXPECT_GE, since more breaks may follow.
  label.resize(QFontMetrics(label.font()).horizontalAdvance(S("alpha beta")) + 2, label.height());
  label.SetWordWrap(true);
  EXPECT_GE(label.height(), LinesHeight(label, 2)) << "wrapped within the width it had";

  TluLabelText right;
  right.SetAlignment(TluLabelText::TAlignment::taRightJustify);
  // Left 100 and width 200 give a right edge of 100+200-1=299. Auto-size shrinks the width but
  // keeps that edge, so the left side moves right.
  right.setGeometry(100, 10, 200, 50);
  right.SetLines({S("x")});
  EXPECT_EQ(right.geometry().right(), 299);
  EXPECT_LT(right.width(), 200);

  TluLabelText fixed;
  fixed.SetAutoSize(false);
  fixed.SetLines({S("a"), S("b"), S("c")});
  EXPECT_EQ(fixed.size(), QSize(65, 65));
}

TEST(LabelText, LayoutPlacesTheTextTopCentreOrBottom) {
  struct Case {
    TluLabelText::TTextLayout layout;
    int expectedShift; // of the text block, from the top
  };
  TluLabelText probe;
  probe.SetLines({S("Ag")});
  // The line height comes from an auto-sized probe holding the same text in the same font.
  const int line = probe.height();
  const int controlHeight = 100;
  // For a line height of 17, the centre shift is (100-17)/2=41 and the bottom shift is 100-17=83.
  const Case cases[] = {
      {.layout = TluLabelText::TTextLayout::tlTop, .expectedShift = 0},
      {.layout = TluLabelText::TTextLayout::tlCenter, .expectedShift = (controlHeight - line) / 2},
      {.layout = TluLabelText::TTextLayout::tlBottom, .expectedShift = controlHeight - line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    TluLabelText label;
    label.SetAutoSize(false);
    label.resize(80, controlHeight);
    label.SetLayout(c.layout);
    label.SetLines({S("Ag")});
    const auto [top, bottom] = InkRows(label);
    ASSERT_GE(top, 0);
    // The ink lies inside the line's box, wherever the box was moved to.
    EXPECT_GE(top, c.expectedShift);
    // The last inked row must fall inside the box that starts at the shift and spans one line.
    EXPECT_LT(bottom, c.expectedShift + line);
  }
}

TEST(LabelText, DisabledTextIsDrawnEmbossed) {
  TluLabelText label;
  label.SetLines({S("III")});
  const auto enabledRows = InkRows(label);
  label.setEnabled(false);
  // Growing by one pixel each way keeps the lower, shifted copy from being clipped at the edge.
  label.resize(label.width() + 1, label.height() + 1);
  const auto disabledRows = InkRows(label);
  EXPECT_EQ(disabledRows.first, enabledRows.first);
  EXPECT_EQ(disabledRows.second, enabledRows.second + 1) << "the highlight copy lies one pixel lower";
}

} // namespace
