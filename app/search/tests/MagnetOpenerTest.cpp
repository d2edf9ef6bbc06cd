// "用下载工具打开磁力链接" and Enter on a hit row: the magnet link goes to the desktop's handler for the
// magnet: scheme (a fake one registered for the test), or, without one, onto the clipboard with a box
// saying so. The desktop's answer is asked through a fake xdg-mime as well.

#include "search/MagnetOpener.h"
#include "DesktopOpener.h"
#include "SearchTestKit.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

#include <optional>

namespace {

using searchtest::MakeTag;
using searchtest::TEngines;
using searchtest::TSearchEnv;

/// A torrent client for the test: takes the magnet links that QDesktopServices::openUrl hands over.
class TFakeTorrentClient : public QObject {
  Q_OBJECT
public:
  TFakeTorrentClient() { QDesktopServices::setUrlHandler(QStringLiteral("magnet"), this, "Open"); }
  ~TFakeTorrentClient() override { QDesktopServices::unsetUrlHandler(QStringLiteral("magnet")); }
  QList<QUrl> Urls;

public slots:
  void Open(const QUrl& url) { Urls.append(url); }
};

/// Puts a handler query in the desktop's place for the test's duration.
class THandlerQuerySeam {
public:
  explicit THandlerQuerySeam(std::optional<QString> answer)
      : FPrevious(TMagnetOpener::SetHandlerQuery([answer] { return answer; })) {}
  ~THandlerQuerySeam() { TMagnetOpener::SetHandlerQuery(FPrevious); }
  THandlerQuerySeam(const THandlerQuerySeam&) = delete;
  THandlerQuerySeam& operator=(const THandlerQuerySeam&) = delete;

private:
  TMagnetOpener::THandlerQuery FPrevious;
};

constexpr const char* kMagnet = "magnet:?xt=urn:btih:0123456789ABCDEF0123456789ABCDEF01234567";
const QString kNoHandlerBox = QStringLiteral("information: 未找到下载工具, 磁力链接已复制到剪贴板.");

class MagnetOpener : public ::testing::Test {
protected:
  MagnetOpener() : Env({.Engines = TEngines::None}) {
    Env.Window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Env.Window.get()));
    Group = Env.List->AddSearchResultNode(QStringLiteral("Ostrel磁力引擎 - ubuntu 1 页"), 5);
    Env.List->OnSearchResult(Group, MakeTag("first", kMagnet), QStringLiteral("Ostrel"), QString());
    Env.List->OnSearchResult(Group, MakeTag("web", "http://127.0.0.1/elsewhere"), QStringLiteral("Ostrel"),
                             QString());
    Env.List->OnSearchComplete(Group, true);
    Env.View().expand(Env.Model().IndexOf(Group));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    (void)TSearchEnv::Boxes();
  }

  /// Right-clicks row `row` of `parent` and chooses the menu item.
  void ChooseOpenMagnet(int row, const QModelIndex& parent) {
    const QModelIndex index = Env.Model().index(row, 0, parent);
    QTest::mouseClick(Env.View().viewport(), Qt::RightButton, {}, Env.View().visualRect(index).center());
    emit Env.View().customContextMenuRequested(Env.View().visualRect(index).center());
    ASSERT_TRUE(Env.List->PM_SearchResultTree->isVisible());
    Env.List->PM_SearchResultTree->hide();
    ASSERT_EQ(Env.List->M1->text(), QStringLiteral("用下载工具打开磁力链接"));
    Env.List->M1->trigger();
  }

  TSearchEnv Env;
  TNodeHandle Group = 0;
};

// What the desktop says about its handler, and whether the link was taken, decide between handing it over
// and the clipboard.
TEST_F(MagnetOpener, HandlerPresentOrAbsent) {
  struct TCase {
    const char* Name;
    std::optional<QString> Handler; // the desktop's answer; nullopt: it cannot say
    bool Registered;                // the fake client has registered for magnet: (else openUrl says false)
    bool Opened;
  } const cases[] = {
      {.Name = "a torrent client",
       .Handler = QStringLiteral("fake-client.desktop"),
       .Registered = true,
       .Opened = true},
      {.Name = "no handler", .Handler = QString(), .Registered = true, .Opened = false},
      {.Name = "Quillon itself",
       .Handler = QStringLiteral("quillon.desktop"),
       .Registered = true,
       .Opened = false},
      {.Name = "cannot say, the link is taken", .Handler = std::nullopt, .Registered = true, .Opened = true},
      {.Name = "cannot say, nothing takes it", .Handler = std::nullopt, .Registered = false, .Opened = false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THandlerQuerySeam desktop(c.Handler);
    std::optional<TFakeTorrentClient> client;
    if (c.Registered)
      client.emplace();
    // Without a client openUrl's answer would depend on the platform the tests run on.
    const TDesktopOpener::TOpener previous =
        c.Registered ? TDesktopOpener::SetOpener(nullptr)
                     : TDesktopOpener::SetOpener([](const TluOpenRequest&) { return false; });
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Env.Sounds.clear();
    ChooseOpenMagnet(0, Env.Model().IndexOf(Group));
    if (c.Opened) {
      ASSERT_TRUE(client.has_value());
      EXPECT_EQ(client->Urls, QList<QUrl>{QUrl(QString::fromLatin1(kMagnet))});
      EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
      EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")) << "the clipboard stays";
    } else {
      if (client) {
        EXPECT_TRUE(client->Urls.isEmpty()) << "nothing handed over";
      }
      EXPECT_EQ(TSearchEnv::Boxes(), QStringList{kNoHandlerBox});
      EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(kMagnet));
    }
    EXPECT_EQ(Env.Sounds, std::vector<int>{2}) << "the command sound";
    TDesktopOpener::SetOpener(previous);
  }
}

// Enter on a hit row opens its link; on a group row it does nothing of the kind.
TEST_F(MagnetOpener, EnterOnAHitRow) {
  THandlerQuerySeam desktop(QStringLiteral("fake-client.desktop"));
  TFakeTorrentClient client;
  Env.ClickRow(0, Env.Model().IndexOf(Group));
  QTest::keyClick(&Env.View(), Qt::Key_Return);
  EXPECT_EQ(client.Urls, QList<QUrl>{QUrl(QString::fromLatin1(kMagnet))});
  Env.ClickRow(0);
  QTest::keyClick(&Env.View(), Qt::Key_Enter);
  EXPECT_EQ(client.Urls.size(), 1);
  EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
}

// A site's "magnet link" that is another kind of address never reaches the desktop.
TEST_F(MagnetOpener, OnlyMagnetLinksAreHandedOver) {
  THandlerQuerySeam desktop(QStringLiteral("fake-client.desktop"));
  TFakeTorrentClient client;
  int opened = 0;
  const TDesktopOpener::TOpener previous = TDesktopOpener::SetOpener([&opened](const TluOpenRequest&) {
    ++opened;
    return true;
  });
  ChooseOpenMagnet(1, Env.Model().IndexOf(Group));
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(TSearchEnv::Boxes(), QStringList{QStringLiteral("warning: 无效的磁力链接.")});
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  // The group row has no link: the command does nothing but its sound.
  Env.ClickRow(0);
  Env.List->PMSearchResultTreeMenuEvent(TResultList::kTagOpenMagnet);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(TSearchEnv::Boxes().isEmpty());
  TDesktopOpener::SetOpener(previous);
  EXPECT_TRUE(client.Urls.isEmpty());
}

// The desktop's own answer, from an xdg-mime of the test's making first on PATH.
TEST(MagnetOpenerDesktop, AsksXdgMime) {
  testkit::TTempFolder folder("quillon-xdg-mime");
  const QByteArray path = qgetenv("PATH");
  struct TCase {
    const char* Name;
    const char* Script; // "" : no xdg-mime at all
    std::optional<QString> Answer;
  } const cases[] = {
      {.Name = "a handler",
       .Script = "#!/bin/sh\n[ \"$*\" = \"query default x-scheme-handler/magnet\" ] || exit 3\n"
                 "echo fake-client.desktop\n",
       .Answer = QStringLiteral("fake-client.desktop")},
      {.Name = "none", .Script = "#!/bin/sh\nexit 0\n", .Answer = QString()},
      {.Name = "fails", .Script = "#!/bin/sh\necho broken >&2\nexit 1\n", .Answer = std::nullopt},
      {.Name = "not installed", .Script = "", .Answer = std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::filesystem::path bin = folder / c.Name;
    std::filesystem::create_directories(bin);
    if (*c.Script != '\0') {
      folder.Write(std::filesystem::path(c.Name) / "xdg-mime", c.Script);
      std::filesystem::permissions(bin / "xdg-mime", std::filesystem::perms::owner_all);
    }
    // Only the test's folder: a real xdg-mime further on must not answer for a missing one.
    qputenv("PATH", QByteArray::fromStdString(bin.string()));
    EXPECT_EQ(TMagnetOpener::QueryDesktopHandler(), c.Answer);
  }
  qputenv("PATH", path);
}

} // namespace

#include "MagnetOpenerTest.moc"
