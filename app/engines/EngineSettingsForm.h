#pragma once
// "引擎设置": the Torznab indexers and search feeds (add, edit, remove) and the site root of each site
// engine, with "测试" for any of them. Every change is saved at once into the module's settings file and
// the module's entries are read again, so the engine list changes without a restart; a change is refused,
// with nothing written, while a search or a test runs (the old entries must outlive them).
//
// "测试" runs CheckEngineEntry (the check of `quillon-cli engines --test`) on a worker of its own, so the
// dialog stays usable; the outcome comes back through a GUI gate that the dialog closes when it goes, and a
// test still running then is let go, not waited for.

#include "EngineSourceForm.h"
#include "EngineSources.h"
#include "GuiGate.h"
#include "search/SearchThread.h"

#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TluMessageBox;
class TluPluginTools;
class TPluginItems;

class TEngineSettingsForm : public QDialog {
  Q_OBJECT
public:
  /// What the dialog works with; the objects outlive it.
  struct TServices {
    TluPluginTools& Tools;
    TPluginItems& Items;
    TluMessageBox& MessageBox;
    /// The settings file of a module file (the running program's rule when unset).
    std::function<std::filesystem::path(const std::filesystem::path& module)> SettingsFileOf;
    /// True while a search runs (none when unset).
    std::function<bool()> SearchRunning;
    /// Reads module `module`'s entries again; false with `error` set when that failed.
    std::function<bool(const QString& module, QString& error)> ReloadModule;
    /// After every saved change: the engine list or a source changed.
    std::function<void()> EnginesChanged;
  };

  TEngineSettingsForm(TServices services, QWidget* parent);
  /// Closes the gate and lets a running test go.
  ~TEngineSettingsForm() override;

  /// Reads the settings afresh and shows the dialog (raised when it is showing).
  void ShowSettings();
  /// True while "测试" runs.
  [[nodiscard]] bool Testing() const { return FTesting; }
  /// The add/edit dialog while it is open.
  [[nodiscard]] TEngineSourceForm* SourceForm() const { return FSourceForm; }

  void Btn_AddClick();
  void Btn_EditClick();
  void Btn_RemoveClick();
  void Btn_TestClick();

private:
  /// The module shown on tab `tab`, or null when it is not loaded.
  [[nodiscard]] const TEngineModule* ModuleOfTab(int tab) const;
  [[nodiscard]] QTreeWidget* ListOfTab(int tab) const;
  /// The source of the current row on the current tab, or null.
  [[nodiscard]] const TEngineSource* CurrentSource(const TEngineModule** module) const;
  void Reload();
  void UpdateButtons();
  void OpenSourceForm(const TEngineModule& module, const TEngineSource& source, bool adding);
  /// Why no change may be saved now, or empty.
  [[nodiscard]] QString Busy() const;
  /// Checks, writes and applies one change; false (nothing written) when refused or failed.
  bool Save(const TEngineModule& module, const QString& oldName, const TEngineSource& source);
  bool Apply(const TEngineModule& module);
  [[nodiscard]] QStringList TakenNames(const QString& except) const;
  void ShowTestResult(const QString& name, bool ok, const QString& text);

  TServices FServices;
  std::shared_ptr<TGuiGate> FGate;
  TSearchThread FTester;
  std::vector<TEngineModule> FModules;
  std::vector<std::vector<TEngineSource>> FSources; // per module, as listed
  QPointer<TEngineSourceForm> FSourceForm;
  bool FTesting = false;    // from "测试" until its outcome is shown
  bool FModuleNote = false; // Lab_Test says a module is not loaded

  // Tests find these by their object names.
  QTabWidget* Tabs = nullptr;
  QTreeWidget* List_Torznab = nullptr;
  QTreeWidget* List_Feeds = nullptr;
  QTreeWidget* List_Sites = nullptr;
  QPushButton* Btn_Add = nullptr;
  QPushButton* Btn_Edit = nullptr;
  QPushButton* Btn_Remove = nullptr;
  QPushButton* Btn_Test = nullptr;
  QPushButton* Btn_Close = nullptr;
  /// The last test's outcome, or a hint.
  QLabel* Lab_Test = nullptr;
};
