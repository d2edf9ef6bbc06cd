#pragma once
// SIGTERM (a log-out, `kill`) and SIGINT (Ctrl+C in the terminal that started the program) end the
// program the way the user's own quit does: the main window is closed, so its closing work (the running
// search let go, the delete-on-exit option) is done, and the event loop ends.
//
// A signal handler may do almost nothing, so it only writes the signal's number into a socket pair; the
// GUI thread reads it there and does the closing.

#include <QObject>

#include <functional>

class QSocketNotifier;

class TCloseSignals : public QObject {
  Q_OBJECT
public:
  /// Takes SIGTERM and SIGINT for the process; `close` runs on this object's thread for each signal.
  /// One object at a time; the previous handlers come back when it goes.
  explicit TCloseSignals(std::function<void()> close, QObject* parent = nullptr);
  ~TCloseSignals() override;

  TCloseSignals(const TCloseSignals&) = delete;
  TCloseSignals& operator=(const TCloseSignals&) = delete;

private:
  void OnSignal();

  std::function<void()> FClose;
  int FFds[2] = {-1, -1};
  QSocketNotifier* FNotifier = nullptr;
};

/// Closes `window` as its own quit command does and makes sure the program ends: open modal dialogs
/// are closed first (their loops would keep the program alive), and if anything still holds the event
/// loop after `graceMs`, it is ended.
class QWidget;
void CloseProgramWindow(QWidget* window, int graceMs = 2000);
