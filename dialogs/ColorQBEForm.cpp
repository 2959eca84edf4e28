/*
 * Runs the colour filter on a private copy of the conditions, so the caller's list changes only
 * after OK. CreateColorQBEForm creates the form and calls BuildCheckBoxes, which fills conditions_
 * and names each box after its condition's index; that name is the only link between the two.
 * Execute loads the ticks from Selected and shows the dialog, FormCloseQuery writes them back into
 * conditions_ on OK, and Execute then copies the list out. BuildCheckBoxes has to run before
 * Execute, or there are no boxes to tick.
 */
#include "dialogs/ColorQBEForm.h"

#include "controls/BitCheckBox.h"
#include "forms/frmBase.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ScrollBox.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TColorQBEForm)
VCL_FORM_DEFINITION(TColorQBEForm, Define)
VCL_PUBLISHED(TColorQBEForm) {
  Method("FormCreate", &TColorQBEForm::FormCreate);
  Method("FormShow", &TColorQBEForm::FormShow);
  Method("FormCloseQuery", &TColorQBEForm::FormCloseQuery);
  Method("chkColorManageClick", &TColorQBEForm::chkColorManageClick);
}

namespace {

constexpr const char* kBoxPrefix = "chkColor";

// A colour number written as decimal text; false for any other text.
bool ColourOf(const AnsiString& Text, TColor& Colour) {
  Integer value = 0;
  // Empty text is refused before parsing; on failure Colour is left as it was and the caller keeps
  // the box's default colour.
  if (Trim(Text).empty() || !TryStrToInt(Trim(Text), value)) return false;
  Colour = TColor(value);
  return true;
}

}  // namespace

TColorQBEForm::TColorQBEForm(TComponent* AOwner) : TMzForm(AOwner) {}
TColorQBEForm::~TColorQBEForm() = default;

void TColorQBEForm::Define() {
  SetName("ColorQBEForm");
  SetCaption("颜色筛选");
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  SetClientWidth(320);
  SetClientHeight(280);
  OnCreate = TNotifyEvent(this, &TColorQBEForm::FormCreate);
  OnShow = TNotifyEvent(this, &TColorQBEForm::FormShow);
  OnCloseQuery = TCloseQueryEvent(this, &TColorQBEForm::FormCloseQuery);
  pnlHead = new TPanel(this);
  pnlHead->SetName("pnlHead");
  pnlHead->SetParent(this);
  pnlHead->SetCaption("");
  pnlHead->SetAlign(alTop);
  pnlHead->SetHeight(33);
  // The head panel starts hidden; chkColorManage still carries the on/off state that Execute sets
  // and GetColorManage reads.
  pnlHead->SetVisible(false);
  chkColorManage = new TCheckBox(this);
  chkColorManage->SetName("chkColorManage");
  chkColorManage->SetParent(pnlHead);
  chkColorManage->SetCaption("启用颜色管理");
  chkColorManage->SetBounds(20, 8, 200, 17);
  chkColorManage->OnClick = TNotifyEvent(this, &TColorQBEForm::chkColorManageClick);
  pnlBottom = new TPanel(this);
  pnlBottom->SetName("pnlBottom");
  pnlBottom->SetParent(this);
  pnlBottom->SetCaption("");
  pnlBottom->SetAlign(alBottom);
  pnlBottom->SetHeight(41);
  boxMain = new TScrollBox(this);
  boxMain->SetName("boxMain");
  boxMain->SetParent(this);
  boxMain->SetAlign(alClient);
  BBOK = new TBitBtn(this);
  BBOK->SetName("BBOK");
  BBOK->SetParent(pnlBottom);
  BBOK->SetCaption("确定(&O)");
  BBOK->Default = true;
  BBOK->ModalResult = mrOk;
  BBOK->SetBounds(72, 8, 82, 26);
  BBCancel = new TBitBtn(this);
  BBCancel->SetName("BBCancel");
  BBCancel->SetParent(pnlBottom);
  BBCancel->SetCaption("取消(&C)");
  BBCancel->Cancel = true;
  BBCancel->ModalResult = mrCancel;
  BBCancel->SetBounds(166, 8, 82, 26);
}

void TColorQBEForm::FormCreate(TObject* Sender) {
  TMzForm::FormCreate(Sender);
  // BuildCheckBoxes and Execute use conditions_ without a null check, so the list has to exist
  // from the form's creation on.
  conditions_ = std::make_unique<TColorConditions>();
  auto* window = As<TfrmBase>(Owner());
  // The stored user setting is only a starting value, off when the owner is no TfrmBase; Execute
  // replaces it with its own argument.
  chkColorManage->SetChecked(window != nullptr &&
                             window->GetUserSetting("InputSettings003", "IsColorManage", false));
  boxMain->SetEnabled(chkColorManage->Checked());
}

void TColorQBEForm::FormShow(TObject* Sender) {
  // Converted before the language package is applied, so that the
  // package's texts are not converted again.
  ConvertForm();
  TMzForm::FormShow(Sender);
}

TBitCheckBox* TColorQBEForm::ConditionBox(int Index) const {
  return As<TBitCheckBox>(const_cast<TColorQBEForm*>(this)->FindComponent(kBoxPrefix + IntToStr(Index)));
}

// A null Source keeps the list as it is, which is empty on a new form. Call it once per dialog: a
// second run would create boxes under names the form already owns.
void TColorQBEForm::BuildCheckBoxes(const TColorConditions* Source) {
  if (Source != nullptr) conditions_->Assign(Source);
  for (int i = 0; i < conditions_->Count(); ++i) {
    const TColorCondition* condition = conditions_->GetItem(i);
    auto* box = new TBitCheckBox(this);
    box->SetName(kBoxPrefix + IntToStr(i));
    box->SetParent(boxMain);
    box->SetCaption(condition->Msg);
    // Measured in the font the caption is drawn in (the English interface
    // gives the dialog's controls another font than the form's).
    Canvas()->Font()->Assign(box->Font());
    // Rows are 20 pixels apart from 5 down, so condition 2 sits at 45. The width is the caption
    // plus three digit widths and 4 pixels, which leaves room for the check mark.
    box->SetBounds(20, i * 20 + 5, Canvas()->TextWidth(condition->Msg) + 3 * Canvas()->TextWidth("0") + 4,
                   box->Height());
    if (TColor colour; ColourOf(condition->BkColor, colour)) box->SetColor(colour);
    if (TColor colour; ColourOf(condition->ColorX, colour)) box->Font()->SetColor(colour);
  }
}

bool TColorQBEForm::Execute(bool ColorManage, TColorConditions* Conditions) {
  chkColorManage->SetChecked(ColorManage);
  colorManage_ = ColorManage;
  boxMain->SetEnabled(chkColorManage->Checked());
  if (Conditions != nullptr) conditions_->Assign(Conditions);
  // The ticks are loaded after chkColorManage is set, because its click handler clears the boxes
  // when colour management goes off. A condition for which no box was built is passed over.
  for (int i = 0; i < conditions_->Count(); ++i)
    if (TBitCheckBox* box = ConditionBox(i)) box->SetChecked(conditions_->GetItem(i)->Selected != 0);
  if (ShowModal() != mrOk) return false;
  // FormCloseQuery has already put the ticks into conditions_ while the modal dialog was closing,
  // so this copy carries the user's choice.
  if (Conditions != nullptr) Conditions->Assign(conditions_.get());
  return true;
}

bool TColorQBEForm::GetColorManage() { return chkColorManage->Checked(); }

void TColorQBEForm::chkColorManageClick(TObject* Sender) {
  boxMain->SetEnabled(chkColorManage->Checked());
  // Switching on only enables the panel; switching off also clears the ticks, so that an OK
  // afterwards selects none of the boxes' conditions.
  if (chkColorManage->Checked()) return;
  for (int i = 0; i < conditions_->Count(); ++i)
    if (TBitCheckBox* box = ConditionBox(i)) box->SetChecked(false);
}

void TColorQBEForm::FormCloseQuery(TObject* Sender, bool& CanClose) {
  // Any result but OK leaves Selected untouched. CanClose is not changed here, so this handler
  // does not hold the dialog open.
  if (ModalResult() != mrOk) return;
  for (int i = 0; i < conditions_->Count(); ++i)
    if (TBitCheckBox* box = ConditionBox(i)) conditions_->GetItem(i)->Selected = box->Checked() ? 1 : 0;
}

TColorQBEForm* CreateColorQBEForm(TComponent* Window, const TColorConditions* Conditions) {
  auto* form = static_cast<TColorQBEForm*>(CreateForm(TColorQBEForm::StaticClass(), Window));
  form->BuildCheckBoxes(Conditions);
  return form;
}

}  // namespace dizo
