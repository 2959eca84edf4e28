// The confirm-date dialog over a document window: its preparation, the date
// typing and leave checks, OK and Cancel through the modal driver, and its
// look in Chinese and English.
#include <gtest/gtest.h>

#include "controls/F2Button.h"
#include "dialogs/MzConfirmDateForm.h"
#include "kernel/knlDates.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/dialogs/DialogsFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// Gives today's date as the edit should show it, in date type 1 with "/" as separator, the form
// the fixed cases show as 2024/03/05.
AnsiString TodayShown() {
  AnsiString text;
  FormatDateByType(1, "/", text, Date());
  return text;
}

class ConfirmDateTest : public ::testing::Test {
 protected:
  // The message texts are set before a dialog exists, so that tests can search for them. The %s
  // takes the part the dialog supplies, such as the label of the edit.
  ConfirmDateTest() {
    auto& messages = w.world.env.host->Messages;
    messages["E000003"] = "%s 不可空白";
    messages["E000005"] = "日期错误%s";
    dialog = w.NewDialog<TMzConfirmDateForm>();
  }
  // The destructor's body runs before the members are destroyed, so the dialog goes while its
  // window still exists.
  ~ConfirmDateTest() override { dialog->Free(); }
  // Types the keys into the date edit as the edit gets them.
  void Type(const std::string& keys) {
    for (char k : keys) {
      // The handler takes the key by reference and sets it to 0 once it has dealt with it, so each
      // character needs a variable of its own. Refused characters are swallowed too, as the "x" in
      // a later test shows.
      char key = k;
      dialog->edDate01KeyPress(dialog->edDate01, key);
      EXPECT_EQ(key, 0);
    }
  }
  TDialogsWorld w;
  TMzConfirmDateForm* dialog = nullptr;
};

TEST_F(ConfirmDateTest, DesignOfTheDialog) {
  EXPECT_EQ(dialog->btn01->GlyphIndex(), 9);
  EXPECT_EQ(dialog->btn01->F2Control(), dialog->edDate01);
  EXPECT_EQ(dialog->btnOK->ModalResult, mrOk);
  EXPECT_EQ(dialog->btnCancel->ModalResult, mrCancel);
  EXPECT_EQ(dialog->edDate01->Hint(), "[F2]日期快手");
  // The dialog takes its owner's caption.
  EXPECT_EQ(dialog->Caption(), w.window->Caption());
}

// Mode "0" shows the date that was passed, mode "1" today's date whatever was passed. The label
// puts 审核 before the action's name unless the name already begins with it.
TEST_F(ConfirmDateTest, PreparationByModeAndActionName) {
  // A stored date needs its eight digits: "2024" leaves the edit as empty as "" does.
  const struct {
    const char *mode, *date, *action, *shown, *label;
  } cases[] = {{"0", "20240305", "单据日期", "2024/03/05", "审核单据日期"},
               {"0", "20240305", "审核日期", "2024/03/05", "审核日期"},
               {"0", "", "单据日期", "", "审核单据日期"},
               {"0", "2024", "单据日期", "", "审核单据日期"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.date + " " + c.action);
    // The same dialog is prepared again for every case, so texts left from the case before would
    // show: the empty date follows one that gave 2024/03/05.
    InitConfirmDateForm(dialog, c.mode, c.date, c.action);
    EXPECT_EQ(dialog->edDate01->Text(), c.shown);
    EXPECT_EQ(dialog->lbl01->Caption(), c.label);
    EXPECT_EQ(dialog->btnOK->Caption(), "确定");
    EXPECT_EQ(dialog->btnCancel->Caption(), "取消");
    // Edit 5 pixels right of the label and 3 higher; the button beside it.
    EXPECT_EQ(dialog->edDate01->Left(), dialog->lbl01->Left() + dialog->lbl01->Width() + 5);
    EXPECT_EQ(dialog->edDate01->Top(), dialog->lbl01->Top() - 3);
    EXPECT_EQ(dialog->btn01->Left(), dialog->edDate01->Left() + dialog->edDate01->Width() + 2);
    EXPECT_EQ(dialog->btn01->Top(), dialog->edDate01->Top());
    // The edit and the button move right as the label grows, so the longest label decides whether
    // the row still fits into the dialog.
    EXPECT_LE(dialog->btn01->Left() + dialog->btn01->Width(), dialog->ClientWidth());
  }
  // The date passed is 2024/03/05 again, but mode "1" has to ignore it.
  InitConfirmDateForm(dialog, "1", "20240305", "单据日期");
  EXPECT_EQ(dialog->edDate01->Text(), TodayShown());
}

TEST_F(ConfirmDateTest, TypingIntoTheBlankEdit) {
  InitConfirmDateForm(dialog, "0", "", "单据日期");
  Type("2024");
  // The first digit puts the whole mask into the blank edit; places not yet typed stay as spaces
  // between the separators.
  EXPECT_EQ(dialog->edDate01->Text(), "2024/  /  ");
  // The digits go on behind the separator without a "/" being typed, and the "x" changes nothing.
  Type("0305x");
  EXPECT_EQ(dialog->edDate01->Text(), "2024/03/05");
  // Position 10 is the end of 2024/03/05. Each backspace blanks one digit and moves the caret back
  // by one, so two of them leave it at 8, just behind the second separator.
  dialog->edDate01->SetSelStart(10);
  Type("\b\b");
  EXPECT_EQ(dialog->edDate01->Text(), "2024/03/  ");
  EXPECT_EQ(dialog->edDate01->SelStart(), 8);
  // The key "$" replaces whatever the edit holds, here a half-deleted date, by today's date.
  Type("$");
  EXPECT_EQ(dialog->edDate01->Text(), TodayShown());
  // Delete is ignored in a date edit.
  dialog->Show();
  // The edit can take the focus only while the dialog is visible, hence the Show before and the
  // Hide after.
  dialog->edDate01->SetFocus();
  Word del = VK_DELETE;
  dialog->edDate01KeyDown(dialog->edDate01, del, {});
  EXPECT_EQ(del, 0);
  dialog->Hide();
}

TEST_F(ConfirmDateTest, LeavingWithABadDateShowsE000005) {
  InitConfirmDateForm(dialog, "0", "", "单据日期");
  dialog->Show();
  // 2024 is a leap year, so 29 February passes and 30 February doesn't. A part-filled mask fails,
  // but a wholly blank mask and an empty text pass: a missing date is refused by OK, not by this
  // check.
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"2024/02/30", false}, {"2024/13/01", false}, {"20  /  /  ", false},
               {"2024/02/29", true},  {"    /  /  ", true},  {"", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dialog->btnCancel->SetFocus();  // towards Cancel nothing is checked
    const size_t before = w.Messages().size();
    dialog->edDate01->SetText(c.text);
    // The check is called directly here. A bad date costs exactly one message and brings the focus
    // back from Cancel to the edit.
    EXPECT_EQ(dialog->CheckDateEdit(dialog->edDate01), c.ok);
    EXPECT_EQ(w.Messages().size(), before + (c.ok ? 0 : 1));
    if (!c.ok) {
      EXPECT_NE(w.Messages().back().Text.find("日期错误"), std::string::npos);
      EXPECT_EQ(dialog->ActiveControl(), dialog->edDate01);
    }
  }
  // Leaving towards Cancel checks nothing; towards OK it does.
  dialog->btnCancel->SetFocus();
  dialog->edDate01->SetText("2024/02/30");
  const size_t before = w.Messages().size();
  // The focus has to be in the edit first, or moving to Cancel would not be leaving it.
  dialog->edDate01->SetFocus();
  dialog->btnCancel->SetFocus();
  EXPECT_EQ(w.Messages().size(), before);
  dialog->edDate01->SetFocus();
  // The refusal is an EAbort raised while the focus is moving. The edit therefore stays the active
  // control, and the message is shown once.
  EXPECT_THROW(dialog->btnOK->SetFocus(), EAbort);  // the move is refused
  EXPECT_EQ(w.Messages().size(), before + 1);
  EXPECT_EQ(dialog->ActiveControl(), dialog->edDate01);
  dialog->Hide();
}

// The same dialog is opened three times, each time with one queued answer: a full date with OK, an
// empty date with OK, and Cancel.
TEST_F(ConfirmDateTest, OKGivesTheStoredDateAndAnEmptyDateKeepsTheDialogOpen) {
  InitConfirmDateForm(dialog, "0", "20240305", "单据日期");
  w.Driver().AnswerByClicking("btnOK");
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  // The result is the stored form of eight digits without separators, not the text 2024/03/05
  // shown in the edit.
  EXPECT_EQ(dialog->ConfirmedDate, "20240305");

  InitConfirmDateForm(dialog, "0", "", "单据日期");
  w.Driver().AnswerByClicking("btnOK");
  // OK carries mrOk by design, so the check for an empty date has to withdraw it. The driver's
  // record shows the withdrawn result as mrNone.
  EXPECT_NE(dialog->ShowModal(), mrOk);
  ASSERT_FALSE(w.Messages().empty());
  // The label is put into the message, so the text names the date as the dialog shows it.
  EXPECT_NE(w.Messages().back().Text.find("审核单据日期 不可空白"), std::string::npos)
      << w.Messages().back().Text;
  EXPECT_EQ(w.Driver().Records.back().Name, "MzConfirmDateForm");
  EXPECT_EQ(w.Driver().Records.back().Result, mrNone);

  w.Driver().AnswerByClicking("btnCancel");
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST_F(ConfirmDateTest, F2AndTheButtonPickADateFromTheCalendar) {
  int asked = 0;
  // The handler answers in place of the calendar with a date in stored form, and counts its calls
  // so that each way of asking is seen to ask once.
  w.F2Window().Handlers["ShowInputDay"] = [&](std::vector<Variant>&) {
    ++asked;
    return Variant("20241231");
  };
  InitConfirmDateForm(dialog, "0", "20240305", "单据日期");
  dialog->Show();
  dialog->edDate01->SetFocus();
  Word f2 = VK_F2;
  dialog->FormKeyDown(dialog, f2, {});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dialog->edDate01->Text(), "2024/12/31");
  // The old date is put back, otherwise the second pick would leave the text as it was and prove
  // nothing.
  dialog->edDate01->SetText("2024/03/05");
  dialog->btn01->Click();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(dialog->edDate01->Text(), "2024/12/31");
  dialog->Hide();
}

// Under a Big5 interface the label and the buttons show the package's
// traditional texts, converted once, beside the field's label as the window
// shows it.
TEST(ConfirmDateLook, TraditionalChineseTextsAreConvertedOnce) {
  TDialogsWorld w("950");
  auto* dialog = w.NewDialog<TMzConfirmDateForm>();
  // Converts a text as the window does for its own labels. The action's name is passed in already
  // converted, so a dialog converting it again would spoil that part of the label.
  auto ui = [&](const char* text) {
    return VarToStr(w.window->MzConverter->ConvertUIValue(Variant(AnsiString(text))));
  };
  const struct {
    const char *action, *label;
  } cases[] = {{"单据日期", "审核单据日期"}, {"审核日期", "审核日期"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    InitConfirmDateForm(dialog, "0", "20240305", ui(c.action));
    EXPECT_EQ(dialog->lbl01->Caption(), ui(c.label));
    EXPECT_EQ(dialog->btnOK->Caption(), ui("确定"));
    EXPECT_EQ(dialog->btnCancel->Caption(), ui("取消"));
  }
  // No fixture frees this dialog, so it is freed here, before its window goes at the end of the
  // scope.
  dialog->Free();
}

// The dialog as a person sees it, in Chinese and in English.
TEST(ConfirmDateLook, ScreenshotsInChineseAndEnglish) {
  for (const char* codePage : {"936", "437"}) {
    SCOPED_TRACE(codePage);
    TDialogsWorld w(codePage);
    auto* dialog = w.NewDialog<TMzConfirmDateForm>();
    // The comparison goes through std::string because codePage is a plain pointer, and == on
    // pointers would compare addresses.
    InitConfirmDateForm(dialog, "0", "20240305", std::string(codePage) == "437" ? "Doc. date" : "单据日期");
    std::unique_ptr<TBitmap> shot;
    w.Driver().Answer([&](TCustomForm& form) {
      shot = FormShot(form, std::string("confirm-date-") + (std::string(codePage) == "437" ? "ENG" : "CHS"));
      // Closes the dialog without a click, so the empty-date check and the stored result play no
      // part in the picture.
      form.SetModalResult(mrCancel);
    });
    dialog->ShowModal();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(dialog->btnOK->Caption(), std::string(codePage) == "437" ? "OK" : "确定");
    // The captions differ in length between the languages, so Cancel's right edge is checked
    // against the dialog in both.
    EXPECT_LE(dialog->btnCancel->Left() + dialog->btnCancel->Width(), dialog->ClientWidth());
    dialog->Free();
  }
}

}  // namespace
}  // namespace dizo::test
