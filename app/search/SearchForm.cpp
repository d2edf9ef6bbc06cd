#include "SearchForm.h"

#include "LuMessageBox.h"
#include "LuSettings.h"
#include "LuStdCtrls.h"
#include "LuUtf8.h"
#include "Pictures.h"
#include "PluginItems.h"
#include "ResultList.h"
#include "SearchGate.h"
#include "SearchRun.h"
#include "SearchSession.h"
#include "ShownText.h"
#include "WindowPlace.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

constexpr int kFirstPage = 0; // BMDThread.Tag of "搜索"
constexpr int kNextPage = 1;  // BMDThread.Tag of "下一页"

QString EngineName(const TPluginItem& entry) {
  return QString::fromStdU16String(entry.FunctionName());
}

} // namespace

TSearchForm::TSearchForm(TAppContext& context, TResultList& resultList, QWidget* parent)
    : QDialog(parent), FContext(context), FResultList(resultList), FGate(resultList.Gate()) {
  setObjectName(QStringLiteral("SearchForm"));
  setWindowTitle(tr("磁力搜索库"));
  // Single border, no title-bar buttons: "取消" closes it (Esc and a close by the desktop run it too).
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(false);

  sLabel1 = new QLabel(tr("搜索名称: "), this);
  sLabel1->setObjectName(QStringLiteral("sLabel1"));
  cb_SearchNames = new QComboBox(this);
  cb_SearchNames->setObjectName(QStringLiteral("cb_SearchNames"));
  cb_SearchNames->setEditable(true);
  // The history grows only by searching, never by Enter in the field.
  cb_SearchNames->setInsertPolicy(QComboBox::NoInsert);
  cb_SearchNames->setMinimumWidth(220);
  // The field's width is its own, never that of the longest phrase in the history.
  cb_SearchNames->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cb_SearchNames->setMinimumContentsLength(kPhraseFieldChars);
  sLabel2 = new QLabel(tr("磁力引擎: "), this);
  sLabel2->setObjectName(QStringLiteral("sLabel2"));
  cb_MagnetEngine = new QComboBox(this);
  cb_MagnetEngine->setObjectName(QStringLiteral("cb_MagnetEngine"));
  cb_MagnetEngine->setEditable(false);
  Lab_Page = new QLabel(this);
  Lab_Page->setObjectName(QStringLiteral("Lab_Page"));
  Lab_PhraseNote = new QLabel(tr("最多 %1 字节").arg(kPhraseBytes), this);
  Lab_PhraseNote->setObjectName(QStringLiteral("Lab_PhraseNote"));
  Lab_PhraseNote->setStyleSheet(QStringLiteral("color: #b35900;"));
  // Its room stays when it hides, so the dialog keeps its size while the user types.
  QSizePolicy notePolicy = Lab_PhraseNote->sizePolicy();
  notePolicy.setRetainSizeWhenHidden(true);
  Lab_PhraseNote->setSizePolicy(notePolicy);
  Lab_PhraseNote->hide();
  sWebLabel1 = new TluLabelLink(this);
  sWebLabel1->setObjectName(QStringLiteral("sWebLabel1"));
  sWebLabel1->setText(tr("更多引擎库"));
  // The only page it opens is the configured one, and only an http or https address.
  sWebLabel1->SetLinkType(TluLinkType::TyURL);
  sWebLabel1->ClearLink();
  if (IsWebAddress(context.Hosts.MoreEngines))
    sWebLabel1->SetLink(context.Hosts.MoreEngines);
  Btn_Search = new QPushButton(tr("搜索"), this);
  Btn_Search->setObjectName(QStringLiteral("Btn_Search"));
  Btn_Next = new QPushButton(tr("下一页"), this);
  Btn_Next->setObjectName(QStringLiteral("Btn_Next"));
  Btn_Cancel = new QPushButton(tr("取消"), this);
  Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
  Btn_Settings = new QPushButton(tr("引擎设置"), this);
  Btn_Settings->setObjectName(QStringLiteral("Btn_Settings"));
  // Ctrl+E belongs to the phrase field (end of line), Ctrl+, to the main window (options).
  Btn_Settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  Btn_Settings->setVisible(false);
  Lab_Status = new QLabel(this);
  Lab_Status->setObjectName(QStringLiteral("Lab_Status"));
  // Engine names come from the modules: text, never markup.
  Lab_Status->setTextFormat(Qt::PlainText);
  for (QPushButton* button : {Btn_Search, Btn_Next, Btn_Cancel, Btn_Settings}) {
    // Enter is "搜索" wherever the focus is (eventFilter); no button takes it as the dialog's default.
    button->setAutoDefault(false);
    button->setDefault(false);
  }

  auto* grid = new QGridLayout(this);
  grid->addWidget(sLabel1, 0, 0);
  grid->addWidget(cb_SearchNames, 0, 1);
  grid->addWidget(sLabel2, 1, 0);
  grid->addWidget(cb_MagnetEngine, 1, 1);
  auto* info = new QHBoxLayout;
  info->addWidget(Lab_Page);
  info->addWidget(Lab_PhraseNote);
  info->addStretch(1);
  info->addWidget(sWebLabel1);
  grid->addLayout(info, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Btn_Settings);
  buttons->addStretch(1);
  buttons->addWidget(Btn_Search);
  buttons->addWidget(Btn_Next);
  buttons->addWidget(Btn_Cancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  grid->addWidget(Lab_Status, 4, 0, 1, 2);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(Btn_Search, &QPushButton::clicked, this, [this] { Btn_SearchClick(); });
  connect(Btn_Next, &QPushButton::clicked, this, [this] { Btn_NextClick(); });
  connect(Btn_Cancel, &QPushButton::clicked, this, [this] { Btn_CancelClick(); });
  connect(cb_SearchNames, &QComboBox::editTextChanged, this,
          [this](const QString& text) { PhraseEdited(text); });
  for (QWidget* control : std::initializer_list<QWidget*>{cb_SearchNames, cb_SearchNames->lineEdit(),
                                                          cb_MagnetEngine, sWebLabel1, Btn_Search, Btn_Next,
                                                          Btn_Cancel, Btn_Settings, Lab_Status})
    control->installEventFilter(this);
  connect(Btn_Settings, &QPushButton::clicked, this, [this] {
    if (OnEngineSettings)
      OnEngineSettings();
  });

  BMDThread.OnStart = [this](TSearchThread::TData& data) { BMDThreadStart(data); };
  BMDThread.OnExecute = [](const TSearchThread::TData& data) {
    if (data != nullptr)
      static_cast<TSearchSession*>(data.get())->Execute();
  };
}

TSearchForm::~TSearchForm() {
  Shutdown();
}

bool TSearchForm::Shutdown() {
  FGate->Close();
  BMDThread.Stop();
  return BMDThread.Release();
}

QString TSearchForm::FitPhrase(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  if (bytes.size() <= kPhraseBytes)
    return text;
  const std::size_t fit = lu::Utf8FitLength(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), kPhraseBytes);
  return QString::fromUtf8(bytes.constData(), static_cast<qsizetype>(fit));
}

void TSearchForm::PhraseEdited(const QString& text) {
  const QString fitted = FitPhrase(text);
  if (fitted != text) {
    QLineEdit* edit = cb_SearchNames->lineEdit();
    const int cursor = std::min(edit->cursorPosition(), static_cast<int>(fitted.size()));
    edit->setText(fitted);
    edit->setCursorPosition(cursor);
    Lab_PhraseNote->show();
    return;
  }
  // The note stays while the field is full: no room left for another character of up to 4 bytes.
  constexpr int kLongestCharacter = 4;
  Lab_PhraseNote->setVisible(!Lab_PhraseNote->isHidden() &&
                             text.toUtf8().size() > kPhraseBytes - kLongestCharacter);
}

bool TSearchForm::eventFilter(QObject* watched, QEvent* event) {
  // Enter anywhere in the dialog runs "搜索"; an open list (a combo's pop-up) is a window of its own and
  // keeps its Enter.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
      Btn_SearchClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TSearchForm::ShowSearchDialog() {
  cb_SearchNames->clearEditText();
  Lab_Page->clear();
  FPageCounter = 0;
  if (!isVisible())
    show();
  raise();
  activateWindow();
  cb_SearchNames->setFocus();
}

void TSearchForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!FCentred) {
    FCentred = true;
    CentreOnDesktop(*this);
  }
  FormShow();
  Btn_Settings->setVisible(static_cast<bool>(OnEngineSettings));
  ShowSourceNote();
}

void TSearchForm::FormShow() {
  if (FSetUp)
    return;
  FSetUp = true;
  FillEngines();
  // The first engine, as before "全部引擎" was there.
  if (cb_MagnetEngine->count() > 0)
    cb_MagnetEngine->setCurrentIndex(1);

  const TStringArray names = FContext.Settings.ReadList(config::kSearchNames);
  if (!names.empty()) {
    // Each entry as the field would take it: a longer one (an older or an edited file) would be searched
    // cut anyway, and would stretch the list.
    for (const std::u16string& name : names)
      cb_SearchNames->addItem(FitPhrase(QString::fromStdU16String(name)));
    const int index = FContext.Settings.Read(config::kSearchIndex);
    cb_SearchNames->setCurrentIndex(index >= 0 && index < cb_SearchNames->count() ? index : -1);
  }
  // EngineIndex is a registry index, or kAllEngines; one that names no engine offered selects nothing.
  if (!FContext.Settings.Has(config::kEngineIndex))
    return;
  const int engine = FContext.Settings.Read(config::kEngineIndex);
  const auto found = std::find(FEngineEntries.begin(), FEngineEntries.end(), engine);
  cb_MagnetEngine->setCurrentIndex(
      engine != -1 && found != FEngineEntries.end() ? static_cast<int>(found - FEngineEntries.begin()) : -1);
}

void TSearchForm::FillEngines() {
  // Only search functions are engines here; the combo's index maps to a registry index, after the first
  // item "全部引擎".
  FEngineEntries.clear();
  cb_MagnetEngine->clear();
  for (const int i : SearchEntries(FContext.PluginItems)) {
    const TPluginItem& entry = FContext.PluginItems[i];
    if (FEngineEntries.empty()) {
      FEngineEntries.push_back(kAllEngines);
      // With a picture of its own its text lines up with the engines' below it.
      cb_MagnetEngine->addItem(AllEnginesPicture(), tr("全部引擎"));
    }
    FEngineEntries.push_back(i);
    cb_MagnetEngine->addItem(FContext.Icon16(entry.IconIndex()), EngineName(entry));
  }
}

void TSearchForm::RefreshEngines() {
  if (!FSetUp)
    return;
  const int chosen = cb_MagnetEngine->currentIndex();
  const bool all = chosen == 0 && !FEngineEntries.empty();
  const QString name = cb_MagnetEngine->currentText();
  FillEngines();
  int index = all ? 0 : cb_MagnetEngine->findText(name, Qt::MatchExactly);
  if (index < 0 && cb_MagnetEngine->count() > 0)
    index = 1;
  cb_MagnetEngine->setCurrentIndex(index);
  ShowSourceNote();
}

bool TSearchForm::ShowSourceNote() {
  const bool none = HasUsableSource && !HasUsableSource();
  if (none) {
    FNoteShown = true;
    Lab_Status->setText(
        OnEngineSettings ? tr("还没有可用的搜索来源.\n请在 \"引擎设置\" 中添加 Torznab 索引器或订阅源, "
                              "或设置站点引擎的地址.")
                         : tr("还没有可用的搜索来源.\n请添加 Torznab 索引器或订阅源, 或设置站点引擎的地址."));
  } else if (FNoteShown) {
    FNoteShown = false;
    Lab_Status->setText(FStatusLines.join(u'\n'));
  }
  return none;
}

void TSearchForm::Btn_SearchClick() {
  FPageCounter = 0;
  BMDThread.Tag = kFirstPage;
  BMDThread.Start();
}

void TSearchForm::Btn_NextClick() {
  BMDThread.Tag = kNextPage;
  BMDThread.Start();
}

bool TSearchForm::Btn_CancelClick() {
  // The index of a phrase that was chosen from the history; -1 once the text was typed.
  int searchIndex = cb_SearchNames->currentIndex();
  if (searchIndex >= 0 && cb_SearchNames->itemText(searchIndex) != cb_SearchNames->currentText())
    searchIndex = -1;
  try {
    FContext.Settings.Write(config::kSearchIndex, searchIndex);
    const int engine = cb_MagnetEngine->currentIndex();
    FContext.Settings.Write(config::kEngineIndex,
                            engine >= 0 && engine < static_cast<int>(FEngineEntries.size())
                                ? FEngineEntries[static_cast<std::size_t>(engine)]
                                : -1);
  } catch (const std::exception& error) {
    // The choice is then not remembered, but the dialog must still close.
    FContext.MessageBox.ErrorDlg(QString::fromUtf8(error.what()));
  }
  if (BMDThread.Running()) {
    if (!FContext.MessageBox.QuestionDlg(tr("正在搜索中是否取消后退出?")))
      return false;
    BMDThread.Stop();
  }
  hide();
  return true;
}

void TSearchForm::closeEvent(QCloseEvent* event) {
  if (!isVisible() || Btn_CancelClick())
    event->accept();
  else
    event->ignore();
}

void TSearchForm::reject() {
  Btn_CancelClick();
}

void TSearchForm::BMDThreadStart(TSearchThread::TData& data) {
  const QString phrase = FitPhrase(cb_SearchNames->currentText());
  if (phrase.isEmpty()) {
    FContext.MessageBox.ErrorDlg(tr("未输入搜索名称."));
    return;
  }
  const int engine = cb_MagnetEngine->currentIndex();
  if (engine < 0 || engine >= static_cast<int>(FEngineEntries.size())) {
    FContext.MessageBox.ErrorDlg(tr("无磁力搜索引擎."));
    return;
  }
  // A search that can only fail starts nothing: the note says what to set up instead.
  if (ShowSourceNote())
    return;
  std::vector<int> entries;
  if (FEngineEntries[static_cast<std::size_t>(engine)] == kAllEngines)
    entries.assign(FEngineEntries.begin() + 1, FEngineEntries.end());
  else
    entries.push_back(FEngineEntries[static_cast<std::size_t>(engine)]);
  const int page = BMDThread.Tag == kFirstPage ? 1 : FPageCounter + 1;

  TSearchSession::TView view;
  view.RememberPhrase = [this](const QString& text) { RememberPhrase(text); };
  view.ShowPage = [this](int shown) { ShowPage(shown); };
  view.ShowOutcome = [this](std::size_t job, const QString& line) { ShowOutcome(job, line); };
  view.ReportError = [this](const QString& message) { ReportError(message); };
  std::shared_ptr<TSearchSession> session =
      TSearchSession::Begin(FResultList, FContext.PluginItems, entries, phrase, page, std::move(view));
  if (session == nullptr)
    return;
  // The page counts as requested from here on, whether or not the engines find it.
  FPageCounter = page;
  FStatusLines = session->RunningLines();
  for (QString& line : FStatusLines)
    line = ShownLine(line);
  FNoteShown = false;
  Lab_Status->setText(FStatusLines.join(u'\n'));
  data = std::move(session);
}

void TSearchForm::RememberPhrase(const QString& given) {
  const QString phrase = FitPhrase(given);
  for (int i = 0; i < cb_SearchNames->count(); ++i) {
    if (cb_SearchNames->itemText(i).compare(phrase, Qt::CaseInsensitive) == 0)
      return;
  }
  const std::u16string text = phrase.toStdU16String();
  try {
    FContext.Settings.AddToList(config::kSearchNames, text);
  } catch (const std::exception&) {
    // A settings file that cannot be written loses the history entry, not the search.
  }
  // Keep what the user typed: adding an item to an empty list would select it.
  const QString typed = cb_SearchNames->currentText();
  cb_SearchNames->addItem(phrase);
  if (cb_SearchNames->currentText() != typed)
    cb_SearchNames->setEditText(typed);
}

void TSearchForm::ShowPage(int page) {
  Lab_Page->setText(tr("当前第 %1 页").arg(page));
}

void TSearchForm::ShowOutcome(std::size_t job, const QString& line) {
  if (job < static_cast<std::size_t>(FStatusLines.size())) {
    FStatusLines[static_cast<qsizetype>(job)] = ShownLine(line);
    Lab_Status->setText(FStatusLines.join(u'\n'));
  }
}

void TSearchForm::ReportError(const QString& message) {
  FContext.MessageBox.ErrorDlg(message);
}
