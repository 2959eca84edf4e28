// The dialog base over a document window with the application server in
// process: what it takes from its owner, the keys and lookup messages, the
// calendar pick, the lookup and the value check through the host.
#include <gtest/gtest.h>

#include "controls/LookupMessages.h"
#include "dialogs/frmMzDialog.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/dialogs/DialogsFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// A dialog with an item edit and two labels for the item's name and spec.
struct TItemDialog {
  // Places the controls on a new dialog, which owns them. The item edit has a label tied to it
  // while the date edit has none, a difference the caption tests depend on.
  explicit TItemDialog(TDialogsWorld& w) : dialog(w.NewDialog<TfrmMzDialog>()) {
    lblItem = Add<TLabel>("lblItem", 12, 15, 60, 16);
    lblItem->SetCaption("品号");
    edtItem = Add<TEdit>("edtItem", 80, 12, 120, 21);
    // This link is how the dialog finds the edit's caption: messages about the edit then name it
    // "品号".
    lblItem->FocusControl = edtItem;
    lblName = Add<TLabel>("lblName", 12, 45, 200, 16);
    lblSpec = Add<TLabel>("lblSpec", 12, 70, 200, 16);
    edtDate = Add<TEdit>("edtDate", 80, 95, 120, 21);
  }
  // Freeing the dialog also frees the controls made with it as their owner, so they need no
  // cleanup of their own.
  ~TItemDialog() { dialog->Free(); }
  template <class T>
  T* Add(const char* name, int left, int top, int width, int height) {
    auto* c = new T(dialog);
    c->SetName(name);
    c->SetParent(dialog);
    c->SetBounds(left, top, width, height);
    return c;
  }
  // The order is part of the contract: the edit to check or look up comes first, and the controls
  // that receive the returned values follow in the order of those values.
  std::vector<TControl*> Controls() { return {edtItem, lblName, lblSpec}; }

  TfrmMzDialog* dialog;
  TLabel *lblItem, *lblName, *lblSpec;
  TEdit *edtItem, *edtDate;
};

class MzDialogTest : public ::testing::Test {
 protected:
  // Supplies the texts for a failed check of kind "E" and of kind "W". The dialog puts the caption
  // of the checked edit in place of %s.
  MzDialogTest() {
    auto& messages = w.world.env.host->Messages;
    messages["E000001"] = "%s 资料不存在";
    messages["W000004"] = "%s 资料不存在, 是否继续";
  }
  // Compared before and after a call, to show that a check was skipped without reaching the host.
  size_t ValidatorCalls() const { return w.world.env.host->Validator->Calls.size(); }
  TDialogsWorld w;
};

TEST_F(MzDialogTest, TakesItsOwnersBrokerDateLayoutAndCaption) {
  // Set before Initialize, so that the owner starts with a layout and a separator that differ from
  // those of the other tests; otherwise a dialog using its own defaults would pass too.
  w.world.SysOverrides["SYS001"] = "2";
  w.world.SysOverrides["SYS002"] = "-";
  TWindowPtr owner(w.world.NewWindow());
  ASSERT_TRUE(owner->Initialize(TFormsWorld::HostParams()));
  auto* dialog = static_cast<TfrmMzDialog*>(CreateForm(TfrmMzDialog::StaticClass(), owner.get()));
  EXPECT_EQ(dialog->Broker, owner->Broker);
  EXPECT_EQ(dialog->DateLayout, 2);
  EXPECT_EQ(dialog->DateSeparator, "-");
  EXPECT_EQ(dialog->Caption(), owner->Caption());
  // Layout 2 puts the four-digit part last, so the blank mask is two, two and four spaces with the
  // owner's separator between them.
  EXPECT_EQ(dialog->EmptyDateMask(), "  -  -    ");
  EXPECT_TRUE(dialog->Converted);
  EXPECT_TRUE(dialog->KeyPreview);
  EXPECT_EQ(dialog->BorderStyle(), bsDialog);
  dialog->Free();
}

// An empty edit counts as valid: the result is true and the host is not asked. Clearing a field
// therefore raises no message.
TEST_F(MzDialogTest, AnEmptyEditIsNotChecked) {
  TItemDialog d(w);
  const size_t before = ValidatorCalls();
  EXPECT_TRUE(d.dialog->CheckEditValue(d.Controls(), "INVMB", "01", Variant(), "E"));
  EXPECT_EQ(ValidatorCalls(), before);
  // Nor is a first control that is not an edit.
  EXPECT_TRUE(d.dialog->CheckEditValue({d.lblName}, "INVMB", "01", Variant(), "E"));
  EXPECT_EQ(ValidatorCalls(), before);
}

// When the parameters hold no usable value, the edit's own text is sent in their place. Whatever
// form they arrive in, the validator receives an array with one element here.
TEST_F(MzDialogTest, TheAnswerFillsTheControlsAfterTheEdit) {
  TItemDialog d(w);
  d.edtItem->SetText("PU-3001");
  // Params empty, null, blank text or a single value: the check gets an array.
  const struct {
    const char* what;
    Variant params;
    AnsiString sent;
  } cases[] = {{"empty", Variant(), "PU-3001"},
               {"null", Null(), "PU-3001"},
               {"blank", Variant("  "), "PU-3001"},
               {"single", Variant("PU-3001"), "PU-3001"},
               {"array", VarArrayOf({"PU-3001"}), "PU-3001"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both labels are cleared in each round, so that the texts found afterwards must come from
    // this round's check and not from the one before.
    d.lblName->SetCaption("");
    d.lblSpec->SetCaption("");
    ASSERT_TRUE(d.dialog->CheckEditValue(d.Controls(), "INVMB", "01", c.params, "E"));
    const auto& call = w.Validator().Calls.back();
    EXPECT_EQ(call.Name, "CheckValue");
    ASSERT_TRUE(call.Args[3].IsArray());
    EXPECT_EQ(call.Args[3].ElementCount(), 1);
    // Reads the element at the array's own lower bound instead of assuming that it starts at 0.
    EXPECT_EQ(VarToStr(call.Args[3].GetElement({call.Args[3].LowBound(1)})), c.sent);
    EXPECT_EQ(d.lblName->Caption(), "螺丝01");
    EXPECT_EQ(d.lblSpec->Caption(), "M3x8");
  }
  EXPECT_TRUE(w.Messages().empty());
}

// Compares the two kinds of failure. Both return false, show a message and leave the labels as
// they were, but an error moves the focus back to the checked edit and a warning does not.
TEST_F(MzDialogTest, AFailedCheckShowsItsMessageAndFillsNothing) {
  TItemDialog d(w);
  // The dialog has to be visible, because the test moves the focus and reads back the active
  // control.
  d.dialog->Show();
  d.edtItem->SetText("NO-SUCH");
  d.lblName->SetCaption("old");
  // Moves the focus away first; if it were already on the item edit, the check below could not
  // tell whether the dialog put it there.
  d.edtDate->SetFocus();
  EXPECT_FALSE(d.dialog->CheckEditValue(d.Controls(), "INVMB", "01", Variant(), "E"));
  ASSERT_EQ(w.Messages().size(), 1u);
  EXPECT_NE(w.Messages().back().Text.find("品号 资料不存在"), std::string::npos) << w.Messages().back().Text;
  EXPECT_EQ(d.dialog->ActiveControl(), d.edtItem);
  EXPECT_EQ(d.lblName->Caption(), "old");

  d.edtDate->SetFocus();
  EXPECT_FALSE(d.dialog->CheckEditValue(d.Controls(), "INVMB", "01", Variant(), "W"));
  ASSERT_EQ(w.Messages().size(), 2u);
  EXPECT_NE(w.Messages().back().Text.find("品号 资料不存在, 是否继续"), std::string::npos);
  EXPECT_EQ(d.dialog->ActiveControl(), d.edtDate);  // a warning leaves the focus
  EXPECT_EQ(d.lblName->Caption(), "old");
  d.dialog->Hide();
}

// An edit takes its caption from the label tied to it, and a button uses its own. An edit with no
// such label, or a null control, gives an empty text instead of an error.
TEST_F(MzDialogTest, ControlCaptions) {
  TItemDialog d(w);
  auto* button = d.Add<TButton>("btnGo", 0, 0, 10, 10);
  button->SetCaption("执行");
  EXPECT_EQ(FindControlCaption(d.dialog, d.edtItem), "品号");
  EXPECT_EQ(FindControlCaption(d.dialog, button), "执行");
  EXPECT_EQ(FindControlCaption(d.dialog, d.edtDate), "");
  EXPECT_EQ(FindControlCaption(d.dialog, nullptr), "");
}

// The start date is read from the edit with or without separators. Empty text and an impossible
// date such as month 13 fall back to today, so the calendar still opens.
TEST_F(MzDialogTest, PickDateStartsAtTheEditsDateAndWritesThePickBack) {
  TItemDialog d(w);
  std::vector<Variant> asked;
  // Stands in for the host's calendar: it keeps the argument array for the checks below and
  // answers with a fixed day in plain digits.
  w.F2Window().Handlers["ShowInputDay"] = [&](std::vector<Variant>& args) {
    asked.push_back(args[0]);
    return Variant("20240315");
  };
  const AnsiString today = FormatDateTime("yyyymmdd", Date());
  const struct {
    const char *text, *start;
  } cases[] = {{"2024/03/05", "20240305"},
               {"", today.c_str()},
               {"2024/13/45", today.c_str()},
               {"20240229", "20240229"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    d.edtDate->SetText(c.text);
    d.dialog->PickDate(d.edtDate);
    ASSERT_FALSE(asked.empty());
    EXPECT_FALSE(asked.back().GetElement({0}).AsBoolean());  // layout 1 counts years from 0
    // Whatever the edit held, the calendar is given eight plain digits: "2024/03/05" goes out as
    // "20240305".
    EXPECT_EQ(VarToStr(asked.back().GetElement({1})), c.start);
    EXPECT_EQ(d.edtDate->Text(), "2024/03/15");
  }
  // No answer: the edit keeps its text.
  w.F2Window().Handlers["ShowInputDay"] = [](std::vector<Variant>&) { return Variant(""); };
  // An empty answer is what a closed calendar looks like to the dialog, and it must not wipe the
  // date already entered.
  d.edtDate->SetText("2024/03/05");
  d.dialog->PickDate(d.edtDate);
  EXPECT_EQ(d.edtDate->Text(), "2024/03/05");
}

// The answer is an array of rows, each an array of values. The values of the chosen row go to the
// controls by position: the first replaces the edit's text, the next two fill the labels.
TEST_F(MzDialogTest, TheLookupFillsTheControlsFromTheChosenRow) {
  TItemDialog d(w);
  d.edtItem->SetText("PU-30");
  w.F2Window().Handlers["F2GetData"] = [](std::vector<Variant>&) {
    return VarArrayOf({VarArrayOf({"PU-3002", "垫片01", "M4x10"})});
  };
  d.dialog->LookupControls(d.Controls(), "INVMB", "64", Variant());
  const auto& call = w.F2Window().Calls.back();
  ASSERT_EQ(call.Name, "F2GetData");
  const Variant& args = call.Args[0];
  EXPECT_EQ(VarToStr(args.GetElement({0})), "INVMB");
  EXPECT_EQ(VarToStr(args.GetElement({1})), "64");
  // The text typed so far travels with the request as element 4, so the lookup can start from
  // "PU-30".
  EXPECT_EQ(VarToStr(args.GetElement({4})), "PU-30");
  EXPECT_EQ(d.edtItem->Text(), "PU-3002");
  EXPECT_EQ(d.lblName->Caption(), "垫片01");
  EXPECT_EQ(d.lblSpec->Caption(), "M4x10");
  // An answer that is not a row changes nothing.
  w.F2Window().Handlers["F2GetData"] = [](std::vector<Variant>&) { return VarArrayOf({"X"}); };
  // The answer ["X"] holds a plain text where a row is expected. LookupEdit must leave "PU-3002"
  // in place instead of writing "X" to the edit.
  d.dialog->LookupEdit(d.edtItem, "INVMB", "64", Variant());
  EXPECT_EQ(d.edtItem->Text(), "PU-3002");
}

// A dialog that records its key hooks.
class TKeyDialog : public TfrmMzDialog {
  VCL_CLASS(TKeyDialog, TfrmMzDialog)
  using TfrmMzDialog::TfrmMzDialog;
  std::vector<AnsiString> Keys;
  // The overrides note the key and the control without calling the base, so no calendar or lookup
  // opens and the recorded list shows just what was dispatched.
  void DoKeyF2(Word& Key, TWinControl* Control) override { Keys.push_back("F2 " + Name(Control)); }
  void DoKeyF3(Word& Key, TWinControl* Control) override { Keys.push_back("F3 " + Name(Control)); }
  void DoKeyF4(Word& Key, TWinControl* Control) override { Keys.push_back("F4 " + Name(Control)); }
  // Writes "-" for a null control, so a hook that is called without one shows up in the list
  // instead of crashing the test.
  static AnsiString Name(TWinControl* c) { return c != nullptr ? c->Name() : AnsiString("-"); }
};
VCL_IMPLEMENT_CLASS(TKeyDialog)

TEST_F(MzDialogTest, FunctionKeysAndLookupMessagesReachTheHooks) {
  auto* dialog = w.NewDialog<TKeyDialog>();
  auto* edit = new TEdit(dialog);
  edit->SetName("edtA");
  edit->SetParent(dialog);
  auto* memo = new TMemo(dialog);
  memo->SetName("memA");
  memo->SetParent(dialog);
  memo->SetTop(40);
  dialog->Show();
  // The key handler passes on the active control, so the focus decides that the first three
  // entries name edtA.
  edit->SetFocus();
  for (Word key : {Word(VK_F2), Word(VK_F3), Word(VK_F4)}) {
    // The handler takes the key by reference and may change it, hence a copy that it can write to.
    Word k = key;
    dialog->FormKeyDown(dialog, k, {});
  }
  // The message carries the control itself. The focus is still on the edit, so "F2 memA" proves
  // that the hook gets the control from the message and not the active one.
  SendMessage(dialog->Handle(), WM_OPENF2WINDOW, 0, LPARAM(memo));
  SendMessage(dialog->Handle(), WM_OPENF3WINDOW, 0, LPARAM(memo));
  SendMessage(dialog->Handle(), WM_OPENF4WINDOW, 0, LPARAM(edit));
  // A control that is not the dialog's, or no longer exists, is ignored.
  TEdit stranger(nullptr);
  SendMessage(dialog->Handle(), WM_OPENF2WINDOW, 0, LPARAM(&stranger));
  auto* gone = new TEdit(dialog);
  gone->SetParent(dialog);
  delete gone;  // a control the dialog no longer has
  // The address no longer belongs to a live control, so the dialog has to look for it among its
  // own controls before using it.
  SendMessage(dialog->Handle(), WM_OPENF2WINDOW, 0, LPARAM(gone));
  // Three entries come from keys and three from messages; the two ignored messages must add
  // nothing.
  EXPECT_EQ(dialog->Keys,
            (std::vector<AnsiString>{"F2 edtA", "F3 edtA", "F4 edtA", "F2 memA", "F3 memA", "F4 edtA"}));
  // Enter moves on from an edit (and is consumed), not from a memo.
  char enter = '\r';
  // The character is passed by reference, and setting it to 0 is how the handler reports it as
  // consumed. The focus then moves to the next control, the memo.
  dialog->FormKeyPress(dialog, enter);
  EXPECT_EQ(enter, 0);
  EXPECT_EQ(dialog->ActiveControl(), memo);
  enter = '\r';
  // In a memo Enter has to start a new line, so the character must come back unchanged and the
  // focus must stay.
  dialog->FormKeyPress(dialog, enter);
  EXPECT_EQ(enter, '\r');
  EXPECT_EQ(dialog->ActiveControl(), memo);
  dialog->Hide();
  dialog->Free();
}

}  // namespace
}  // namespace dizo::test
