#pragma once
// DHT indexing in the background, as the options dialog starts and stops it: the crawler (TDhtCrawler)
// on a thread of its own filling the program's index, and its state in a label of the main window's
// status bar, polled from a timer (the crawler's own progress calls come on its thread, which may not
// touch widgets): torrents in the index, the database's size, and the rate.

#include "LuDhtCrawler.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QLabel;
class TluIniFile;

class TDhtIndexRunner : public QObject {
  Q_OBJECT
public:
  /// Shows its state in `label`, hidden while no indexing runs; a run that an error ended leaves the error
  /// there.
  TDhtIndexRunner(TDhtCrawlerOptions options, QLabel* label, QObject* parent);
  /// Stops a running crawler and waits for it.
  ~TDhtIndexRunner() override;

  /// Starts indexing; nothing when it runs already. The crawler loads the swarm module on its own thread,
  /// so the window never waits for it.
  void Start();
  /// Stops indexing and waits for the crawler to write its last batch (about a second).
  void Stop();
  /// True from Start() until Stop() or an error ended the run.
  [[nodiscard]] bool Running() const;

  /// The crawler's settings from `[DhtIndex]` of `ini` (`Listen=ADDR:PORT`, `Bootstrap=HOST:PORT,...`),
  /// writing into `database`.
  [[nodiscard]] static TDhtCrawlerOptions ReadOptions(const TluIniFile& ini, const std::string& database);

private:
  void Poll();

  TDhtCrawlerOptions FOptions;
  QLabel* FLabel;
  QTimer FTimer;
  std::unique_ptr<TDhtCrawler> FCrawler;
};
