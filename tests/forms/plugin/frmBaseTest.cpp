/*
 * Builds a small window whose edits show two datasets side by side, the provider's cdsMain and a
 * local cdsOther with fields of the same names. Define lays out the controls and sets field names
 * only; FormCreate then makes the data module, attaches the edits to its data sources and runs the
 * inherited creation code. That order matters, because Dm() merely casts DataModule and is usable
 * only once the module exists.
 */
#include "tests/forms/plugin/frmBaseTest.h"

#include "platform/db/DataModule.h"
#include "platform/db/FieldDefs.h"

namespace dizo::test {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TdmBaseTest)
VCL_FORM_DEFINITION(TdmBaseTest, Define)
VCL_IMPLEMENT_CLASS(TfrmBaseTest)
VCL_FORM_DEFINITION(TfrmBaseTest, Define)
VCL_PUBLISHED(TfrmBaseTest) { Method("FormCreate", &TfrmBaseTest::FormCreate); }

TdmBaseTest::TdmBaseTest(TComponent* AOwner) : TdmBase(AOwner) {}

void TdmBaseTest::Define() {
  SetName("dmBaseTest");
  cdsMain->ProviderName = "pvdMain";
  cdsOther = new TClientDataSet(this);
  cdsOther->SetName("cdsOther");
  // The definitions come before CreateDataSet, which builds the empty local dataset from them.
  cdsOther->FieldDefs().Add("TA003", ftString, 8);
  cdsOther->FieldDefs().Add("TA005", ftString, 60);
  cdsOther->CreateDataSet();
  dsOther = new TDataSource(this);
  dsOther->SetName("dsOther");
  dsOther->SetDataSet(cdsOther);
}

namespace {

template <class T>
T* Make(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left, int top,
        int width, int height) {
  auto* c = new T(owner);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  // Compiled in only for classes that have SetCaption, so one helper serves labels, panels and
  // edits; for the others the caption argument is ignored.
  if constexpr (requires { c->SetCaption(caption); }) c->SetCaption(caption);
  return c;
}

}  // namespace

TfrmBaseTest::TfrmBaseTest(TComponent* AOwner) : TfrmBase(AOwner) {}

void TfrmBaseTest::Define() {
  SetName("frmBaseTest");
  SetCaption("工程变更单录入作业");
  SetClientWidth(560);
  SetClientHeight(160);
  pnlHead = Make<TPanel>(this, this, "pnlHead", "", 0, 0, 560, 160);
  lblDocDate = Make<TLabel>(this, pnlHead, "lblDocDate", "单据日期", 12, 15, 70, 16);
  edtDocDate = Make<TDBEdit>(this, pnlHead, "edtDocDate", "", 88, 12, 90, 22);
  edtDocDate->SetDataField("TA003");
  lblReason = Make<TLabel>(this, pnlHead, "lblReason", "变更原因", 200, 15, 70, 16);
  edtReason = Make<TDBEdit>(this, pnlHead, "edtReason", "", 276, 12, 260, 22);
  edtReason->SetDataField("TA005");
  edtOtherDate = Make<TDBEdit>(this, pnlHead, "edtOtherDate", "", 88, 44, 90, 22);
  edtOtherDate->SetDataField("TA003");
  lblOtherReason = Make<TLabel>(this, pnlHead, "lblOtherReason", "备注", 200, 47, 70, 16);
  edtOtherReason = Make<TDBEdit>(this, pnlHead, "edtOtherReason", "", 276, 44, 260, 22);
  edtOtherReason->SetDataField("TA005");
  OnCreate = TNotifyEvent(this, &TfrmBaseTest::FormCreate);
}

void TfrmBaseTest::FormCreate(TObject* Sender) {
  // The program window makes its data module before the root's creation code.
  DataModule = CreateDataModule<TdmBaseTest>(this);
  // Field names alone do not tell the edits apart: TA003 and TA005 exist in both datasets, so the
  // data source decides which record an edit shows.
  for (TDBEdit* edit : {edtDocDate, edtReason}) edit->SetDataSource(Dm()->dsMain);
  for (TDBEdit* edit : {edtOtherDate, edtOtherReason}) edit->SetDataSource(Dm()->dsOther);
  TfrmBase::FormCreate(Sender);
}

void TfrmBaseTest::UpdateActions() {
  // Counted before the inherited call, so a test can tell how often the update ran.
  ++ActionUpdates;
  TfrmBase::UpdateActions();
}

}  // namespace dizo::test
