/*
 * Tests TluMessageBox through TluMessageBoxSeam. The fixture resets the seam and enables it before
 * each test, so by default no box appears: every Execute, shorthand or input box is recorded and
 * answered from the queue or by its default button, and TearDown resets again so no queued answer
 * or live handler carries into the next test. Tests that need the real window call Live, which
 * switches the seam to live mode with a handler that must close the box. Records are read with
 * TakeShown, which also forgets them, so every count covers only the calls since the previous
 * TakeShown.
 */
#include "LuMessageBox.h"
#include "MessageBoxSeam.h"
#include "tests/WaveTestData.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <functional>
#include <vector>

namespace {

QString S(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Returns the first visible button whose text matches exactly, or null; hidden buttons are skipped
// even when their text matches.
QAbstractButton* ButtonWithText(QDialog* box, const QString& text) {
  for (auto* b : box->findChildren<QAbstractButton*>())
    if (b->text() == text && b->isVisible())
      return b;
  return nullptr;
}

/// Clicks the visible button with this text; a missing one fails the test instead of crashing it.
void ClickButton(QDialog* box, const QString& text) {
  QAbstractButton* button = ButtonWithText(box, text);
  if (!button) {
    ADD_FAILURE() << "no button " << text.toStdString();
    return;
  }
  QTest::mouseClick(button, Qt::LeftButton);
}

/// Shows the next boxes for real and hands each to `handler`; a box the handler leaves open fails the
/// test and is closed, so a broken case cannot hang the run.
void Live(std::function<void(QDialog*)> handler) {
  // After the test's handler returns, a box still on screen was not closed, for example because an
  // ASSERT inside the handler returned early; done(0) then ends its modal loop so Execute returns
  // and the run goes on.
  TluMessageBoxSeam::SetLiveHandler([handler = std::move(handler)](QDialog* box) {
    handler(box);
    if (box->isVisible()) {
      ADD_FAILURE() << "the box was left open";
      box->done(0);
    }
  });
}

// owner is declared before box, so it is built first and destroyed after the box that is modal to
// it.
class MessageBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    TluMessageBoxSeam::Reset();
    TluMessageBoxSeam::Enable(true);
  }
  void TearDown() override { TluMessageBoxSeam::Reset(); }

  QWidget owner;
  TluMessageBox box{&owner};
};

TEST_F(MessageBoxTest, DefaultsMatchTheComponent) {
  TluMessageBox fresh;
  EXPECT_EQ(fresh.BoxIcon(), TMessageBoxIcon::mbiNone);
  EXPECT_EQ(fresh.BoxType(), TMessageBoxType::mbtOk);
  EXPECT_EQ(fresh.BoxButton(), TMessageDefButton::mdbButton1);
  EXPECT_EQ(fresh.MessageLanguage(), TMessageLanguage::MlChinese);
  EXPECT_FALSE(fresh.ShowHelpButton());
  EXPECT_EQ(fresh.About(), S("关于."));
  EXPECT_TRUE(fresh.BoxCaption().isEmpty());
  EXPECT_EQ(fresh.Owner(), nullptr);
  // A FileSize of 0 means no wave is loaded.
  EXPECT_EQ(fresh.Wave().FileSize(), 0u);
  EXPECT_EQ(box.Owner(), &owner);
}

// Button numbers follow TluBoxResult: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No. The
// default code is the number of the button picked by the default setting, e.g. YesNo with
// mdbButton2 gives No, 7, and YesNoCancel with mdbButton3 gives Cancel, 2.
TEST_F(MessageBoxTest, StylesGiveButtonsDefaultsAndAnswers) {
  struct Case {
    TMessageBoxType type;
    TMessageDefButton def;
    TMessageLanguage language;
    QStringList buttons;
    int defaultCode;
  };
  const auto en = TMessageLanguage::MlEnglish;
  const auto zh = TMessageLanguage::MlChinese;
  const Case cases[] = {
      {.type = TMessageBoxType::mbtOk,
       .def = TMessageDefButton::mdbButton1,
       .language = en,
       .buttons = {S("OK")},
       .defaultCode = 1},
      {.type = TMessageBoxType::mbtOk,
       .def = TMessageDefButton::mdbButton1,
       .language = zh,
       .buttons = {S("确定")},
       .defaultCode = 1},
      {.type = TMessageBoxType::mbtYesNo,
       .def = TMessageDefButton::mdbButton2,
       .language = zh,
       .buttons = {S("是"), S("否")},
       .defaultCode = 7},
      {.type = TMessageBoxType::mbtOkCancel,
       .def = TMessageDefButton::mdbButton1,
       .language = en,
       .buttons = {S("OK"), S("Cancel")},
       .defaultCode = 1},
      {.type = TMessageBoxType::mbtOkCancel,
       .def = TMessageDefButton::mdbButton2,
       .language = zh,
       .buttons = {S("确定"), S("取消")},
       .defaultCode = 2},
      {.type = TMessageBoxType::mbtAbortRetryIgnore,
       .def = TMessageDefButton::mdbButton2,
       .language = en,
       .buttons = {S("Abort"), S("Retry"), S("Ignore")},
       .defaultCode = 4},
      {.type = TMessageBoxType::mbtAbortRetryIgnore,
       .def = TMessageDefButton::mdbButton3,
       .language = zh,
       .buttons = {S("中止"), S("重试"), S("忽略")},
       .defaultCode = 5},
      {.type = TMessageBoxType::mbtYesNoCancel,
       .def = TMessageDefButton::mdbButton3,
       .language = zh,
       .buttons = {S("是"), S("否"), S("取消")},
       .defaultCode = 2},
      {.type = TMessageBoxType::mbtYesNoCancel,
       .def = TMessageDefButton::mdbButton1,
       .language = en,
       .buttons = {S("Yes"), S("No"), S("Cancel")},
       .defaultCode = 6},
      {.type = TMessageBoxType::mbtRetryCancel,
       .def = TMessageDefButton::mdbButton1,
       .language = en,
       .buttons = {S("Retry"), S("Cancel")},
       .defaultCode = 4},
      // A default past the last button falls back to the first.
      {.type = TMessageBoxType::mbtRetryCancel,
       .def = TMessageDefButton::mdbButton4,
       .language = zh,
       .buttons = {S("重试"), S("取消")},
       .defaultCode = 4},
  };
  // AfterExecute receives the box and its result after each Execute, so it must match the value
  // Execute returned.
  int afterResult = -1;
  TluMessageBox* afterSender = nullptr;
  box.SetAfterExecute([&](TluMessageBox* sender, int result) {
    afterSender = sender;
    afterResult = result;
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buttons.join(QLatin1Char(',')).toStdString());
    box.SetBoxType(c.type);
    box.SetBoxButton(c.def);
    box.SetMessageLanguage(c.language);
    box.SetBoxCaption(S("标题"));
    box.SetBoxText(S("正文"));

    // Unanswered: the default button.
    EXPECT_EQ(box.Execute(), c.defaultCode);
    EXPECT_EQ(afterResult, c.defaultCode);
    EXPECT_EQ(afterSender, &box);
    // Each button's own number comes back unchanged.
    const std::vector<int> codes = [&] {
      switch (c.type) {
      case TMessageBoxType::mbtOk:
        return std::vector<int>{1};
      case TMessageBoxType::mbtYesNo:
        return std::vector<int>{6, 7};
      case TMessageBoxType::mbtOkCancel:
        return std::vector<int>{1, 2};
      case TMessageBoxType::mbtAbortRetryIgnore:
        return std::vector<int>{3, 4, 5};
      case TMessageBoxType::mbtYesNoCancel:
        return std::vector<int>{6, 7, 2};
      case TMessageBoxType::mbtRetryCancel:
        return std::vector<int>{4, 2};
      }
      return std::vector<int>{};
    }();
    for (int code : codes) {
      TluMessageBoxSeam::QueueAnswer(code);
      EXPECT_EQ(box.Execute(), code);
      EXPECT_EQ(afterResult, code);
    }
    // One record per Execute: the unanswered one plus one per queued code. DefaultButton is
    // recorded as the default even when a queued answer chose another button.
    const auto shown = TluMessageBoxSeam::TakeShown();
    ASSERT_EQ(shown.size(), codes.size() + 1);
    for (const auto& s : shown) {
      EXPECT_EQ(s.Kind, S("box"));
      EXPECT_EQ(s.Buttons, c.buttons);
      EXPECT_EQ(s.DefaultButton, c.defaultCode);
      EXPECT_EQ(s.Caption, S("标题"));
      EXPECT_EQ(s.Text, S("正文"));
      EXPECT_EQ(s.Owner, &owner);
    }
  }
}

// Yes is not a button of OK/Cancel, so the queued Yes is used up and the default OK answers; the
// second Execute, with nothing queued, also gets OK, which shows the queue is empty.
TEST_F(MessageBoxTest, AnswerThatIsNoButtonFallsBackToTheDefault) {
  box.SetBoxType(TMessageBoxType::mbtOkCancel);
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
  EXPECT_EQ(box.Execute(), TluBoxResult::kOk);
  // The odd answer was used up, not left for the next box.
  EXPECT_EQ(box.Execute(), TluBoxResult::kOk);
}

// In the real box mbiError maps to QMessageBox::Critical, and mbCustom, with no resource icon set,
// to no standard icon. The caption markup stays literal in the title, the text is plain so the
// anchor is not a link, and the box is parented to owner.
TEST_F(MessageBoxTest, RealBoxShowsIconsAndPlainText) {
  struct Case {
    TMessageBoxIcon icon;
    QMessageBox::Icon expected;
  };
  const Case cases[] = {
      {.icon = TMessageBoxIcon::mbiNone, .expected = QMessageBox::NoIcon},
      {.icon = TMessageBoxIcon::mbiInformation, .expected = QMessageBox::Information},
      {.icon = TMessageBoxIcon::mbiQuestion, .expected = QMessageBox::Question},
      {.icon = TMessageBoxIcon::mbiWarning, .expected = QMessageBox::Warning},
      {.icon = TMessageBoxIcon::mbiError, .expected = QMessageBox::Critical},
      {.icon = TMessageBoxIcon::mbCustom, .expected = QMessageBox::NoIcon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.icon));
    QMessageBox::Icon seen = QMessageBox::NoIcon;
    QString caption;
    Qt::TextFormat format = Qt::AutoText;
    QWidget* parent = nullptr;
    Live([&](QDialog* dlg) {
      auto* mb = qobject_cast<QMessageBox*>(dlg);
      ASSERT_NE(mb, nullptr);
      seen = mb->icon();
      caption = mb->windowTitle();
      format = mb->textFormat();
      parent = mb->parentWidget();
      // The default language is Chinese, so the OK button carries the Chinese text.
      ClickButton(dlg, S("确定"));
    });
    box.SetBoxIcon(c.icon);
    box.SetBoxCaption(S("<b>caption</b>"));
    box.SetBoxText(S("<a href=\"http://x\">not a link</a>"));
    EXPECT_EQ(box.Execute(), TluBoxResult::kOk);
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(caption, S("<b>caption</b>"));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(parent, &owner);
  }
}

// Clicking a real button returns the same numbers the seam uses for that button.
TEST_F(MessageBoxTest, RealBoxReturnsTheNumberOfTheButtonClicked) {
  struct Case {
    TMessageBoxType type;
    const char* button;
    int expected;
  };
  const Case cases[] = {
      {.type = TMessageBoxType::mbtOk, .button = "确定", .expected = 1},
      {.type = TMessageBoxType::mbtOkCancel, .button = "取消", .expected = 2},
      {.type = TMessageBoxType::mbtAbortRetryIgnore, .button = "中止", .expected = 3},
      {.type = TMessageBoxType::mbtAbortRetryIgnore, .button = "重试", .expected = 4},
      {.type = TMessageBoxType::mbtAbortRetryIgnore, .button = "忽略", .expected = 5},
      {.type = TMessageBoxType::mbtYesNo, .button = "是", .expected = 6},
      {.type = TMessageBoxType::mbtYesNoCancel, .button = "否", .expected = 7},
      {.type = TMessageBoxType::mbtRetryCancel, .button = "重试", .expected = 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Live([&](QDialog* dlg) {
      auto* button = ButtonWithText(dlg, S(c.button));
      ASSERT_NE(button, nullptr);
      QTest::mouseClick(button, Qt::LeftButton);
    });
    box.SetBoxType(c.type);
    EXPECT_EQ(box.Execute(), c.expected);
  }
}

// Enter presses the default button: with mdbButton3 on Yes/No/Cancel that is Cancel, 2. Escape
// also gives Cancel on a box that has one, even with the default on Yes.
TEST_F(MessageBoxTest, RealBoxKeysFollowDefaultAndCancel) {
  // Enter takes the default button: the third of Yes, No, Cancel is Cancel.
  QString defaultText;
  Live([&](QDialog* dlg) {
    defaultText = qobject_cast<QMessageBox*>(dlg)->defaultButton()->text();
    QTest::keyClick(dlg, Qt::Key_Return);
  });
  box.SetBoxType(TMessageBoxType::mbtYesNoCancel);
  box.SetBoxButton(TMessageDefButton::mdbButton3);
  EXPECT_EQ(box.Execute(), TluBoxResult::kCancel);
  EXPECT_EQ(defaultText, S("取消"));

  // Escape on a box with Cancel answers Cancel, whatever the default.
  Live([&](QDialog* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
  box.SetBoxButton(TMessageDefButton::mdbButton1);
  EXPECT_EQ(box.Execute(), TluBoxResult::kCancel);
}

// Each notice call rewrites the box's own properties: icon by kind, type back to mbtOk, text,
// caption by language, and Handle back to the owner; it goes through Execute, so it is recorded as
// "box" and fires AfterExecute, 3 kinds by 2 languages giving 6 calls.
TEST_F(MessageBoxTest, NoticeBoxesSetCaptionsByLanguageAndKeepTheirProperties) {
  struct Case {
    std::function<void(TluMessageBox&, const QString&)> show;
    TMessageBoxIcon icon;
    const char* english;
    const char* chinese;
  };
  const Case cases[] = {
      {.show = [](TluMessageBox& b, const QString& t) { b.InformationBox(t); },
       .icon = TMessageBoxIcon::mbiInformation,
       .english = "Information",
       .chinese = "信息"},
      {.show = [](TluMessageBox& b, const QString& t) { b.ErrorBox(t); },
       .icon = TMessageBoxIcon::mbiError,
       .english = "Error",
       .chinese = "错误"},
      {.show = [](TluMessageBox& b, const QString& t) { b.WarningBox(t); },
       .icon = TMessageBoxIcon::mbiWarning,
       .english = "Warning",
       .chinese = "警告"},
  };
  int afterCalls = 0;
  box.SetAfterExecute([&](TluMessageBox*, int) { ++afterCalls; });
  for (const auto& c : cases) {
    for (auto language : {TMessageLanguage::MlEnglish, TMessageLanguage::MlChinese}) {
      SCOPED_TRACE(c.english);
      box.SetMessageLanguage(language);
      box.SetBoxType(TMessageBoxType::mbtYesNoCancel);
      box.SetBoxButton(TMessageDefButton::mdbButton3);
      box.SetHandle(nullptr);
      c.show(box, S("出错了"));
      const QString caption = S(language == TMessageLanguage::MlEnglish ? c.english : c.chinese);
      EXPECT_EQ(box.BoxIcon(), c.icon);
      EXPECT_EQ(box.BoxType(), TMessageBoxType::mbtOk);
      EXPECT_EQ(box.BoxText(), S("出错了"));
      EXPECT_EQ(box.BoxCaption(), caption);
      // Handle was cleared to null just before the call and is the owner afterwards.
      EXPECT_EQ(box.Handle(), &owner);
      EXPECT_EQ(box.BoxButton(), TMessageDefButton::mdbButton3) << "the default button is not touched";
      const auto shown = TluMessageBoxSeam::TakeShown();
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].Kind, S("box"));
      EXPECT_EQ(shown[0].Caption, caption);
      EXPECT_EQ(shown[0].Icon, c.icon);
      EXPECT_EQ(shown[0].Buttons.size(), 1);
    }
  }
  EXPECT_EQ(afterCalls, 6);
}

// QuestionBox leaves the icon and caption as they were, fires no AfterExecute and returns true
// only for Yes; with nothing queued, its default Yes answers, so the third call returns true.
TEST_F(MessageBoxTest, QuestionBoxChangesNothingAndAnswersYesOnly) {
  int afterCalls = 0;
  box.SetAfterExecute([&](TluMessageBox*, int) { ++afterCalls; });
  box.SetBoxIcon(TMessageBoxIcon::mbiError);
  box.SetBoxCaption(S("keep"));
  box.SetMessageLanguage(TMessageLanguage::MlEnglish);

  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
  EXPECT_TRUE(box.QuestionBox(S("sure?")));
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kNo);
  EXPECT_FALSE(box.QuestionBox(S("sure?")));
  box.SetMessageLanguage(TMessageLanguage::MlChinese);
  EXPECT_TRUE(box.QuestionBox(S("确定?"))) << "Yes is the default";

  EXPECT_EQ(afterCalls, 0);
  EXPECT_EQ(box.BoxIcon(), TMessageBoxIcon::mbiError);
  EXPECT_EQ(box.BoxCaption(), S("keep"));
  const auto shown = TluMessageBoxSeam::TakeShown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].Kind, S("question"));
  EXPECT_EQ(shown[0].Caption, S("Question"));
  EXPECT_EQ(shown[0].Buttons, (QStringList{S("Yes"), S("No")}));
  EXPECT_EQ(shown[0].Icon, TMessageBoxIcon::mbiQuestion);
  EXPECT_EQ(shown[2].Caption, S("询问"));
  EXPECT_EQ(shown[2].Buttons, (QStringList{S("是"), S("否")}));
}

// The shorthands use fixed captions and buttons by language and ignore the box's icon, type,
// caption and help setting: no help entry appears in the records although ShowHelpButton is on.
// They fire no AfterExecute and change no property; QuestionDlg's caption differs from
// QuestionBox's.
TEST_F(MessageBoxTest, ShorthandsUseOurCaptionsAndIgnoreTheProperties) {
  struct Case {
    std::function<void(TluMessageBox&)> show;
    const char* kind;
    TMessageBoxIcon icon;
    const char* english;
    const char* chinese;
    QStringList englishButtons;
    QStringList chineseButtons;
  };
  const Case cases[] = {
      {.show = [](TluMessageBox& b) { b.InformationDlg(S("t")); },
       .kind = "information",
       .icon = TMessageBoxIcon::mbiInformation,
       .english = "Information",
       .chinese = "信息",
       .englishButtons = {S("OK")},
       .chineseButtons = {S("确定")}},
      {.show = [](TluMessageBox& b) { b.ErrorDlg(S("t")); },
       .kind = "error",
       .icon = TMessageBoxIcon::mbiError,
       .english = "Error",
       .chinese = "错误",
       .englishButtons = {S("OK")},
       .chineseButtons = {S("确定")}},
      {.show = [](TluMessageBox& b) { b.WarningDlg(S("t")); },
       .kind = "warning",
       .icon = TMessageBoxIcon::mbiWarning,
       .english = "Warning",
       .chinese = "警告",
       .englishButtons = {S("OK")},
       .chineseButtons = {S("确定")}},
      {.show = [](TluMessageBox& b) { (void)b.QuestionDlg(S("t")); },
       .kind = "question",
       .icon = TMessageBoxIcon::mbiQuestion,
       .english = "Confirm",
       .chinese = "确认",
       .englishButtons = {S("Yes"), S("No")},
       .chineseButtons = {S("是"), S("否")}},
  };
  int afterCalls = 0;
  box.SetAfterExecute([&](TluMessageBox*, int) { ++afterCalls; });
  box.SetBoxIcon(TMessageBoxIcon::mbiNone);
  box.SetBoxType(TMessageBoxType::mbtYesNoCancel);
  box.SetBoxCaption(S("unused"));
  box.SetShowHelpButton(true);
  for (const auto& c : cases) {
    for (auto language : {TMessageLanguage::MlEnglish, TMessageLanguage::MlChinese}) {
      SCOPED_TRACE(c.kind);
      box.SetMessageLanguage(language);
      c.show(box);
      const auto shown = TluMessageBoxSeam::TakeShown();
      ASSERT_EQ(shown.size(), 1u);
      const bool english = language == TMessageLanguage::MlEnglish;
      EXPECT_EQ(shown[0].Kind, S(c.kind));
      EXPECT_EQ(shown[0].Icon, c.icon);
      EXPECT_EQ(shown[0].Caption, S(english ? c.english : c.chinese));
      EXPECT_EQ(shown[0].Buttons, english ? c.englishButtons : c.chineseButtons);
      EXPECT_EQ(shown[0].Text, S("t"));
      EXPECT_EQ(shown[0].Owner, &owner);
    }
  }
  EXPECT_EQ(afterCalls, 0);
  EXPECT_EQ(box.BoxCaption(), S("unused"));
  EXPECT_EQ(box.BoxIcon(), TMessageBoxIcon::mbiNone);
}

// Escape on the real question dialog does not answer Yes, so QuestionDlg returns false; the live
// handler wins over the enabled seam.
TEST_F(MessageBoxTest, QuestionDlgIsTrueOnlyForYes) {
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kYes);
  EXPECT_TRUE(box.QuestionDlg(S("q")));
  TluMessageBoxSeam::QueueAnswer(TluBoxResult::kNo);
  EXPECT_FALSE(box.QuestionDlg(S("q")));
  // Closing the real dialog with Escape is not a Yes.
  Live([](QDialog* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
  EXPECT_FALSE(box.QuestionDlg(S("q")));
}

// Each help click calls the handler with the box as sender and leaves the box open; processEvents
// lets any queued close run before visibility is checked. The record lists the help button last,
// after the box's own buttons.
TEST_F(MessageBoxTest, HelpButtonCallsTheHandlerAndKeepsTheBoxOpen) {
  QWidget otherOwner;
  int helps = 0;
  TluMessageBox* helpSender = nullptr;
  box.SetOnHelpButtonClick([&](TluMessageBox* sender) {
    ++helps;
    helpSender = sender;
  });
  box.SetShowHelpButton(true);
  box.SetBoxType(TMessageBoxType::mbtOkCancel);
  box.SetMessageLanguage(TMessageLanguage::MlChinese);
  bool openAfterHelp = false;
  int helpsSeen = 0;
  QWidget* parent = nullptr;
  Live([&](QDialog* dlg) {
    parent = dlg->parentWidget();
    auto* help = ButtonWithText(dlg, S("帮助"));
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(help, Qt::LeftButton);
    QTest::mouseClick(help, Qt::LeftButton);
    QApplication::processEvents();
    openAfterHelp = dlg->isVisible();
    helpsSeen = helps;
    ClickButton(dlg, S("确定"));
  });
  EXPECT_EQ(box.Execute(), TluBoxResult::kOk);
  EXPECT_TRUE(openAfterHelp);
  EXPECT_EQ(helpsSeen, 2);
  EXPECT_EQ(helpSender, &box);
  EXPECT_EQ(parent, &owner);
  const auto shown = TluMessageBoxSeam::TakeShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Buttons, (QStringList{S("确定"), S("取消"), S("帮助")}));

  // The next box without help is owned as before, and shows no help button.
  box.SetShowHelpButton(false);
  box.SetMessageLanguage(TMessageLanguage::MlEnglish);
  bool hasHelp = true;
  Live([&](QDialog* dlg) {
    parent = dlg->parentWidget();
    hasHelp = ButtonWithText(dlg, S("Help")) != nullptr;
    ClickButton(dlg, S("Cancel"));
  });
  EXPECT_EQ(box.Execute(), TluBoxResult::kCancel);
  EXPECT_FALSE(hasHelp);
  EXPECT_EQ(parent, &owner);
  EXPECT_EQ(helps, 2);
}

// Without a help handler, clicking help still leaves the box open and does nothing else that
// closes it.
TEST_F(MessageBoxTest, HelpButtonInEnglishAndWithoutHandler) {
  box.SetShowHelpButton(true);
  box.SetMessageLanguage(TMessageLanguage::MlEnglish);
  bool open = false;
  Live([&](QDialog* dlg) {
    ClickButton(dlg, S("Help"));
    open = dlg->isVisible();
    ClickButton(dlg, S("OK"));
  });
  EXPECT_EQ(box.Execute(), TluBoxResult::kOk);
  EXPECT_TRUE(open);
}

// InputBox(s) returns true only for a confirmed non-empty text: confirmed "new" gives true and s
// becomes "new", confirmed empty gives false yet s is emptied, cancelled gives false and s keeps
// "old". OnInputDlgExecute runs once with the resulting text and result, and the record keeps the
// initial "old" as Input.
TEST_F(MessageBoxTest, InputBoxWithText) {
  struct Case {
    const char* name;
    const char* start;
    const char* entered;
    bool ok;
    bool expected;
    const char* after;
  };
  const Case cases[] = {
      {.name = "confirmed", .start = "old", .entered = "new", .ok = true, .expected = true, .after = "new"},
      {.name = "confirmed empty", .start = "old", .entered = "", .ok = true, .expected = false, .after = ""},
      {.name = "cancelled", .start = "old", .entered = "new", .ok = false, .expected = false, .after = "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString seenText;
    // Starts at the opposite of the expected result, so a passing check proves the handler set it.
    bool seenResult = !c.expected;
    int calls = 0;
    box.SetOnInputDlgExecute([&](const QString& put, bool result) {
      ++calls;
      seenText = put;
      seenResult = result;
    });
    box.SetBoxCaption(S("名称"));
    box.SetBoxText(S("请输入:"));
    QString s = S(c.start);
    TluMessageBoxSeam::QueueInput(S(c.entered), c.ok);
    EXPECT_EQ(box.InputBox(s), c.expected);
    EXPECT_EQ(s, S(c.after));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenText, S(c.after));
    EXPECT_EQ(seenResult, c.expected);
    const auto shown = TluMessageBoxSeam::TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Kind, S("input"));
    EXPECT_EQ(shown[0].Caption, S("名称"));
    EXPECT_EQ(shown[0].Text, S("请输入:"));
    EXPECT_EQ(shown[0].Input, S("old"));
    EXPECT_EQ(shown[0].Buttons, (QStringList{S("确定"), S("取消")}));
  }
}

// Unlike InputBox(s), the form without text counts a confirmed empty text as true; a cancel gives
// false and hands false to the handler.
TEST_F(MessageBoxTest, InputBoxWithoutText) {
  QString seenText = S("unset");
  bool seenResult = false;
  box.SetOnInputDlgExecute([&](const QString& put, bool result) {
    seenText = put;
    seenResult = result;
  });
  TluMessageBoxSeam::QueueInput(QString(), true);
  EXPECT_TRUE(box.InputBox()) << "confirming an empty text still counts";
  EXPECT_TRUE(seenText.isEmpty());
  EXPECT_TRUE(seenResult);

  TluMessageBoxSeam::QueueInput(S("abc"), true);
  EXPECT_TRUE(box.InputBox());
  EXPECT_EQ(seenText, S("abc"));

  TluMessageBoxSeam::QueueInput(S("abc"), false);
  EXPECT_FALSE(box.InputBox());
  EXPECT_FALSE(seenResult);
}

// selectAll makes the typed text replace the initial one; the prompt label is found by its raw
// text and must be plain so the markup is not rendered. The second box types and then cancels, and
// s keeps "typed".
TEST_F(MessageBoxTest, RealInputBoxTakesTypedTextAndShowsPlainPrompt) {
  box.SetBoxCaption(S("名称"));
  box.SetBoxText(S("<b>prompt</b>"));
  QString title;
  bool promptPlain = false;
  Live([&](QDialog* dlg) {
    title = dlg->windowTitle();
    for (auto* label : dlg->findChildren<QLabel*>())
      if (label->text() == S("<b>prompt</b>"))
        promptPlain = label->textFormat() == Qt::PlainText;
    auto* edit = dlg->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, S("typed"));
    ClickButton(dlg, S("确定"));
  });
  QString s = S("start");
  EXPECT_TRUE(box.InputBox(s));
  EXPECT_EQ(s, S("typed"));
  EXPECT_EQ(title, S("名称"));
  EXPECT_TRUE(promptPlain);

  Live([&](QDialog* dlg) {
    QTest::keyClicks(dlg->findChild<QLineEdit*>(), S("more"));
    ClickButton(dlg, S("取消"));
  });
  EXPECT_FALSE(box.InputBox(s));
  EXPECT_EQ(s, S("typed"));
}

// Base SetUp runs first, so the seam is already reset and enabled before the icon is switched to
// mbCustom.
class CustomIconTest : public MessageBoxTest {
protected:
  void SetUp() override {
    MessageBoxTest::SetUp();
    box.SetBoxIcon(TMessageBoxIcon::mbCustom);
  }
};

// A resource path with or without the leading ":/" finds the icon; a missing resource or an empty
// name gives a box with no picture. Enter takes the default OK each time.
TEST_F(CustomIconTest, ShowsTheResourceIconWhenItExists) {
  struct Case {
    const char* name;
    bool shown;
  };
  const Case cases[] = {
      {.name = ":/dialogs-test/custom-icon.xpm", .shown = true},
      {.name = "dialogs-test/custom-icon.xpm", .shown = true},
      {.name = ":/dialogs-test/missing.xpm", .shown = false},
      {.name = "", .shown = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool hasPicture = false;
    Live([&](QDialog* dlg) {
      hasPicture = !qobject_cast<QMessageBox*>(dlg)->iconPixmap().isNull();
      QTest::keyClick(dlg, Qt::Key_Return);
    });
    box.SetBoxResIcon(S(c.name));
    EXPECT_EQ(box.Execute(), TluBoxResult::kOk);
    EXPECT_EQ(hasPicture, c.shown);
  }
}

// With no wave loaded, a custom-icon box records no sound and leaves the player stopped.
TEST_F(CustomIconTest, EmptyWaveStaysSilent) {
  EXPECT_EQ(box.Execute(), TluBoxResult::kOk);
  const auto shown = TluMessageBoxSeam::TakeShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Icon, TMessageBoxIcon::mbCustom);
  EXPECT_FALSE(shown[0].SoundPlaying);
  EXPECT_EQ(box.Wave().WavePlayer().State(), wpStopped);
}

// The 30-second test wave is still playing while the live box is open and is stopped once Execute
// returns.
TEST_F(CustomIconTest, LoadedWavePlaysWhileTheBoxIsOpen) {
  box.Wave().LoadFromBytes(MakeTestWav({.channels = 1, .rate = 8000, .bits = 8, .frames = 8000 * 30}));
  ASSERT_GT(box.Wave().FileSize(), 0u);
  TluWavePlayingState during = wpStopped;
  Live([&](QDialog* dlg) {
    during = box.Wave().WavePlayer().State();
    QTest::keyClick(dlg, Qt::Key_Return);
  });
  EXPECT_EQ(box.Execute(), TluBoxResult::kOk);
  EXPECT_EQ(during, wpPlaying);
  EXPECT_EQ(box.Wave().WavePlayer().State(), wpStopped);

  // Other icons never play it.
  TluMessageBoxSeam::SetLiveHandler(nullptr);
  EXPECT_EQ(TluMessageBoxSeam::TakeShown().size(), 1u);
  box.SetBoxIcon(TMessageBoxIcon::mbiInformation);
  box.Execute();
  const auto shown = TluMessageBoxSeam::TakeShown();
  ASSERT_EQ(shown.size(), 1u);
  // With an information icon the loaded wave is not played, so the record shows no sound.
  EXPECT_FALSE(shown[0].SoundPlaying);
}

} // namespace
