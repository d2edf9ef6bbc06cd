/*
 * Builds the small add/edit dialog for one source and hands its fields to OnAccept when "确定" is
 * pressed. The constructor picks the fields by kind. A site root gets a fixed label with the
 * engine's name and one address field. A feed gets a name and a URL template with a hint about its
 * placeholders. Torznab gets a name, an address, a masked key, categories and a limit. Source()
 * reads whatever fields exist back, trimmed, and accept() closes the dialog only when OnAccept
 * agrees.
 */
#include "EngineSourceForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEngineSourceForm::TEngineSourceForm(TSourceKind kind, const TEngineSource& source, bool adding,
                                     QWidget* parent)
    : QDialog(parent), FKind(kind), FSiteName(source.Name) {
  setObjectName(QStringLiteral("EngineSourceForm"));
  switch (kind) {
  case TSourceKind::Torznab:
    setWindowTitle(adding ? tr("添加 Torznab 索引器") : tr("编辑 Torznab 索引器"));
    break;
  case TSourceKind::Feed:
    setWindowTitle(adding ? tr("添加订阅源") : tr("编辑订阅源"));
    break;
  default:
    setWindowTitle(tr("站点地址"));
    break;
  }
  setWindowModality(Qt::ApplicationModal);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  auto* form = new QFormLayout;
  auto field = [this](const char* name, const QString& text) {
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(380);
    return edit;
  };
  // For a site root Edit_Name stays null, and Source() relies on that null to fall back to
  // FSiteName.
  if (kind == TSourceKind::Site) {
    auto* engine = new QLabel(source.Name, this);
    // Plain text, so an engine name that looks like markup is shown as written.
    engine->setTextFormat(Qt::PlainText);
    form->addRow(tr("引擎:"), engine);
    Edit_Url = field("Edit_Url", source.Url);
    Edit_Url->setPlaceholderText(QStringLiteral("https://example.org"));
    form->addRow(tr("站点地址:"), Edit_Url);
  } else {
    Edit_Name = field("Edit_Name", source.Name);
    form->addRow(tr("名称:"), Edit_Name);
    Edit_Url = field("Edit_Url", source.Url);
    if (kind == TSourceKind::Torznab) {
      Edit_Url->setPlaceholderText(
          QStringLiteral("http://127.0.0.1:9117/api/v2.0/indexers/all/results/torznab/api"));
      form->addRow(tr("Torznab 地址:"), Edit_Url);
      Edit_ApiKey = field("Edit_ApiKey", source.ApiKey);
      // The key is masked and has no context menu, so it is never shown and cannot be copied out
      // through the menu.
      Edit_ApiKey->setEchoMode(QLineEdit::Password);
      Edit_ApiKey->setContextMenuPolicy(Qt::NoContextMenu);
      form->addRow(tr("API 密钥:"), Edit_ApiKey);
      Edit_Categories = field("Edit_Categories", source.Categories);
      Edit_Categories->setPlaceholderText(tr("可选, 例如 2000,5000"));
      form->addRow(tr("分类:"), Edit_Categories);
      Edit_Limit = field("Edit_Limit", source.Limit);
      Edit_Limit->setPlaceholderText(tr("可选, 每页条数"));
      form->addRow(tr("每页数量:"), Edit_Limit);
    } else {
      Edit_Url->setPlaceholderText(QStringLiteral("https://example.org/rss?q={query}&page={page}"));
      form->addRow(tr("地址模板:"), Edit_Url);
      auto* hint = new QLabel(tr("{query} 换成搜索词, {page} 换成页码 (从 1 起), {offset} 换成偏移."), this);
      hint->setWordWrap(true);
      form->addRow(QString(), hint);
    }
  }

  Btn_Ok = new QPushButton(tr("确定"), this);
  Btn_Ok->setObjectName(QStringLiteral("Btn_Ok"));
  Btn_Ok->setDefault(true);
  Btn_Cancel = new QPushButton(tr("取消"), this);
  Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Btn_Ok);
  buttons->addWidget(Btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // The dialog takes the size of its rows and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Calls the accept() override rather than the base one, so every "确定", including the Enter key
  // on the default button, passes through OnAccept.
  connect(Btn_Ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(Btn_Cancel, &QPushButton::clicked, this, [this] { reject(); });
}

TEngineSource TEngineSourceForm::Source() const {
  TEngineSource source;
  source.Name = Edit_Name != nullptr ? Edit_Name->text().trimmed() : FSiteName;
  source.Url = Edit_Url->text().trimmed();
  // The key, categories and limit fields exist only for Torznab; reading them for any other kind
  // would dereference null.
  if (FKind == TSourceKind::Torznab) {
    source.ApiKey = Edit_ApiKey->text().trimmed();
    source.Categories = Edit_Categories->text().trimmed();
    source.Limit = Edit_Limit->text().trimmed();
  }
  return source;
}

void TEngineSourceForm::accept() {
  // With no OnAccept set the dialog closes at once. A false answer leaves it open with the typed
  // text intact.
  if (!OnAccept || OnAccept(Source()))
    QDialog::accept();
}
