/*
 * Supplies a master-detail window that runs the inherited logic while recording what passes
 * through it. The data module nests the component lines under the body lines when data opens and
 * notes each head save in Saves before handing it on. The window logs its confirm, save and link
 * hooks in Calls and answers them from public flags that a test sets beforehand. FormCreate makes
 * the data module first, since the edits and grids are attached to its data sources before the
 * inherited creation code runs.
 */
#include "tests/forms/plugin/frmDoubleTest.h"

#include "kernel/UDFFields.h"
#include "platform/db/DataModule.h"
#include "platform/rtl/SysUtils.h"

namespace dizo::test {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TdmDoubleTest)
VCL_FORM_DEFINITION(TdmDoubleTest, Define)
VCL_IMPLEMENT_CLASS(TfrmDoubleTest)
VCL_FORM_DEFINITION(TfrmDoubleTest, Define)
VCL_PUBLISHED(TfrmDoubleTest) { Method("FormCreate", &TfrmDoubleTest::FormCreate); }

TdmDoubleTest::TdmDoubleTest(TComponent* AOwner) : TdmDouble(AOwner) {}

void TdmDoubleTest::Define() {
  SetName("dmDoubleTest");
  cdsMain->ProviderName = "pvdMain";
#if EDITION == 50
  // Edition 5.0 leaves nesting a reopened head's body to the program's data
  // module, whose declared fields persist; this module's are made anew.
  cdsMain->AfterOpen = Bind(static_cast<TdmDouble*>(this), &TdmDouble::cdsMainAfterOpen);
#endif
  DocDateField = "TA003";
  cdsFoot = new TwwClientDataSet(this);
  cdsFoot->SetName("cdsFoot");
}

bool TdmDoubleTest::OpenData() {
  // Set before the inherited OpenData, which nests the body through the field of this name.
  BodyDataSetFieldName = "qryBody";
  if (!TdmDouble::OpenData()) return false;
  // The component lines hang on a dataset field of the body. When that field is absent or of
  // another type, cdsFoot stays as it is and opening still succeeds.
  if (auto* foot = As<TDataSetField>(cdsBody1->FindField("qryFoot"))) {
    cdsFoot->SetDataSetField(foot);
    cdsFoot->Open();
  }
  return true;
}

void TdmDoubleTest::SetDefaultValues() {
  TdmDouble::SetDefaultValues();
  TField* urgent = cdsMain->FindField("TA004");
  // Only an empty value is filled, so a default that the inherited code has already set is kept.
  if (urgent != nullptr && urgent->AsString().empty()) urgent->SetAsString("0");
}

bool TdmDoubleTest::SaveChanges(TDataSet* DataSet) {
  if (DataSet == cdsMain && cdsMain->Active()) {
    AnsiString lines;
    // The lines are walked only in browse state, because moving the cursor during an edit or
    // insert would post the pending line and change what is being saved.
    if (cdsBody1->Active() && !cdsBody1->IsEmpty() && cdsBody1->State() == dsBrowse) {
      // The walk moves the cursor, so the current line is marked first and restored afterwards if
      // the mark still holds.
      TBookmark mark = cdsBody1->GetBookmark();
      for (cdsBody1->First(); !cdsBody1->Eof(); cdsBody1->Next())
        lines += (lines.empty() ? "" : ",") + cdsBody1->FieldByName("TB012")->AsString();
      if (cdsBody1->BookmarkValid(mark)) cdsBody1->GotoBookmark(mark);
      cdsBody1->FreeBookmark(mark);
    }
    // Noted before the inherited save, so the entry shows the values as they go out. Two lines
    // with TB012 of 1 and 2 end the entry with TB012=1,2.
    Saves.push_back("TA007=" + cdsMain->FieldByName("TA007")->AsString() +
                    " FLAG=" + cdsMain->FieldByName("FLAG")->AsString() + " TB012=" + lines);
  }
  return TdmDouble::SaveChanges(DataSet);
}

namespace {

template <class T>
T* Make(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left, int top,
        int width, int height) {
  auto* c = new T(owner);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  if constexpr (requires { c->SetCaption(caption); }) c->SetCaption(caption);
  return c;
}

}  // namespace

TfrmDoubleTest::TfrmDoubleTest(TComponent* AOwner) : TfrmDouble(AOwner) {}

void TfrmDoubleTest::Define() {
  SetName("frmDoubleTest");
  SetCaption("工程变更单录入作业");
  SetClientWidth(760);
  SetClientHeight(520);
  pgHead->SetHeight(150);
  lblDocType = Make<TLabel>(this, tbsHead1, "lblDocType", "单别", 12, 15, 60, 16);
  edtDocType = Make<TDBEdit>(this, tbsHead1, "edtDocType", "", 80, 12, 60, 22);
  edtDocType->SetDataField("TA001");
  lblDocNo = Make<TLabel>(this, tbsHead1, "lblDocNo", "单号", 160, 15, 60, 16);
  edtDocNo = Make<TDBEdit>(this, tbsHead1, "edtDocNo", "", 228, 12, 120, 22);
  edtDocNo->SetDataField("TA002");
  lblDocDate = Make<TLabel>(this, tbsHead1, "lblDocDate", "单据日期", 12, 47, 60, 16);
  edtDocDate = Make<TDBEdit>(this, tbsHead1, "edtDocDate", "", 80, 44, 90, 22);
  edtDocDate->SetDataField("TA003");
  lblReason = Make<TLabel>(this, tbsHead1, "lblReason", "变更原因", 12, 79, 60, 16);
  edtReason = Make<TDBEdit>(this, tbsHead1, "edtReason", "", 80, 76, 400, 22);
  edtReason->SetDataField("TA005");
  int order = 0;
  // Tab order 0 to 3 follows the list: type, number, date, reason.
  for (TDBEdit* edit : {edtDocType, edtDocNo, edtDocDate, edtReason}) edit->SetTabOrder(order++);
  OnCreate = TNotifyEvent(this, &TfrmDoubleTest::FormCreate);
}

void TfrmDoubleTest::FormCreate(TObject* Sender) {
  // The program window makes its data module before the creation code.
  DataModule = CreateDataModule<TdmDoubleTest>(this);
  for (TDBEdit* edit : {edtDocType, edtDocNo, edtDocDate, edtReason}) edit->SetDataSource(TestDm()->dsMain);
  gdHead->SetDataSource(TestDm()->dsMain);
  gdBody1->SetDataSource(TestDm()->dsBody1);
  TfrmDouble::FormCreate(Sender);
}

void TfrmDoubleTest::InitDefaults() {
  // The inherited defaults run first, so the settings below replace them and not the other way
  // round.
  TfrmDouble::InitDefaults();
  SetConfirmField("TA007");
  KeyCombo = edtDocType;
  SetConfirmDateField("TA003");
  BodyTitleFields = "TB004,TB011";
}

void TfrmDoubleTest::InitControls() {
  TfrmDouble::InitControls();
  // The body's columns, titled in the interface's language: item, name,
  // quantity, line number.
  const struct {
    const char *Field, *Width, *Key, *Title;
  } columns[] = {{"TB004", "16", "sItem", "品号"},
                 {"TB011", "20", "sItemName", "品名"},
                 {"TB008", "10", "sQuantity", "数量"},
                 {"TB003", "6", "sLine", "序号"}};
  // Cleared first, so the grid shows just these four columns in this order. Each entry joins
  // field, width and title with tabs, for instance TB003, 6 and the title found under sLine, with
  // the title given here as the default.
  gdBody1->Selected()->Clear();
  for (const auto& c : columns)
    gdBody1->Selected()->Add(AnsiString(c.Field) + "\t" + c.Width + "\t" +
                             GetLangMessage("TfrmDoubleTest", c.Key, c.Title));
}

bool TfrmDoubleTest::ChangeConfirm(Byte Kind, bool AskDate) {
  Calls.push_back("ChangeConfirm " + IntToStr(Kind) + (AskDate ? " ask" : ""));
  // The call is logged in either mode; only then does RealConfirm choose between the inherited
  // confirmation and the prepared answer.
  if (RealConfirm) return TfrmDouble::ChangeConfirm(Kind, AskDate);
  return ConfirmAnswer;
}

bool TfrmDoubleTest::CanChangeConfirm(Byte Kind) {
  Calls.push_back("CanChangeConfirm " + IntToStr(Kind));
  return ChangeAllowed;
}

bool TfrmDoubleTest::CanConfirmDoc(const AnsiString& DateText) {
  Calls.push_back("CanConfirmDoc " + DateText);
  return DateAllowed;
}

void TfrmDoubleTest::ConfirmSucceeded(Byte Kind, const Variant&, const Variant&) {
  Calls.push_back("ConfirmSucceeded " + IntToStr(Kind));
}

void TfrmDoubleTest::ConfirmFailed(Byte Kind, const Variant&, const Variant&) {
  Calls.push_back("ConfirmFailed " + IntToStr(Kind));
}

void TfrmDoubleTest::AfterSave() { Calls.push_back("AfterSave"); }

void TfrmDoubleTest::ComputeUDFValue(TUDFField* Rule, TStrings* Values, Variant& Value) {
  // The head's rules are the server's.
  if (Rule->Collection() != BodyUDFFields) return TfrmDouble::ComputeUDFValue(Rule, Values, Value);
  // Takes the first related field without a check, so a body rule used here needs at least one. A
  // source text of 12 gives v:12.
  TField* source = Rule->RelatedFields()->GetItem(0)->Field;
  if (source->AsString() == "bad") throw EConvertError("cannot compute");
  Value = AnsiString("v:" + source->AsString());
}

void TfrmDoubleTest::FollowLink(TComponent* Grid, TDataSet* DataSet) {
  Calls.push_back("FollowLink " + Grid->Name() + " " + DataSet->Name());
}

}  // namespace dizo::test
