/*
 * Runs a TDhtCrawler built from fixed options and shows its state in a status label, polled every
 * 500 ms on the GUI thread. Start makes a fresh crawler and starts the timer. On each tick, Poll
 * either writes the counts or, once the crawler has stopped by itself, stops the timer and leaves
 * the error in the label. Stop and the destructor stop the crawler and wait for it. Because
 * Running needs both the crawler and an active timer, a run ended by an error counts as stopped
 * while its crawler object stays until the next Start or Stop.
 */
#include "DhtIndexRunner.h"

#include "LuIniFile.h"
#include "LuSettings.h"
#include "LuUtf8.h"

#include <QLabel>
#include <QLocale>

namespace {

constexpr int kPollMs = 500;

} // namespace

TDhtIndexRunner::TDhtIndexRunner(TDhtCrawlerOptions options, QLabel* label, QObject* parent)
    : QObject(parent), FOptions(std::move(options)), FLabel(label) {
  FTimer.setInterval(kPollMs);
  connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
  // The label stays hidden until a Start succeeds.
  FLabel->hide();
}

TDhtIndexRunner::~TDhtIndexRunner() {
  if (FCrawler) {
    // Stopping and waiting here keeps the crawler's thread from outliving the runner.
    FCrawler->Stop();
    FCrawler->Wait();
  }
}

TDhtCrawlerOptions TDhtIndexRunner::ReadOptions(const TluIniFile& ini, const std::string& database) {
  TDhtCrawlerOptions options;
  options.Database = database;
  const std::string listen = lu::ToUtf8(ReadSetting(ini, config::kDhtIndexListen));
  if (!listen.empty())
    options.Listen = listen;
  const std::string bootstrap = lu::ToUtf8(ReadSetting(ini, config::kDhtIndexBootstrap));
  // The bootstrap list is split on commas, and empty pieces are skipped: "a:1,,b:2," gives "a:1"
  // and "b:2". Spaces are not trimmed.
  std::size_t start = 0;
  while (start < bootstrap.size()) {
    std::size_t end = bootstrap.find(',', start);
    if (end == std::string::npos)
      end = bootstrap.size();
    if (end > start)
      options.Bootstrap.push_back(bootstrap.substr(start, end - start));
    start = end + 1;
  }
  return options;
}

void TDhtIndexRunner::Start() {
  if (Running())
    return;
  // A run that ended with an error is gone; a new crawler starts clean (a stopped one never runs again).
  FCrawler = std::make_unique<TDhtCrawler>(FOptions);
  // When the start fails, the timer never starts, so Running stays false and the label is left as
  // it was.
  if (!FCrawler->Start())
    return;
  FLabel->setText(tr("DHT 索引: 正在启动"));
  FLabel->setToolTip(QString());
  FLabel->show();
  FTimer.start();
}

void TDhtIndexRunner::Stop() {
  FTimer.stop();
  if (FCrawler) {
    FCrawler->Stop();
    FCrawler->Wait();
    FCrawler.reset();
  }
  FLabel->clear();
  FLabel->hide();
}

bool TDhtIndexRunner::Running() const {
  return FCrawler && FTimer.isActive();
}

void TDhtIndexRunner::Poll() {
  if (!FCrawler)
    return;
  const TDhtCrawlerProgress progress = FCrawler->Progress();
  if (!FCrawler->Running()) {
    FTimer.stop();
    // The ended crawler is joined but kept, so Running stays false through the stopped timer and
    // the error stays shown until the next Start or Stop.
    FCrawler->Wait();
    // The crawler ends by itself only when something stands in its way.
    const QString why = QString::fromUtf8(progress.Error.c_str());
    FLabel->setText(tr("DHT 索引已停止: %1").arg(why));
    FLabel->setToolTip(why);
    return;
  }
  if (!progress.Running)
    return; // no progress yet
  // The default locale groups the digits and sizes the database: 1234567 bytes shows as "1.18
  // MiB".
  const QLocale locale;
  FLabel->setText(tr("DHT 索引: %1 个种子, %2, 每分钟 %3 个")
                      .arg(locale.toString(static_cast<qlonglong>(progress.TorrentsInIndex)),
                           locale.formattedDataSize(static_cast<qint64>(progress.DatabaseBytes)),
                           locale.toString(progress.Rate, 'f', 1)));
}
