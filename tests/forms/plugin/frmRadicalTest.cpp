/*
 * Provides a small document window for tests that observes the base window's hooks instead of
 * replacing them. Define builds a head panel and a grid over the same fields, and FormCreate binds
 * both to one data source, so they follow the same current record. The key hooks and InitControls
 * add text entries to Calls and pass control to TfrmBase. SaveRecord sends the head's changes and
 * reports the outcome through its result and SaveFailed, while the reload button reopens the head
 * data.
 */
#include "tests/forms/plugin/frmRadicalTest.h"

#include "platform/db/DataModule.h"

namespace dizo::test {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TdmRadicalTest)
VCL_FORM_DEFINITION(TdmRadicalTest, Define)
VCL_IMPLEMENT_CLASS(TfrmRadicalTest)
VCL_FORM_DEFINITION(TfrmRadicalTest, Define)
VCL_PUBLISHED(TfrmRadicalTest) {
  Method("FormCreate", &TfrmRadicalTest::FormCreate);
  Method("btnReloadClick", &TfrmRadicalTest::btnReloadClick);
}

TdmRadicalTest::TdmRadicalTest(TComponent* AOwner) : TdmBase(AOwner) {}

void TdmRadicalTest::Define() {
  SetName("dmRadicalTest");
  cdsMain->ProviderName = "pvdMain";
}

namespace {

// Sets no bounds, unlike a full layout helper: the caller must follow up with an alignment or
// SetBounds.
template <class T>
T* Make(TComponent* owner, TWinControl* parent, const char* name) {
  auto* c = new T(owner);
  c->SetName(name);
  c->SetParent(parent);
  return c;
}

}  // namespace

TfrmRadicalTest::TfrmRadicalTest(TComponent* AOwner) : TfrmBase(AOwner) {}

void TfrmRadicalTest::Define() {
  SetName("frmRadicalTest");
  SetCaption("工程变更单录入作业");
  SetClientWidth(640);
  SetClientHeight(360);
  pnlHead = Make<TPanel>(this, this, "pnlHead");
  pnlHead->SetAlign(alTop);
  pnlHead->SetHeight(76);
  pnlHead->SetCaption("");
  // Holds the addresses of the window's member pointers, so the loop below can create the controls
  // and store them in the right members. FormCreate relies on those members being filled.
  struct Row {
    TLabel** Label;
    TDBEdit** Edit;
    const char *LabelName, *EditName, *Caption, *Field;
    int Left, Top, EditWidth;
  } rows[] = {{&lblDocType, &edtDocType, "lblDocType", "edtDocType", "单别", "TA001", 12, 12, 90},
              {&lblDocNo, &edtDocNo, "lblDocNo", "edtDocNo", "单号", "TA002", 200, 12, 120},
              {&lblDocDate, &edtDocDate, "lblDocDate", "edtDocDate", "单据日期", "TA003", 12, 44, 90},
              {&lblReason, &edtReason, "lblReason", "edtReason", "变更原因", "TA005", 200, 44, 300}};
  // The label sits 3 below the row's top and the edit 76 to the right of the label. For TA002,
  // with left 200 and top 12, the label is at 200, 15 and the edit at 276, 12, ending at 396.
  for (const Row& r : rows) {
    *r.Label = Make<TLabel>(this, pnlHead, r.LabelName);
    (*r.Label)->SetCaption(r.Caption);
    (*r.Label)->SetBounds(r.Left, r.Top + 3, 70, 16);
    *r.Edit = Make<TDBEdit>(this, pnlHead, r.EditName);
    (*r.Edit)->SetDataField(r.Field);
    (*r.Edit)->SetBounds(r.Left + 76, r.Top, r.EditWidth, 22);
  }
  btnReload = Make<TBitBtn>(this, pnlHead, "btnReload");
  btnReload->SetCaption("刷新");
  btnReload->SetBounds(520, 10, 100, 26);
  btnReload->OnClick = TNotifyEvent(this, &TfrmRadicalTest::btnReloadClick);
  grdMain = Make<TDBGrid>(this, this, "grdMain");
  grdMain->SetAlign(alClient);
  // The widths add up to 600, which leaves 40 of the 640 client width.
  const struct {
    const char *Field, *Title;
    int Width;
  } columns[] = {
      {"TA001", "单别", 70}, {"TA002", "单号", 110}, {"TA003", "单据日期", 90}, {"TA005", "变更原因", 330}};
  for (const auto& c : columns) {
    TDBGridColumn* column = grdMain->Columns()->Add();
    column->SetFieldName(c.Field);
    column->Title()->Caption = c.Title;
    column->SetWidth(c.Width);
  }
  OnCreate = TNotifyEvent(this, &TfrmRadicalTest::FormCreate);
}

void TfrmRadicalTest::FormCreate(TObject* Sender) {
  // The program window makes its data module before the root's creation code.
  DataModule = CreateDataModule<TdmRadicalTest>(this);
  for (TDBEdit* edit : {edtDocType, edtDocNo, edtDocDate, edtReason}) edit->SetDataSource(Dm()->dsMain);
  grdMain->SetDataSource(Dm()->dsMain);
  // Assigned ahead of the base's creation code, so the value is already in place when that runs.
  ReportProgram = "DIZO27R";
  TfrmBase::FormCreate(Sender);
}

// Joins hook and control name with a space, as in "F2 edtDocNo"; a null control gives "F2 -".
// Tests compare these texts, so the format must stay stable.
void TfrmRadicalTest::Record(const char* What, TWinControl* Control) {
  Calls.push_back(AnsiString(What) + " " + (Control != nullptr ? Control->Name() : AnsiString("-")));
}

// Logs first and then lets the base act. Key is not changed here, so whether the keystroke counts
// as handled is left to the base; the F3, F4 and F11 hooks work the same way.
void TfrmRadicalTest::OpenF2Window(Word& Key, TWinControl* Control) {
  Record("F2", Control);
  TfrmBase::OpenF2Window(Key, Control);
}
void TfrmRadicalTest::OpenF3Window(Word& Key, TWinControl* Control) {
  Record("F3", Control);
  TfrmBase::OpenF3Window(Key, Control);
}
void TfrmRadicalTest::OpenF4Window(Word& Key, TWinControl* Control) {
  Record("F4", Control);
  TfrmBase::OpenF4Window(Key, Control);
}
void TfrmRadicalTest::OpenF11Window(Word& Key, TWinControl* Control) {
  Record("F11", Control);
  TfrmBase::OpenF11Window(Key, Control);
}

// The caption is read after the base has run, so the entry shows the text as the base left it.
void TfrmRadicalTest::InitControls() {
  TfrmBase::InitControls();
  Calls.push_back("controls " + Caption());
}

// SaveFailed starts out true and is cleared only once the update has succeeded. A refused update,
// or an exception on the way, thus leaves it true and the edit state unchanged.
bool TfrmRadicalTest::SaveRecord() {
  SaveFailed = true;
  if (!ApplyUpdatesWithLog(Dm()->cdsMain)) return false;
  SaveFailed = false;
  SetEditState(esBrowse);
  return true;
}

// Closing and opening makes the client data set fetch its rows again. A head that is not open
// stays closed.
void TfrmRadicalTest::btnReloadClick(TObject* Sender) {
  if (Dm()->cdsMain->Active()) {
    Dm()->cdsMain->Close();
    Dm()->cdsMain->Open();
  }
}

}  // namespace dizo::test
