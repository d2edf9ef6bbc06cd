// The English catalogue and the choice of language: the catalogue holds every text the sources mark, each
// with a finished English translation; English windows use it, Chinese ones the texts as written.

#include "Language.h"
#include "LuText.h"
#include "TempFolder.h"
#include "TextAudit.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// Only the first wanted language decides: an English first entry gives English, anything else
// gives Chinese, so {"de-DE", "en"} gives Chinese although English comes second, and an empty list
// or "C" falls back to Chinese too.
TEST(Language, FollowsTheFirstWantedLanguage) {
  const struct {
    QStringList UiLanguages;
    TLanguage Expected;
  } cases[] = {
      {.UiLanguages = {QStringLiteral("en-US")}, .Expected = TLanguage::English},
      {.UiLanguages = {QStringLiteral("en")}, .Expected = TLanguage::English},
      {.UiLanguages = {QStringLiteral("en-GB"), QStringLiteral("zh-CN")}, .Expected = TLanguage::English},
      {.UiLanguages = {QStringLiteral("zh-CN"), QStringLiteral("en-US")}, .Expected = TLanguage::Chinese},
      {.UiLanguages = {QStringLiteral("zh-TW")}, .Expected = TLanguage::Chinese},
      {.UiLanguages = {QStringLiteral("de-DE"), QStringLiteral("en")}, .Expected = TLanguage::Chinese},
      {.UiLanguages = {QStringLiteral("C")}, .Expected = TLanguage::Chinese},
      {.UiLanguages = {}, .Expected = TLanguage::Chinese},
  };
  // Each failure prints its language list joined by commas, which names the failing row.
  for (const auto& c : cases)
    EXPECT_EQ(LanguageForUiLanguages(c.UiLanguages), c.Expected) << c.UiLanguages.join(u',').toStdString();
}

TEST(Language, InstallsAndRemovesTheCatalogue) {
  const std::vector<testkit::TCatalogueMessage> catalogue = testkit::ReadCatalogue();
  ASSERT_FALSE(catalogue.empty());
  // Any message serves as a probe; the first is taken, and the assertion above makes sure there is
  // one.
  const testkit::TCatalogueMessage& sample = catalogue.front();
  // translate takes C strings, so context and source are held as UTF-8 byte arrays that live
  // through the whole test.
  const QByteArray context = sample.Context.toUtf8();
  const QByteArray source = sample.Source.toUtf8();

  // The test expects Chinese on entry, so every test that switches to English switches back before
  // it ends.
  EXPECT_EQ(InstalledLanguage(), TLanguage::Chinese);
  ASSERT_TRUE(InstallLanguage(TLanguage::English));
  EXPECT_EQ(InstalledLanguage(), TLanguage::English);
  EXPECT_EQ(QCoreApplication::translate(context.constData(), source.constData()), sample.Translation);
  // The Qt-free libraries ask the same catalogue.
  EXPECT_EQ(QString::fromStdU16String(lu::TranslateText(context.constData(), source.constData())),
            sample.Translation);

  // Installing twice leaves one catalogue, and Chinese takes it away again.
  ASSERT_TRUE(InstallLanguage(TLanguage::English));
  ASSERT_TRUE(InstallLanguage(TLanguage::Chinese));
  EXPECT_EQ(InstalledLanguage(), TLanguage::Chinese);
  // Qt's translate returns the source text when no installed translator has the message, so
  // getting Source back shows the English catalogue is gone.
  EXPECT_EQ(QCoreApplication::translate(context.constData(), source.constData()), sample.Source);
  EXPECT_EQ(QString::fromStdU16String(lu::TranslateText(context.constData(), source.constData())),
            sample.Source);
}

// Qt's own file dialog speaks the windows' language: its buttons and its file name label.
TEST(Language, QtsOwnDialogsFollowTheLanguage) {
  // The expected button and label texts per language, compared after the '&' shortcut markers are
  // stripped.
  struct {
    TLanguage Language;
    QString Accept, Cancel, FileName;
  } const cases[] = {
      {TLanguage::Chinese, QStringLiteral("打开"), QStringLiteral("取消"), QStringLiteral("文件名")},
      {TLanguage::English, QStringLiteral("Open"), QStringLiteral("Cancel"), QStringLiteral("File name")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Accept.toStdString());
    ASSERT_TRUE(InstallLanguage(c.Language));
    QFileDialog dialog;
    // Without this Qt might hand over to a platform dialog; its own widget dialog has the button
    // box and labels searched below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.show();
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QStringList texts;
    for (const QAbstractButton* button : buttons->buttons())
      texts << button->text().remove(QLatin1Char('&'));
    // filter matches substrings, so "Open" is found inside a longer button text; exactly one
    // button may carry it.
    EXPECT_TRUE(texts.filter(c.Accept).size() == 1) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.filter(c.Cancel).size() == 1) << texts.join(QLatin1Char('|')).toStdString();
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
      labels << label->text().remove(QLatin1Char('&'));
    // A label need only contain the text, so "File name:" with a colon passes.
    EXPECT_FALSE(labels.filter(c.FileName).isEmpty()) << labels.join(QLatin1Char('|')).toStdString();
  }
  // Chinese again, so later tests start from the default language.
  ASSERT_TRUE(InstallLanguage(TLanguage::Chinese));
}

// Collects the distinct markers %1 to %9; as a set it ignores order and repeats, so "%2 of %1 %1"
// gives {%1, %2}.
QSet<QString> PlaceHolders(const QString& text) {
  static const QRegularExpression placeHolder(QStringLiteral("%[1-9]"));
  QSet<QString> found;
  for (auto match = placeHolder.globalMatch(text); match.hasNext();)
    found.insert(match.next().captured());
  return found;
}

TEST(Language, EveryMessageHasAFinishedEnglishTranslation) {
  for (const testkit::TCatalogueMessage& message : testkit::ReadCatalogue()) {
    const std::string where = message.Context.toStdString() + ": " + message.Source.toStdString();
    EXPECT_TRUE(message.Finished) << where;
    // Blanks alone count as no translation.
    EXPECT_FALSE(message.Translation.trimmed().isEmpty()) << where;
    // Chinese left in a translation means a text copied over unchanged.
    EXPECT_FALSE(testkit::HasChinese(message.Translation))
        << where << " -> " << message.Translation.toStdString();
    // A lost or extra place holder shows a wrong number or a raw "%1" in English only.
    EXPECT_EQ(PlaceHolders(message.Translation), PlaceHolders(message.Source))
        << where << " -> " << message.Translation.toStdString();
  }
}

// lupdate over the sources, into a copy of the catalogue: nothing may come or go. A text marked in the
// sources but missing here would stay Chinese in the English windows.
TEST(Language, CatalogueHoldsEveryMarkedText) {
  testkit::TTempFolder folder("quillon-ts");
  // lupdate writes into a copy, so the catalogue in the tree is never changed by the test.
  const QString copy = QString::fromStdString((folder / "quillon_en.ts").string());
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_TS_FILE), copy));
  // The leading "@" hands lupdate a file that lists the sources.
  QStringList arguments{QStringLiteral("@" QUILLON_TRANSLATED_SOURCES)};
  for (const QString& folderName : QStringLiteral(QUILLON_TRANSLATED_DIRS).split(u'|', Qt::SkipEmptyParts))
    arguments << QStringLiteral("-I") << folderName;
  // The aliases make lupdate also collect LU_TR and LU_TR_NOOP, the marks of the Qt-free
  // libraries; -no-obsolete drops entries no source marks any more, so the copy holds exactly what
  // the sources mark.
  arguments << QStringLiteral("-tr-function-alias")
            << QStringLiteral("translate+=LU_TR,QT_TRANSLATE_NOOP+=LU_TR_NOOP")
            << QStringLiteral("-locations") << QStringLiteral("none") << QStringLiteral("-no-obsolete")
            << QStringLiteral("-ts") << copy;
  QProcess lupdate;
  lupdate.start(QStringLiteral(QUILLON_LUPDATE), arguments);
  // Up to two minutes; a start failure or timeout reports the process error.
  ASSERT_TRUE(lupdate.waitForFinished(120000)) << lupdate.errorString().toStdString();
  ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

  // Messages are compared by context and source only; translations and the finished flag are
  // checked elsewhere.
  const auto keys = [](const std::vector<testkit::TCatalogueMessage>& messages) {
    std::set<std::pair<QString, QString>> set;
    for (const auto& message : messages)
      set.emplace(message.Context, message.Source);
    return set;
  };
  const auto inTree = keys(testkit::ReadCatalogue());
  const auto fromSources = keys(testkit::ReadCatalogue(copy));
  // Texts the sources mark that the catalogue lacks.
  for (const auto& [context, source] : fromSources) {
    EXPECT_TRUE(inTree.contains({context, source}))
        << "not in the catalogue (build the target update_translations): " << context.toStdString() << ": "
        << source.toStdString();
  }
  // Texts the catalogue holds that no source marks.
  for (const auto& [context, source] : inTree) {
    EXPECT_TRUE(fromSources.contains({context, source}))
        << "in the catalogue, in no source: " << context.toStdString() << ": " << source.toStdString();
  }
}

} // namespace
