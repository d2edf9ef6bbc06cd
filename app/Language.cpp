#include "Language.h"

#include "LuText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// Owned here rather than by the application: a translator must outlive its installation, and a test
// switches languages many times within one application. Set only while English is installed.
std::unique_ptr<QTranslator>& EnglishTranslator() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

// Qt's own texts (the file dialogs' buttons and labels, the standard buttons of a box) in the windows'
// language. Qt speaks English by itself, so this is set only while Chinese is installed.
std::unique_ptr<QTranslator>& QtTranslator() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

// Qt's catalogue for Simplified Chinese, the program's own script, from where Qt keeps its catalogues
// (Debian: qt6-translations-l10n). Without it Qt's dialogs stay in English and nothing else changes.
void InstallQtChinese() {
  auto translator = std::make_unique<QTranslator>();
  if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator.get()))
    QtTranslator() = std::move(translator);
}

// The Qt-free libraries ask through this; it runs on worker threads too, which
// QCoreApplication::translate allows.
std::u16string TranslateForLibraries(const char* context, const char* source) {
  const QString translated = QCoreApplication::translate(context, source);
  if (translated == QString::fromUtf8(source))
    return {};
  return translated.toStdU16String();
}

} // namespace

TLanguage LanguageForUiLanguages(const QStringList& uiLanguages) {
  if (uiLanguages.isEmpty())
    return TLanguage::Chinese;
  return QLocale(uiLanguages.first()).language() == QLocale::English ? TLanguage::English
                                                                     : TLanguage::Chinese;
}

TLanguage UserLanguage() {
  return LanguageForUiLanguages(QLocale::system().uiLanguages());
}

bool InstallLanguage(TLanguage language) {
  std::unique_ptr<QTranslator>& installed = EnglishTranslator();
  if (installed != nullptr) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  if (QtTranslator() != nullptr) {
    QCoreApplication::removeTranslator(QtTranslator().get());
    QtTranslator().reset();
  }
  lu::SetTextTranslator(nullptr);
  if (language == TLanguage::Chinese) {
    InstallQtChinese();
    return true;
  }
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("quillon_en"), QStringLiteral(":/i18n")) ||
      !QCoreApplication::installTranslator(translator.get()))
    return false;
  installed = std::move(translator);
  lu::SetTextTranslator(&TranslateForLibraries);
  return true;
}

TLanguage InstalledLanguage() {
  return EnglishTranslator() != nullptr ? TLanguage::English : TLanguage::Chinese;
}
