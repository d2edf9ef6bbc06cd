#pragma once
// The window texts in both languages: every text a window shows (captions, labels, buttons, hints, list
// items, column titles, cells, actions), the English catalogue of the tree, and the check that an English
// window shows no Chinese left over and shows the catalogue's English where the Chinese window shows a
// catalogue source.

#include "Language.h"
#include "LuStdCtrls.h"
#include "MessageBoxSeam.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace testkit {

/// Whether `text` holds a Chinese character or Chinese punctuation, which no English text needs.
inline bool HasChinese(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF))
      return true;
  }
  return false;
}

/// One English catalogue message.
struct TCatalogueMessage {
  QString Context;
  QString Source;
  QString Translation;
  /// No `type` on the translation: a translator finished it.
  bool Finished = false;
};

/// The text of the element `xml` stands at, with lupdate's <byte value="xd"/> for characters XML cannot
/// hold as they are (the carriage return of a "\r\n" in a message).
inline QString ReadCatalogueText(QXmlStreamReader& xml) {
  QString text;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isCharacters()) {
      text += xml.text();
    } else if (xml.isStartElement() && xml.name() == QLatin1String("byte")) {
      const QStringView value = xml.attributes().value(QLatin1String("value"));
      bool ok = false;
      const uint code = value.startsWith(QLatin1Char('x')) ? value.mid(1).toUInt(&ok, 16) : value.toUInt(&ok);
      if (ok)
        text += QChar(static_cast<char16_t>(code));
    } else if (xml.isEndElement() && xml.name() != QLatin1String("byte")) {
      break;
    }
  }
  return text;
}

/// The messages of a .ts file (the tree's catalogue unless told otherwise).
inline std::vector<TCatalogueMessage>
ReadCatalogue(const QString& fileName = QStringLiteral(QUILLON_TS_FILE)) {
  std::vector<TCatalogueMessage> messages;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << fileName.toStdString();
    return messages;
  }
  QXmlStreamReader xml(&file);
  QString context;
  TCatalogueMessage message;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement())
      continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("message")) {
      message = TCatalogueMessage();
      message.Context = context;
    } else if (xml.name() == QLatin1String("source")) {
      message.Source = ReadCatalogueText(xml);
    } else if (xml.name() == QLatin1String("translation")) {
      message.Finished = !xml.attributes().hasAttribute(QLatin1String("type"));
      message.Translation = ReadCatalogueText(xml);
      messages.push_back(message);
    }
  }
  if (xml.hasError())
    ADD_FAILURE() << fileName.toStdString() << ": " << xml.errorString().toStdString();
  return messages;
}

/// Every translation of each source text, whatever its context.
inline QHash<QString, QStringList> TranslationsBySource() {
  QHash<QString, QStringList> bySource;
  for (const TCatalogueMessage& message : ReadCatalogue())
    bySource[message.Source].append(message.Translation);
  return bySource;
}

/// Where a window shows what: "path/of/objectNames:what" -> text.
using TShownTexts = std::map<QString, QString>;

namespace detail {

inline QString WidgetPath(const QWidget* widget, const QWidget* window) {
  QString path;
  for (const QObject* o = widget; o != nullptr && o != window; o = o->parent()) {
    QString name = o->objectName();
    if (name.isEmpty()) {
      name = QString::fromLatin1(o->metaObject()->className());
      if (o->parent() != nullptr) {
        int index = 0;
        for (const QObject* sibling : o->parent()->children()) {
          if (sibling == o)
            break;
          if (sibling->metaObject() == o->metaObject())
            ++index;
        }
        name += QLatin1Char('#') + QString::number(index);
      }
    }
    path = path.isEmpty() ? name : name + QLatin1Char('/') + path;
  }
  return path.isEmpty() ? QStringLiteral(".") : path;
}

inline void Add(TShownTexts& texts, const QString& key, const QString& text) {
  if (!text.trimmed().isEmpty())
    texts[key] = text;
}

inline void AddActions(TShownTexts& texts, const QString& where, const QList<QAction*>& actions) {
  for (int i = 0; i < actions.size(); ++i) {
    const QAction* action = actions[i];
    if (action->isSeparator())
      continue;
    const QString key = where + QStringLiteral(":action") + QString::number(i);
    Add(texts, key + QStringLiteral(".text"), action->text());
    if (action->toolTip() != action->text() && !action->text().isEmpty())
      Add(texts, key + QStringLiteral(".tip"), action->toolTip());
    Add(texts, key + QStringLiteral(".status"), action->statusTip());
  }
}

inline void AddModel(TShownTexts& texts, const QString& where, const QAbstractItemModel* model,
                     const QModelIndex& parent, int depth) {
  if (model == nullptr || depth > 3)
    return;
  if (!parent.isValid()) {
    for (int column = 0; column < model->columnCount(); ++column) {
      Add(texts, where + QStringLiteral(":header") + QString::number(column),
          model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
      Add(texts, where + QStringLiteral(":headerTip") + QString::number(column),
          model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString());
    }
  }
  const int rows = std::min(model->rowCount(parent), 50);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < model->columnCount(parent); ++column) {
      const QModelIndex index = model->index(row, column, parent);
      const QString key = where + QStringLiteral(":cell") + QString::number(depth) + QLatin1Char('.') +
                          QString::number(row) + QLatin1Char('.') + QString::number(column);
      Add(texts, key, index.data(Qt::DisplayRole).toString());
      Add(texts, key + QStringLiteral(".tip"), index.data(Qt::ToolTipRole).toString());
      if (column == 0)
        AddModel(texts, where, model, index, depth + 1);
    }
  }
}

} // namespace detail

/// Every text `window` and the widgets in it show now, hidden ones included (a dialog's later page).
inline TShownTexts WindowTexts(QWidget* window) {
  TShownTexts texts;
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (QWidget* widget : widgets) {
    const QString where = detail::WidgetPath(widget, window);
    if (widget->isWindow())
      detail::Add(texts, where + QStringLiteral(":title"), widget->windowTitle());
    detail::Add(texts, where + QStringLiteral(":tip"), widget->toolTip());
    detail::Add(texts, where + QStringLiteral(":status"), widget->statusTip());
    detail::Add(texts, where + QStringLiteral(":whatsThis"), widget->whatsThis());
    detail::AddActions(texts, where, widget->actions());
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
      detail::Add(texts, where + QStringLiteral(":text"), button->text());
    if (auto* label = qobject_cast<QLabel*>(widget))
      detail::Add(texts, where + QStringLiteral(":text"), label->text());
    if (auto* lines = qobject_cast<TluLabelText*>(widget))
      detail::Add(texts, where + QStringLiteral(":text"), lines->Lines().join(QLatin1Char('\n')));
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      detail::Add(texts, where + QStringLiteral(":text"), edit->text());
      detail::Add(texts, where + QStringLiteral(":placeholder"), edit->placeholderText());
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
      detail::Add(texts, where + QStringLiteral(":text"), edit->toPlainText());
      detail::Add(texts, where + QStringLiteral(":placeholder"), edit->placeholderText());
    }
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
      detail::Add(texts, where + QStringLiteral(":text"), edit->toPlainText());
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      for (int i = 0; i < combo->count(); ++i)
        detail::Add(texts, where + QStringLiteral(":item") + QString::number(i), combo->itemText(i));
      detail::Add(texts, where + QStringLiteral(":placeholder"), combo->placeholderText());
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget))
      detail::Add(texts, where + QStringLiteral(":title"), group->title());
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
      for (int i = 0; i < tabs->count(); ++i)
        detail::Add(texts, where + QStringLiteral(":tab") + QString::number(i), tabs->tabText(i));
    }
    if (auto* menu = qobject_cast<QMenu*>(widget))
      detail::Add(texts, where + QStringLiteral(":title"), menu->title());
    if (auto* bar = qobject_cast<QStatusBar*>(widget))
      detail::Add(texts, where + QStringLiteral(":message"), bar->currentMessage());
    if (auto* progress = qobject_cast<QProgressBar*>(widget);
        progress != nullptr && progress->isTextVisible())
      detail::Add(texts, where + QStringLiteral(":text"), progress->text());
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
      detail::AddModel(texts, where, view->model(), QModelIndex(), 0);
  }
  return texts;
}

/// A message box as a set of shown texts, so boxes are checked as windows are.
inline TShownTexts BoxTexts(const TluShownBox& box) {
  TShownTexts texts;
  detail::Add(texts, QStringLiteral("box:caption"), box.Caption);
  detail::Add(texts, QStringLiteral("box:text"), box.Text);
  detail::Add(texts, QStringLiteral("box:input"), box.Input);
  for (int i = 0; i < box.Buttons.size(); ++i)
    detail::Add(texts, QStringLiteral("box:button") + QString::number(i), box.Buttons[i]);
  return texts;
}

/// An English box: no text of it (caption, message, input, buttons) holds Chinese.
inline void ExpectNoChinese(const TluShownBox& box) {
  for (const auto& [where, text] : BoxTexts(box))
    EXPECT_FALSE(HasChinese(text)) << where.toStdString() << ": " << text.toStdString();
}

/// `text` without every occurrence of the `data` texts (engine names, hit names, file names: what the
/// window shows from outside and never translates).
inline QString WithoutData(QString text, const QStringList& data) {
  for (const QString& item : data)
    text.remove(item);
  return text;
}

/// The same window in Chinese and in English: the English one shows no Chinese outside `data`, and each
/// text that the Chinese window shows as it stands in the catalogue shows as the catalogue's English.
/// Both windows must show the same places (they are built the same way, only the language differs).
inline void ExpectTranslated(const TShownTexts& chinese, const TShownTexts& english,
                             const QStringList& data = {}) {
  const QHash<QString, QStringList> catalogue = TranslationsBySource();
  for (const auto& [where, text] : english) {
    EXPECT_FALSE(HasChinese(WithoutData(text, data)))
        << "untranslated at " << where.toStdString() << ": " << text.toStdString();
  }
  int matched = 0;
  for (const auto& [where, text] : chinese) {
    const auto translations = catalogue.constFind(text);
    if (translations == catalogue.constEnd())
      continue;
    const auto shown = english.find(where);
    if (shown == english.end()) {
      ADD_FAILURE() << "the English window lacks " << where.toStdString() << " (" << text.toStdString()
                    << ")";
      continue;
    }
    ++matched;
    EXPECT_TRUE(translations->contains(shown->second))
        << where.toStdString() << ": \"" << text.toStdString() << "\" shows as \""
        << shown->second.toStdString() << "\", the catalogue says \""
        << translations->join(QStringLiteral("\" or \"")).toStdString() << "\"";
  }
  // A window whose Chinese texts are none of the catalogue's was not translated at all.
  EXPECT_TRUE(chinese.empty() || matched > 0) << "no text of the window comes from the catalogue";
}

/// The windows' language for one test; Chinese again afterwards.
class TLanguageScope {
public:
  explicit TLanguageScope(TLanguage language) { EXPECT_TRUE(InstallLanguage(language)); }
  ~TLanguageScope() { InstallLanguage(TLanguage::Chinese); }
  TLanguageScope(const TLanguageScope&) = delete;
  TLanguageScope& operator=(const TLanguageScope&) = delete;
};

} // namespace testkit
