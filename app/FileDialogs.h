#pragma once
// The program's file dialogs, with a test seam: a GUI test supplies the chosen file name (or a cancel)
// and reads what the dialog would have asked, so no test ever waits on a real file dialog.
//
//   TFileDialogSeam::Enable(true);
//   TFileDialogSeam::QueueFileName(path);          // the user picks `path`; an empty text cancels
//   Torrent2Magnet(&window, box, play);
//   auto asked = TFileDialogSeam::TakeShown();     // caption, filter, default suffix of each dialog

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

/// One dialog the program asked for.
struct TFileDialogRequest {
  QString Caption;
  QString Filter; ///< Qt name filter: "description (*.a *.b)"; several are joined by ";;"
  QString DefaultSuffix;
  QPointer<QWidget> Parent;
};

class TFileDialogSeam {
public:
  /// On: no dialog is shown; each takes the next queued name, or cancels when none is queued.
  static void Enable(bool on);
  [[nodiscard]] static bool Enabled();
  /// The answer of the next dialog: a file name, or an empty text for Cancel; `filter` is the position
  /// of the name filter the user picked, for a dialog that offers several.
  static void QueueFileName(const QString& fileName, int filter = 0);
  /// The dialogs asked for while the seam was on, since the last call, oldest first.
  [[nodiscard]] static std::vector<TFileDialogRequest> TakeShown();
  /// Off, nothing queued or recorded.
  static void Reset();
};

/// Asks for one existing file to open, modal to `parent`, starting at `startPath` (a file or folder;
/// empty: where the dialog likes). `filter` empty: any file. Returns its full path, or an empty text when
/// the user cancels.
[[nodiscard]] QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& filter,
                                      const QString& defaultSuffix, const QString& startPath = {});

/// Asks for a file name to save to, modal to `parent`; the name need not exist. Offers a choice of name
/// filters (`filters`, each "description (*.a *.b)"), starting on the first. A name typed without an
/// extension gets the suffix of the filter picked (`suffixes`, one per filter). Returns the name, or an empty
/// text when the user cancels; `chosen` receives the position of the filter picked.
[[nodiscard]] QString GetSaveFileName(QWidget* parent, const QString& caption, const QStringList& filters,
                                      const QStringList& suffixes, int& chosen);

/// Asks for an existing folder, modal to `parent`, starting in `startFolder`. Returns it, or an empty text
/// when the user cancels.
[[nodiscard]] QString GetExistingFolder(QWidget* parent, const QString& caption, const QString& startFolder);
