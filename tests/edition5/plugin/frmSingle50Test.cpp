/*
 * Builds a small document program on the library's single-table classes: a head window with its
 * data module and a separate window for the body lines. The head window's creation code makes the
 * data module and binds the edits, and only then runs the inherited creation code. When the head
 * dataset opens, the data module attaches the body dataset to the nested field qryBody. Initialize
 * creates the body window only if that link exists, and the menu item shows it. Captions, labels
 * and column titles follow the head window's language type.
 */
#include "tests/edition5/plugin/frmSingle50Test.h"

#include "platform/db/DataModule.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Keys.h"
#include "platform/vcl/Menus.h"

namespace dizo::test {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TdmSingle50Test)
VCL_FORM_DEFINITION(TdmSingle50Test, Define)
VCL_IMPLEMENT_CLASS(TfrmBody50Test)
VCL_FORM_DEFINITION(TfrmBody50Test, Define)
VCL_PUBLISHED(TfrmBody50Test) { Method("FormCreate", &TfrmBody50Test::FormCreate); }
VCL_IMPLEMENT_CLASS(TfrmSingle50Test)
VCL_FORM_DEFINITION(TfrmSingle50Test, Define)
VCL_PUBLISHED(TfrmSingle50Test) {
  Method("FormCreate", &TfrmSingle50Test::FormCreate);
  Method("miBodyClick", &TfrmSingle50Test::miBodyClick);
}

namespace {

// Creates a control owned by the window but placed on the given parent. The requires test lets one
// helper serve classes with and without a caption; for the latter the caption argument is ignored.
template <class T>
T* Make(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left, int top,
        int width, int height) {
  auto* c = new T(owner);
  // InitControls looks the labels up by these names, so "lbl" plus the field name must be kept.
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  if constexpr (requires { c->SetCaption(caption); }) c->SetCaption(caption);
  return c;
}

// The window's own labels by language type (the dictionary names TA005
// and TA006 itself).
struct TLabelText {
  // Field serves twice: with "lbl" in front it names the label control, and alone it names the
  // dataset field.
  const char *Field, *Chinese, *English;
};
constexpr TLabelText kLabels[] = {{"TA001", "单别", "Type"},       {"TA002", "单号", "Number"},
                                  {"TA003", "单据日期", "Date"},   {"TA004", "紧急", "Urgent"},
                                  {"TA005", "变更原因", "Reason"}, {"TA006", "备注", "Remark"}};

}  // namespace

// ---------------------------------------------------------------------------
// Data module

TdmSingle50Test::TdmSingle50Test(TComponent* AOwner) : TdmSingle(AOwner) {}

void TdmSingle50Test::Define() {
  SetName("dmSingle50Test");
  cdsMain->ProviderName = "pvdMain";
  // Edition 5.0's head has no opening handler of its own: this module's
  // nests the body lines under each head opened.
  cdsMain->AfterOpen = TDataSetNotifyEvent(this, &TdmSingle50Test::cdsMainAfterOpen);
  DocDateField = "TA003";
  // Gets no provider name here: its records come from the head's nested field, linked in
  // cdsMainAfterOpen.
  cdsBody = new TClientDataSet(this);
  cdsBody->SetName("cdsBody");
  dsBody = new TDataSource(this);
  dsBody->SetName("dsBody");
  dsBody->SetDataSet(cdsBody);
}

// Runs the opening handler once more after a successful open. This class's part of it can be
// repeated, since it links only an unlinked body and opens only a closed one.
bool TdmSingle50Test::OpenData() {
  if (!TdmSingle::OpenData()) return false;
  cdsMainAfterOpen(cdsMain);
  return true;
}

void TdmSingle50Test::cdsMainAfterOpen(TDataSet* DataSet) {
  TdmSingle::cdsMainAfterOpen(DataSet);
  // Define sets the handler before it creates cdsBody, so the handler must cope with a null body.
  if (cdsBody == nullptr) return;
  if (cdsBody->DataSetField() == nullptr)
    if (auto* body = As<TDataSetField>(DataSet->FindField("qryBody"))) cdsBody->SetDataSetField(body);
  // A head without a qryBody field leaves the body unlinked and closed.
  if (cdsBody->DataSetField() != nullptr && !cdsBody->Active()) cdsBody->Open();
}

// Runs after the inherited defaults and fills the date only when it is still empty and Today is
// known, so a date set earlier stays.
void TdmSingle50Test::SetDefaultValues() {
  TdmSingle::SetDefaultValues();
  TField* date = cdsMain->FindField("TA003");
  if (date != nullptr && date->AsString().empty() && !Today.empty()) date->SetAsString(Today);
}

// ---------------------------------------------------------------------------
// The body window

TfrmBody50Test::TfrmBody50Test(TComponent* AOwner) : TfrmSimpleBody(AOwner) {}

void TfrmBody50Test::Define() { OnCreate = TNotifyEvent(this, &TfrmBody50Test::FormCreate); }

// Connects the grid to the body data before the inherited creation code runs. With another kind of
// owner, or one without a data module, the grid is left without this source.
void TfrmBody50Test::FormCreate(TObject* Sender) {
  if (auto* owner = dynamic_cast<TfrmSingle50Test*>(Owner()); owner != nullptr && owner->Dm() != nullptr)
    DBGrid->SetDataSource(owner->Dm()->dsBody);
  TfrmSimpleBody::FormCreate(Sender);
}

void TfrmBody50Test::InitDefaults() {
  TfrmSimpleBody::InitDefaults();
  // The body lines hang under the head by its keys; new lines are numbered.
  MasterKeys = Broker->GetServerValue("M11_KEY");
  DetailKeys = Broker->GetServerValue("D11_KEY");
  SerialField = "TB003";
  // The columns, titled in the owner's language type.
  auto* owner = dynamic_cast<TfrmSingle50Test*>(Owner());
  // Without a head window as owner the titles are Chinese.
  const bool english = owner != nullptr && SameText(Trim(owner->LangType), "ENG");
  const struct {
    const char *Field, *Width, *Chinese, *English;
  } columns[] = {
      {"TB003", "6", "序号", "Line"}, {"TB004", "20", "品号", "Item"}, {"TB010", "30", "说明", "Note"}};
  // Cleared first, so the grid holds just these columns. Each entry is field, width and title
  // parted by tabs, such as TB003, 6 and Line in English.
  DBGrid->Selected()->Clear();
  for (const auto& c : columns)
    DBGrid->Selected()->Add(AnsiString(c.Field) + "\t" + c.Width + "\t" + (english ? c.English : c.Chinese));
}

// ---------------------------------------------------------------------------
// The head window

TfrmSingle50Test::TfrmSingle50Test(TComponent* AOwner) : TfrmSingle(AOwner) {}

void TfrmSingle50Test::Define() {
  SetName("frmSingle50Test");
  SetCaption("工程变更单录入作业");
  SetClientWidth(640);
  SetClientHeight(360);
  tbsHead2 = new TTabSheet(this);
  tbsHead2->SetName("tbsHead2");
  tbsHead2->SetCaption("其他信息");
  tbsHead2->SetPageControl(pgHead);
  tbsHead3 = new TTabSheet(this);
  tbsHead3->SetName("tbsHead3");
  tbsHead3->SetCaption("保留");
  tbsHead3->SetPageControl(pgHead);
  // The page exists but its tab is not shown.
  tbsHead3->SetTabVisible(false);
  lblTA001 = Make<TLabel>(this, tbsHead1, "lblTA001", "单别", 12, 15, 70, 16);
  edTA001 = Make<TDBEdit>(this, tbsHead1, "edTA001", "", 88, 12, 60, 22);
  lblTA002 = Make<TLabel>(this, tbsHead1, "lblTA002", "单号", 170, 15, 60, 16);
  edTA002 = Make<TDBEdit>(this, tbsHead1, "edTA002", "", 236, 12, 120, 22);
  lblTA003 = Make<TLabel>(this, tbsHead1, "lblTA003", "单据日期", 12, 47, 70, 16);
  edTA003 = Make<TDBEdit>(this, tbsHead1, "edTA003", "", 88, 44, 90, 22);
  lblTA004 = Make<TLabel>(this, tbsHead1, "lblTA004", "紧急", 196, 47, 56, 16);
  edTA004 = Make<TDBEdit>(this, tbsHead1, "edTA004", "", 256, 44, 30, 22);
  lblTA005 = Make<TLabel>(this, tbsHead1, "lblTA005", "变更原因", 12, 79, 70, 16);
  edTA005 = Make<TDBEdit>(this, tbsHead1, "edTA005", "", 88, 76, 400, 22);
  lblTA006 = Make<TLabel>(this, tbsHead2, "lblTA006", "备注", 12, 15, 70, 16);
  edTA006 = Make<TDBEdit>(this, tbsHead2, "edTA006", "", 88, 12, 400, 22);
  const std::pair<TDBEdit*, const char*> fields[] = {{edTA001, "TA001"}, {edTA002, "TA002"},
                                                     {edTA003, "TA003"}, {edTA004, "TA004"},
                                                     {edTA005, "TA005"}, {edTA006, "TA006"}};
  // Only the field names are set here; the data source follows in FormCreate, because the data
  // module does not exist yet.
  for (auto [edit, field] : fields) edit->SetDataField(field);
  miBody = new TMenuItem(this);
  miBody->SetName("miBody");
  miBody->SetCaption("单身(&B)");
  miBody->SetShortCut(ShortCut(VK_F9, {}));
  miBody->OnClick = TNotifyEvent(this, &TfrmSingle50Test::miBodyClick);
  miData->Add(miBody);
  OnCreate = TNotifyEvent(this, &TfrmSingle50Test::FormCreate);
}

void TfrmSingle50Test::FormCreate(TObject* Sender) {
  // The program window makes its data module before the levels' creation code.
  DataModule = CreateDataModule<TdmSingle50Test>(this);
  // Dm() needs the data module created just above, so this loop cannot move before it.
  for (TDBEdit* edit : {edTA001, edTA002, edTA003, edTA004, edTA005, edTA006})
    edit->SetDataSource(Dm()->dsMain);
  KeyCombo = edTA001;
  FirstEdit = edTA005;
  TfrmSingle::FormCreate(Sender);
}

// Stops when the inherited start fails, so no body window is made. It also needs the body's link
// to qryBody, which exists only after the head has been opened.
bool TfrmSingle50Test::Initialize(const Variant& Params) {
  if (!TfrmSingle::Initialize(Params)) return false;
  // The body window lives as long as the head window, once the data is open.
  if (Dm() != nullptr && Dm()->dsBody->DataSet()->DataSetField() != nullptr)
    BodyWindow = static_cast<TfrmBody50Test*>(CreateForm(TfrmBody50Test::StaticClass(), this));
  return true;
}

// Sets the built-in texts first, then lets the inherited code apply the dictionary, and builds the
// grid columns last so that their titles pick up renamed labels.
void TfrmSingle50Test::InitControls() {
  const bool english = SameText(Trim(LangType), "ENG");
  for (const TLabelText& t : kLabels) {
    if (auto* label = As<TLabel>(FindComponent(AnsiString("lbl") + t.Field)))
      label->SetCaption(english ? t.English : t.Chinese);
    if (TField* field = Dm() != nullptr ? Dm()->cdsMain->FindField(t.Field) : nullptr)
      field->SetDisplayLabel(english ? t.English : t.Chinese);
  }
  // Define already gave tbsHead2 and miBody their Chinese captions, so only English needs a change
  // here.
  if (english) {
    tbsHead1->SetCaption("Details");
    tbsHead2->SetCaption("Other");
    tbsBrowse->SetCaption("Browse");
    miBody->SetCaption("&Body lines");
  }
  // The dictionary (levels and program) follows and may rename them; the
  // browse grid keeps the labels as its titles (a reopened head has new
  // fields).
  TfrmSingle::InitControls();
  gdHead->Selected()->Clear();
  for (const auto& [column, width] :
       {std::pair{"TA001", "6"}, std::pair{"TA002", "14"}, std::pair{"TA003", "10"}, std::pair{"TA004", "7"},
        std::pair{"TA005", "28"}}) {
    // A column whose field is not found is titled with the field name itself. TA006 has no browse
    // column.
    TField* field = Dm() != nullptr ? Dm()->cdsMain->FindField(column) : nullptr;
    gdHead->Selected()->Add(AnsiString(column) + "\t" + width + "\t" +
                            (field != nullptr ? field->DisplayLabel() : AnsiString(column)));
  }
}

bool TfrmSingle50Test::PrintRecord() {
  // Noted before the inherited call, so the attempt is recorded whatever printing returns.
  Calls.push_back("print");
  return TfrmSingle::PrintRecord();
}

// Shows the same window on each click, and does nothing when Initialize made none.
void TfrmSingle50Test::miBodyClick(TObject* Sender) {
  if (BodyWindow != nullptr) BodyWindow->ShowModal();
}

}  // namespace dizo::test
