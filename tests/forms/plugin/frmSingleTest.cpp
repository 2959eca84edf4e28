/*
 * Sets up a test window for single-table documents on top of TfrmSingle, adding a second head
 * page, default values and automatic numbering. Define places new controls on inherited and new
 * pages and moves an inherited combo; FormCreate makes the data module and binds them. When the
 * head opens, the data module hooks the type field, and entering a type in a new record asks the
 * owning form for a number. Printing and importing leave entries in Calls for the tests.
 */
#include "tests/forms/plugin/frmSingleTest.h"

#include "platform/db/DataModule.h"

namespace dizo::test {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TdmSingleTest)
VCL_FORM_DEFINITION(TdmSingleTest, Define)
VCL_IMPLEMENT_CLASS(TfrmSingleTest)
VCL_FORM_DEFINITION(TfrmSingleTest, Define)
VCL_PUBLISHED(TfrmSingleTest) { Method("FormCreate", &TfrmSingleTest::FormCreate); }

TdmSingleTest::TdmSingleTest(TComponent* AOwner) : TdmSingle(AOwner) {}

// DocDateField names the same TA003 that SetDefaultValues fills, so the two must change together.
void TdmSingleTest::Define() {
  SetName("dmSingleTest");
  cdsMain->ProviderName = "pvdMain";
  DocDateField = "TA003";
}

// The base's defaults go first, and the date is filled only if it is still blank. An existing date
// therefore wins, and an empty Today or a missing field leaves the record as it is.
void TdmSingleTest::SetDefaultValues() {
  TdmSingle::SetDefaultValues();
  TField* date = cdsMain->FindField("TA003");
  if (date != nullptr && date->AsString().empty() && !Today.empty()) date->SetAsString(Today);
}

// Hooks the handler on each opening because field objects may be created anew with the data set. A
// result set without TA001 simply gets no numbering.
void TdmSingleTest::cdsMainAfterOpen(TDataSet* DataSet) {
  TdmSingle::cdsMainAfterOpen(DataSet);
  if (TField* type = DataSet->FindField("TA001"))
    type->OnChange = TFieldNotifyEvent(this, &TdmSingleTest::DocTypeChange);
}

// Numbers a record only while it is being inserted: changing the type again then fetches a new
// number, but editing a stored record keeps its TA002. A cleared type is ignored. Writing TA002
// does not come back here, since the handler sits on TA001.
void TdmSingleTest::DocTypeChange(TField* Sender) {
  // The form is reached through ownership, as FormCreate passes itself as the module's owner. With
  // an owner of another kind the cast gives null and no number is fetched.
  auto* form = dynamic_cast<TfrmSingle*>(Owner());
  if (form == nullptr || cdsMain->State() != dsInsert || Sender->AsString().empty()) return;
  AnsiString number;
  form->NextDocNo(number);
  cdsMain->FieldByName("TA002")->SetAsString(number);
}

namespace {

template <class T>
T* Make(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left, int top,
        int width, int height) {
  auto* c = new T(owner);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  // The test is made at compile time, so control types without SetCaption can use this helper too;
  // for them the caption argument has no effect.
  if constexpr (requires { c->SetCaption(caption); }) c->SetCaption(caption);
  return c;
}

}  // namespace

TfrmSingleTest::TfrmSingleTest(TComponent* AOwner) : TfrmSingle(AOwner) {}

void TfrmSingleTest::Define() {
  SetName("frmSingleTest");
  SetCaption("工程变更单录入作业");
  SetClientWidth(640);
  SetClientHeight(360);
  // This page must exist before the controls below that take it as their parent. The first page
  // and pgHead are inherited.
  tbsHead2 = new TTabSheet(this);
  tbsHead2->SetName("tbsHead2");
  tbsHead2->SetCaption("其他信息");
  tbsHead2->SetPageControl(pgHead);
  lblDocType = Make<TLabel>(this, tbsHead1, "lblDocType", "单别", 12, 15, 70, 16);
  edTA001 = Make<TDBEdit>(this, tbsHead1, "edTA001", "", 88, 12, 60, 22);
  edTA001->SetDataField("TA001");
  lblDocNo = Make<TLabel>(this, tbsHead1, "lblDocNo", "单号", 170, 15, 60, 16);
  edTA002 = Make<TDBEdit>(this, tbsHead1, "edTA002", "", 236, 12, 120, 22);
  edTA002->SetDataField("TA002");
  lblDocDate = Make<TLabel>(this, tbsHead1, "lblDocDate", "单据日期", 12, 47, 70, 16);
  edTA003 = Make<TDBEdit>(this, tbsHead1, "edTA003", "", 88, 44, 90, 22);
  edTA003->SetDataField("TA003");
  lblUrgent = Make<TLabel>(this, tbsHead1, "lblUrgent", "紧急", 196, 47, 56, 16);
  edTA004 = Make<TDBEdit>(this, tbsHead1, "edTA004", "", 256, 44, 30, 22);
  edTA004->SetDataField("TA004");
  lblReason = Make<TLabel>(this, tbsHead1, "lblReason", "变更原因", 12, 79, 70, 16);
  edTA005 = Make<TDBEdit>(this, tbsHead1, "edTA005", "", 88, 76, 400, 22);
  edTA005->SetDataField("TA005");
  lblRemark = Make<TLabel>(this, tbsHead2, "lblRemark", "备注", 12, 15, 70, 16);
  edtRemark = Make<TDBEdit>(this, tbsHead2, "edtRemark", "", 88, 12, 400, 22);
  edtRemark->SetDataField("TA006");
  lblAmount = Make<TLabel>(this, tbsHead2, "lblAmount", "金额", 12, 47, 70, 16);
  edtAmount = Make<TwwDBEdit>(this, tbsHead2, "edtAmount", "", 88, 44, 120, 22);
  edtAmount->SetDataField("TA008");
  edtNote = Make<TEdit>(this, tbsHead2, "edtNote", "", 88, 76, 200, 22);
  // Puts this edit first in the page's tab order although it is created after the others.
  edtNote->SetTabOrder(0);
  // The customisation document's combo: the user-defined page's combo of
  // UDF03 serves the remark on the second page; without its edit the window
  // leaves it where it is.
  delete FindComponent("edUDF03");
  // The inherited combo must be present under this name, since the pointer is used straight away.
  // Its new place starts at 300, 12 to the right of edtNote, which ends at 288. It shares TA006
  // with edtRemark, so both show the same value.
  cboUDF03 = As<TwwDBComboBox>(FindComponent("cboUDF03"));
  cboUDF03->SetParent(tbsHead2);
  cboUDF03->SetBounds(300, 76, 100, 22);
  cboUDF03->SetDataField("TA006");
  OnCreate = TNotifyEvent(this, &TfrmSingleTest::FormCreate);
}

void TfrmSingleTest::FormCreate(TObject* Sender) {
  // The program window makes its data module before the levels' creation code.
  DataModule = CreateDataModule<TdmSingleTest>(this);
  // A braced list needs one element type, hence the cast of the amount edit to its base. edtNote
  // is left out because it has no field.
  for (TDBEdit* edit :
       {edTA001, edTA002, edTA003, edTA004, edTA005, edtRemark, static_cast<TDBEdit*>(edtAmount)})
    edit->SetDataSource(Dm()->dsMain);
  cboUDF03->SetDataSource(Dm()->dsMain);
  // Both are set before the base's creation code, so it finds them filled.
  KeyCombo = edTA001;
  FirstEdit = edTA005;
  TfrmSingle::FormCreate(Sender);
}

void TfrmSingleTest::InitControls() {
  TfrmSingle::InitControls();
  // The browse grid's columns, titled in the interface's language.
  const struct {
    const char *Field, *Width, *Key, *Title;
  } columns[] = {{"TA001", "6", "sColType", "单别"},        {"TA002", "14", "sColNumber", "单号"},
                 {"TA003", "10", "sColDate", "单据日期"},   {"TA004", "7", "sColUrgent", "紧急"},
                 {"TA005", "28", "sColReason", "变更原因"}, {"TA007", "10", "sColConfirmed", "审核"}};
  // Drops whatever columns the list held, so running InitControls again does not double them.
  gdHead->Selected()->Clear();
  // An entry is field, width and title parted by tabs, so the first reads TA001, 6 and 单别 when the
  // Chinese title applies. The array's order is the order of the columns.
  for (const auto& c : columns)
    gdHead->Selected()->Add(AnsiString(c.Field) + "\t" + c.Width + "\t" +
                            GetLangMessage("TfrmSingleTest", c.Key, c.Title));
}

// Notes which mode was asked for before the base prints, so the entry is there whatever the
// result.
bool TfrmSingleTest::PrintRecord() {
  Calls.push_back(PrintPreview ? "print preview" : "print");
  return TfrmSingle::PrintRecord();
}

// Imports nothing: it records the text, so "abc" gives "import abc", and sets the flag that asks
// for the window to close after showing.
void TfrmSingleTest::ImportData(const AnsiString& Text) {
  Calls.push_back("import " + Text);
  CloseAfterShow = true;
}

}  // namespace dizo::test
