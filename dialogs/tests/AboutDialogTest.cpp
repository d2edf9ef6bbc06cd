/*
 * Tests TluAboutDialog: its default properties, the window's size and layout with and without a
 * picture or a link, reuse of one built window across shows, the show, hide and click handlers,
 * picture loading and GIF animation, and wave playback while the window is open. Every test that
 * shows the dialog goes through ShowAndClose, which hooks OnShow so the checks run inside the
 * modal loop once the window is on screen and then accepts it so Show returns. Values seen in the
 * live window are stored in locals and asserted only after Show has returned.
 */
#include "LuAboutDialog.h"
#include "LuStdCtrls.h"
#include "tests/WaveTestData.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Builds the QString from UTF-8 so the Chinese literals compare exactly with what the component
// holds.
QString S(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Only the size and the fact that the pixmap is not null matter to the tests; the fill colour is
// arbitrary.
QPixmap Picture(int width, int height) {
  QPixmap p(width, height);
  p.fill(Qt::darkCyan);
  return p;
}

// Encodes the picture into memory in the named format ("BMP", "PNG"), giving the raw bytes that
// LoadImage and PictureKindOf take.
QByteArray Saved(const QPixmap& picture, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, format);
  return bytes;
}

// A one-pixel GIF.
const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04,
                              0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                              0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

/// Shows the about box; `whileOpen` runs once it is on screen, then the box is closed.
void ShowAndClose(TluAboutDialog& about, const std::function<void(QDialog*)>& whileOpen) {
  // Setting OnShow here replaces any OnShow set before, so a test that counts shows has to count
  // through whileOpen. The zero-delay timer fires only once the dialog's modal loop is running, so
  // the window is on screen when whileOpen runs; with the dialog as context, the call is dropped
  // if the dialog is destroyed first.
  about.SetOnShow([&about, whileOpen](QObject*) {
    QTimer::singleShot(0, about.AboutDlg(), [&about, whileOpen] {
      QDialog* dlg = about.AboutDlg();
      if (whileOpen)
        whileOpen(dlg);
      // accept() ends the modal loop; without it Show would never return and the test would hang.
      dlg->accept();
    });
  });
  // Blocks in the dialog's modal loop until the queued accept above has run.
  about.Show();
}

TEST(AboutDialog, Defaults) {
  TluAboutDialog about;
  EXPECT_EQ(about.Caption(), S("关于."));
  EXPECT_EQ(about.About(), S("关于."));
  EXPECT_EQ(about.Width(), 318);
  EXPECT_EQ(about.Height(), 0);
  EXPECT_EQ(about.Text(), (QStringList{S("软件: "), S("版本: "), S("作者: "), S("版权所有(C): "), S("QQ: "),
                                       S("E-Mail: "), S("网站: ")}));
  EXPECT_EQ(about.LinkFontColor(), QColor(36, 146, 255));
  EXPECT_EQ(about.LinkEnterFontColor(), QColor(255, 26, 140));
  EXPECT_TRUE(TluLabelLink::IsValidLink(TluLinkType::TyURL, about.LinkWeb()));
  EXPECT_FALSE(about.LinkTitle().isEmpty());
  EXPECT_TRUE(about.Options().Empty());
  EXPECT_FALSE(about.GifImage());
  EXPECT_FALSE(about.WavePlay());
  // The window and its child widgets are built lazily by Show, so every widget accessor is null
  // until then.
  EXPECT_EQ(about.AboutDlg(), nullptr) << "nothing is built before the first Show";
}

// With no options, Width by Height is the size of the whole frame, title bar included, and the
// text starts at the 8-pixel margin.
TEST(AboutDialog, WithoutOptionsTheWholeWindowIsWidthByHeight) {
  TluAboutDialog about;
  about.SetWidth(300);
  about.SetHeight(200);
  about.SetCaption(S("关于 Quillon"));
  about.SetText({S("软件: Quillon"), S("版本: 1.0")});
  QSize outer;
  QPoint textAt;
  QString title;
  bool modal = false;
  bool onTop = false;
  ShowAndClose(about, [&](QDialog* dlg) {
    // frameGeometry includes the window decorations, unlike size(), which the picture test uses
    // for the client area.
    outer = dlg->frameGeometry().size();
    textAt = about.AboutText()->pos();
    title = dlg->windowTitle();
    modal = dlg->isModal();
    onTop = dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  });
  EXPECT_EQ(outer, QSize(300, 200));
  EXPECT_EQ(textAt, QPoint(8, 8));
  EXPECT_EQ(title, S("关于 Quillon"));
  EXPECT_TRUE(modal);
  EXPECT_TRUE(onTop);
  EXPECT_EQ(about.AboutText()->Lines(), (QStringList{S("软件: Quillon"), S("版本: 1.0")}));
  EXPECT_EQ(about.AboutImage(), nullptr);
  EXPECT_EQ(about.AboutLinkLab(), nullptr);
}

// With Height 0 the size follows the content: the 98x139 picture at (8,8) ends at y 147, plus an 8
// margin gives client height 155; the width grows by 98 + 8 + 8 = 114, so 258 + 114 = 372, and the
// text starts at 118, 12 pixels right of the picture's right edge at 106.
TEST(AboutDialog, PictureEnlargesTheWindowAndMovesTheText) {
  TluAboutDialog about;
  about.SetOptions({TAboutOption::aoImage});
  about.SetWidth(258);
  about.SetHeight(0);
  about.SetImage(Picture(98, 139));
  QSize client;
  QRect picture;
  int textLeft = -1;
  ShowAndClose(about, [&](QDialog* dlg) {
    client = dlg->size();
    picture = about.AboutImage()->geometry();
    textLeft = about.AboutText()->x();
  });
  EXPECT_EQ(client, QSize(372, 155));
  EXPECT_EQ(picture, QRect(8, 8, 98, 139));
  EXPECT_EQ(textLeft, 118);

  // Dropping the picture from the options hides it again at the next show.
  about.SetOptions({});
  about.SetHeight(120);
  bool pictureVisible = true;
  QSize outer;
  ShowAndClose(about, [&](QDialog* dlg) {
    outer = dlg->frameGeometry().size();
    pictureVisible = about.AboutImage()->isVisible();
    textLeft = about.AboutText()->x();
  });
  EXPECT_EQ(outer, QSize(258, 120));
  EXPECT_FALSE(pictureVisible);
  EXPECT_EQ(textLeft, 8);
}

// The link is placed 15 pixels in from the right edge and 50 up from the bottom of the client
// area, whatever its own width.
TEST(AboutDialog, LinkSitsBottomRightWithItsColours) {
  TluAboutDialog about;
  about.SetOptions({TAboutOption::aoImage, TAboutOption::aoWebLink});
  about.SetWidth(258);
  about.SetImage(Picture(98, 139));
  about.SetLinkTitle(S("<b>主页</b>"));
  about.SetLinkWeb(S("https://home.example/"));
  about.SetLinkFontColor(QColor(10, 20, 30));
  about.SetLinkEnterFontColor(QColor(40, 50, 60));
  QRect link;
  QSize client;
  ShowAndClose(about, [&](QDialog* dlg) {
    link = about.AboutLinkLab()->geometry();
    client = dlg->size();
  });
  TluLabelLink* label = about.AboutLinkLab();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), S("<b>主页</b>"));
  // Plain text format means the markup in the link title is shown as written, not rendered.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->Link(), S("https://home.example/"));
  EXPECT_EQ(label->LinkType(), TluLinkType::TyURL);
  EXPECT_EQ(label->FontColor(), QColor(10, 20, 30));
  EXPECT_EQ(label->EnterFontColor(), QColor(40, 50, 60));
  EXPECT_EQ(link.left(), client.width() - link.width() - 15);
  EXPECT_EQ(link.top(), client.height() - 50);

  // Only a web address can become the link; anything else leaves the one before.
  about.SetLinkWeb(S("javascript:alert(1)"));
  ShowAndClose(about, nullptr);
  EXPECT_EQ(label->Link(), S("https://home.example/"));
}

// OnHide is set once before both shows and stays set, so it collects both closings; shows are
// counted only through the second ShowAndClose, which is why one is expected against two hides.
TEST(AboutDialog, SecondShowReusesTheWindowAndCallsTheHandlersOncePerShow) {
  TluAboutDialog about;
  about.SetOptions({TAboutOption::aoWebLink});
  about.SetHeight(150);
  std::vector<QObject*> shows;
  std::vector<QObject*> hides;
  about.SetOnHide([&](QObject* sender) { hides.push_back(sender); });
  // Inside the first show OnHide has not fired yet; it fires only once the window has closed.
  ShowAndClose(about, [&](QDialog*) { EXPECT_EQ(hides.size(), 0u) << "OnHide only after closing"; });
  QDialog* first = about.AboutDlg();
  TluLabelText* firstText = about.AboutText();
  TluLabelLink* firstLink = about.AboutLinkLab();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->isVisible());

  about.SetCaption(S("second"));
  about.SetText({S("changed")});
  // ShowAndClose sets its own OnShow; count through it.
  ShowAndClose(about, [&](QDialog* dlg) { shows.push_back(dlg); });
  // The window and its children are built once and updated at each later show, so the pointers
  // taken after the first show stay valid and see the new caption and text.
  EXPECT_EQ(about.AboutDlg(), first);
  EXPECT_EQ(about.AboutText(), firstText);
  EXPECT_EQ(about.AboutLinkLab(), firstLink);
  EXPECT_EQ(first->windowTitle(), S("second"));
  EXPECT_EQ(firstText->Lines(), QStringList{S("changed")});
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0], first);
  ASSERT_EQ(hides.size(), 2u);
  EXPECT_EQ(hides[0], first);
  EXPECT_EQ(hides[1], first);
}

// OnShow queues its own accept, so each of the two Show calls returns and the handler runs once
// per call with the dialog as sender.
TEST(AboutDialog, OnShowGetsTheWindowOncePerShow) {
  TluAboutDialog about;
  int shows = 0;
  QObject* sender = nullptr;
  about.SetOnShow([&](QObject* s) {
    ++shows;
    sender = s;
    QTimer::singleShot(0, about.AboutDlg(), [&about] { about.AboutDlg()->accept(); });
  });
  about.Show();
  about.Show();
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(sender, about.AboutDlg());
}

// Only bytes that really are a GIF, together with GifImage on, give a running QMovie; BMP and PNG
// bytes are shown still even with GifImage on.
TEST(AboutDialog, GifAnimatesOnlyWhenTheBytesAreAGif) {
  struct Case {
    const char* name;
    QByteArray bytes;
    bool gifImage;
    bool animates;
  };
  const QPixmap bitmap = Picture(20, 30);
  const QByteArray gif(reinterpret_cast<const char*>(kGif), sizeof kGif);
  const Case cases[] = {
      {.name = "bitmap", .bytes = Saved(bitmap, "BMP"), .gifImage = true, .animates = false},
      {.name = "png", .bytes = Saved(bitmap, "PNG"), .gifImage = true, .animates = false},
      {.name = "gif", .bytes = gif, .gifImage = true, .animates = true},
      {.name = "gif, animation off", .bytes = gif, .gifImage = false, .animates = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TluAboutDialog about;
    about.SetOptions({TAboutOption::aoImage});
    ASSERT_TRUE(about.LoadImage(c.bytes));
    about.SetGifImage(c.gifImage);
    bool running = false;
    ShowAndClose(about, [&](QDialog*) {
      QMovie* movie = about.AboutImage()->movie();
      // A picture shown as a still pixmap has no movie, so a null movie counts as not running.
      running = movie && movie->state() == QMovie::Running;
    });
    EXPECT_EQ(running, c.animates);
    EXPECT_EQ(about.GifImage(), c.gifImage) << "the value is kept either way";
  }
}

// The kind comes from the leading signature bytes alone: a one-byte prefix of the GIF signature,
// empty data and text matching none of the four signatures all give Unknown.
TEST(AboutDialog, PictureKindFromTheFirstBytes) {
  struct Case {
    QByteArray bytes;
    TluPictureKind kind;
  };
  const Case cases[] = {
      {.bytes = QByteArray("GIF89a"), .kind = TluPictureKind::Gif},
      {.bytes = QByteArray("BM...."), .kind = TluPictureKind::Bitmap},
      {.bytes = QByteArray("\x89PNG"), .kind = TluPictureKind::Png},
      {.bytes = QByteArray("\xFF\xD8\xFF"), .kind = TluPictureKind::Jpeg},
      {.bytes = QByteArray("G"), .kind = TluPictureKind::Unknown},
      {.bytes = QByteArray(), .kind = TluPictureKind::Unknown},
      {.bytes = QByteArray("<svg"), .kind = TluPictureKind::Unknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PictureKindOf(c.bytes), c.kind) << c.bytes.toStdString();
}

// SetImage stores PNG-encoded bytes in ImageData; a LoadImage that cannot decode its bytes clears
// both the image and those bytes instead of keeping the earlier picture.
TEST(AboutDialog, UnreadablePictureLeavesNone) {
  TluAboutDialog about;
  about.SetImage(Picture(5, 5));
  EXPECT_EQ(PictureKindOf(about.ImageData()), TluPictureKind::Png);
  EXPECT_FALSE(about.LoadImage(QByteArray("GIF89a broken")));
  EXPECT_TRUE(about.Image().isNull());
  EXPECT_TRUE(about.ImageData().isEmpty());
}

// The click handler receives the picture label itself as its sender.
TEST(AboutDialog, PictureClickReachesItsHandler) {
  TluAboutDialog about;
  about.SetOptions({TAboutOption::aoImage});
  about.SetImage(Picture(40, 40));
  QObject* sender = nullptr;
  about.SetOnImageClick([&](QObject* s) { sender = s; });
  ShowAndClose(about, [&](QDialog*) { QTest::mouseClick(about.AboutImage(), Qt::LeftButton); });
  EXPECT_EQ(sender, about.AboutImage());
}

// The test wave has 8000 * 30 frames at 8000 Hz, 30 seconds, so it is still playing when checked
// inside the window; once the window has closed the player must be stopped in every case.
TEST(AboutDialog, WavePlaysWhileOpenOnlyWhenAskedAndLoaded) {
  struct Case {
    const char* name;
    bool wavePlay;
    bool loaded;
    bool plays;
  };
  const Case cases[] = {
      {.name = "asked and loaded", .wavePlay = true, .loaded = true, .plays = true},
      {.name = "not asked", .wavePlay = false, .loaded = true, .plays = false},
      {.name = "empty wave", .wavePlay = true, .loaded = false, .plays = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TluAboutDialog about;
    about.SetWavePlay(c.wavePlay);
    if (c.loaded)
      about.Wave().LoadFromBytes(MakeTestWav({.channels = 1, .rate = 8000, .bits = 8, .frames = 8000 * 30}));
    TluWavePlayingState during = wpStopped;
    ShowAndClose(about, [&](QDialog*) { during = about.Wave().WavePlayer().State(); });
    EXPECT_EQ(during == wpPlaying, c.plays);
    EXPECT_EQ(about.Wave().WavePlayer().State(), wpStopped);
  }
}

// The text label takes exactly the height of its lines in the text font: three lines at 11 pixels
// give the height of their bounding rectangle, with no padding added.
TEST(AboutDialog, TextTakesTheTextFont) {
  TluAboutDialog about;
  QFont font = about.TextFont();
  font.setPixelSize(11);
  about.SetTextFont(font);
  about.SetText({S("a"), S("b"), S("c")});
  ShowAndClose(about, nullptr);
  EXPECT_EQ(about.AboutText()->font().pixelSize(), 11);
  const QRect threeLines =
      QFontMetrics(about.AboutText()->font())
          .boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignTop, QStringLiteral("a\nb\nc"));
  EXPECT_EQ(about.AboutText()->height(), threeLines.height());
}

} // namespace
