/*
 * Builds the pager's modal window in code and decides when it may close as a send. Define creates
 * the controls at fixed places, owned by the form, and keeps those a caller fills or reads in the
 * form's fields. SendClick ends the window with mrOk once a recipient is entered, while the cancel
 * button ends it with mrCancel. The form sends nothing itself: the modal result and the field
 * texts are what it leaves to its caller.
 */
#include "standins/comservers/velmarc/PagerForm.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"

namespace velmarc {

using namespace vcl;

namespace {

// A caption in the process's code page.
AnsiString Local(const char8_t* utf8) { return Utf8ToAnsi(reinterpret_cast<const char*>(utf8), CP_ACP); }

// The label sits 3 pixels below top, so that its text lines up with that of the edit placed at the
// same top.
TLabel* FieldLabel(TForm* form, const char* name, const AnsiString& caption, int top) {
  auto* label = new TLabel(form);
  label->SetName(name);
  label->SetParent(form);
  label->SetCaption(caption);
  label->SetBounds(12, top + 3, 84, 16);
  return label;
}

TEdit* FieldEdit(TForm* form, const char* name, int top) {
  auto* edit = new TEdit(form);
  edit->SetName(name);
  edit->SetParent(form);
  edit->SetBounds(100, top, 300, 21);
  return edit;
}

TButton* FormButton(TForm* form, const char* name, const AnsiString& caption, int left, int top) {
  auto* button = new TButton(form);
  button->SetName(name);
  button->SetParent(form);
  button->SetCaption(caption);
  button->SetBounds(left, top, 80, 25);
  return button;
}

}  // namespace

TPagerForm::TPagerForm(TComponent* AOwner) : TForm(AOwner) {}
VCL_IMPLEMENT_CLASS(TPagerForm)
VCL_FORM_DEFINITION(TPagerForm, Define)

void TPagerForm::Define() {
  SetName("PagerForm");
  SetCaption("Mz Pager");
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  SetClientWidth(414);
  SetClientHeight(262);
  FieldLabel(this, "lblSender", Local(u8"发送者:"), 12);
  edtSender = FieldEdit(this, "edtSender", 12);
  edtSender->ReadOnly = true;
  FieldLabel(this, "lblRecipients", Local(u8"收件人(&R):"), 40);
  edtRecipients = FieldEdit(this, "edtRecipients", 40);
  FieldLabel(this, "lblNote", Local(u8"留言(&N):"), 68);
  memNote = new TMemo(this);
  memNote->SetName("memNote");
  memNote->SetParent(this);
  memNote->SetBounds(100, 68, 300, 96);
  FieldLabel(this, "lblDocumentCaption", Local(u8"单据:"), 174);
  // The document key is shown as it is: no accelerator, no link, no command.
  lblDocument = new TLabel(this);
  lblDocument->SetName("lblDocument");
  lblDocument->SetParent(this);
  lblDocument->ShowAccelChar = false;
  // A key condition of two keys takes two lines.
  lblDocument->WordWrap = true;
  // Without auto-sizing the label keeps its 300 by 40 pixels and ends at 217, above the buttons at
  // 226.
  lblDocument->SetAutoSize(false);
  lblDocument->SetBounds(100, 177, 300, 40);
  btnSend = FormButton(this, "btnSend", Local(u8"发送(&S)"), 234, 226);
  btnSend->Default = true;
  btnSend->OnClick = TNotifyEvent(this, &TPagerForm::SendClick);
  btnCancel = FormButton(this, "btnCancel", Local(u8"取消"), 320, 226);
  btnCancel->Cancel = true;
  btnCancel->ModalResult = mrCancel;
}

// btnSend has no ModalResult of its own, so the window stays open after the warning. Recipients
// made of blanks count as empty.
void TPagerForm::SendClick(TObject*) {
  if (Trim(edtRecipients->Text()).empty()) {
    MessageDlg(Local(u8"请输入收件人。"), mtWarning, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  SetModalResult(mrOk);
}

}  // namespace velmarc
