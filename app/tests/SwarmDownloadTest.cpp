// The download dialog's last entry, "DHT 网络": the torrent fetched from a one-peer swarm on 127.0.0.1
// (DHT off in Config.ini), the time limit as a failure, and "取消" and closing ending the fetch at once.
// The dialog is the main window's own, shown for a magnet link as the desktop hands one over.

#include "AppTestKit.h"

#include "LuTorrentFile.h"
#include "MainWindow.h"
#include "MessageBoxSeam.h"
#include "ShowWatch.h"
#include "SwarmSeeder.h"
#include "TextAudit.h"
#include "torrent/DownloadForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

using testkit::TPortableFolder;
using testkit::TShowWatch;
using testkit::WaitFor;

namespace {

using testkit::Child;

namespace fs = std::filesystem;

const QString kUnknownMagnet = QStringLiteral("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567");

class SwarmDownloadTest : public ::testing::Test {
protected:
  void SetUp() override {
    TluMessageBoxSeam::Reset();
    TluMessageBoxSeam::Enable(true);
    Folder.AddSound();
    Folder.Folder().MakeFolder("Torrent");
  }
  void TearDown() override {
    Form.reset();
    TluMessageBoxSeam::Reset();
  }

  // The main window on a folder whose Config.ini keeps the swarm on this machine with `timeoutSeconds`.
  TDownloadForm& Start(int timeoutSeconds) {
    Folder.WriteConfig("[Options]\nSwarmDht=0\nSwarmTimeout=" + std::to_string(timeoutSeconds) + "\n");
    Form = std::make_unique<TQuillonForm>(
        TStartOptions{.ProgramFolder = Folder.ProgramFolder(), .StatusNotice = false});
    Form->show();
    EXPECT_TRUE(WaitFor([this] { return Form->StartedUp(); }));
    TDownloadForm& dialog = *Form->DownloadForm();
    dialog.SwarmRequest().ListenInterfaces = "127.0.0.1:0";
    return dialog;
  }

  // Picks "DHT 网络" ("DHT network" in English), the list's last entry, with the keyboard and clicks "下载".
  static void DownloadFromTheSwarm(TDownloadForm& dialog) {
    Child<QComboBox>(&dialog, "cb_TorrentLib")->setFocus();
    QTest::keyClick(Child<QComboBox>(&dialog, "cb_TorrentLib"), Qt::Key_End);
    ASSERT_EQ(Child<QComboBox>(&dialog, "cb_TorrentLib")->currentIndex(), kSwarmService);
    ASSERT_EQ(Child<QComboBox>(&dialog, "cb_TorrentLib")->currentText(),
              InstalledLanguage() == TLanguage::English ? QStringLiteral("DHT network")
                                                        : QStringLiteral("DHT 网络"));
    QTest::mouseClick(Child<QPushButton>(&dialog, "Btn_Download"), Qt::LeftButton);
  }

  std::set<std::string> TorrentNames() const { return Folder.Folder().Names("Torrent"); }

  TPortableFolder Folder;
  testkit::TTempFolder SeedFolder{"quillon-seed"};
  testkit::TSwarmSeeder Seeder{SeedFolder.Path()};
  std::unique_ptr<TQuillonForm> Form;
};

TEST_F(SwarmDownloadTest, FetchesTheTorrentFromThePeerAndCloses) {
  TDownloadForm& dialog = Start(30);
  TShowWatch watch(&dialog, [&dialog] { return Child<QLineEdit>(&dialog, "Edit_ShowMagnet")->text(); });
  bool busy = false;
  watch.OnShown = [&](QDialog*) {
    DownloadFromTheSwarm(dialog);
    busy = Child<QProgressBar>(&dialog, "ProgressBar")->maximum() == 0 || !dialog.isVisible();
    // Saving closes the dialog.
    EXPECT_TRUE(WaitFor([&dialog] { return !dialog.isVisible(); }, 20000));
  };
  const TDownloadOutcome outcome = dialog.ShowMagnetDownload(QString::fromStdString(Seeder.Magnet()));
  EXPECT_EQ(outcome, TDownloadOutcome::Done);
  EXPECT_TRUE(busy) << "the bar runs as a busy indicator while the fetch looks for peers";
  const fs::path saved = Folder.Path() / "Torrent" / (Seeder.InfoHashHex() + ".torrent");
  EXPECT_EQ(dialog.SavedPath(), QString::fromStdString(saved.string()));
  TluTorrentFile torrent;
  ASSERT_TRUE(torrent.LoadFromBytes(Folder.Folder().Read(saved)));
  EXPECT_EQ(QString::fromStdU16String(torrent.InfoHask()), QString::fromStdString(Seeder.InfoHashUpper()));
  EXPECT_EQ(TorrentNames().size(), 1u);
  EXPECT_TRUE(TluMessageBoxSeam::TakeShown().empty());
}

TEST_F(SwarmDownloadTest, TimeLimitEndsAsAFailureWithPeersInTheStatisticsLine) {
  struct TCase {
    TLanguage Language;
    QString Found;   ///< how the statistics line starts with the one peer found
    QString Elapsed; ///< what it holds before the time
    QString Warning; ///< how the warning starts
  };
  const TCase cases[] = {
      {.Language = TLanguage::Chinese,
       .Found = QStringLiteral("找到节点: 1 已连接: "),
       .Elapsed = QStringLiteral(" 用时: 00:0"),
       .Warning = QStringLiteral("从种子库 - DHT 网络 下载种子失败, 2 秒内没有节点发送这个种子.")},
      {.Language = TLanguage::English,
       .Found = QStringLiteral("Peers found: 1 Connected: "),
       .Elapsed = QStringLiteral(" Time: 00:0"),
       .Warning = QStringLiteral(
           "Downloading the torrent from DHT network failed, no peer sent this torrent within 2 seconds.")},
  };
  std::map<TLanguage, testkit::TShownTexts> busy;
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Language));
    // The main window, and with it the dialog and its message box, built in the language.
    testkit::TLanguageScope scope(c.Language);
    TDownloadForm& dialog = Start(2);
    TShowWatch watch(&dialog, [&dialog] { return Child<QLineEdit>(&dialog, "Edit_ShowMagnet")->text(); });
    QString statistics;
    watch.OnShown = [&](QDialog*) {
      DownloadFromTheSwarm(dialog);
      EXPECT_FALSE(Child<QPushButton>(&dialog, "Btn_Download")->isEnabled());
      // The seeder is this link's peer, though it has another torrent: it is found.
      EXPECT_TRUE(WaitFor([&] {
        if (dialog.SwarmFetcher().Running())
          statistics = Child<QLabel>(&dialog, "Lab_DownloadInfo")->text();
        return statistics.startsWith(c.Found);
      }));
      busy[c.Language] = testkit::WindowTexts(&dialog);
      EXPECT_TRUE(WaitFor([&dialog] { return !dialog.SwarmFetcher().Running(); }, 10000));
      EXPECT_TRUE(Child<QPushButton>(&dialog, "Btn_Download")->isEnabled());
      EXPECT_TRUE(Child<QLabel>(&dialog, "Lab_DownloadInfo")->text().isEmpty());
      dialog.close();
    };
    const QString magnet =
        kUnknownMagnet + QStringLiteral("&") + QString::fromStdString(Seeder.PeerParameter());
    EXPECT_EQ(dialog.ShowMagnetDownload(magnet), TDownloadOutcome::Failed);
    EXPECT_TRUE(statistics.startsWith(c.Found)) << statistics.toStdString();
    EXPECT_TRUE(statistics.contains(c.Elapsed)) << statistics.toStdString();
    const auto shown = TluMessageBoxSeam::TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Kind, QStringLiteral("warning"));
    EXPECT_TRUE(shown[0].Text.startsWith(c.Warning)) << shown[0].Text.toStdString();
    if (c.Language == TLanguage::English) {
      testkit::ExpectNoChinese(shown[0]);
    }
    EXPECT_TRUE(TorrentNames().empty());
    Form.reset();
  }
  testkit::ExpectTranslated(busy[TLanguage::Chinese], busy[TLanguage::English]);
}

TEST_F(SwarmDownloadTest, CancelAndCloseEndTheFetchAtOnce) {
  TDownloadForm& dialog = Start(60);
  TShowWatch watch(&dialog, [&dialog] { return Child<QLineEdit>(&dialog, "Edit_ShowMagnet")->text(); });
  watch.OnShown = [&](QDialog*) {
    if (watch.Seen.size() == 1) {
      DownloadFromTheSwarm(dialog);
      ASSERT_TRUE(dialog.SwarmFetcher().Running());
      EXPECT_EQ(TorrentNames().size(), 1u) << "the temporary file";
      QTest::mouseClick(Child<QPushButton>(&dialog, "Btn_Cancel"), Qt::LeftButton);
      // Ended by the time the click returns: nothing waits for the time limit.
      EXPECT_FALSE(dialog.SwarmFetcher().Running());
      EXPECT_TRUE(Child<QPushButton>(&dialog, "Btn_Download")->isEnabled());
      EXPECT_TRUE(dialog.isVisible()) << "取消 closes nothing";
      EXPECT_TRUE(TorrentNames().empty());
      dialog.close();
      return;
    }
    // The window's close button during a fetch.
    DownloadFromTheSwarm(dialog);
    ASSERT_TRUE(dialog.SwarmFetcher().Running());
    dialog.close();
    EXPECT_FALSE(dialog.SwarmFetcher().Running());
  };
  EXPECT_EQ(dialog.ShowMagnetDownload(kUnknownMagnet), TDownloadOutcome::Cancelled);
  EXPECT_EQ(dialog.ShowMagnetDownload(kUnknownMagnet), TDownloadOutcome::Cancelled);
  EXPECT_EQ(watch.Seen.size(), 2);
  EXPECT_TRUE(TluMessageBoxSeam::TakeShown().empty()) << "no failure warning for a cancel";
  EXPECT_TRUE(TorrentNames().empty());
}

} // namespace
