/*
 * Builds the modal options dialog: a path field with a browse button, five check boxes and an
 * engine settings button, laid out at a fixed size. Each control writes its value straight into
 * the shared TRunningOptions as it changes. LoadOptions copies those values back into the
 * controls, so the caller refreshes it before each showing. The merge and DHT boxes also hand
 * their new state to callbacks, and the engine settings button forwards to OnEngineSettings; any
 * callback left unset is skipped.
 */
#include "OptionsForm.h"

#include "FileDialogs.h"
#include "WindowPlace.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// FOptions is a reference, not a copy: the options object must outlive the dialog, and whatever
// reads it sees each change at once.
TOptionsForm::TOptionsForm(TRunningOptions& options, QWidget* parent) : QDialog(parent), FOptions(options) {
  setObjectName(QStringLiteral("OptionsForm"));
  setWindowTitle(tr("选项"));
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  sLabel1 = new QLabel(tr("默认下载种子关联程序 ↓"), this);
  sLabel1->setObjectName(QStringLiteral("sLabel1"));
  Edit_OpenTorrent = new QLineEdit(this);
  Edit_OpenTorrent->setObjectName(QStringLiteral("Edit_OpenTorrent"));
  // The browse button cuts a chosen path to the same 255 characters.
  Edit_OpenTorrent->setMaxLength(255);
  Edit_OpenTorrent->setMinimumWidth(300);
  Btn_Browse = new QToolButton(this);
  Btn_Browse->setObjectName(QStringLiteral("Btn_Browse"));
  Btn_Browse->setText(QStringLiteral("…"));
  cb_DownOvOpen = new QCheckBox(tr("种子下载完成查看种子信息"), this);
  cb_DownOvOpen->setObjectName(QStringLiteral("cb_DownOvOpen"));
  cb_DeleteTorrentFile = new QCheckBox(tr("退出程序删除所有种子文件"), this);
  cb_DeleteTorrentFile->setObjectName(QStringLiteral("cb_DeleteTorrentFile"));
  cb_MergeDuplicates = new QCheckBox(tr("合并重复结果"), this);
  cb_MergeDuplicates->setObjectName(QStringLiteral("cb_MergeDuplicates"));
  cb_MagnetHashOnly = new QCheckBox(tr("磁力链接只含哈希值"), this);
  cb_MagnetHashOnly->setObjectName(QStringLiteral("cb_MagnetHashOnly"));
  cb_DhtIndex = new QCheckBox(tr("在后台建立 DHT 索引"), this);
  cb_DhtIndex->setObjectName(QStringLiteral("cb_DhtIndex"));

  auto* field = new QHBoxLayout;
  field->addWidget(Edit_OpenTorrent, 1);
  field->addWidget(Btn_Browse);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sLabel1);
  layout->addLayout(field);
  layout->addSpacing(6);
  layout->addWidget(cb_DownOvOpen);
  layout->addWidget(cb_DeleteTorrentFile);
  layout->addWidget(cb_MergeDuplicates);
  layout->addWidget(cb_MagnetHashOnly);
  layout->addWidget(cb_DhtIndex);
  // Engine settings: where the engines search (indexers, feeds, site roots).
  Btn_EngineSettings = new QPushButton(tr("引擎设置..."), this);
  Btn_EngineSettings->setObjectName(QStringLiteral("Btn_EngineSettings"));
  // Not auto-default, so pressing Enter in the dialog does not open the engine settings.
  Btn_EngineSettings->setAutoDefault(false);
  connect(Btn_EngineSettings, &QPushButton::clicked, this, [this] {
    if (OnEngineSettings)
      OnEngineSettings();
  });
  layout->addSpacing(6);
  layout->addWidget(Btn_EngineSettings, 0, Qt::AlignLeft);
  // The dialog takes its layout's size and cannot be resized, which matches the fixed-size window
  // hint.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // These also fire when LoadOptions fills the controls; writing the value just loaded back into
  // FOptions changes nothing.
  connect(Edit_OpenTorrent, &QLineEdit::textChanged, this,
          [this](const QString& text) { FOptions.TorrentDownloadTool = text; });
  connect(cb_DownOvOpen, &QCheckBox::toggled, this, [this](bool on) { FOptions.DownloadOpen = on; });
  connect(cb_DeleteTorrentFile, &QCheckBox::toggled, this,
          [this](bool on) { FOptions.DeleteTorrentFile = on; });
  connect(cb_MagnetHashOnly, &QCheckBox::toggled, this, [this](bool on) { FOptions.MagnetHashOnly = on; });
  // Clicked, not toggled: LoadOptions showing the running value is no change to write.
  connect(cb_MergeDuplicates, &QCheckBox::clicked, this, [this](bool on) {
    FOptions.MergeDuplicates = on;
    if (OnMergeDuplicatesChanged)
      OnMergeDuplicatesChanged(on);
  });
  // Clicked for the same reason: showing the saved choice must not start or stop the indexing.
  connect(cb_DhtIndex, &QCheckBox::clicked, this, [this](bool on) {
    FOptions.DhtIndex = on;
    if (OnDhtIndexChanged)
      OnDhtIndexChanged(on);
  });
  connect(Btn_Browse, &QToolButton::clicked, this, [this] {
    // Starts from the current field text; an empty result leaves the field as it was.
    const QString chosen = GetOpenFileName(this, QString(), QString(), QString(), Edit_OpenTorrent->text());
    if (!chosen.isEmpty())
      Edit_OpenTorrent->setText(chosen.left(255));
  });
  // Runs after the connections, so the controls show the running values as soon as the dialog
  // exists.
  LoadOptions();
}

void TOptionsForm::LoadOptions() {
  Edit_OpenTorrent->setText(FOptions.TorrentDownloadTool);
  cb_DownOvOpen->setChecked(FOptions.DownloadOpen);
  cb_DeleteTorrentFile->setChecked(FOptions.DeleteTorrentFile);
  cb_MergeDuplicates->setChecked(FOptions.MergeDuplicates);
  cb_MagnetHashOnly->setChecked(FOptions.MagnetHashOnly);
  cb_DhtIndex->setChecked(FOptions.DhtIndex);
}

void TOptionsForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs on every showing, so each opening is centred again, wherever the dialog was moved before.
  CentreOnDesktop(*this);
}
