/*
 * Dialog that lists the engine modules' sources in three tabs (Torznab indexers, feeds, site
 * engines), edits them through a source dialog and checks one source at a time on a worker.
 * Reload() rebuilds FModules and the parallel FSources and tags each row with its two indices;
 * CurrentSource() maps the current row back through them. Changes go through Save() or
 * Btn_RemoveClick(), which refuse while a search or test runs, write the settings, then Apply()
 * reloads the module, announces the change and rebuilds the lists. A test copies the entry, checks
 * it off the GUI thread and posts the outcome through FGate to ShowTestResult().
 */
#include "EngineSettingsForm.h"

#include "EngineCheck.h"
#include "EngineSourceForm.h"
#include "LuIniFile.h"
#include "LuMessageBox.h"
#include "LuPluginSystem.h"
#include "LuPluginTools.h"
#include "LuProgramPaths.h"
#include "PluginItems.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int kTorznabTab = 0;
constexpr int kFeedTab = 1;
constexpr int kSiteTab = 2;
// Stored in column 0 of each row as QPoint(module index, source index), both into FModules and
// FSources as Reload() last built them; e.g. (2, 0) is the first source of the third module.
constexpr int kSourceRole = Qt::UserRole; // the row's module and source index, as a point

// Tab 0 is Torznab, tab 1 feeds; any other index counts as the site tab.
TSourceKind KindOfTab(int tab) {
  return tab == kTorznabTab ? TSourceKind::Torznab : tab == kFeedTab ? TSourceKind::Feed : TSourceKind::Site;
}

QTreeWidget* MakeList(const char* name, const QStringList& headers, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QLatin1String(name));
  list->setRootIsDecorated(false);
  list->setHeaderLabels(headers);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setMinimumSize(560, 180);
  // Only the last column stretches; Reload() sizes the others to their contents.
  list->header()->setStretchLastSection(true);
  return list;
}

/// The running check of one entry: a copy of the entry, so that nothing the registry does meanwhile
/// reaches the worker.
struct TTestJob {
  std::unique_ptr<TPluginItem> Entry;
  QString Name;
  std::shared_ptr<TGuiGate> Gate;
  // Called on the GUI thread with the outcome; the worker copies it and Name into the posted call.
  std::function<void(const QString& name, bool ok, const QString& text)> Done;
};

} // namespace

TEngineSettingsForm::TEngineSettingsForm(TServices services, QWidget* parent)
    : QDialog(parent), FServices(std::move(services)), FGate(TGuiGate::Create(this)) {
  setObjectName(QStringLiteral("EngineSettingsForm"));
  setWindowTitle(tr("引擎设置"));
  setWindowModality(Qt::ApplicationModal);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Without a given lookup, each module's settings file comes from the running program's paths.
  if (!FServices.SettingsFileOf)
    FServices.SettingsFileOf = [](const std::filesystem::path& module) {
      return TluProgramPaths::Running().EngineSettingsFile(module);
    };

  Tabs = new QTabWidget(this);
  Tabs->setObjectName(QStringLiteral("Tabs"));
  List_Torznab =
      MakeList("List_Torznab", {tr("名称"), tr("地址"), tr("API 密钥"), tr("分类"), tr("每页数量")}, this);
  List_Feeds = MakeList("List_Feeds", {tr("名称"), tr("地址模板")}, this);
  List_Sites = MakeList("List_Sites", {tr("引擎"), tr("站点地址")}, this);
  Tabs->addTab(List_Torznab, tr("Torznab 索引器"));
  Tabs->addTab(List_Feeds, tr("订阅源"));
  Tabs->addTab(List_Sites, tr("站点引擎"));

  Btn_Add = new QPushButton(tr("添加..."), this);
  Btn_Add->setObjectName(QStringLiteral("Btn_Add"));
  Btn_Edit = new QPushButton(tr("编辑..."), this);
  Btn_Edit->setObjectName(QStringLiteral("Btn_Edit"));
  Btn_Remove = new QPushButton(tr("删除"), this);
  Btn_Remove->setObjectName(QStringLiteral("Btn_Remove"));
  Btn_Test = new QPushButton(tr("测试"), this);
  Btn_Test->setObjectName(QStringLiteral("Btn_Test"));
  Btn_Close = new QPushButton(tr("关闭"), this);
  Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
  for (QPushButton* button : {Btn_Add, Btn_Edit, Btn_Remove, Btn_Test, Btn_Close})
    button->setAutoDefault(false);
  Lab_Test = new QLabel(this);
  Lab_Test->setObjectName(QStringLiteral("Lab_Test"));
  // What a server or a module says is text, never markup.
  Lab_Test->setTextFormat(Qt::PlainText);
  Lab_Test->setWordWrap(true);
  Lab_Test->setMinimumHeight(Lab_Test->fontMetrics().lineSpacing() * 2);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Btn_Add);
  buttons->addWidget(Btn_Edit);
  buttons->addWidget(Btn_Remove);
  buttons->addWidget(Btn_Test);
  buttons->addStretch(1);
  buttons->addWidget(Btn_Close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Tabs, 1);
  layout->addWidget(Lab_Test);
  layout->addLayout(buttons);

  connect(Btn_Add, &QPushButton::clicked, this, [this] { Btn_AddClick(); });
  connect(Btn_Edit, &QPushButton::clicked, this, [this] { Btn_EditClick(); });
  connect(Btn_Remove, &QPushButton::clicked, this, [this] { Btn_RemoveClick(); });
  connect(Btn_Test, &QPushButton::clicked, this, [this] { Btn_TestClick(); });
  connect(Btn_Close, &QPushButton::clicked, this, [this] { close(); });
  connect(Tabs, &QTabWidget::currentChanged, this, [this] { UpdateButtons(); });
  for (QTreeWidget* list : {List_Torznab, List_Feeds, List_Sites}) {
    connect(list, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { Btn_EditClick(); });
  }

  // A no-op until Btn_TestClick() replaces it with one that hands its job to the worker.
  FTester.OnStart = [](TSearchThread::TData&) {};
  FTester.OnExecute = [](const TSearchThread::TData& data) {
    // Runs off the GUI thread; the data is the TTestJob that OnStart stored, which keeps the
    // copied entry alive for the check.
    auto& job = *static_cast<TTestJob*>(data.get());
    const TEngineCheck check = CheckEngineEntry(*job.Entry);
    // Name, Done and the outcome are captured by value, so ShowTestResult() runs later on the GUI
    // thread through the gate.
    job.Gate->Post([done = job.Done, name = job.Name, ok = check.Ok, text = QString::fromUtf8(check.Text)] {
      done(name, ok, text);
    });
  };
  Reload();
}

TEngineSettingsForm::~TEngineSettingsForm() {
  // The gate is closed before the tester is released, so an outcome posted meanwhile is dropped
  // instead of reaching a dialog being destroyed.
  FGate->Close();
  FTester.Release();
}

void TEngineSettingsForm::ShowSettings() {
  Reload();
  if (!isVisible())
    show();
  raise();
  activateWindow();
}

void TEngineSettingsForm::Reload() {
  // Any pointer earlier taken from CurrentSource() or ModuleOfTab() dangles after this assignment.
  FModules = EngineModules(FServices.Tools, FServices.Items, FServices.SettingsFileOf);
  FSources.clear();
  for (QTreeWidget* list : {List_Torznab, List_Feeds, List_Sites})
    list->clear();
  for (std::size_t m = 0; m < FModules.size(); ++m) {
    const TEngineModule& module = FModules[m];
    // FSources gets exactly one vector per module, in the same order, so a row's QPoint indexes
    // both; DHT index modules get an empty one as they have no sources.
    FSources.push_back(module.Kind == TSourceKind::DhtIndex ? std::vector<TEngineSource>()
                                                            : ReadSources(module));
    for (std::size_t s = 0; s < FSources[m].size(); ++s) {
      const TEngineSource& source = FSources[m][s];
      QStringList columns;
      QTreeWidget* list = nullptr;
      switch (module.Kind) {
      case TSourceKind::Torznab:
        list = List_Torznab;
        // The address without its query (a key may be written there); the key itself only as set or not.
        columns = {source.Name, ShownAddress(source.Url),
                   source.ApiKey.isEmpty() ? tr("未设置") : tr("已设置"), source.Categories, source.Limit};
        break;
      case TSourceKind::Feed:
        list = List_Feeds;
        columns = {source.Name, source.Url};
        break;
      default:
        list = List_Sites;
        columns = {source.Name, source.Url.isEmpty() ? tr("未设置") : source.Url};
        break;
      }
      auto* row = new QTreeWidgetItem(list, columns);
      row->setData(0, kSourceRole, QPoint(static_cast<int>(m), static_cast<int>(s)));
    }
  }
  for (QTreeWidget* list : {List_Torznab, List_Feeds, List_Sites}) {
    // Selects the first row so Edit and Test are usable right after a reload.
    if (list->topLevelItemCount() > 0)
      list->setCurrentItem(list->topLevelItem(0));
    for (int column = 0; column + 1 < list->columnCount(); ++column)
      list->resizeColumnToContents(column);
  }
  UpdateButtons();
}

const TEngineModule* TEngineSettingsForm::ModuleOfTab(int tab) const {
  const TSourceKind kind = KindOfTab(tab);
  // The first module of the tab's kind; the site tab never gets one, so nothing can be added
  // there.
  for (const TEngineModule& module : FModules)
    if (module.Kind == kind && kind != TSourceKind::Site)
      return &module;
  return nullptr;
}

QTreeWidget* TEngineSettingsForm::ListOfTab(int tab) const {
  return tab == kTorznabTab ? List_Torznab : tab == kFeedTab ? List_Feeds : List_Sites;
}

const TEngineSource* TEngineSettingsForm::CurrentSource(const TEngineModule** module) const {
  const QTreeWidgetItem* row = ListOfTab(Tabs->currentIndex())->currentItem();
  if (row == nullptr)
    return nullptr;
  const QPoint at = row->data(0, kSourceRole).toPoint();
  if (at.x() < 0 || at.x() >= static_cast<int>(FModules.size()) ||
      at.y() >= static_cast<int>(FSources[static_cast<std::size_t>(at.x())].size()))
    return nullptr;
  if (module != nullptr)
    *module = &FModules[static_cast<std::size_t>(at.x())];
  // Points into FSources, so it is valid only until the next Reload().
  return &FSources[static_cast<std::size_t>(at.x())][static_cast<std::size_t>(at.y())];
}

void TEngineSettingsForm::UpdateButtons() {
  const int tab = Tabs->currentIndex();
  const bool hasRow = CurrentSource(nullptr) != nullptr;
  // Add needs the tab's module to be loaded; Remove never works on site engines; Edit and Test
  // need a selected row, and Test also an idle tester.
  Btn_Add->setEnabled(tab != kSiteTab && ModuleOfTab(tab) != nullptr);
  Btn_Remove->setEnabled(tab != kSiteTab && hasRow);
  Btn_Edit->setEnabled(hasRow);
  Btn_Test->setEnabled(hasRow && !FTesting);
  // The note on a missing module gives way to a test's outcome, and goes when the module is there.
  if (FTesting)
    return;
  if (tab != kSiteTab && ModuleOfTab(tab) == nullptr) {
    Lab_Test->setText(
        tr("%1 模块没有加载.")
            .arg(tab == kTorznabTab ? QStringLiteral("TorznabEngine") : QStringLiteral("FeedEngine")));
    // Records that the label holds this note, so clearing it later never wipes a test outcome.
    FModuleNote = true;
  } else if (FModuleNote) {
    Lab_Test->clear();
    FModuleNote = false;
  }
}

void TEngineSettingsForm::Btn_AddClick() {
  const TEngineModule* module = ModuleOfTab(Tabs->currentIndex());
  // An empty source with adding set opens a blank form.
  if (module != nullptr)
    OpenSourceForm(*module, {}, true);
}

void TEngineSettingsForm::Btn_EditClick() {
  const TEngineModule* module = nullptr;
  if (const TEngineSource* source = CurrentSource(&module))
    OpenSourceForm(*module, *source, false);
}

void TEngineSettingsForm::OpenSourceForm(const TEngineModule& module, const TEngineSource& source,
                                         bool adding) {
  // Only one source form at a time; a second request just raises the open one.
  if (FSourceForm != nullptr) {
    FSourceForm->raise();
    return;
  }
  auto* form = new TEngineSourceForm(module.Kind, source, adding, this);
  form->setAttribute(Qt::WA_DeleteOnClose);
  // The module is found again by name at "确定": the lists may have been read anew meanwhile.
  form->OnAccept = [this, name = module.Module,
                    oldName = adding ? QString() : source.Name](const TEngineSource& edited) {
    // oldName is empty when adding, so TakenNames() exempts no name from the clash check.
    for (const TEngineModule& candidate : FModules)
      if (candidate.Module == name)
        return Save(candidate, oldName, edited);
    // False when the module is no longer listed after a reload.
    return false;
  };
  FSourceForm = form;
  // Gone for the dialog at once, whatever the event loop does with its deletion.
  connect(form, &QDialog::finished, this, [this] { FSourceForm = nullptr; });
  form->show();
}

void TEngineSettingsForm::Btn_RemoveClick() {
  const TEngineModule* module = nullptr;
  const TEngineSource* source = CurrentSource(&module);
  // Site engines only have their address edited, never removed.
  if (source == nullptr || module->Kind == TSourceKind::Site)
    return;
  // Copies: the box runs an event loop, and the lists are the dialog's to read anew.
  const QString name = source->Name;
  const TEngineModule removed = *module;
  if (!FServices.MessageBox.QuestionDlg(tr("删除 \"%1\"?").arg(name)))
    return;
  // Checked after the question, since a search may have started while the box was open.
  if (const QString busy = Busy(); !busy.isEmpty()) {
    FServices.MessageBox.ErrorDlg(busy);
    return;
  }
  try {
    RemoveSource(removed, name);
  } catch (const std::exception& error) {
    FServices.MessageBox.ErrorDlg(tr("无法保存引擎设置: %1").arg(QString::fromUtf8(error.what())));
    return;
  }
  // Apply() gets the copy: it rebuilds FModules, which would leave a reference into it dangling.
  Apply(removed);
}

QString TEngineSettingsForm::Busy() const {
  if (FServices.SearchRunning && FServices.SearchRunning())
    return tr("正在搜索中, 请在搜索结束后再更改引擎设置.");
  if (FTesting)
    return tr("正在测试引擎, 请在测试结束后再更改引擎设置.");
  return {};
}

QStringList TEngineSettingsForm::TakenNames(const QString& except) const {
  // Reserved besides the entries: the all-engines label both untranslated and as the search dialog
  // translates it.
  QStringList names{QStringLiteral("全部引擎"), QCoreApplication::translate("TSearchForm", "全部引擎")};
  auto add = [&](const QString& name) {
    // The source being edited is skipped case-insensitively, so keeping "Foo" or renaming it to
    // "foo" is not a clash.
    if (name.compare(except, Qt::CaseInsensitive) != 0)
      names << name;
  };
  // Every registered entry's function name, whichever module it comes from.
  for (int i = 0; i < FServices.Items.Count(); ++i)
    add(QString::fromStdU16String(FServices.Items[i].FunctionName()));
  for (std::size_t m = 0; m < FModules.size(); ++m)
    if (FModules[m].Kind == TSourceKind::Torznab || FModules[m].Kind == TSourceKind::Feed)
      for (const TEngineSource& source : FSources[m])
        add(source.Name);
  return names;
}

bool TEngineSettingsForm::Save(const TEngineModule& module, const QString& oldName,
                               const TEngineSource& source) {
  if (const QString busy = Busy(); !busy.isEmpty()) {
    FServices.MessageBox.ErrorDlg(busy);
    return false;
  }
  if (const QString problem = SourceProblem(module.Kind, source, TakenNames(oldName)); !problem.isEmpty()) {
    FServices.MessageBox.ErrorDlg(problem);
    return false;
  }
  // A copy, because `module` is an element of FModules and Apply() rebuilds the lists.
  const TEngineModule saved = module;
  try {
    WriteSource(saved, oldName, source);
  } catch (const std::exception& error) {
    FServices.MessageBox.ErrorDlg(tr("无法保存引擎设置: %1").arg(QString::fromUtf8(error.what())));
    return false;
  }
  // False also when the write succeeded but the module would not reload.
  return Apply(saved);
}

bool TEngineSettingsForm::Apply(const TEngineModule& module) {
  bool applied = true;
  // A site engine reads its root at every search; the other modules register one entry per section.
  if (module.Kind != TSourceKind::Site && FServices.ReloadModule) {
    QString error;
    if (!FServices.ReloadModule(module.Module, error)) {
      FServices.MessageBox.ErrorDlg(tr("引擎设置已保存, 但无法重新加载 %1: %2").arg(module.Module, error));
      applied = false;
    }
  }
  // The change is announced and the lists reread even when the reload failed, since the file has
  // already been written.
  if (FServices.EnginesChanged)
    FServices.EnginesChanged();
  const int tab = Tabs->currentIndex();
  Reload();
  // Puts back the tab that was showing before the lists were rebuilt.
  Tabs->setCurrentIndex(tab);
  return applied;
}

void TEngineSettingsForm::Btn_TestClick() {
  const TEngineModule* module = nullptr;
  const TEngineSource* source = CurrentSource(&module);
  if (source == nullptr || FTesting)
    return;
  // The entry that searches this source: the section's own for an indexer or feed, the module's first for a
  // site engine.
  const QString wanted = module->Kind == TSourceKind::Site ? module->Engines.value(0) : source->Name;
  const TPluginItem* entry = nullptr;
  // module->Engines.value(0) is empty when the module lists no engines; then nothing matches and
  // the not-found result is shown.
  for (int i = 0; i < FServices.Items.Count() && entry == nullptr; ++i) {
    const TPluginItem& item = FServices.Items[i];
    // An entry belongs to the module whose name is its plugin file's stem, e.g. a plugin file
    // named TorznabEngine plus any extension matches module "TorznabEngine".
    const std::filesystem::path file(lu::PathToBytes(item.PluginSystem()->FileName()));
    if (QString::fromStdU16String(lu::PathFromBytes(file.stem().string())) == module->Module &&
        QString::fromStdU16String(item.FunctionName()) == wanted)
      entry = &item;
  }
  if (entry == nullptr) {
    ShowTestResult(source->Name, false, tr("没有这个引擎."));
    return;
  }
  auto job = std::make_shared<TTestJob>();
  // A fresh item on the same plugin system with the same ID, function name and effect; the worker
  // checks this copy, not the registry's item.
  job->Entry = std::make_unique<TPluginItem>(entry->PluginSystem());
  job->Entry->SetPluginID(entry->PluginID());
  job->Entry->SetFunctionName(entry->FunctionName());
  job->Entry->SetEffect(entry->Effect());
  job->Name = source->Name;
  job->Gate = FGate;
  job->Done = [this](const QString& name, bool ok, const QString& text) { ShowTestResult(name, ok, text); };
  // Replaced for each test so the worker's data is this job; the lambda keeps the job alive.
  FTester.OnStart = [job](TSearchThread::TData& data) { data = job; };
  const QString name = source->Name;
  // Set before Start() so Busy() already refuses changes; reset if the tester would not start.
  FTesting = true;
  // A worker that has handed its outcome over but not yet ended refuses a new start for a moment.
  if (!FTester.Start()) {
    FTesting = false;
    return;
  }
  Lab_Test->setText(tr("%1: 测试中...").arg(name));
  // The label now shows the test, not the module note.
  FModuleNote = false;
  UpdateButtons();
}

void TEngineSettingsForm::ShowTestResult(const QString& name, bool ok, const QString& text) {
  // The worker is past the check: it touches no module any more.
  FTesting = false;
  // E.g. a passing check of "Foo" with text "12 results" shows "Foo: 测试通过 - 12 results".
  Lab_Test->setText((ok ? tr("%1: 测试通过 - %2") : tr("%1: 测试失败 - %2")).arg(name, text));
  FModuleNote = false;
  UpdateButtons();
}
