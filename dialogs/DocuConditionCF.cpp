/*
 * Asks for a scheme name and settles whether an existing scheme is to be replaced before the
 * dialog may close. AskSchemeName creates the form, whose FormCreate takes the Broker from the
 * owning query dialog's window; btnOkClick validates the name and sets Replace, and AskSchemeName
 * reads both before freeing the form. SchemeCallArgs prepares the arguments of the name check for
 * the database code page.
 */
#include "dialogs/DocuConditionCF.h"

#include "dialogs/MzQBE.h"
#include "dialogs/QuerySchemeText.h"
#include "forms/frmRadical.h"
#include "kernel/Brokers.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmDocuCondition)
VCL_FORM_DEFINITION(TfrmDocuCondition, Define)
VCL_PUBLISHED(TfrmDocuCondition) {
  Method("FormCreate", &TfrmDocuCondition::FormCreate);
  Method("btnOkClick", &TfrmDocuCondition::btnOkClick);
}

namespace {
constexpr const char* kSection = "TfrmDocuCondition";
constexpr size_t kNameBytes = 20;
}  // namespace

TfrmDocuCondition::TfrmDocuCondition(TComponent* AOwner) : TMzForm(AOwner) {}

void TfrmDocuCondition::Define() {
  SetName("frmDocuCondition");
  SetBorderStyle(bsDialog);
  Position = poOwnerFormCenter;
  // The form has to see keys before the focused control does, or FormKeyPress could not turn Enter
  // into a move to the next control.
  KeyPreview = true;
  SetClientWidth(300);
  SetClientHeight(92);
  OnCreate = TNotifyEvent(this, &TfrmDocuCondition::FormCreate);
  OnKeyPress = TKeyPressEvent(this, &TfrmDocuCondition::FormKeyPress);
  lblConName = new TLabel(this);
  lblConName->SetName("lblConName");
  lblConName->SetParent(this);
  lblConName->SetCaption("方案名");
  lblConName->SetBounds(16, 20, 60, 16);
  edConName = new TEdit(this);
  edConName->SetName("edConName");
  edConName->SetParent(this);
  edConName->MaxLength = int(kNameBytes);
  edConName->SetBounds(84, 17, 200, 21);
  lblConName->FocusControl = edConName;
  btnOk = new TButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetParent(this);
  btnOk->SetCaption("确定");
  btnOk->SetBounds(116, 54, 80, 26);
  btnOk->OnClick = TNotifyEvent(this, &TfrmDocuCondition::btnOkClick);
  btnCancel = new TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption("取消");
  btnCancel->ModalResult = mrCancel;
  btnCancel->Cancel = true;
  btnCancel->SetBounds(204, 54, 80, 26);
}

void TfrmDocuCondition::FormCreate(TObject* Sender) {
  TMzForm::FormCreate(Sender);
  if (auto* owner = As<TCustomForm>(Owner())) SetCaption(owner->Caption());
  // Without a query dialog or its window Broker is not set here, and with a null Broker btnOkClick
  // skips the check for an existing name.
  if (auto* qbe = As<TQBEForm>(Owner()); qbe != nullptr && qbe->Window() != nullptr)
    Broker = qbe->Window()->Broker;
  ConvertForm();
}

void TfrmDocuCondition::FormKeyPress(TObject* Sender, char& Key) {
  // On the two buttons Enter keeps its usual meaning; elsewhere it is swallowed and moves the
  // focus on.
  if (Key != '\r' || ActiveControl() == btnOk || ActiveControl() == btnCancel) return;
  Key = 0;
  SelectNext(ActiveControl(), true, true);
}

void TfrmDocuCondition::btnOkClick(TObject* Sender) {
  // Cleared first so that each early return keeps the dialog open; only the last line lets it
  // close with OK.
  SetModalResult(mrNone);
  const AnsiString name = Trim(edConName->Text());
  if (name.empty()) {
    AnsiString text;
    GetLangString(kSection, "sProjNameEmpty", text, true, "方案名不可空白!");
    MessageDlg(text, mtError, {mbOK});
    if (edConName->CanFocus()) edConName->SetFocus();
    return;
  }
  Variant found;
  const bool exists =
      Broker != nullptr &&
      Broker->CheckValue("DOCUS", "01",
                         SchemeCallArgs(this, {VarToStr(MzConverter->RevertDataValue(Variant(name))),
                                               Broker->UserID, Broker->ProgramID}),
                         found);
  // Reset on each click, so that Replace is true only when this very name was found and the user
  // agreed.
  Replace = false;
  if (exists) {
    AnsiString text;
    GetLangString(kSection, "sReplaceProj", text, true, "此方案名已存在！是否将原来的方案替换为此方案?");
    if (MessageDlg(text, mtConfirmation, {mbOK, mbCancel}) != mrOk) {
      if (edConName->CanFocus()) edConName->SetFocus();
      return;
    }
    Replace = true;
  }
  SetModalResult(mrOk);
}

Variant AskSchemeName(TComponent* Owner) {
  auto* dialog = static_cast<TfrmDocuCondition*>(CreateForm(TfrmDocuCondition::StaticClass(), Owner));
  Variant result = VarArrayOf({AnsiString()});
  try {
    if (dialog->ShowModal() == mrOk) {
      // At most 20 bytes of the stored name, cut between characters.
      const AnsiString name = CutSchemeName(Trim(dialog->edConName->Text()), kNameBytes);
      result = VarArrayOf({name, dialog->Replace});
    }
  } catch (...) {
    // The dialog is freed on both paths, here before the exception travels on.
    dialog->Free();
    throw;
  }
  dialog->Free();
  return result;
}

Variant SchemeCallArgs(const TMzForm* Form, const std::vector<Variant>& Items) {
  // A missing form, a text that is no number and a code page of 0 all end up as 936, the
  // simplified Chinese code page.
  const UINT codePage = UINT(StrToIntDef(Form != nullptr ? Form->GetDBCodePage() : AnsiString(), 936));
  return VarFromCodePage(VarArrayOf(Items), codePage == 0 ? 936 : codePage);
}

}  // namespace dizo
