/*
 * Builds a test window, with its data module, whose F2 and F3 keys open lookups for a head record
 * and a local set of item lines. The Define methods lay out the data sets and controls with field
 * names but no data sources. FormCreate then makes the data module, wires the controls to it and
 * hands over to the base. After showing, the window puts head and body into insert state, so a
 * picked value has a record to land in. The key hooks compare the focused control with the
 * window's own members, log the call in Calls and set Key to 0 for a control they serve.
 */
#include "tests/forms/plugin/frmLookupTest.h"

#include "platform/db/DataModule.h"
#include "platform/db/FieldDefs.h"

namespace dizo::test {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TdmLookupTest)
VCL_FORM_DEFINITION(TdmLookupTest, Define)
VCL_IMPLEMENT_CLASS(TfrmLookupTest)
VCL_FORM_DEFINITION(TfrmLookupTest, Define)
VCL_PUBLISHED(TfrmLookupTest) { Method("FormCreate", &TfrmLookupTest::FormCreate); }

TdmLookupTest::TdmLookupTest(TComponent* AOwner) : TdmBase(AOwner) {}

// The head gets its fields through the provider, while the body is purely local. Its field
// definitions must therefore be complete before CreateDataSet, which builds the fields from them
// and leaves the set open.
void TdmLookupTest::Define() {
  SetName("dmLookupTest");
  cdsMain->ProviderName = "pvdMain";
  cdsBody = new TwwClientDataSet(this);
  cdsBody->SetName("cdsBody");
  cdsBody->FieldDefs().Add("TB003", ftString, 4);
  cdsBody->FieldDefs().Add("TB004", ftString, 20);
  cdsBody->FieldDefs().Add("TB005", ftString, 60);
  cdsBody->FieldDefs().Add("TB006", ftString, 60);
  cdsBody->FieldDefs().Add("TB008", ftFloat, 0);
  cdsBody->FieldDefs().Add("TB009", ftDate, 0);
  cdsBody->CreateDataSet();
  // The last part is a control name, so it must stay the same as the name given to the combo in
  // the form's Define.
  cdsBody->ControlType()->Add("TB005;CustomEdit;cboName");
  dsBody = new TDataSource(this);
  dsBody->SetName("dsBody");
  dsBody->SetDataSet(cdsBody);
}

namespace {

// The owner governs the control's lifetime and the parent decides where it is shown. Bounds are
// relative to that parent.
template <class T>
T* Make(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width, int height) {
  auto* c = new T(owner);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  return c;
}

// Takes the top of the edit beside it and moves the label down by 3. With top 12 the label covers
// 15 to 31 and the 22 high edit 12 to 34, so both share a middle line.
TLabel* MakeLabel(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left,
                  int top) {
  auto* l = Make<TLabel>(owner, parent, name, left, top + 3, 70, 16);
  l->SetCaption(caption);
  return l;
}

}  // namespace

TfrmLookupTest::TfrmLookupTest(TComponent* AOwner) : TfrmRadical(AOwner) {}

void TfrmLookupTest::Define() {
  SetName("frmLookupTest");
  SetCaption("工程变更单录入作业");
  SetClientWidth(640);
  SetClientHeight(360);
  pnlHead = Make<TPanel>(this, this, "pnlHead", 0, 0, 640, 108);
  pnlHead->SetAlign(alTop);
  pnlHead->SetCaption("");
  lblDocType = MakeLabel(this, pnlHead, "lblDocType", "单别", 12, 12);
  edtDocType = Make<TDBEdit>(this, pnlHead, "edtDocType", 88, 12, 90, 22);
  edtDocType->SetDataField("TA001");
  lblDocDate = MakeLabel(this, pnlHead, "lblDocDate", "单据日期", 200, 12);
  edtDocDate = Make<TDBEdit>(this, pnlHead, "edtDocDate", 276, 12, 90, 22);
  edtDocDate->SetDataField("TA003");
  lblReason = MakeLabel(this, pnlHead, "lblReason", "变更原因", 12, 44);
  edtReason = Make<TDBEdit>(this, pnlHead, "edtReason", 88, 44, 400, 22);
  edtReason->SetDataField("TA005");
  lblItem = MakeLabel(this, pnlHead, "lblItem", "品号", 12, 76);
  // From here on the controls on the head panel edit the current body line, not the head record,
  // which is why FormCreate gives them dsBody.
  cboItem = Make<TMzBtnDBCombo>(this, pnlHead, "cboItem", 88, 76, 140, 22);
  cboItem->SetDataField("TB004");
  edtKind = Make<TDBEdit>(this, pnlHead, "edtKind", 240, 76, 60, 22);
  edtKind->SetDataField("TB003");
  edtQuantity = Make<TDBEdit>(this, pnlHead, "edtQuantity", 312, 76, 90, 22);
  edtQuantity->SetDataField("TB008");
  cboName = Make<TwwDBComboDlg>(this, pnlHead, "cboName", 414, 76, 200, 22);
  cboName->SetDataField("TB005");
  // Starts where the 108 high panel ends and takes the other 252 of the 360 client height;
  // alClient keeps it filling the rest on a resize.
  grdBody = Make<TDBGrid>(this, this, "grdBody", 0, 108, 640, 252);
  grdBody->SetAlign(alClient);
  const struct {
    const char *Field, *Title;
    int Width;
  } columns[] = {{"TB003", "序号", 50},
                 {"TB004", "品号", 110},
                 {"TB005", "品名", 150},
                 {"TB006", "规格", 150},
                 {"TB008", "数量", 80}};
  for (const auto& c : columns) {
    TDBGridColumn* column = grdBody->Columns()->Add();
    column->SetFieldName(c.Field);
    column->Title()->Caption = c.Title;
    column->SetWidth(c.Width);
  }
  OnCreate = TNotifyEvent(this, &TfrmLookupTest::FormCreate);
}

// The order matters: Dm() is just a cast of DataModule, so the module must exist before a data
// source is read from it. The base's creation code comes last and finds the controls already
// bound.
void TfrmLookupTest::FormCreate(TObject* Sender) {
  DataModule = CreateDataModule<TdmLookupTest>(this);
  for (TDBEdit* edit : {edtDocType, edtDocDate, edtReason}) edit->SetDataSource(Dm()->dsMain);
  for (TDBEdit* edit : {edtKind, edtQuantity}) edit->SetDataSource(Dm()->dsBody);
  cboItem->SetDataSource(Dm()->dsBody);
  cboName->SetDataSource(Dm()->dsBody);
  grdBody->SetDataSource(Dm()->dsBody);
  // Object and member pointer are both given as the base class, where the two lookup handlers are
  // declared.
  TfrmRadical* root = this;
  cboItem->OnGetBaseClassParam = TMzGetParamEvent(root, &TfrmRadical::GetBaseClassParam);
  cboItem->OnSetReturn = TMzSetReturnEvent(root, &TfrmRadical::SetReturn);
  TfrmRadical::FormCreate(Sender);
}

void TfrmLookupTest::AfterFormShow() {
  TfrmRadical::AfterFormShow();
  // The head must be open before Append. The body needs no such check because CreateDataSet
  // already opened it.
  if (!Dm()->cdsMain->Active()) Dm()->cdsMain->Open();
  Dm()->cdsMain->Append();
  Dm()->cdsBody->Append();
}

// The call is logged before the base runs, so the log holds it even for a control without a
// lookup. Key is a reference: the served branches clear it even if the user picks nothing, and
// other controls leave it as the base set it.
void TfrmLookupTest::OpenF2Window(Word& Key, TWinControl* Control) {
  Calls.push_back("F2 " + (Control != nullptr ? Control->Name() : AnsiString("-")));
  TfrmRadical::OpenF2Window(Key, Control);
  TClientDataSet* head = Dm()->cdsMain;
  TwwClientDataSet* body = Dm()->cdsBody;
  // The grid counts just while its selected column is TB004. In another column, such as TB005, no
  // branch matches and the method returns early.
  const bool itemColumn = Control == grdBody && grdBody->SelectedField() == body->FieldByName("TB004");
  if (Control == edtDocType) {
    OpenLookup(head->FieldByName("TA001"), "CMSMQ", VarArrayOf({"41"}), "01");
  } else if (Control == edtDocDate) {
    PickDate(head->FieldByName("TA003"));
  } else if (Control == edtKind) {
    AnsiString picked;
    // Values and texts pair by position, "1" with "新增" and "2" with "取消". TB003 keeps its old
    // value when nothing is picked.
    if (ShowValueArray(VarArrayOf({"1", "2"}), VarArrayOf({"新增", "取消"}), picked))
      body->FieldByName("TB003")->SetAsString(picked);
  } else if (itemColumn || Control == cboItem || Control == edtQuantity) {
    // From the quantity edit the lookup starts on TB008, yet the field list stays the same three
    // item fields. The itemColumn flag is true just for a call from the grid.
    OpenLookupEx(Control == edtQuantity ? body->FieldByName("TB008") : body->FieldByName("TB004"),
                 "TB004,TB005,TB006", itemColumn, false, Variant(), "01", "INVMB");
  } else {
    return;
  }
  Key = 0;
}

void TfrmLookupTest::OpenF3Window(Word& Key, TWinControl* Control) {
  Calls.push_back("F3 " + (Control != nullptr ? Control->Name() : AnsiString("-")));
  TfrmRadical::OpenF3Window(Key, Control);
  // Other controls leave here with the call logged and Key as the base left it.
  if (Control != edtReason) return;
  PickPhrase(Dm()->cdsMain->FieldByName("TA005"));
  Key = 0;
}

}  // namespace dizo::test
