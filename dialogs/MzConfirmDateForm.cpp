/*
 * Runs a small modal dialog that takes one date in the layout given by DateLayout and
 * DateSeparator. InitConfirmDateForm has to run before the dialog is shown, because it fills the
 * edit, sets the captions and places the controls by the label's width. Each typed character goes
 * through TypeDateKey, leaving the edit goes through CheckDateEdit, and OK converts the text into
 * ConfirmedDate for the caller to read. Broker shows the refusals; without one the date is still
 * refused, but no message appears.
 */
#include "dialogs/MzConfirmDateForm.h"

#include "controls/F2Button.h"
#include "dialogs/DateTyping.h"
#include "kernel/knlDates.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TMzConfirmDateForm)
VCL_FORM_DEFINITION(TMzConfirmDateForm, Define)
VCL_PUBLISHED(TMzConfirmDateForm) {
  Method("edDate01KeyPress", &TMzConfirmDateForm::edDate01KeyPress);
  Method("edDate01KeyDown", &TMzConfirmDateForm::edDate01KeyDown);
  Method("edDate01Enter", &TMzConfirmDateForm::edDate01Enter);
  Method("edDate01Exit", &TMzConfirmDateForm::edDate01Exit);
  Method("btnOKClick", &TMzConfirmDateForm::btnOKClick);
}

namespace {

constexpr const char* kSection = "TMzConfirmDateForm";

// The date in the layout; empty for no date.
AnsiString DisplayDate(int Layout, const AnsiString& Separator, TDateTime Date) {
  AnsiString text;
  FormatDateByType(Layout, Separator, text, Date);
  return text;
}

}  // namespace

TMzConfirmDateForm::TMzConfirmDateForm(TComponent* AOwner) : TfrmMzDialog(AOwner) {}

void TMzConfirmDateForm::Define() {
  SetName("MzConfirmDateForm");
  SetCaption("审核");
  SetClientWidth(300);
  SetClientHeight(96);
  lbl01 = new TLabel(this);
  lbl01->SetName("lbl01");
  lbl01->SetParent(this);
  lbl01->SetCaption("审核");
  lbl01->SetBounds(16, 22, 60, 16);
  edDate01 = new TEdit(this);
  edDate01->SetName("edDate01");
  edDate01->SetParent(this);
  edDate01->SetHint("[F2]日期快手");
  edDate01->SetBounds(96, 19, 110, 21);
  edDate01->OnKeyPress = TKeyPressEvent(this, &TMzConfirmDateForm::edDate01KeyPress);
  edDate01->OnKeyDown = TKeyEvent(this, &TMzConfirmDateForm::edDate01KeyDown);
  edDate01->OnEnter = TNotifyEvent(this, &TMzConfirmDateForm::edDate01Enter);
  edDate01->OnExit = TNotifyEvent(this, &TMzConfirmDateForm::edDate01Exit);
  lbl01->FocusControl = edDate01;
  btn01 = new TF2Button(this);
  btn01->SetName("btn01");
  btn01->SetParent(this);
  btn01->SetGlyphIndex(9);
  btn01->SetHint("日期快手");
  btn01->SetF2Control(edDate01);
  btnOK = new TButton(this);
  btnOK->SetName("btnOK");
  btnOK->SetParent(this);
  btnOK->SetCaption("确定");
  btnOK->ModalResult = mrOk;
  btnOK->Default = true;
  btnOK->SetBounds(120, 58, 80, 26);
  btnOK->OnClick = TNotifyEvent(this, &TMzConfirmDateForm::btnOKClick);
  btnCancel = new TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption("取消");
  btnCancel->ModalResult = mrCancel;
  btnCancel->Cancel = true;
  btnCancel->SetBounds(208, 58, 80, 26);
}

void TMzConfirmDateForm::DoKeyF2(Word& Key, TWinControl* Control) {
  TfrmMzDialog::DoKeyF2(Key, Control);
  // PickDate follows the base handling, and only for the date edit, which is also the control that
  // btn01 is tied to through SetF2Control.
  if (Control == edDate01) PickDate(edDate01);
}

void TMzConfirmDateForm::edDate01KeyPress(TObject* Sender, char& Key) {
  auto* edit = As<TCustomEdit>(Sender);
  if (edit == nullptr) return;
  // The character is saved first, since Key is the caller's variable and is cleared next.
  const char key = Key;
  Key = 0;  // the edit takes no key itself
  const TDateTyping typed = TypeDateKey(edit->Text(), edit->SelStart(), key, DateLayout, DateSeparator,
                                        DisplayDate(DateLayout, DateSeparator, Date()));
  // The text goes in before the caret: replacing an edit's text resets its caret, so a position
  // set earlier would be lost.
  edit->SetText(typed.Text);
  edit->SetSelStart(typed.Cursor);
}

void TMzConfirmDateForm::edDate01KeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  // Delete would change the text without passing through TypeDateKey, so it is swallowed while the
  // active control has "Date" in its name, as edDate01 does. Backspace is not stopped here,
  // because it arrives as a key press.
  if (Key == VK_DELETE && ActiveControl() != nullptr &&
      ActiveControl()->Name().find("Date") != AnsiString::npos)
    Key = 0;
}

bool TMzConfirmDateForm::CheckDateEdit(TCustomEdit* Edit) {
  // A null edit passes, so callers can hand over the result of a failed cast or search untested.
  if (Edit == nullptr) return true;
  AnsiString digits = Edit->Text();
  // An edit that shows nothing but separators counts as empty: with "/" as separator, "  /  /  "
  // shrinks to blanks and passes the test below.
  if (const AnsiString sep = DateSeparator.substr(0, 1); !sep.empty())
    digits = StringReplace(digits, sep, "", {rfReplaceAll});
  if (Trim(digits).empty()) return true;
  AnsiString stored;
  DisplayDateToDBDate(Edit->Text(), DateLayout, DateSeparator, stored);
  if (stored != "0" && IsValidDBDate(stored)) return true;
  if (Broker != nullptr) Broker->MsgBox("E", "000005", {AnsiString()}, false);
  if (Edit->CanFocus()) Edit->SetFocus();
  return false;
}

void TMzConfirmDateForm::edDate01Enter(TObject* Sender) {
  auto* edit = As<TCustomEdit>(Sender);
  // Only an edit that is still blank leads to a check of its predecessor.
  if (edit == nullptr || !Trim(edit->Text()).empty() || edit->Parent() == nullptr) return;
  // The date edit before it in the tab order on the same panel.
  TWinControl* parent = edit->Parent();
  TCustomEdit* previous = nullptr;
  // The search keeps the highest tab order below this edit's own: among date edits at 1, 4 and 7,
  // entering 7 picks 4. If there is none, previous stays null and CheckDateEdit accepts it.
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* other = As<TCustomEdit>(parent->Controls(i));
    if (other != nullptr && other != edit && other->TabOrder() < edit->TabOrder() &&
        other->Name().find("Date") != AnsiString::npos &&
        (previous == nullptr || other->TabOrder() > previous->TabOrder()))
      previous = other;
  }
  CheckDateEdit(previous);
}

void TMzConfirmDateForm::edDate01Exit(TObject* Sender) {
  // Cancel has to stay reachable with a wrong date in the edit, so a move to it is not checked.
  if (FocusingControl() == btnCancel) return;
  // A refused date keeps the focus: the move is aborted.
  if (!CheckDateEdit(As<TCustomEdit>(Sender))) Abort();
}

void TMzConfirmDateForm::btnOKClick(TObject* Sender) {
  // ConfirmedDate is overwritten before it is tested, so after a refused OK it holds "0" and not
  // an earlier date.
  DisplayDateToDBDate(edDate01->Text(), DateLayout, DateSeparator, ConfirmedDate);
  if (ConfirmedDate != "0") return;
  if (Broker != nullptr) Broker->MsgBox("E", "000003", {lbl01->Caption()}, false);
  // The button's mrOk is already on the form when its OnClick runs; mrNone takes it back and keeps
  // the dialog open.
  SetModalResult(mrNone);
}

void InitConfirmDateForm(TMzConfirmDateForm* Form, const AnsiString& Mode, const AnsiString& DateText,
                         const AnsiString& ActionName) {
  if (Form == nullptr) return;
  const TDateTime date = Mode == "1" ? Date() : DBDateToDate(DateText);
  Form->edDate01->SetText(DisplayDate(Form->DateLayout, Form->DateSeparator, date));
  // The packages' texts are the interface's already, and so is the window's
  // field label; only the built-in texts are converted for the interface.
  AnsiString confirm, label, ok, cancel;
  Form->GetLangString(kSection, "sConfirm", confirm, true, "审核");
  // A name that already contains the confirm word would show it twice, so it gets the fixed label.
  // With the built-in texts, "单据" gives "审核单据", while "审核单据" gives "审核日期".
  if (ActionName.find(confirm) == AnsiString::npos)
    label = confirm + ActionName;
  else
    Form->GetLangString(kSection, "sConfirmDate", label, true, "审核日期");
  Form->GetLangString(kSection, "btnOK", ok, true, "确定");
  Form->GetLangString(kSection, "btnCancel", cancel, true, "取消");
  // The captions come before the placement, which reads the label's width.
  Form->lbl01->SetCaption(label);
  Form->btnOK->SetCaption(ok);
  Form->btnCancel->SetCaption(cancel);
  // The edit 5 pixels right of the label and 3 higher, the button beside it.
  Form->edDate01->SetLeft(Form->lbl01->Left() + Form->lbl01->Width() + 5);
  Form->edDate01->SetTop(Form->lbl01->Top() - 3);
  Form->btn01->SetLeft(Form->edDate01->Left() + Form->edDate01->Width() + 2);
  Form->btn01->SetTop(Form->edDate01->Top());
  // A longer label widens the dialog, so that nothing is cut off; the
  // buttons keep to the right edge.
  const int needed = Form->btn01->Left() + Form->btn01->Width() + 16;
  // With btn01 ending at 310, needed is 326, so a client width of 300 grows by 26 and both buttons
  // move 26 to the right. A second call with the same label finds no shortage and moves nothing.
  if (needed > Form->ClientWidth()) {
    const int gained = needed - Form->ClientWidth();
    Form->SetClientWidth(needed);
    Form->btnOK->SetLeft(Form->btnOK->Left() + gained);
    Form->btnCancel->SetLeft(Form->btnCancel->Left() + gained);
  }
}

}  // namespace dizo
