/*
 * Builds a small modal dialog, fills it with starting values and hands back two answers once the
 * user confirms. ShowSetXQINFO creates the form and runs it; FormShow loads the translated choices
 * and proposes a person id, and F2 in the edit opens the people lookup. FormCloseQuery is the gate
 * on confirmation: it stores Result only after the people check succeeds. Result must therefore be
 * read after ShowModal returns mrOk and before the form is freed.
 */
#include "dialogs/frmSetXQINFO.h"

#include "controls/F2Button.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmSetXQINFO)
VCL_FORM_DEFINITION(TfrmSetXQINFO, Define)
VCL_PUBLISHED(TfrmSetXQINFO) {
  Method("FormShow", &TfrmSetXQINFO::FormShow);
  Method("FormCloseQuery", &TfrmSetXQINFO::FormCloseQuery);
#if EDITION == 50
  Method("ed02Exit", &TfrmSetXQINFO::ed02Exit);
#endif
}

namespace {
constexpr const char* kPeopleTable = "MZTMA";
constexpr const char* kPeopleCode = "01";
constexpr const char* kSection = "TfrmSetXQINFO";
}  // namespace

TfrmSetXQINFO::TfrmSetXQINFO(TComponent* AOwner) : TfrmMzDialog(AOwner) {}

void TfrmSetXQINFO::Define() {
  SetName("frmSetXQINFO");
  SetCaption("传送表单信息");
  BorderIcons = {};
  Position = poDesktopCenter;
  SetShowHint(true);
  SetClientWidth(312);
  SetClientHeight(124);
  OnShow = TNotifyEvent(this, &TfrmSetXQINFO::FormShow);
  OnCloseQuery = TCloseQueryEvent(this, &TfrmSetXQINFO::FormCloseQuery);
  lbl01 = new TLabel(this);
  lbl01->SetName("lbl01");
  lbl01->SetParent(this);
  lbl01->SetCaption("急件");
  lbl01->SetBounds(16, 20, 84, 16);
  cbo01 = new TComboBox(this);
  cbo01->SetName("cbo01");
  cbo01->SetParent(this);
  cbo01->Style = csDropDownList;
  cbo01->SetBounds(104, 16, 121, 21);
  cbo01->Items()->Add("1.一般");
  cbo01->Items()->Add("2.急件");
  // The blank entry can be chosen like the others: its index 2 leaves FormCloseQuery as urgency 3.
  cbo01->Items()->Add(" ");
  lbl01->FocusControl = cbo01;
  lbl02 = new TLabel(this);
  lbl02->SetName("lbl02");
  lbl02->SetParent(this);
  lbl02->SetCaption("表单关系人");
  lbl02->SetBounds(16, 52, 84, 16);
  ed02 = new TEdit(this);
  ed02->SetName("ed02");
  ed02->SetParent(this);
  ed02->MaxLength = 10;
  ed02->SetHint("[F2]人员信息查询");
  ed02->SetBounds(104, 48, 121, 21);
  lbl02->FocusControl = ed02;
#if EDITION == 50
  ed02->OnExit = TNotifyEvent(this, &TfrmSetXQINFO::ed02Exit);
#endif
  F2Button1 = new TF2Button(this);
  F2Button1->SetName("F2Button1");
  F2Button1->SetParent(this);
  F2Button1->SetGlyphIndex(39);
  F2Button1->SetHint("人员信息查询");
  F2Button1->SetF2Control(ed02);
  btnOK = new TButton(this);
  btnOK->SetName("btnOK");
  btnOK->SetParent(this);
  btnOK->SetCaption("审核");
  btnOK->ModalResult = mrOk;
  btnOK->Default = true;
  btnOK->SetBounds(136, 86, 80, 26);
  btnCancel = new TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption("取消");
  btnCancel->ModalResult = mrCancel;
  btnCancel->Cancel = true;
  btnCancel->SetBounds(224, 86, 80, 26);
}

void TfrmSetXQINFO::FormShow(TObject* Sender) {
  TfrmMzDialog::FormShow(Sender);
  // The urgency items in the interface's language; the third stays blank.
  AnsiString normal, urgent;
  // The item's present text serves as the default, so both items are read here before Put replaces
  // them.
  GetLangString(kSection, "sItem1", normal, false, cbo01->Items()->Strings(0));
  GetLangString(kSection, "sItem2", urgent, false, cbo01->Items()->Strings(1));
  cbo01->Items()->Put(0, normal);
  cbo01->Items()->Put(1, urgent);
  // Starting on the first entry keeps ItemIndex from being -1, which FormCloseQuery would turn
  // into urgency 0.
  cbo01->SetItemIndex(0);
  ed02->SetText(Broker != nullptr ? Broker->UserID : AnsiString());
}

void TfrmSetXQINFO::DoKeyF2(Word& Key, TWinControl* Control) {
  TfrmMzDialog::DoKeyF2(Key, Control);
  if (Control == ed02) LookupEdit(ed02, kPeopleTable, kPeopleCode, Variant(ed02->Text()));
}

#if EDITION == 50
void TfrmSetXQINFO::ed02Exit(TObject*) {
  // Leaving by Cancel checks nothing: the dialog closes.
  if (ModalResult() == mrCancel) return;
  if (Trim(ed02->Text()).empty()) {
    if (Broker != nullptr) Broker->MsgBox("E", "000003", {lbl02->Caption()}, false);
    if (ed02->CanFocus()) ed02->SetFocus();
    return;
  }
  CheckEditValue({ed02}, kPeopleTable, kPeopleCode, Variant(ed02->Text()), "E");
}
#endif

void TfrmSetXQINFO::FormCloseQuery(TObject* Sender, bool& CanClose) {
  // Closing with a result other than mrOk needs no valid person and leaves Result unassigned.
  if (ModalResult() != mrOk) return;
  // Refusing first means that both early returns below, and an exception from the check, keep the
  // dialog open.
  CanClose = false;
  if (Trim(ed02->Text()).empty()) {
    if (Broker != nullptr) Broker->MsgBox("E", "000003", {lbl02->Caption()}, false);
    if (ed02->CanFocus()) ed02->SetFocus();
    return;
  }
  if (!CheckEditValue({ed02}, kPeopleTable, kPeopleCode, Variant(ed02->Text()), "E")) {
    if (ed02->CanFocus()) ed02->SetFocus();
    return;
  }
  // The combo index counts from 0 and the urgency from 1, so "2.急件" at index 1 is stored as 2. The
  // id goes in as typed; Trim served only for the empty test.
  Result = VarArrayOf({Variant(cbo01->ItemIndex() + 1), Variant(ed02->Text())});
  CanClose = true;
}

bool ShowSetXQINFO(TMzForm* Window, Variant& Result) {
  auto* form = static_cast<TfrmSetXQINFO*>(CreateForm(TfrmSetXQINFO::StaticClass(), Window));
  bool ok = false;
  try {
    if (form->ShowModal() == mrOk) {
      // Copied while the form still exists. With another modal result the caller's variant keeps
      // its old value.
      Result = form->Result;
      ok = true;
    }
  } catch (...) {
    // Window owns the form, so without this Free an exception would leave it allocated until
    // Window itself is destroyed.
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

}  // namespace dizo
