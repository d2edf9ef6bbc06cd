// The desktop's way in: Quillon FILE.torrent and Quillon MAGNET through the launcher main() runs, and a
// second start handing its file to the running window (in-process and as a second program).

#include "AppTestKit.h"

#include "InstanceChannel.h"
#include "LaunchRequest.h"
#include "LuUtf8.h"
#include "MessageBoxSeam.h"
#include "ProgramLauncher.h"
#include "ShowWatch.h"
#include "torrent/DownloadForm.h"
#include "torrent/TorrentViewForm.h"

#include <QComboBox>
#include <QDataStream>
#include <QDialog>
#include <QLineEdit>
#include <QLocalSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

using testkit::TPortableFolder;
using testkit::TShowWatch;
using testkit::WaitFor;

namespace {

using testkit::Child;

namespace fs = std::filesystem;

const QString kMulti = QStringLiteral(QUILLON_TEST_DATA_DIR "/tr-multi.torrent");
const QString kMultiHash = QStringLiteral("4F03210FC31DE56B088C790F6C5F4B053B95B588");
const QString kSingle = QStringLiteral(QUILLON_TEST_DATA_DIR "/tr-single.torrent");
const QString kSingleHash = QStringLiteral("B47E77F1C18E3D4BCFAC1EC05D6A16203BCD0FE0");

QString Canonical(const fs::path& path) {
  return QString::fromStdString(fs::canonical(path).string());
}

TEST(LaunchArguments, ReadsFilesLinksAndOptions) {
  using TKind = TLaunchRequest::TKind;
  const QString work = QStringLiteral("/home/u/Downloads");
  struct {
    const char* Name;
    QStringList Args;
    QList<TLaunchRequest> Requests;
    bool Help = false;
    QString Problem; // the start of it
  } const cases[] = {
      {.Name = "nothing", .Args = {}, .Requests = {}, .Help = false, .Problem = {}},
      {.Name = "a relative file",
       .Args = {QStringLiteral("a b/../x.torrent")},
       .Requests = {{TKind::TorrentFile, QStringLiteral("/home/u/Downloads/x.torrent")}},
       .Help = false,
       .Problem = {}},
      {.Name = "an absolute file",
       .Args = {QStringLiteral("/tmp//y.torrent")},
       .Requests = {{TKind::TorrentFile, QStringLiteral("/tmp/y.torrent")}},
       .Help = false,
       .Problem = {}},
      {.Name = "a file address with an escaped blank",
       .Args = {QStringLiteral("file:///tmp/my%20file.torrent")},
       .Requests = {{TKind::TorrentFile, QStringLiteral("/tmp/my file.torrent")}},
       .Help = false,
       .Problem = {}},
      {.Name = "magnet links in any case, kept as given",
       .Args = {QStringLiteral("magnet:?xt=urn:btih:AB&dn=x"), QStringLiteral("MAGNET:?xt=urn:btih:cd")},
       .Requests = {{TKind::Magnet, QStringLiteral("magnet:?xt=urn:btih:AB&dn=x")},
                    {TKind::Magnet, QStringLiteral("MAGNET:?xt=urn:btih:cd")}},
       .Help = false,
       .Problem = {}},
      {.Name = "-- ends the options",
       .Args = {QStringLiteral("--"), QStringLiteral("-odd.torrent")},
       .Requests = {{TKind::TorrentFile, QStringLiteral("/home/u/Downloads/-odd.torrent")}},
       .Help = false,
       .Problem = {}},
      {.Name = "help", .Args = {QStringLiteral("--help")}, .Requests = {}, .Help = true, .Problem = {}},
      {.Name = "unknown option",
       .Args = {QStringLiteral("--open"), QStringLiteral("x.torrent")},
       .Requests = {},
       .Help = false,
       .Problem = QStringLiteral("unknown option \"--open\"")},
      {.Name = "a file of another machine",
       .Args = {QStringLiteral("file://host/x.torrent")},
       .Requests = {},
       .Help = false,
       .Problem = QStringLiteral("\"file://host/x.torrent\" is not a local file")},
      {.Name = "an empty argument",
       .Args = {QString()},
       .Requests = {},
       .Help = false,
       .Problem = QStringLiteral("an empty")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TLaunchArguments parsed = ParseLaunchArguments(c.Args, work);
    EXPECT_EQ(parsed.Help, c.Help);
    EXPECT_TRUE(parsed.Problem.startsWith(c.Problem)) << parsed.Problem.toStdString();
    EXPECT_EQ(parsed.Problem.isEmpty(), c.Problem.isEmpty());
    EXPECT_EQ(parsed.Requests, c.Requests);
  }
}

// Watches the viewer of `launcher`'s window; a showing is named by the info hash it shows.
std::unique_ptr<TShowWatch> WatchViewer(const TProgramLauncher& launcher) {
  TTorrentViewForm* viewer = launcher.Form()->TorrentViewForm();
  return std::make_unique<TShowWatch>(
      viewer, [viewer] { return QString::fromStdU16String(viewer->TorrentFile().InfoHask()); });
}

class LaunchTest : public ::testing::Test {
protected:
  void SetUp() override {
    TluMessageBoxSeam::Reset();
    TluMessageBoxSeam::Enable(true);
    Folder.AddSound();
  }
  void TearDown() override { TluMessageBoxSeam::Reset(); }

  TProgramLauncher::TSettings Settings() const {
    return {.Start = {.ProgramFolder = Folder.ProgramFolder(), .StatusNotice = false},
            .ServerName = ServerName,
            .WorkingFolder = QStringLiteral(QUILLON_TEST_DATA_DIR),
            .HandOverTimeoutMs = 3000};
  }

  TPortableFolder Folder;
  testkit::TTempFolder Sockets{"quillon-sockets"};
  QString ServerName = QString::fromStdString((Sockets / "instance").string());
  std::ostringstream Err;
};

TEST_F(LaunchTest, TorrentFileOpensTheViewerOverTheMainWindow) {
  TProgramLauncher launcher(Settings());
  // Relative to the working folder, as a file manager may pass it.
  ASSERT_EQ(launcher.Start({QStringLiteral("tr-multi.torrent")}, Err), std::nullopt) << Err.str();
  ASSERT_NE(launcher.Form(), nullptr);
  auto watch = WatchViewer(launcher);
  bool windowBehind = false;
  watch->OnShown = [&launcher, &windowBehind](QDialog* viewer) {
    // The main window has started up and stands behind the viewer.
    windowBehind = launcher.Form()->isVisible() && launcher.Form()->StartedUp() && viewer->isModal();
    viewer->reject();
  };
  ASSERT_TRUE(watch->WaitForCount(1));
  EXPECT_EQ(watch->Seen, QStringList{kMultiHash});
  EXPECT_TRUE(windowBehind);
  EXPECT_EQ(launcher.Listening(), TInstanceServer::TListen::Listening);
  EXPECT_TRUE(TluMessageBoxSeam::TakeShown().empty());
}

TEST_F(LaunchTest, SeveralFilesOpenOneAfterTheOther) {
  TProgramLauncher launcher(Settings());
  ASSERT_EQ(launcher.Start({kMulti, QStringLiteral("file://") + kSingle}, Err), std::nullopt);
  auto watch = WatchViewer(launcher);
  ASSERT_TRUE(watch->WaitForCount(2));
  EXPECT_EQ(watch->Seen, (QStringList{kMultiHash, kSingleHash}));
}

TEST_F(LaunchTest, FileThatCannotBeOpenedIsReportedInAnErrorBox) {
  TProgramLauncher launcher(Settings());
  ASSERT_EQ(launcher.Start({QStringLiteral("/nonexistent/x.torrent")}, Err), std::nullopt);
  std::vector<TluShownBox> shown;
  EXPECT_TRUE(WaitFor([&shown] {
    for (auto& box : TluMessageBoxSeam::TakeShown())
      shown.push_back(box);
    return !shown.empty();
  }));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Kind, QStringLiteral("error"));
  EXPECT_TRUE(shown[0].Text.contains(QStringLiteral("/nonexistent/x.torrent")))
      << shown[0].Text.toStdString();
}

TEST_F(LaunchTest, MagnetLinkOpensTheDownloadDialog) {
  const QString magnet = QStringLiteral("magnet:?xt=urn:btih:") + kMultiHash + QStringLiteral("&dn=x");
  TProgramLauncher launcher(Settings());
  ASSERT_EQ(launcher.Start({magnet}, Err), std::nullopt);
  TDownloadForm* dialog = launcher.Form()->DownloadForm();
  TShowWatch watch(dialog, [dialog] { return Child<QLineEdit>(dialog, "Edit_ShowMagnet")->text(); });
  ASSERT_TRUE(watch.WaitForCount(1));
  EXPECT_EQ(watch.Seen, QStringList{magnet});
  EXPECT_EQ(dialog->Tag(), TDownloadOutcome::Cancelled) << "closed without a download";
  EXPECT_TRUE(TluMessageBoxSeam::TakeShown().empty());
}

TEST_F(LaunchTest, WrongArgumentsEndTheStartWithUsage) {
  TProgramLauncher launcher(Settings());
  EXPECT_EQ(launcher.Start({QStringLiteral("--nope")}, Err), 2);
  EXPECT_EQ(launcher.Form(), nullptr);
  EXPECT_NE(Err.str().find("unknown option \"--nope\""), std::string::npos) << Err.str();
  EXPECT_NE(Err.str().find(kLaunchUsage), std::string::npos) << Err.str();
  std::ostringstream help;
  TProgramLauncher helped(Settings());
  EXPECT_EQ(helped.Start({QStringLiteral("--help")}, help), 0);
  EXPECT_EQ(helped.Form(), nullptr);
}

// What a second start does, run on a thread of its own so that the first program's event loop can answer.
bool HandOverFromAnotherThread(const QString& serverName, const QList<TLaunchRequest>& requests) {
  auto handed = std::async(std::launch::async, [serverName, requests] {
    return HandToRunningInstance(serverName, requests, 5000) == THandOver::Taken;
  });
  EXPECT_TRUE(WaitFor(
      [&handed] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 8000));
  return handed.get();
}

TEST_F(LaunchTest, SecondStartHandsItsFileToTheRunningWindow) {
  TProgramLauncher first(Settings());
  ASSERT_EQ(first.Start({}, Err), std::nullopt);
  ASSERT_EQ(first.Listening(), TInstanceServer::TListen::Listening);
  ASSERT_TRUE(WaitFor([&first] { return first.Form()->StartedUp(); }));
  auto watch = WatchViewer(first);

  EXPECT_TRUE(HandOverFromAnotherThread(ServerName, {{TLaunchRequest::TKind::TorrentFile, kSingle}}));
  ASSERT_TRUE(watch->WaitForCount(1));

  // A bare second start opens its own window, as the program always did, and leaves the channel alone.
  TProgramLauncher second(Settings());
  ASSERT_EQ(second.Start({}, Err), std::nullopt);
  EXPECT_EQ(second.Listening(), TInstanceServer::TListen::Taken);
  EXPECT_TRUE(HandOverFromAnotherThread(ServerName, {{TLaunchRequest::TKind::TorrentFile, kMulti}}));
  ASSERT_TRUE(watch->WaitForCount(2));
  EXPECT_EQ(watch->Seen, (QStringList{kSingleHash, kMultiHash}));
}

TEST_F(LaunchTest, RequestHandedOverWhileADialogIsOpenWaitsForIt) {
  TProgramLauncher first(Settings());
  ASSERT_EQ(first.Start({kMulti}, Err), std::nullopt);
  auto watch = WatchViewer(first);
  QString whileOpen;
  watch->OnShown = [this, &watch, &whileOpen](QDialog* viewer) {
    if (watch->Seen.size() > 1) { // the second showing just closes
      viewer->reject();
      return;
    }
    EXPECT_TRUE(HandOverFromAnotherThread(ServerName, {{TLaunchRequest::TKind::TorrentFile, kSingle}}));
    QTest::qWait(600);
    whileOpen = QString::fromStdU16String(static_cast<TTorrentViewForm*>(viewer)->TorrentFile().InfoHask());
    viewer->reject();
  };
  ASSERT_TRUE(watch->WaitForCount(2));
  EXPECT_EQ(whileOpen, kMultiHash) << "the first stays until it is closed";
  EXPECT_EQ(watch->Seen, (QStringList{kMultiHash, kSingleHash}));
}

TEST_F(LaunchTest, StaleSocketIsReplacedAndNobodyTakesAHandOver) {
  // A socket file whose program died: bound, then its descriptor closed without unlinking.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = ServerName.toStdString();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::copy(path.begin(), path.end(), address.sun_path);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(fs::exists(path));

  EXPECT_EQ(HandToRunningInstance(ServerName, {{TLaunchRequest::TKind::TorrentFile, kSingle}}, 1000),
            THandOver::NoProgram);
  TProgramLauncher launcher(Settings());
  ASSERT_EQ(launcher.Start({kSingle}, Err), std::nullopt) << "nobody took the file: this start opens it";
  EXPECT_EQ(launcher.Listening(), TInstanceServer::TListen::Listening);
  auto watch = WatchViewer(launcher);
  ASSERT_TRUE(watch->WaitForCount(1));
  EXPECT_EQ(watch->Seen, QStringList{kSingleHash});
}

// Raw bytes to the channel from another thread; true when the server answered.
bool SendRaw(const QString& serverName, const QByteArray& bytes) {
  auto answered = std::async(std::launch::async, [serverName, bytes] {
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(2000))
      return false;
    socket.write(bytes);
    socket.waitForBytesWritten(2000);
    return socket.waitForReadyRead(1500) && socket.bytesAvailable() > 0;
  });
  EXPECT_TRUE(WaitFor(
      [&answered] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 8000));
  return answered.get();
}

QByteArray Message(quint32 magic, quint32 count, quint8 kind, const QString& target) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << magic << count;
  for (quint32 i = 0; i < std::min<quint32>(count, 2); ++i)
    out << kind << target;
  return bytes;
}

TEST_F(LaunchTest, ChannelTakesOnlySoundMessages) {
  TInstanceServer server;
  ASSERT_EQ(server.Listen(ServerName), TInstanceServer::TListen::Listening);
  QList<TLaunchRequest> received;
  server.OnReceived = [&received](const QList<TLaunchRequest>& requests) { received += requests; };
  constexpr quint32 kMagic = 0x51554C31;
  struct {
    const char* Name;
    QByteArray Bytes;
    bool Taken;
  } const cases[] = {
      {.Name = "a file", .Bytes = Message(kMagic, 1, 0, kSingle), .Taken = true},
      {.Name = "a link",
       .Bytes = Message(kMagic, 1, 1, QStringLiteral("magnet:?xt=urn:btih:x")),
       .Taken = true},
      {.Name = "another magic", .Bytes = Message(0x12345678, 1, 0, kSingle), .Taken = false},
      {.Name = "no request", .Bytes = Message(kMagic, 0, 0, kSingle), .Taken = false},
      {.Name = "a relative path",
       .Bytes = Message(kMagic, 1, 0, QStringLiteral("x.torrent")),
       .Taken = false},
      {.Name = "a link that is none",
       .Bytes = Message(kMagic, 1, 1, QStringLiteral("http://x")),
       .Taken = false},
      {.Name = "an unknown kind", .Bytes = Message(kMagic, 1, 7, kSingle), .Taken = false},
      {.Name = "bytes after the message", .Bytes = Message(kMagic, 1, 0, kSingle) + "xx", .Taken = false},
      {.Name = "fewer requests than announced", .Bytes = Message(kMagic, 3, 0, kSingle), .Taken = false},
      {.Name = "too long",
       .Bytes = Message(kMagic, 1, 0, QStringLiteral("/") + QString(40'000, QLatin1Char('a'))),
       .Taken = false},
  };
  int taken = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SendRaw(ServerName, c.Bytes), c.Taken);
    taken += c.Taken ? 1 : 0;
    EXPECT_EQ(received.size(), taken);
  }
}

TEST_F(LaunchTest, ChannelWaitsForTheRestOfAMessage) {
  TInstanceServer server;
  ASSERT_EQ(server.Listen(ServerName), TInstanceServer::TListen::Listening);
  QList<TLaunchRequest> received;
  server.OnReceived = [&received](const QList<TLaunchRequest>& requests) { received += requests; };
  const QByteArray message = Message(0x51554C31, 1, 0, kSingle);
  auto answered = std::async(std::launch::async, [this, message] {
    QLocalSocket socket;
    socket.connectToServer(ServerName);
    if (!socket.waitForConnected(2000))
      return false;
    // The first piece alone is no message yet: the channel must neither answer nor drop the client.
    socket.write(message.left(message.size() / 2));
    socket.waitForBytesWritten(2000);
    if (socket.waitForReadyRead(300) || socket.state() != QLocalSocket::ConnectedState)
      return false;
    socket.write(message.mid(message.size() / 2));
    socket.waitForBytesWritten(2000);
    return socket.waitForReadyRead(1500) && socket.bytesAvailable() > 0;
  });
  EXPECT_TRUE(WaitFor(
      [&answered] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 8000));
  EXPECT_TRUE(answered.get());
  EXPECT_EQ(received, (QList<TLaunchRequest>{{TLaunchRequest::TKind::TorrentFile, kSingle}}));
}

// The real program as the second start: it finds this test's window through the channel of its folder,
// hands the file over and ends.
namespace {

// The real program started in a process of its own on the offscreen platform, ended in every outcome.
class TProgramProcess {
public:
  explicit TProgramProcess(const std::string& program, const std::vector<std::string>& args = {})
      : FPid(fork()) {
    if (FPid == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  TProgramProcess(const TProgramProcess&) = delete;
  TProgramProcess& operator=(const TProgramProcess&) = delete;
  ~TProgramProcess() { EndWithin(0); }

  /// True once the window's hand-over channel `serverName` answers and the first paint and what follows
  /// it had their time; false when the program ended or never listened.
  bool WaitUntilUp(const QString& serverName) {
    if (FPid <= 0)
      return false;
    const bool listening = WaitFor(
        [&] {
          QLocalSocket probe;
          probe.connectToServer(serverName);
          return Ended() || probe.waitForConnected(100);
        },
        20000);
    QTest::qWait(1500);
    return listening && !Ended();
  }
  [[nodiscard]] pid_t Pid() const { return FPid; }
  [[nodiscard]] int Status() const { return FStatus; }
  bool Ended() { return FEnded || (FEnded = FPid > 0 && waitpid(FPid, &FStatus, WNOHANG) == FPid); }
  // Waits up to `ms` for the process to end; false, after killing it, when it did not.
  bool EndWithin(int ms) {
    if (FPid <= 0 || Ended() || (ms > 0 && WaitFor([this] { return Ended(); }, ms)))
      return true;
    kill(FPid, SIGKILL);
    waitpid(FPid, &FStatus, 0);
    FEnded = true;
    return false;
  }

private:
  pid_t FPid;
  int FStatus = -1;
  bool FEnded = false;
};

} // namespace

TEST_F(LaunchTest, SecondProgramHandsOverAndEnds) {
  fs::copy_file(fs::path(QUILLON_BIN_DIR) / "Quillon", Folder.Path() / "Quillon");
  Folder.Folder().Write("portable", "");
  TProgramLauncher::TSettings settings = Settings();
  settings.Start.ProgramFolder = Canonical(Folder.Path()) + QLatin1Char('/');
  settings.ServerName.clear(); // the folder's own channel, as the program finds it
  TProgramLauncher first(settings);
  ASSERT_EQ(first.Start({}, Err), std::nullopt);
  ASSERT_EQ(first.Listening(), TInstanceServer::TListen::Listening);
  auto watch = WatchViewer(first);

  const std::string program = (Folder.Path() / "Quillon").string();
  const std::string file = kMulti.toStdString();
  TProgramProcess second(program, {file});
  ASSERT_GT(second.Pid(), 0);
  if (!second.EndWithin(20000))
    FAIL() << "the second program did not end";
  ASSERT_TRUE(WIFEXITED(second.Status()));
  EXPECT_EQ(WEXITSTATUS(second.Status()), 0);
  ASSERT_TRUE(watch->WaitForCount(1));
  EXPECT_EQ(watch->Seen, QStringList{kMultiHash});
}

// The real program, ended from outside as a log-out (SIGTERM) or Ctrl+C in its terminal (SIGINT) does:
// it closes its window the way its own quit does and ends with success, in good time, also once the
// audio library has started.
TEST_F(LaunchTest, TerminationSignalsCloseTheProgram) {
  fs::copy_file(fs::path(QUILLON_BIN_DIR) / "Quillon", Folder.Path() / "Quillon");
  // The status notice asks a port where nothing listens, so the start never leaves this machine.
  Folder.WriteConfig("[Hosts]\nStateServer=http://127.0.0.1:9\n[Options]\nDeleteTorrentFile=1\n");
  Folder.Folder().Write("portable", "");
  const std::string program = (Folder.Path() / "Quillon").string();
  const QString serverName = InstanceServerName(TluProgramPaths::Portable(
      lu::PathToBytes((Canonical(Folder.Path()) + QLatin1Char('/')).toStdU16String())));
  ASSERT_FALSE(serverName.isEmpty());
  for (const int signalNumber : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signalNumber);
    Folder.Folder().MakeFolder("Torrent");
    const std::string left = "Torrent/" + kMultiHash.toStdString() + ".torrent";
    Folder.Folder().Write(left, "d4:infod4:name1:xee");
    TProgramProcess process(program);
    ASSERT_TRUE(process.WaitUntilUp(serverName)) << "the program did not start";
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(process.Pid(), signalNumber), 0);
    if (!process.EndWithin(10000))
      FAIL() << "the signal did not end the program";
    const auto took = std::chrono::steady_clock::now() - sent;
    ASSERT_TRUE(WIFEXITED(process.Status())) << "killed by the signal, not closed";
    EXPECT_EQ(WEXITSTATUS(process.Status()), 0);
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_FALSE(fs::exists(Folder.Path() / left)) << "the window's closing work ran";
  }
}

// libtorrent comes with the swarm module, which only a fetch from the swarm loads: a started window, up
// and painted, has mapped neither. SDL and mpg123 come with the first sound; a folder without the audio
// library plays none, so they stay unmapped too. The hand-over channel speaks through plain sockets, so
// Qt's network library is never mapped.
TEST_F(LaunchTest, StartedWindowMapsNoLibraryItDoesNotUse) {
  fs::copy_file(fs::path(QUILLON_BIN_DIR) / "Quillon", Folder.Path() / "Quillon");
  Folder.WriteConfig("[Hosts]\nStateServer=http://127.0.0.1:9\n");
  Folder.Folder().Write("portable", "");
  fs::copy_file(fs::path(QUILLON_BIN_DIR) / "libquillon_swarm.so", Folder.Path() / "libquillon_swarm.so");
  fs::remove(Folder.Path() / "libbass.so");
  const std::string program = (Folder.Path() / "Quillon").string();
  const QString serverName = InstanceServerName(TluProgramPaths::Portable(
      lu::PathToBytes((Canonical(Folder.Path()) + QLatin1Char('/')).toStdU16String())));
  TProgramProcess process(program);
  const bool listening = process.WaitUntilUp(serverName);
  std::ostringstream maps;
  maps << std::ifstream("/proc/" + std::to_string(process.Pid()) + "/maps").rdbuf();
  kill(process.Pid(), SIGTERM);
  (void)process.EndWithin(10000);
  ASSERT_TRUE(listening) << "the program did not start";
  ASSERT_NE(maps.str().find("libQt6Widgets"), std::string::npos) << maps.str();
  EXPECT_EQ(maps.str().find("libtorrent"), std::string::npos) << maps.str();
  EXPECT_EQ(maps.str().find("libquillon_swarm"), std::string::npos) << maps.str();
  EXPECT_EQ(maps.str().find("libSDL2"), std::string::npos) << maps.str();
  EXPECT_EQ(maps.str().find("libmpg123"), std::string::npos) << maps.str();
  EXPECT_EQ(maps.str().find("libQt6Network"), std::string::npos) << maps.str();
}

// The hand-over as another local user meets it: our client at a server that takes only the stranger's
// programs, our client told the server is a stranger's, and a second window finding a stranger at its
// name. Nothing passes either way, and the stranger's socket is left alone.
TEST_F(LaunchTest, ChannelHandsNothingToAnotherUser) {
  const uid_t stranger = ::getuid() + 1;
  const QList<TLaunchRequest> requests{{TLaunchRequest::TKind::TorrentFile, kSingle}};
  QList<TLaunchRequest> received;
  {
    TInstanceServer picky;
    picky.SetOwner(stranger);
    ASSERT_EQ(picky.Listen(ServerName), TInstanceServer::TListen::Listening);
    picky.OnReceived = [&received](const QList<TLaunchRequest>& got) { received += got; };
    auto handed = std::async(std::launch::async,
                             [this, requests] { return HandToRunningInstance(ServerName, requests, 1500); });
    ASSERT_TRUE(
        WaitFor([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 8000));
    EXPECT_EQ(handed.get(), THandOver::NoProgram);
    EXPECT_TRUE(received.isEmpty()) << "a server takes no other user's client";
  }
  TInstanceServer ours;
  ASSERT_EQ(ours.Listen(ServerName), TInstanceServer::TListen::Listening);
  ours.OnReceived = [&received](const QList<TLaunchRequest>& got) { received += got; };
  auto handed = std::async(std::launch::async, [this, requests, stranger] {
    return HandToRunningInstance(ServerName, requests, 1500, nullptr, stranger);
  });
  ASSERT_TRUE(
      WaitFor([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 8000));
  EXPECT_EQ(handed.get(), THandOver::NoProgram) << "a client hands nothing to another user's server";
  QTest::qWait(100);
  EXPECT_TRUE(received.isEmpty());

  TInstanceServer second;
  second.SetOwner(stranger);
  EXPECT_EQ(second.Listen(ServerName), TInstanceServer::TListen::Failed);
  EXPECT_NE(second.ErrorString().indexOf(QStringLiteral("another user")), -1)
      << second.ErrorString().toStdString();
  EXPECT_TRUE(HandOverFromAnotherThread(ServerName, requests)) << "the running server keeps its socket";
  EXPECT_EQ(received, requests);
}

// With every descriptor in use a client cannot be accepted; it waits, and the channel takes it (and later
// ones) once descriptors are free again, instead of closing for good.
TEST_F(LaunchTest, ChannelOutlivesRunningOutOfDescriptors) {
  TInstanceServer server;
  ASSERT_EQ(server.Listen(ServerName), TInstanceServer::TListen::Listening);
  QList<TLaunchRequest> received;
  server.OnReceived = [&received](const QList<TLaunchRequest>& got) { received += got; };

  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::vector<int> fillers;
  {
    // Every descriptor below a lowered limit is taken, so the server's accept has none left.
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, static_cast<rlim_t>(client) + 64);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    for (int fd; (fd = ::fcntl(client, F_DUPFD_CLOEXEC, 0)) >= 0;)
      fillers.push_back(fd);
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = ServerName.toStdString();
  std::copy(path.begin(), path.end(), address.sun_path);
  const int connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
  const QByteArray message = Message(0x51554C31, 1, 0, kSingle);
  const bool written = connected == 0 && ::write(client, message.constData(),
                                                 static_cast<std::size_t>(message.size())) == message.size();
  QTest::qWait(500); // the server meets the full table
  const bool takenWhileFull = !received.isEmpty();
  for (const int fd : fillers)
    ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_TRUE(written);
  EXPECT_FALSE(takenWhileFull);
  EXPECT_TRUE(WaitFor([&] { return !received.isEmpty(); }, 5000)) << "the waiting client is taken";
  pollfd answer{client, POLLIN, 0};
  char byte = 0;
  EXPECT_TRUE(::poll(&answer, 1, 2000) == 1 && ::read(client, &byte, 1) == 1 && byte == 'k');
  ::close(client);
  EXPECT_TRUE(HandOverFromAnotherThread(ServerName, {{TLaunchRequest::TKind::TorrentFile, kMulti}}))
      << "later starts still find the channel";
  EXPECT_EQ(received.size(), 2);
}

// More than one message holds goes in several; what no message can hold is refused, and a start that
// meets the running window with it ends instead of opening a window of its own.
TEST_F(LaunchTest, LongHandOversAreSplitOrRefused) {
  TInstanceServer server;
  ASSERT_EQ(server.Listen(ServerName), TInstanceServer::TListen::Listening);
  QList<TLaunchRequest> received;
  server.OnReceived = [&received](const QList<TLaunchRequest>& got) { received += got; };

  QList<TLaunchRequest> many;
  for (int i = 0; i < 70; ++i)
    many.append(
        {TLaunchRequest::TKind::TorrentFile, QStringLiteral("/files/%1/").arg(i) + QString(400, u'x')});
  EXPECT_TRUE(HandOverFromAnotherThread(ServerName, many));
  EXPECT_EQ(received, many) << "every file arrives, in order";

  received.clear();
  const TLaunchRequest huge{TLaunchRequest::TKind::Magnet,
                            QStringLiteral("magnet:?xt=urn:btih:") + QString(32 * 1024, u'a')};
  const TLaunchRequest small{TLaunchRequest::TKind::Magnet, QStringLiteral("magnet:?xt=urn:btih:bb")};
  auto handed = std::async(std::launch::async, [this, huge, small] {
    QList<TLaunchRequest> refused;
    const THandOver result = HandToRunningInstance(ServerName, {huge, small}, 5000, &refused);
    return std::make_pair(result, refused);
  });
  ASSERT_TRUE(
      WaitFor([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 8000));
  const auto [result, refused] = handed.get();
  EXPECT_EQ(result, THandOver::Refused);
  EXPECT_EQ(refused, QList<TLaunchRequest>{huge});
  EXPECT_EQ(received, QList<TLaunchRequest>{small}) << "what fits is still handed over";

  // The launcher: no second window, a reason, a failure code.
  TProgramLauncher second(Settings());
  EXPECT_EQ(second.Start({huge.Target}, Err), 1);
  EXPECT_EQ(second.Form(), nullptr);
  EXPECT_NE(Err.str().find("cannot be handed over"), std::string::npos) << Err.str();
}

} // namespace
