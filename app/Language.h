#pragma once
// The language of every window: the program is written in Chinese, and an English catalogue (built from
// app/translations/) takes over when the user's locale asks for English. Files the program writes
// (saved results, Config.ini) never change with it.

#include <QLocale>
#include <QStringList>

enum class TLanguage { Chinese, English };

/// English when the first of `uiLanguages` (as QLocale::uiLanguages gives them, most wanted first) is an
/// English one; Chinese otherwise, the C locale included.
[[nodiscard]] TLanguage LanguageForUiLanguages(const QStringList& uiLanguages);

/// LanguageForUiLanguages for the user's own settings (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
[[nodiscard]] TLanguage UserLanguage();

/// Makes `language` the one of every window built from now on, in place of the one installed before,
/// and points the texts of the Qt-free libraries (download and loader messages, search states) at it.
/// Qt's own dialogs (file dialogs, standard buttons) follow it where Qt's catalogue is installed.
/// Needs the application object; call it from the GUI thread before windows are built. Returns false
/// when the catalogue could not be loaded, which leaves the program in Chinese.
bool InstallLanguage(TLanguage language);

/// What the last InstallLanguage call made of the windows' language (Chinese before any call).
[[nodiscard]] TLanguage InstalledLanguage();
