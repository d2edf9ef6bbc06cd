#pragma once
// The search dialog "磁力搜索库": a phrase with its history, an engine, and the first or next page of
// hits. The dialog only starts a search and shows its outcome: each request is one run of BMDThread,
// whose start event (GUI thread) takes what the request needs from the controls and begins a
// TSearchSession, and whose worker runs that session. The session owns the run from there (group rows,
// engines, hits) and reaches the dialog only through the result list's gate (history, page label,
// engine status), so the worker reads no control.
//
// The engine list's first entry "全部引擎" searches every engine at once (TSearchRun: one thread per
// engine). Below the buttons the dialog shows one status line per engine of the last run.

#include "AppContext.h"
#include "SearchThread.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class TluLabelLink;
class TResultList;
class TSearchGate;

class TSearchForm : public QDialog {
  Q_OBJECT
public:
  /// EngineIndex of the "全部引擎" entry; every other value is a registry index (-1: none chosen).
  static constexpr int kAllEngines = -2;
  /// The most UTF-8 bytes of a phrase: what the engine boundary takes. The field, the history, the group
  /// caption and the search all hold the same text, so nothing longer is accepted anywhere.
  static constexpr int kPhraseBytes = 32;
  /// The widest the phrase field gets, in characters, whatever the history holds.
  static constexpr int kPhraseFieldChars = 24;

  /// `text` cut to kPhraseBytes at a character boundary.
  [[nodiscard]] static QString FitPhrase(const QString& text);

  /// The context and the result list must outlive the dialog.
  TSearchForm(TAppContext& context, TResultList& resultList, QWidget* parent = nullptr);
  /// Lets a running search go (see Shutdown).
  ~TSearchForm() override;

  /// The main window's "搜索磁力链接." (after its command sound): empties the phrase and the page label,
  /// resets the page counter and shows the dialog, with the phrase field focused.
  void ShowSearchDialog();
  /// For the main window's close: from now on no search touches a window, and a search that is still
  /// going on (even one waiting on a site that never answers) is let go, not waited for. Returns true
  /// when no search was going on.
  bool Shutdown();

  /// The last page requested (Lab_Page's Tag).
  [[nodiscard]] int PageCounter() const { return FPageCounter; }
  /// What each item of cb_MagnetEngine stands for, in combo order: kAllEngines for "全部引擎" (the first
  /// item, present when there is an engine), else the engine's registry index.
  [[nodiscard]] const std::vector<int>& EngineEntries() const { return FEngineEntries; }

  /// Fills the engine list afresh from the registry after the engine settings changed, keeping the chosen
  /// engine while it is still there, and shows or clears the note on engines without a source. Before the
  /// first show it does nothing: the first show fills the list.
  void RefreshEngines();
  /// Opens "引擎设置"; the dialog's "引擎设置" button is there only when this is set.
  std::function<void()> OnEngineSettings;
  /// Whether some engine has a source that can answer; while it says no, the dialog says so where the
  /// status lines go and "搜索" starts nothing. Unset: every engine counts.
  std::function<bool()> HasUsableSource;

  void Btn_SearchClick();
  void Btn_NextClick();
  /// "取消"; also Esc and the window's close button. Returns true when the dialog closed.
  bool Btn_CancelClick();

  TSearchThread BMDThread;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FormShow();
  void FillEngines();
  /// Shows the note when no engine has a usable source, or takes it away; true when it shows.
  bool ShowSourceNote();
  /// Takes everything the run needs from the dialog and begins its session (the run's data value).
  void BMDThreadStart(TSearchThread::TData& data);
  /// GUI thread, from the session: the history step of a run.
  void RememberPhrase(const QString& given);
  void ShowPage(int page);
  /// GUI thread, from the session: engine `job` of the run has ended.
  void ShowOutcome(std::size_t job, const QString& line);
  void ReportError(const QString& message);
  /// Keeps the phrase field within kPhraseBytes and the note in step with it.
  void PhraseEdited(const QString& text);

  TAppContext& FContext;
  TResultList& FResultList;
  // Held by the dialog too, so that it can close the gate even after the result list has gone.
  std::shared_ptr<TSearchGate> FGate;
  bool FSetUp = false; // the first show's set-up has run (the dialog's Tag)
  bool FCentred = false;
  int FPageCounter = 0;
  std::vector<int> FEngineEntries;
  QStringList FStatusLines; // of the last run, one per engine
  bool FNoteShown = false;  // Lab_Status holds the note on engines without a source

  // Tests find these by their object names.
  QLabel* sLabel1 = nullptr;
  QComboBox* cb_SearchNames = nullptr;
  QLabel* sLabel2 = nullptr;
  QComboBox* cb_MagnetEngine = nullptr;
  QLabel* Lab_Page = nullptr;
  TluLabelLink* sWebLabel1 = nullptr;
  QPushButton* Btn_Search = nullptr;
  QPushButton* Btn_Next = nullptr;
  QPushButton* Btn_Cancel = nullptr;
  /// "引擎设置" (Ctrl+G)
  QPushButton* Btn_Settings = nullptr;
  /// One line per engine of the last run (empty before the first).
  QLabel* Lab_Status = nullptr;
  /// Shown while the phrase field holds all it takes (a longer text was cut).
  QLabel* Lab_PhraseNote = nullptr;
};
