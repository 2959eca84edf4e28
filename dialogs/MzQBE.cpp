/*
 * Lets the user put together a query and turns it into a where condition and a sort order. Prepare
 * binds the dialog to a dataset and table, and PrepareBody adds the body table; both come before
 * showing. DoCondition reads the active page and leaves its results in LastWhere,
 * LastWhereWithBody and lastOrderBy_, from which Execute, GetCondition and GetWhereText answer.
 * The first page is a condition grid, or rows of key filters when EDITION is 50, while the
 * advanced pages supply free text from Memo1 and Memo2. Checking chkBody opens the body page and
 * brings the body condition into the result.
 */
#include "dialogs/MzQBE.h"

#include "controls/LabelledEdits.h"
#include "controls/StringAlignGrid.h"
#include "forms/frmRadical.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Hints.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Keys.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TQBEForm)
VCL_FORM_DEFINITION(TQBEForm, Define)
VCL_PUBLISHED(TQBEForm) {
  Method("DoCondition", &TQBEForm::DoCondition);
  Method("FormCreate", &TQBEForm::FormCreate);
  Method("FormShow", &TQBEForm::FormShow);
  Method("FormActivate", &TQBEForm::FormActivate);
  Method("BbAssignClick", &TQBEForm::BbAssignClick);
  Method("BbAssign2Click", &TQBEForm::BbAssign2Click);
}

namespace {

constexpr const char* kSection = "TQBEForm";
constexpr int kTopBarHeight = 33;

// The default message lines; the language packages replace them.
constexpr const char* kDefaultMessages =
    "请输入条件值!\r\n"
    "保存查询方案失败!\r\n"
    "方案名\r\n"
    "保存日期\r\n"
    "开启查询方案失败!\r\n"
    "是否删除查询方案: \r\n"
    "日期输入错误!\r\n"
    "年月输入错误!\r\n"
    "方案名不可空白!\r\n"
    "方案名不可超过20个字!\r\n"
    "已有相同的方案名!\r\n"
    "修改方案名失败!";

}  // namespace

void TRecordInfoList::Add(const AnsiString& Name, std::unique_ptr<TRecordInfo> Info) {
  // The list takes over the record. Info must not be null, because FindByLabel dereferences it
  // untested.
  entries_.push_back({Name, std::move(Info)});
}

const TRecordInfo* TRecordInfoList::FindByLabel(const AnsiString& Label) const {
  // Case is ignored and the first match wins. The list keeps ownership, so the pointer must not be
  // used once the list has been cleared, as Prepare does.
  for (const TEntry& e : entries_)
    if (SameText(e.Info->Label, Label)) return e.Info.get();
  return nullptr;
}

TQBEForm::TQBEForm(TComponent* AOwner) : TMzForm(AOwner) {}

TQBEForm::~TQBEForm() = default;

void TQBEForm::Define() {
  SetName("QBEForm");
  SetCaption("设置查询条件");
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  KeyPreview = true;
#if EDITION == 50
  SetClientWidth(404);
#else
  SetClientWidth(800);
#endif
  SetClientHeight(470);
  OnCreate = TNotifyEvent(this, &TQBEForm::FormCreate);
  OnShow = TNotifyEvent(this, &TQBEForm::FormShow);
  OnActivate = TNotifyEvent(this, &TQBEForm::FormActivate);
  OnClose = TCloseEvent(this, &TQBEForm::FormClose);
  // DefineBars places the buttons from ClientWidth, so the width must be set by now: at 800 they
  // start at 600 and 700, at 404 at 204 and 304.
  DefineBars();
#if EDITION != 50
  DefineSchemePanel();
#endif
  PageControl1 = new TPageControl(this);
  PageControl1->SetName("PageControl1");
  PageControl1->SetParent(this);
  PageControl1->SetAlign(vcl::alClient);
  PageControl1->OnChange = TNotifyEvent(this, &TQBEForm::PageControl1Change);
#if EDITION == 50
  DefineKeyFilterPage();
#else
  DefineGridPage();
#endif
  DefineAdvancedPage();
  DefineBodyPage();
  TabSheet30 = new TTabSheet(this);
  TabSheet30->SetName("TabSheet30");
  TabSheet30->SetPageControl(PageControl1);
  TabSheet30->SetCaption("条件设置");
  TabSheet30->SetTabVisible(false);
  // The body page stays hidden until chkBody is checked; see ShowBodyPage.
  TabSheet3->SetTabVisible(false);
  PageControl1->SetActivePage(TabSheet1);

#if EDITION != 50
  moMsgLNG = PlaceControl<TMemo>(this, this, "moMsgLNG", 0, 0, 10, 10);
  moMsgLNG->SetVisible(false);
#endif
  // Data-aware controls need a field to edit, so each advanced page gets a dataset of its own with
  // a "QBE" column for the value being entered.
  auto makeTemp = [this](const char* name, const char* sourceName, TClientDataSet*& cds, TDataSource*& ds) {
    cds = new TClientDataSet(this);
    cds->SetName(name);
    cds->FieldDefs().Add("QBE", ftString, 255);
    ds = new TDataSource(this);
    ds->SetName(sourceName);
    ds->SetDataSet(cds);
  };
  makeTemp("cdsTemp", "dsTemp", cdsTemp, dsTemp);
  makeTemp("cdsTemp2", "dsTemp2", cdsTemp2, dsTemp2);
#if EDITION == 50
  for (int i = 0; i < KeyFilterRows; ++i) {
    // Each key filter row edits a column of its own, K1 for row 0, K2 for row 1 and so on.
    cdsTemp->FieldDefs().Add("K" + IntToStr(i + 1), ftString, 255);
    edKeyValue[i]->SetDataSource(dsTemp);
    edKeyValue[i]->SetDataField("K" + IntToStr(i + 1));
  }
#endif
  for (TwwDBComboBox* combo : {cboValue, cboValue2}) {
    combo->SetDataSource(combo == cboValue ? dsTemp : dsTemp2);
    combo->SetDataField("QBE");
  }
  for (TDBCheckBox* check : {ckbValue, ckbValue2}) {
    check->SetDataSource(check == ckbValue ? dsTemp : dsTemp2);
    check->SetDataField("QBE");
  }
}

void TQBEForm::DefineBars() {
  Panel2 = PlaceControl<TPanel>(this, this, "Panel2", 0, 0, ClientWidth(), kTopBarHeight);
  Panel2->SetAlign(vcl::alTop);
  Panel2->SetCaption("");
#if EDITION == 50
  // A plain combo box with a label of its own.
  Label2 = PlaceControl<TLabel>(this, Panel2, "Label2", 8, 9, 110, 16);
  Label2->SetCaption("总信息笔数限制");
  cbTopRow = PlaceControl<TMzComboBox>(this, Panel2, "cbTopRow", 124, 6, 90, 21);
  cbTopRow->SetCaption("");
#else
  cbTopRow = PlaceControl<TMzComboBox>(this, Panel2, "cbTopRow", 130, 6, 90, 21);
  cbTopRow->SetCaption("总信息笔数限制");
  cbTopRow->SetLabelPosition(lpLeft);
#endif
  for (const char* n : {"500", "0", "100", "200", "1000", "1500"}) cbTopRow->Items()->Add(n);
  cbTopRow->SetText("500");
  cbTopRow->OnKeyPress = TKeyPressEvent(this, &TQBEForm::cbTopRowKeyPress);

  const int width = ClientWidth();
  Panel1 = PlaceControl<TPanel>(this, this, "Panel1", 0, 430, width, 40);
  Panel1->SetAlign(vcl::alBottom);
  Panel1->SetCaption("");
  BBOK = PlaceControl<TBitBtn>(this, Panel1, "BBOK", width - 200, 7, 90, 26);
  BBOK->SetCaption("确定(&O)");
  BBOK->ModalResult = mrOk;
  BBOK->OnClick = TNotifyEvent(this, &TQBEForm::BBOKClick);
  BBCancel = PlaceControl<TBitBtn>(this, Panel1, "BBCancel", width - 100, 7, 90, 26);
  BBCancel->SetCaption("取消(&C)");
  BBCancel->ModalResult = mrCancel;
  BBCancel->Cancel = true;
}

AnsiString TQBEForm::PackageText(const AnsiString& Key, const AnsiString& Default) {
  AnsiString text;
  GetLangString(kSection, Key, text, false, Default);
  // The package gives the interface's encoding; the dialog's own texts stay
  // in the program's until its one-time conversion.
  return RevertUI(text);
}

void TQBEForm::FormCreate(TObject* Sender) {
  TMzForm::FormCreate(Sender);
#if EDITION == 50
  // Edition 5.0 takes no texts of its own from the language packages.
  return;
#endif
  // MsgLine fetches these by position, so a package's text has to keep the order of the default
  // lines.
  moMsgLNG->Lines()->SetText(PackageText("moMsgLngLines", kDefaultMessages));
  const char* headers[3][2] = {{"Cells00", "查询字段"}, {"Cells10", "操作符"}, {"Cells20", "条件"}};
  // The digits in the keys are column and then row: "Cells20" is column 2 of header row 0.
  for (int c = 0; c < 3; ++c) sg1->SetCells(c, 0, PackageText(headers[c][0], headers[c][1]));
  const AnsiString text = PackageText("C_Operators", C_Operators);
  SetGridCellControl(sg1, 1, -1, true, text, 3);
  // The advanced pages offer the same operators but IN, by the same labels.
  const std::vector<AnsiString> operators = SplitLines(text);
  for (TComboBox* combo : {CbOperator, CbOperator2}) {
    // A package text with fewer than nine operators leaves the combos with the items they already
    // have.
    if (operators.size() < 9) break;
    combo->Items()->Clear();
    // Only the part before the tab is shown: a line "equal\t=" would add "equal". A line without a
    // tab is added whole.
    for (size_t i = 0; i < 9; ++i) combo->Items()->Add(operators[i].substr(0, operators[i].find('\t')));
    combo->SetItemIndex(0);
  }
  SetGridCellControl(sg1, 3, -1, true, "AND\r\nOR", 3);
  SetupSchemeColumns();
}

AnsiString TQBEForm::MsgLine(int i) const {
  // Edition 5.0 creates no message memo, so there each message is empty; an index out of range
  // gives an empty text too.
  if (moMsgLNG == nullptr) return AnsiString();
  TStrings* lines = moMsgLNG->Lines();
  return i >= 0 && i < lines->Count() ? (*lines)[i] : AnsiString();
}

TfrmRadical* TQBEForm::Window() const { return As<TfrmRadical>(Owner()); }

AnsiString TQBEForm::UIText(const AnsiString& Text) const {
  // UIText and RevertUI are opposite directions of the interface conversion, as DataText and
  // RevertData are of the data conversion.
  return VarToStr(MzConverter->ConvertUIValue(Variant(Text)));
}
AnsiString TQBEForm::RevertUI(const AnsiString& Text) const {
  return VarToStr(MzConverter->RevertUIValue(Variant(Text)));
}
AnsiString TQBEForm::DataText(const AnsiString& Text) const {
  return VarToStr(MzConverter->ConvertDataValue(Variant(Text)));
}
AnsiString TQBEForm::RevertData(const AnsiString& Text) const {
  return VarToStr(MzConverter->RevertDataValue(Variant(Text)));
}

void TQBEForm::ShowError(const AnsiString& Text) { MessageDlg(Text, mtError, {mbOK}); }

// ---------------------------------------------------------------------------
// Binding

void TQBEForm::Prepare(TDataSet* DataSet, const AnsiString& TableName, const AnsiString& KeyFields,
                       const AnsiString& SelectList, bool HideTopRows) {
#if EDITION == 50
  // The dialog converts with its window's language-conversion object.
  if (auto* owner = As<TMzForm>(Owner())) SetConverterObject(owner->GetConverterObject());
#endif
  dataSet_ = DataSet;
  tableName_ = TableName;
  keyFields_ = KeyFields;
#if EDITION != 50
  selectList_ = Trim(SelectList);
  // For this table a fixed list takes the place of the caller's SelectList.
  if (SameText(TableName, "ATTACH"))
    selectList_ =
        "MZTMA.MA002 UserName, ADM.MB002 ProgName, VAD.MB002 CompanyName, DMS.Status, DMS.DocName, "
        "DMS.DocType, DMS.Description";
#endif
  FillFieldLists();
  Panel2->SetVisible(!HideTopRows);
  // The dialog loses the bar's height once, however often it is prepared.
  if (HideTopRows != topBarHidden_) {
    // Calls with true, true and false shrink the form by 33, leave it alone, and then give the 33
    // back.
    SetHeight(Height() + (HideTopRows ? -kTopBarHeight : kTopBarHeight));
    topBarHidden_ = HideTopRows;
  }
  // Hiding the top bar takes the body filter away as well, and PrepareBody respects that by
  // testing Panel2.
  if (HideTopRows) chkBody->SetVisible(false);
  PageControl1->SetActivePage(TabSheet1);
#if EDITION == 50
  FillKeyFilterRows();
  // The flag guards against a second conversion of texts that are already converted when the
  // dialog is prepared again.
  if (!textsConverted_) {
    MzConverter->ConvertFormExcept(this, Variant(), true);
    textsConverted_ = true;
  }
  return;
#endif
  // Entries from an earlier Prepare are dropped before the new table's fields are read.
  recordInfos_.Clear();
  LoadSchemes();
  FillFieldInfo();
  if (!textsConverted_) {
    MzConverter->ConvertFormExcept(this, Variant(), true);
    // The header row is drawn in the grid's fixed font, which the
    // conversion does not reach: it takes the converted font's character set.
    sg1->FixedFont()->SetCharset(sg1->Font()->Charset());
    textsConverted_ = true;
  }
  // The key rows are filled after the conversion, so the values put into them do not go through
  // it.
  PrefillKeyRows();
}

void TQBEForm::PrepareBody(TDataSet* DataSet, const AnsiString& BodyTable, const AnsiString& BodyKeyFields,
                           const AnsiString& BodySelectList, const AnsiString& BodyJoins) {
  bodyDataSet_ = DataSet;
  bodyTable_ = BodyTable;
  bodyKeyFields_ = BodyKeyFields;
#if EDITION != 50
  // Edition 5.0 offers no select-list expressions and counts the body
  // lines without the joins of the body's select statement.
  bodySelectList_ = Trim(BodySelectList);
  if (!Trim(BodyJoins).empty()) bodyJoins_ = BodyJoins;
#endif
  bodyPrepared_ = true;
  // This relies on Prepare having run, since Prepare decides whether Panel2 is visible.
  chkBody->SetVisible(Panel2->Visible());
  FillBodyFieldLists();
}

// ---------------------------------------------------------------------------
// Record limit

int TQBEForm::GetTopRows() { return StrToIntDef(Trim(cbTopRow->Text()), 500); }

void TQBEForm::SetTopRows(int N) {
  const AnsiString text = IntToStr(N);
  // A limit missing from the list is added at the top: SetTopRows(300) inserts "300" at index 0
  // and selects it.
  int index = cbTopRow->Items()->IndexOf(text);
  if (index < 0) {
    cbTopRow->Items()->Insert(0, text);
    index = 0;
  }
  cbTopRow->SetItemIndex(index);
  cbTopRow->SetText(text);
}

void TQBEForm::cbTopRowKeyPress(TObject* Sender, char& Key) {
  // Digits and Backspace pass; other characters are dropped before they reach the combo.
  if (Key != '\b' && (Key < '0' || Key > '9')) Key = 0;
}

// ---------------------------------------------------------------------------
// Results

void TQBEForm::DoCondition(TObject* Sender) {
  if (PageControl1->ActivePage() == TabSheet1) {
#if EDITION == 50
    LastWhere = BuildKeyFilterWhere();
#else
    // A cell still being edited is written back first, or the value typed last would be missing
    // from the condition.
    if (sg1->EditorMode()) sg1->UpdateText();
    LastWhere = BuildGridCondition();
#endif
    // The grid has no body condition: an earlier body condition is not
    // carried into this result.
    LastWhereWithBody = LastWhere;
    // This page offers no sort order. Clearing the old one makes Execute fall back on the key
    // fields.
    lastOrderBy_.clear();
    return;
  }
  if (!chkBody->Checked()) {
    LastWhere = Memo1->Lines()->Text();
    LastWhereWithBody = LastWhere;
  } else {
    LastWhere = Trim(Memo1->Lines()->Text());
    TBodyQuery q;
    q.HeadTable = tableName_;
    q.HeadKeys = keyFields_;
    q.BodyTable = bodyTable_;
    q.BodyKeys = bodyKeyFields_;
    q.BodyJoin = bodyJoins_;
    // The database settings come from the owner window; under another kind of owner the query
    // keeps its defaults.
    if (TfrmRadical* window = Window()) {
      q.DatabaseID = window->DatabaseID;
      q.NoDatabasePrefix = window->NoDatabasePrefix;
    }
    // LastWhere keeps the head condition alone, while the combined text goes into
    // LastWhereWithBody, so both remain available.
    LastWhereWithBody = BuildBodyCondition(q, LastWhere, Trim(Memo2->Lines()->Text()));
  }
  std::vector<TSortField> sort;
  for (int i = 0; i < ListBox2->Items()->Count(); ++i) {
    const AnsiString item = (*ListBox2->Items())[i];
    const size_t tab = item.find('\t');
    // An item holds a label, a tab and a field name: "Name\tMA002" sorts by "MA002". Without a tab
    // the whole item is taken as the name.
    sort.push_back({tab == AnsiString::npos ? item : item.substr(tab + 1), ListBox2->Checked(i)});
  }
#if EDITION == 50
  lastOrderBy_ = BuildFieldNameOrderBy(sort);
#else
  lastOrderBy_ = BuildOrderBy(sort, tableName_, selectList_);
#endif
}

void TQBEForm::BBOKClick(TObject* Sender) {
  // A condition that cannot be built keeps the dialog open with the reason.
  try {
    DoCondition(Sender);
  } catch (const EQueryCondition& e) {
    // This takes back the mrOk that the button has set on the form.
    SetModalResult(mrNone);
    ShowError(e.Message);
  } catch (const EAbort&) {
    // EAbort is the silent exception, so the dialog stays open without a further message.
    SetModalResult(mrNone);
  }
}

bool TQBEForm::Execute(AnsiString& Where, AnsiString& OrderBy) {
  // The conditions are not built again afterwards: BBOKClick has built them before the dialog
  // could close with mrOk.
  if (ShowModal() != mrOk) return false;
  OrderBy = Trim(lastOrderBy_).empty() ? keyFields_ : lastOrderBy_;
  // The choice also holds after OK on the first page, where DoCondition makes both texts equal.
  Where = RevertUI(chkBody->Checked() ? LastWhereWithBody : LastWhere);
  return true;
}

void TQBEForm::GetCondition(AnsiString& Where, AnsiString& OrderBy) {
  // Nothing is shown here, and an EQueryCondition goes through to the caller, unlike in BBOKClick.
  DoCondition(this);
  const bool grid = PageControl1->ActivePage() == TabSheet1;
  Where = RevertUI(!grid && chkBody->Checked() ? LastWhereWithBody : LastWhere);
  // An empty order stays empty here, whereas Execute puts the key fields in its place.
  OrderBy = lastOrderBy_;
}

// Returns what the last DoCondition left, neither rebuilt nor reverted from the interface's
// encoding.
void TQBEForm::GetWhereText(AnsiString& Where) { Where = chkBody->Checked() ? LastWhereWithBody : LastWhere; }

// ---------------------------------------------------------------------------
// Showing

void TQBEForm::FormShow(TObject* Sender) {
  TMzForm::FormShow(Sender);
  // The body filter starts unchecked at each show (a message box over the
  // dialog leaves it as the user set it).
  if (chkBody->Visible()) ResetBodyFilter();
#if EDITION == 50
  return;
#endif
  // The field combos' items as high as their text.
  const bool chinese = GetUICodePage() == "936" || GetUICodePage() == "950";
  TBitmap measure;
  measure.Canvas()->Font()->Assign(cboField->Font());
  // Chinese code pages are measured with Chinese characters and get less padding: a text height of
  // 16 gives items of 18 there and 21 elsewhere.
  const int itemHeight = measure.Canvas()->TextHeight(chinese ? "测试" : "Test") + (chinese ? 2 : 5);
  for (TComboBox* combo : {cboField, cboField2}) combo->ItemHeight = itemHeight;
  FitDropDownWidths();
  if (GetUICodePage() == "950") cbTopRow->Style = csDropDown;
}

void TQBEForm::FormActivate(TObject* Sender) {
  // A form is activated again whenever it regains the focus, so just the first time may turn to
  // the first page; later the user's page stays.
  if (activatedOnce_) return;
  activatedOnce_ = true;
  PageControl1->SetActivePage(TabSheet1);
  PageControl1Change(PageControl1);
}

void TQBEForm::FormClose(TObject* Sender, TCloseAction& Action) { HideListHint(); }

void TQBEForm::ResetBodyFilter() {
  // Read before the tab is hidden, because hiding the active page makes the page control move to
  // another one.
  const bool onBody = PageControl1->ActivePage() == TabSheet3;
  // The handler is detached because changing Checked in code fires OnClick, and chkBodyClick would
  // then switch to an advanced page at each show.
  chkBody->OnClick = TNotifyEvent();
  chkBody->SetChecked(false);
  chkBody->OnClick = TNotifyEvent(this, &TQBEForm::chkBodyClick);
  TabSheet3->SetTabVisible(false);
  if (onBody) PageControl1->SetActivePage(TabSheet2);
  PageControl1Change(PageControl1);
}

void TQBEForm::ShowBodyPage(bool Show) {
  TabSheet3->SetTabVisible(Show);
  PageControl1->SetActivePage(Show ? TabSheet3 : TabSheet2);
  // Setting the active page in code raises no OnChange, so the handler is called by hand to update
  // the default button and hide the hint.
  PageControl1Change(PageControl1);
}

void TQBEForm::chkBodyClick(TObject* Sender) { ShowBodyPage(chkBody->Checked()); }

void TQBEForm::PageControl1Change(TObject* Sender) {
  // OK is the default button on the advanced pages, not on the grid page.
  BBOK->Default = PageControl1->ActivePage() != TabSheet1;
  HideListHint();
}

IQueryDialog* NewQBEDialog(TComponent* Owner) {
  // Owner should be the querying window: Window() and, in edition 5.0, Prepare look it up through
  // Owner().
  return static_cast<TQBEForm*>(CreateForm(TQBEForm::StaticClass(), Owner));
}

}  // namespace dizo
