#pragma once
// The search dialog "磁力搜索库": a phrase with its history, an engine, and the first or next page of
// hits. Each request is one run of BMDThread: the start event (GUI thread) takes everything the request
// needs from the dialog and makes the group row; the worker then calls the engine, whose callbacks add
// the hit rows through the result list's gate. The worker reads no control: what it needs to change on
// the GUI thread (history, page label) goes through the gate, and waits until done.

#include "AppContext.h"
#include "SearchThread.h"

#include <QDialog>
#include <QString>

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
  /// The registry index of each engine in cb_MagnetEngine, in combo order.
  [[nodiscard]] const std::vector<int>& EngineEntries() const { return FEngineEntries; }

  void Btn_SearchClick();
  void Btn_NextClick();
  /// "取消"; also Esc and the window's close button. Returns true when the dialog closed.
  bool Btn_CancelClick();

  QLabel* sLabel1 = nullptr;
  QComboBox* cb_SearchNames = nullptr;
  QLabel* sLabel2 = nullptr;
  QComboBox* cb_MagnetEngine = nullptr;
  QLabel* Lab_Page = nullptr;
  TluLabelLink* sWebLabel1 = nullptr;
  QPushButton* Btn_Search = nullptr;
  QPushButton* Btn_Next = nullptr;
  QPushButton* Btn_Cancel = nullptr;
  TSearchThread BMDThread;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

private:
  struct TRequest;

  void FormShow();
  void BMDThreadStart(TSearchThread::TData& data);
  /// Worker thread; touches nothing of the dialog but through the gate.
  static void BMDThreadExecute(const TSearchThread::TData& data);
  static void RunSearchPage(TRequest& request);
  /// GUI thread, from the worker: the history step of a run.
  void RememberPhrase(const QString& phrase);
  void ShowPage(int page);
  void ReportError(const QString& message);

  TAppContext& FContext;
  TResultList& FResultList;
  // Held by the dialog too, so that it can close the gate even after the result list has gone.
  std::shared_ptr<TSearchGate> FGate;
  bool FSetUp = false; // the first show's set-up has run (the dialog's Tag)
  bool FCentred = false;
  int FPageCounter = 0;
  std::vector<int> FEngineEntries;
};
