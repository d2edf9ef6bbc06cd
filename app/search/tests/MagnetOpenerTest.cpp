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

#include <cstdlib>
#include <map>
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
    ASSERT_TRUE(Env.Menu()->isVisible());
    Env.Menu()->hide();
    ASSERT_EQ(testkit::Child<QAction>(Env.Menu(), "M1")->text(), QStringLiteral("用下载工具打开磁力链接"));
    testkit::Child<QAction>(Env.Menu(), "M1")->trigger();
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

// How a desktop entry's Exec line becomes a command for a link.
TEST(MagnetOpenerDesktop, EntryCommands) {
  testkit::TTempFolder folder("quillon-entry-exec");
  const QString link = QString::fromLatin1(kMagnet);
  struct TCase {
    const char* Name;
    const char* Exec;
    QStringList Command;
  } const cases[] = {
      {.Name = "plain",
       .Exec = "Exec=transmission-gtk %U",
       .Command = {QStringLiteral("transmission-gtk"), link}},
      {.Name = "no field code",
       .Exec = "Exec=client --add",
       .Command = {QStringLiteral("client"), QStringLiteral("--add"), link}},
      {.Name = "quoted path, other codes",
       .Exec = R"(Exec="/opt/my client/run" --icon %i %u %c)",
       .Command = {QStringLiteral("/opt/my client/run"), QStringLiteral("--icon"), link}},
      {.Name = "escapes",
       .Exec = R"(Exec="/a \\$b \\"c\\" d\\\\e" 100%% %f)",
       .Command = {QStringLiteral("/a $b \"c\" d\\e"), QStringLiteral("100%"), link}},
      {.Name = "no exec", .Exec = "TryExec=x", .Command = {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto file = folder.Write("e.desktop", std::string("[Desktop Entry]\nType=Application\n") + c.Exec +
                                                    "\n[Desktop Action x]\nExec=other\n");
    EXPECT_EQ(TMagnetOpener::EntryCommand(QString::fromStdString(file.string()), link), c.Command);
  }
}

// Quillon is the desktop's program for magnet links (it registered itself), a torrent client is
// registered too: the link goes to the client, started from its own entry, as the desktop lists it.
TEST(MagnetOpenerDesktop, NextRegisteredHandlerTakesTheLink) {
  if (std::system("command -v gio && command -v xdg-mime && command -v update-desktop-database") != 0)
    GTEST_SKIP() << "gio, xdg-mime and update-desktop-database come with scripts/setup";
  testkit::TTempFolder folder("quillon-handlers");
  const auto args = folder / "args.txt";
  const auto tool = folder.Write(
      "my tool", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + args.string() + "'\n");
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  folder.Write("user/applications/quillon.desktop",
               "[Desktop Entry]\nType=Application\nName=Quillon\nExec=/bin/false %u\n"
               "MimeType=x-scheme-handler/magnet;\n");
  folder.Write("system/applications/fake-client.desktop",
               "[Desktop Entry]\nType=Application\nName=Fake Client\nExec=\"" + tool.string() +
                   "\" --add %U\nMimeType=x-scheme-handler/magnet;\n");
  folder.Write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/magnet=quillon.desktop\n");
  // The desktop lists a folder's programs by its cache, as installing a program leaves it.
  for (const char* applications : {"user/applications", "system/applications"})
    ASSERT_EQ(std::system(("update-desktop-database '" + (folder / applications).string() + "'").c_str()), 0);
  std::map<const char*, std::optional<QByteArray>> saved;
  const std::map<const char*, std::string> environment{{"XDG_DATA_HOME", (folder / "user").string()},
                                                       {"XDG_DATA_DIRS", (folder / "system").string()},
                                                       {"XDG_CONFIG_HOME", (folder / "config").string()},
                                                       {"XDG_CURRENT_DESKTOP", ""}};
  for (const auto& [name, value] : environment) {
    saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    if (value.empty())
      qunsetenv(name);
    else
      qputenv(name, QByteArray::fromStdString(value));
  }
  ASSERT_EQ(TMagnetOpener::QueryDesktopHandler(), QStringLiteral("quillon.desktop"));
  const TMagnetOpen opened = TMagnetOpener::Open(QString::fromLatin1(kMagnet));
  const bool written = searchtest::WaitFor([&] { return !folder.Read("args.txt").empty(); });
  for (const auto& [name, value] : saved) {
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  EXPECT_EQ(opened, TMagnetOpen::Opened);
  ASSERT_TRUE(written);
  EXPECT_EQ(folder.Read("args.txt"), std::string("[--add]\n[") + kMagnet + "]\n");
}

} // namespace

#include "MagnetOpenerTest.moc"
