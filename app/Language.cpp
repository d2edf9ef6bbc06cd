#include "Language.h"

#include "LuText.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>
#include <vector>

namespace {

TLanguage gInstalled = TLanguage::Chinese;

// Owned here rather than by the application: a translator must outlive its installation, and a test
// switches languages many times within one application.
std::vector<std::unique_ptr<QTranslator>>& Installed() {
  static std::vector<std::unique_ptr<QTranslator>> translators;
  return translators;
}

void RemoveAll() {
  for (const auto& translator : Installed())
    QCoreApplication::removeTranslator(translator.get());
  Installed().clear();
}

bool Add(const QString& fileName, const QString& folder) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(fileName, folder) || !QCoreApplication::installTranslator(translator.get()))
    return false;
  Installed().push_back(std::move(translator));
  return true;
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
  RemoveAll();
  gInstalled = TLanguage::Chinese;
  lu::SetTextTranslator(nullptr);
  if (language == TLanguage::Chinese)
    return true;
  if (!Add(QStringLiteral("quillon_en"), QStringLiteral(":/i18n")))
    return false;
  lu::SetTextTranslator(&TranslateForLibraries);
  gInstalled = TLanguage::English;
  return true;
}

TLanguage InstalledLanguage() {
  return gInstalled;
}
