#pragma once
// Records every showing of a modal dialog and, unless told otherwise, closes it. Its work runs inside the
// dialog's own event loop (a test waiting outside would wait for ever), queued from the dialog's show event
// so that no showing is missed, not even one that follows another at once.
//
//   TShowWatch watch(dialog, [dialog] { return testkit::Child<QLineEdit>(dialog, "Edit_ShowMagnet")->text();
//   }); watch.OnShown = [](QDialog* dialog) { ...clicks...; dialog->reject(); }; launcher.Start(...);
//   ASSERT_TRUE(watch.WaitForCount(1));

#include "AppTestKit.h"

#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace testkit {

class TShowWatch : public QObject {
public:
  TShowWatch(QDialog* dialog, std::function<QString()> describe)
      : FDialog(dialog), FDescribe(std::move(describe)) {
    dialog->installEventFilter(this);
  }
  /// What to do with a showing, inside its loop; the dialog must be closed by the end of it. Unset: close.
  std::function<void(QDialog* dialog)> OnShown;
  QStringList Seen;

  bool WaitForCount(int count, int timeoutMs = 10000) {
    return WaitFor([this, count] { return Seen.size() >= count; }, timeoutMs);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FDialog && event->type() == QEvent::Show) {
      QTimer::singleShot(0, this, [this] {
        Seen.append(FDescribe());
        if (OnShown)
          OnShown(FDialog);
        else
          FDialog->reject();
      });
    }
    return false;
  }

private:
  QDialog* FDialog;
  std::function<QString()> FDescribe;
};

} // namespace testkit
