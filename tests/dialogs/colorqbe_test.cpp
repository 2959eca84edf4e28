// The colour filter: its check boxes from the conditions (names, places,
// colours), what OK and Cancel do to the window's conditions, the disabled
// list without colour management, the flag read from the server, the
// factory the windows use, and its look in Chinese and English.
#include <gtest/gtest.h>

#include "controls/BitCheckBox.h"
#include "dialogs/ColorQBEForm.h"
#include "dialogs/DialogRegistration.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/ScrollBox.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/dialogs/DialogsFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// A row of test data for Fill, whose members follow the order of the braces. Both colours are
// texts, such as "255", so a test can also pass an empty one or one that is no number, such as
// "abc".
struct TCond {
  const char *value, *colorX, *bkColor, *msg;
  Byte selected;
};

// Appends to the list without clearing it, so a list filled twice would hold both sets. Every
// TCond pointer is only read during the call.
void Fill(TColorConditions& list, std::initializer_list<TCond> conditions) {
  for (const TCond& c : conditions) {
    TColorCondition* item = list.Add();
    item->Value = c.value;
    item->ColorX = c.colorX;
    item->BkColor = c.bkColor;
    item->Msg = c.msg;
    item->Selected = c.selected;
  }
}

// Gathers the flags in list order, so that one comparison covers the whole list; {0, 1} means that
// only the second condition is selected.
std::vector<int> SelectedFlags(const TColorConditions& list) {
  std::vector<int> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.GetItem(i)->Selected);
  return out;
}

// Each test gets its own window and its own pair of conditions, so flags changed by one test don't
// reach the next.
class ColorFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flags differ, so a swapped or blindly copied flag shows. Each condition also lacks one
    // usable colour: the first has an unreadable font colour, the second no background.
    Fill(conditions, {{"TA010='Y'", "abc", "255", "逾期", 0}, {"TA011='N'", "32768", "", "未审核", 1}});
  }
  // The window becomes the dialog's owner, which is why the tests don't have to free it.
  TColorQBEForm* NewDialog(const TColorConditions* source) {
    return CreateColorQBEForm(w.window.get(), source);
  }
  // Executes with an answer that sets the boxes to states and clicks button.
  bool Run(TColorQBEForm* dialog, bool colorManage, std::vector<bool> states, const char* button) {
    // The answer is queued before Execute because Execute returns only after the dialog has
    // closed; the clicks have to happen inside that call.
    w.Driver().Answer([=, this](TCustomForm&) {
      // Read before any box is changed, so the caller sees the state in which Execute showed the
      // list.
      seenEnabled = dialog->boxMain->Enabled();
      // Sets just as many boxes as there are states. An empty vector leaves the boxes as Execute
      // prepared them.
      for (size_t i = 0; i < states.size(); ++i) dialog->ConditionBox(int(i))->SetChecked(states[i]);
      static_cast<TButton*>(dialog->FindComponent(button))->Click();
    });
    return dialog->Execute(colorManage, &conditions);
  }
  TDialogsWorld w;
  TColorConditions conditions;
  bool seenEnabled = false;
};

TEST_F(ColorFilterTest, OneColouredCheckBoxPerCondition) {
  TColorQBEForm* dialog = NewDialog(&conditions);
  ASSERT_EQ(dialog->Conditions()->Count(), 2);
  EXPECT_NE(dialog->Conditions(), &conditions);  // a copy of its own
  const struct {
    const char* msg;
    int top;
    TColor color, fontColor;
  } boxes[] = {
      // "abc" is no colour: the font keeps its colour.
      {"逾期", 5, TColor(255), dialog->Font()->Color()},
      // No background: the box keeps the dialog's colour.
      {"未审核", 25, dialog->boxMain->Color(), TColor(32768)},
  };
  // Both boxes go through the same checks; only message, place and colours come from the table.
  // The tops of 5 and 25 give a row height of 20 pixels.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TBitCheckBox* box = dialog->ConditionBox(i);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Name(), "chkColor" + IntToStr(i));
    EXPECT_EQ(box->Parent(), dialog->boxMain);
    EXPECT_EQ(box->Caption(), boxes[i].msg);
    EXPECT_EQ(box->Left(), 20);
    EXPECT_EQ(box->Top(), boxes[i].top);
    TCanvas* canvas = dialog->Canvas();
    // The canvas has to take over the box's font first; measured in another font, the expected
    // width would be wrong.
    canvas->Font()->Assign(box->Font());
    // The width is the text, three digits' width and 4 pixels. A text of 40 pixels with a "0" of 6
    // gives 40 + 18 + 4 = 62.
    EXPECT_EQ(box->Width(), canvas->TextWidth(boxes[i].msg) + 3 * canvas->TextWidth("0") + 4);
    EXPECT_EQ(box->Color(), boxes[i].color);
    EXPECT_EQ(box->Font()->Color(), boxes[i].fontColor);
  }
  // With two conditions the valid indexes are 0 and 1; the next one answers null instead of
  // failing.
  EXPECT_EQ(dialog->ConditionBox(2), nullptr);
  EXPECT_FALSE(dialog->pnlHead->Visible());
  EXPECT_EQ(dialog->Owner(), w.window.get());
}

// The cases share one dialog and one list, so their order matters. The flags start as {0, 1},
// survive Cancel, become {1, 0} and then {1, 1}, and the last case expects that {1, 1} to remain.
TEST_F(ColorFilterTest, OKCopiesTheChoiceAndCancelChangesNothing) {
  const struct {
    const char* what;
    bool colorManage;
    std::vector<bool> states;
    const char* button;
    bool result, enabled;
    std::vector<int> selected;
  } cases[] = {
      {"cancel after changes", true, {true, false}, "BBCancel", false, true, {0, 1}},
      {"OK copies the states", true, {true, false}, "BBOK", true, true, {1, 0}},
      {"OK with both", true, {true, true}, "BBOK", true, true, {1, 1}},
      // Without colour management the list is disabled; the boxes keep
      // their states, which OK copies back unchanged.
      {"OK without colour management", false, {}, "BBOK", true, false, {1, 1}},
  };
  TColorQBEForm* dialog = NewDialog(&conditions);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(dialog, c.colorManage, c.states, c.button), c.result);
    EXPECT_EQ(seenEnabled, c.enabled);
    // The dialog reports the value given to Execute, after Cancel as well as after OK.
    EXPECT_EQ(dialog->GetColorManage(), c.colorManage);
    EXPECT_EQ(SelectedFlags(conditions), c.selected);
    // The other members travel along unchanged.
    EXPECT_EQ(conditions.GetItem(0)->Value, "TA010='Y'");
    EXPECT_EQ(conditions.GetItem(1)->Msg, "未审核");
  }
  // Each run shows the window's current flags.
  conditions.GetItem(0)->Selected = 0;
  // The table left both flags at 1, and the first was then cleared in the window's list alone.
  // Seeing {false, true} shows that Execute reads the passed list again instead of showing the
  // dialog's own older copy.
  std::vector<bool> shown;
  w.Driver().Answer([&](TCustomForm&) {
    for (int i = 0; i < 2; ++i) shown.push_back(dialog->ConditionBox(i)->Checked());
  });
  // The answer only looks and clicks nothing, and Execute then gives false as it does for Cancel.
  EXPECT_FALSE(dialog->Execute(true, &conditions));
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST_F(ColorFilterTest, UncheckingColourManagementClearsEveryCondition) {
  TColorQBEForm* dialog = NewDialog(&conditions);
  w.Driver().Answer([&](TCustomForm&) {
    // The second condition is selected from the start. Checking the first as well makes both boxes
    // checked, so the clearing is seen on each of them.
    dialog->ConditionBox(0)->SetChecked(true);
    dialog->chkColorManage->SetChecked(false);
    // These checks run while the dialog is still open: the boxes are cleared by the change of the
    // check box itself, not by OK.
    EXPECT_FALSE(dialog->boxMain->Enabled());
    EXPECT_FALSE(dialog->ConditionBox(0)->Checked());
    EXPECT_FALSE(dialog->ConditionBox(1)->Checked());
    dialog->BBOK->Click();
  });
  // Switching colour management off is a choice to be accepted, so OK still gives true and the
  // zeros reach the window's list.
  EXPECT_TRUE(dialog->Execute(true, &conditions));
  EXPECT_EQ(SelectedFlags(conditions), (std::vector<int>{0, 0}));
  EXPECT_FALSE(dialog->GetColorManage());
}

// With no conditions the list has no child controls, and OK must still succeed without adding a
// condition.
TEST_F(ColorFilterTest, AnEmptyCollectionGivesAnEmptyList) {
  TColorConditions none;
  TColorQBEForm* dialog = NewDialog(&none);
  EXPECT_EQ(dialog->boxMain->ControlCount(), 0);
  w.Driver().AnswerByClicking("BBOK");
  EXPECT_TRUE(dialog->Execute(true, &none));
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(ColorFilterTest, TheFlagAtCreationComesFromTheUsersSetting) {
  TColorQBEForm* before = NewDialog(&conditions);
  // Nothing has been stored for the user yet, so the flag starts unchecked and the list disabled.
  EXPECT_FALSE(before->chkColorManage->Checked());
  EXPECT_FALSE(before->boxMain->Enabled());
  before->Free();
  Variant result;
  // Stores the setting through the same broker the window uses. The text "True" is what the next
  // dialog has to read back as a checked box.
  w.window->Broker->CallCounter(
      "SetUserDefine", VarArrayOf({"01", "admin", "DIZO27", "InputSettings003/IsColorManage", "True"}),
      result);
  // A new dialog is needed because the setting is read at creation.
  TColorQBEForm* dialog = NewDialog(&conditions);
  EXPECT_TRUE(dialog->chkColorManage->Checked());
  EXPECT_TRUE(dialog->boxMain->Enabled());
}

TEST_F(ColorFilterTest, TheWindowsFactoryMakesThisDialog) {
  // An empty factory is registered first, so the null result doesn't depend on what was registered
  // earlier in the process.
  RegisterColorFilterDialogFactory({});
  EXPECT_EQ(CreateColorFilterDialog(w.window.get(), &conditions), nullptr);
  RegisterDocumentDialogs();
  IColorFilterDialog* dialog = CreateColorFilterDialog(w.window.get(), &conditions);
  ASSERT_NE(dialog, nullptr);
  // The factory returns only the interface; its component is cast back to show which form stands
  // behind it.
  auto* form = As<TColorQBEForm>(dialog->Component());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Owner(), w.window.get());
  EXPECT_EQ(form->Conditions()->Count(), 2);
  w.Driver().AnswerByClicking("BBOK");
  EXPECT_TRUE(dialog->Execute(true, &conditions));
  EXPECT_EQ(w.Driver().Records.back().ClassName, "TColorQBEForm");
}

TEST(ColorFilterLook, ScreenshotsInChineseAndEnglish) {
  const struct {
    const char *codePage, *language;
    // The expected texts are joined as caption, OK and Cancel with "|" between them, so one
    // comparison covers all three. The Big5 row is converted to code page 950 because the captions
    // are compared in the interface's encoding.
    AnsiString texts, messages[3];
  } looks[] = {
      {"936", "CHS", "颜色筛选|确定(&O)|取消(&C)", {"逾期", "未审核", "已结案"}},
      {"950", "CHT", WideToAnsi(u"顏色篩選|確定(&O)|取消(&C)", 950), {"逾期", "未审核", "已结案"}},
      {"437", "ENG", "Colour filter|&OK|&Cancel", {"Overdue", "Not approved", "Closed"}},
  };
  for (const auto& look : looks) {
    SCOPED_TRACE(look.language);
    TDialogsWorld w(look.codePage);
    // The Big5 interface converts the texts through the code table.
    WriteFileAtomic("C:\\Erp\\Language", ReadFileBytes(ZARADA_CLIENT_DIR "/Language"));
    TColorConditions conditions;
    // The first two conditions carry both colours and the third has no background, so the picture
    // shows both kinds of box.
    Fill(conditions, {{"a", "16777215", "255", look.messages[0].c_str(), 1},
                      {"b", "0", "65535", look.messages[1].c_str(), 0},
                      {"c", "32768", "", look.messages[2].c_str(), 1}});
    TColorQBEForm* dialog = CreateColorQBEForm(w.window.get(), &conditions);
    std::unique_ptr<TBitmap> shot;
    AnsiString texts;
    // Capturing by reference is enough here: the answer runs inside Execute, while shot and texts
    // are still alive.
    w.Driver().Answer([&](TCustomForm& form) {
      shot = FormShot(form, std::string("colour-filter-") + look.language);
      texts = form.Caption() + "|" + dialog->BBOK->Caption() + "|" + dialog->BBCancel->Caption();
      form.SetModalResult(mrCancel);
    });
    dialog->Execute(true, &conditions);
    // A null shot would mean that the answer never ran, in which case the comparison of the texts
    // would say nothing.
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(texts, look.texts);
  }
}

}  // namespace
}  // namespace dizo::test
