/*
 * Builds and drives the entry window of an engineering change order, with head fields bound to the
 * data module's cdsMain above a grid of body lines bound to cdsBody1. Define creates the controls
 * without data; FormCreate then creates the data module and binds them before the inherited
 * creation runs. Initialize adds the component-line and loss-line windows, and requests meant for
 * those windows are passed on through cached interface casts that may answer nullptr. Key handlers
 * lead from the focused control to the field's look-up, while system values decide which controls
 * and columns stay visible. EDITION selects one of two head pages at compile time and switches
 * several rules.
 */
#include "module/frmDizo27.h"

#include <algorithm>

#include "controls/DBLabel.h"
#include "controls/F2Button.h"
#include "controls/FDBGrid.h"
#include "controls/LabelledEdits.h"
#include "module/Dizo27Details.h"
#include "module/Dizo27View.h"
#include "platform/db/DataModule.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/MzLookup.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"
#include "platform/vcl/wwDBComboDlg.h"
#include "platform/vcl/wwDBGrid.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmDizo27)
VCL_FORM_DEFINITION(TfrmDizo27, Define)
VCL_PUBLISHED(TfrmDizo27) {
  Method("FormCreate", &TfrmDizo27::FormCreate);
  Method("edTA004KeyPress", &TfrmDizo27::edTA004KeyPress);
  Method("btnFootClick", &TfrmDizo27::btnFootClick);
  Method("btnTB104Click", &TfrmDizo27::btnTB104Click);
  Method("gdBody1KeyPress", &TfrmDizo27::gdBody1KeyPress);
}

namespace {

// The text shown when a look-up provider cut its rows.
constexpr const char* kOverLimitText =
    "此查询中数据过多，开窗限制了返回笔数，如没有找到你要的结果请开窗重新查询。";
// The version stamps of the window's revisions, oldest first: the last stays.
constexpr const char* kVersionStamps[] = {"880317-0.00.00", "880621-0.00.01", "880809-0.00.01",
                                          "880927-0.00.01", "881124-0.00.01", Dizo27VersionStamp};
// The captions of the item-before-change dialog, by line.
constexpr const char* kItemCaptions[] = {"主件品号", "品名", "规格",   "单位",    "小单位",
                                         "标准批量", "版本", "工单别", "子件关系"};

// Places of the head page: three label-and-edit columns, rows 30 apart.
constexpr int kColumn1 = 110, kColumn2 = 450, kColumn3 = 710, kRow = 30, kTop = 12, kEditHeight = 22;

// Owner frees the control, so the callers keep plain pointers and never delete them. T must be
// constructible from the owner alone.
template <class T>
T* Make(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
        int Height = kEditHeight) {
  auto* c = new T(Owner);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

// Left is the left edge of the edit itself; the caption hangs to the left of it, so the columns
// must leave room there. Row counts from 0: row 2 lies at 12 + 2 * 30 = 72.
template <class T>
T* MakeLabelled(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption, int Left,
                int Row, int Width) {
  T* c = Make<T>(Owner, Parent, Name, Left, kTop + Row * kRow, Width);
  c->SetCaption(Caption);
  c->SetLabelPosition(lpLeft);
  return c;
}

// A head control that shows a value the user does not type.
void MakeReadOnly(TWinControl* Control, bool ButtonFace) {
  // Edits and combo boxes of different classes come through here, so the property is set by name,
  // and only where the class publishes it.
  if (IsPublishedProp(Control, "ReadOnly")) SetOrdProp(Control, "ReadOnly", 1);
  Control->SetTabStop(false);
  if (ButtonFace) Control->SetColor(clBtnFace);
}

void SetHints(TControl* Control, const char* Hint) {
  Control->SetHint(Hint);
  Control->SetShowHint(true);
}

// With the map list on, InfoPower splits each line at a tab into the text shown and the value
// stored, so Lines must come in that form. The drop-down-list style keeps the user from typing a
// value outside the list.
void FillList(TwwDBCustomComboBox* Combo, const std::vector<AnsiString>& Lines) {
  Combo->SetMapList(true);
  Combo->Style = csDropDownList;
  for (const AnsiString& line : Lines) Combo->Items()->Add(line);
}

// Whether the control is the grid or lies inside it.
bool InControl(const TControl* Control, const TControl* Grid) {
  // The walk starts at Control itself, so the grid counts as inside itself, and an editor placed
  // on the grid is found through its parents. A null Control answers false.
  for (const TControl* c = Control; c != nullptr; c = c->Parent())
    if (c == Grid) return true;
  return false;
}

// Insert counts as editing, so a new line that is not yet stored is posted by the callers just
// like a changed one.
bool Editing(TDataSet* DataSet) { return DataSet->State() == dsEdit || DataSet->State() == dsInsert; }

}  // namespace

TfrmDizo27::TfrmDizo27(TComponent* AOwner) : TfrmDouble(AOwner) {}
TfrmDizo27::~TfrmDizo27() = default;

#if EDITION == 50
// The head page: plain data-aware edits, each with the data label that
// focuses it, and look-up buttons beside the type, the date and the texts.
void TfrmDizo27::DefineHeadPage() {
  TWinControl* page = tbsHead1;
  // The edit is made before its label because the label needs it as its focus control. Label is a
  // reference to the window's own member, which this call fills.
  auto edit = [this, page](TDBLabel*& Label, const char* LabelName, const char* Caption, const char* Name,
                           const char* Field, int Left, int Row, int Width) {
    auto* e = Make<TDBEdit>(this, page, Name, Left, kTop + Row * kRow, Width);
    e->SetDataField(Field);
    Label = Make<TDBLabel>(this, page, LabelName, 0, 0, 80, 16);
    Label->SetCaption(Caption);
    Label->SetFocusControl(e);
    return e;
  };
  // Edit must already exist when this is called, so each button below follows the edit it serves.
  auto button = [this, page](const char* Name, TWinControl* Edit, const char* Hint, int Glyph) {
    auto* b = Make<TF2Button>(this, page, Name, 0, 0, kEditHeight, kEditHeight);
    b->SetF2Control(Edit);
    b->SetGlyphIndex(Glyph);
    SetHints(b, Hint);
    return b;
  };
  edTA001 = edit(lblTA001, "lblTA001", "变更单别", "edTA001", "TA001", kColumn1, 0, 110);
  SetHints(edTA001, "[F2]单别信息查询");
  btnTA001 = button("btnTA001", edTA001, "单别信息查询", 8);
  // The name of the type starts at 110 + 116 + 22 = 248, past the 110 wide edit and the width of a
  // look-up button.
  txtTA001C = Make<TDBText>(this, page, "txtTA001C", kColumn1 + 116 + kEditHeight, kTop + 3, 200, 16);
  txtTA001C->SetDataField("TA001C");
  edTA002 = edit(lblTA002, "lblTA002", "变更单号", "edTA002", "TA002", kColumn2, 0, 120);
  edTA009 = edit(DBLabel2, "DBLabel2", "单据日期", "edTA009", "TA009", kColumn3, 0, 100);
  SetHints(edTA009, "[F2]日期快手");
  btnTA003 = button("btnTA003", edTA009, "日期快手", 9);

  edTA003 = edit(lblTA003, "lblTA003", "变更日期", "edTA003", "TA003", kColumn1, 1, 110);
  // The change date is greyed as well as locked, because it is the confirm date field (see
  // InitDefaults) and not typed. The other locked controls of the page keep their normal colour.
  MakeReadOnly(edTA003, true);
  edTA004 = edit(lblTA004, "lblTA004", "紧急", "edTA004", "TA004", kColumn2, 1, 30);
  edTA004->OnKeyPress = TKeyPressEvent(this, &TfrmDizo27::edTA004KeyPress);
  edTA008 = edit(DBLabel1, "DBLabel1", "打印", "edTA008", "TA008", kColumn3, 1, 50);
  MakeReadOnly(edTA008, false);

  edTA005 = edit(lblTA005, "lblTA005", "变更原因", "edTA005", "TA005", kColumn1, 2, 636);
  edTA006 = edit(lblTA006, "lblTA006", "备注", "edTA006", "TA006", kColumn1, 3, 636);
  for (TDBEdit* e : {edTA005, edTA006}) SetHints(e, "[F2]常用语查询");
  btnTA005 = button("btnTA005", edTA005, "常用语查询", 11);
  btnTA006 = button("btnTA006", edTA006, "常用语查询", 11);

  edTA010 = edit(DBLabel3, "DBLabel3", "审核者", "edTA010", "TA010", kColumn1, 4, 80);
  MakeReadOnly(edTA010, false);
  edTA010C = Make<TDBEdit>(this, page, "edTA010C", kColumn1 + 86, kTop + 4 * kRow, 150);
  edTA010C->SetDataField("TA010C");
  MakeReadOnly(edTA010C, false);
  cboTA011 = Make<TwwDBComboBox>(this, page, "cboTA011", kColumn2, kTop + 4 * kRow, 160);
  cboTA011->SetDataField("TA011");
  FillList(cboTA011, SignOffStatusItems(false));
  MakeReadOnly(cboTA011, false);
  lblTA011 = Make<TDBLabel>(this, page, "lblTA011", 0, 0, 80, 16);
  lblTA011->SetCaption("签核状态");
  lblTA011->SetFocusControl(cboTA011);
  edTA012 = edit(lblTA012, "lblTA012", "传送次数", "edTA012", "TA012", kColumn3, 4, 50);
  MakeReadOnly(edTA012, false);

  // Only the controls the user enters are numbered, in the order of entry and not of creation: the
  // document date comes before the urgent mark. The locked ones have lost their tab stop in
  // MakeReadOnly.
  int order = 0;
  for (TWinControl* c :
       std::initializer_list<TWinControl*>{edTA001, edTA002, edTA009, edTA004, edTA005, edTA006})
    c->SetTabOrder(order++);
}

#else
// The head page: labelled edits and the look-up combo of the type, three
// columns of them.
void TfrmDizo27::DefineHeadPage() {
  TWinControl* page = tbsHead1;
  // The type's combo gets a separate label. It starts at 110 - 104 = 6 and is 100 wide, so it ends
  // 4 pixels before the combo; InitControls restores that gap once the label's real width is
  // known.
  lblTA001 = Make<TLabel>(this, page, "lblTA001", kColumn1 - 104, kTop + 3, 100, 16);
  lblTA001->SetCaption("变更单别");
  edTA001 = Make<TMzBtnDBCombo>(this, page, "edTA001", kColumn1, kTop, 110);
  edTA001->SetDataField("TA001");
  SetHints(edTA001, "[F2]单别信息查询");
  edTA001->SetButtonHint("单别信息查询");
  lblTA001->FocusControl = edTA001;
  txtTA001C = Make<TDBText>(this, page, "txtTA001C", kColumn1 + 116, kTop + 3, 200, 16);
  txtTA001C->SetDataField("TA001C");
  edTA002 = MakeLabelled<TMzDBEdit>(this, page, "edTA002", "变更单号", kColumn2, 0, 120);
  edTA002->SetDataField("TA002");
  edTA009 = MakeLabelled<TMzBtnDBEdit>(this, page, "edTA009", "单据日期", kColumn3, 0, 100);
  edTA009->SetDataField("TA009");
  SetHints(edTA009, "[F2]日期快手");
  edTA009->SetButtonHint("日期快手");
  edTA009->SetGlyphIndex(9);

  edTA003 = MakeLabelled<TMzDBEdit>(this, page, "edTA003", "变更日期", kColumn1, 1, 110);
  edTA003->SetDataField("TA003");
  MakeReadOnly(edTA003, true);
  edTA004 = MakeLabelled<TMzDBEdit>(this, page, "edTA004", "紧急", kColumn2, 1, 30);
  edTA004->SetDataField("TA004");
  edTA004->OnKeyPress = TKeyPressEvent(this, &TfrmDizo27::edTA004KeyPress);
  edTA008 = MakeLabelled<TMzDBEdit>(this, page, "edTA008", "打印", kColumn3, 1, 50);
  edTA008->SetDataField("TA008");
  MakeReadOnly(edTA008, false);

  edTA005 = MakeLabelled<TMzBtnDBEdit>(this, page, "edTA005", "变更原因", kColumn1, 2, 660);
  edTA005->SetDataField("TA005");
  edTA006 = MakeLabelled<TMzBtnDBEdit>(this, page, "edTA006", "备注", kColumn1, 3, 660);
  edTA006->SetDataField("TA006");
  for (TMzBtnDBEdit* edit : {edTA005, edTA006}) {
    SetHints(edit, "[F2]常用语查询");
    edit->SetButtonHint("常用语查询");
    edit->SetGlyphIndex(11);
  }

  edTA010 = MakeLabelled<TMzDBEdit>(this, page, "edTA010", "审核者", kColumn1, 4, 80);
  edTA010->SetDataField("TA010");
  MakeReadOnly(edTA010, false);
  edTA010C = Make<TDBEdit>(this, page, "edTA010C", kColumn1 + 86, kTop + 4 * kRow, 150);
  edTA010C->SetDataField("TA010C");
  MakeReadOnly(edTA010C, false);
  cboTA011 = MakeLabelled<TMzDBComboBox>(this, page, "cboTA011", "签核状态", kColumn2, 4, 160);
  cboTA011->SetDataField("TA011");
  FillList(cboTA011, SignOffStatusItems(false));
  MakeReadOnly(cboTA011, false);
  edTA012 = MakeLabelled<TMzDBEdit>(this, page, "edTA012", "传送次数", kColumn3, 4, 50);
  edTA012->SetDataField("TA012");
  MakeReadOnly(edTA012, false);

  // The entry order of the head page.
  int order = 0;
  for (TWinControl* c :
       std::initializer_list<TWinControl*>{edTA001, edTA002, edTA009, edTA004, edTA005, edTA006})
    c->SetTabOrder(order++);
}

#endif

// FormCreate binds exactly these controls to dsMain, so a head control added to the page must be
// added here too or it stays without data. The grid editors are bound separately.
std::vector<TComponent*> TfrmDizo27::HeadDataControls() const {
  return {edTA001, txtTA001C, edTA002, edTA003, edTA004, edTA005, edTA006,
          edTA008, edTA009, edTA010, edTA010C, cboTA011, edTA012};
}

// Runs before there is a data module, so it may only name fields, not touch them; the data sources
// follow in FormCreate. The controls it creates must all exist by then.
void TfrmDizo27::Define() {
  SetName("frmDizo27");
  SetCaption("工程变更单录入作业");
  SetClientWidth(900);
  SetClientHeight(600);
  // The head pages over the body lines; the browse page fills the window.
  pgHead->SetAlign(alTop);
  pgHead->SetHeight(200);
  pgBody->SetActivePage(tbsBody1);

  DefineHeadPage();

  // The grid editors, shown by the grids over their columns.
  auto gridList = [this](TWinControl* Parent, const char* Name, const char* Field,
                         const std::vector<AnsiString>& Lines) {
    auto* combo = Make<TwwDBComboBox>(this, Parent, Name, 0, 0, 120);
    combo->SetDataField(Field);
    combo->SetVisible(false);
    FillList(combo, Lines);
    return combo;
  };
  cboTA011G = gridList(tbsBrowse, "cboTA011G", "TA011", SignOffStatusItems(true));
  cboTA007G = gridList(tbsBrowse, "cboTA007G", "TA007", ConfirmStateItems());
  cboTB004C3G = gridList(tbsBody1, "cboTB004C3G", "TB004C3", ItemAttributeItems(EDITION));
#if EDITION != 50
  // Edition 5.0 has neither the relation nor the approval column's list.
  cboTB019G = gridList(tbsBody1, "cboTB019G", "TB019", RelationItems());
  cboTB013G = gridList(tbsBody1, "cboTB013G", "TB013", ApprovalItems());
#endif
  auto gridLookup = [this](const char* Name, const char* Field, const char* Hint) {
#if EDITION == 50
    auto* combo = Make<TwwDBComboDlg>(this, tbsBody1, Name, 0, 0, 140);
#else
    auto* combo = Make<TMzDBComboDlg>(this, tbsBody1, Name, 0, 0, 140);
    combo->LookupProvider = "pvdF2Win";
    combo->OverLimitText = kOverLimitText;
#endif
    combo->SetDataField(Field);
    combo->SetVisible(false);
    SetHints(combo, Hint);
    // The handler is the base class's own, so the window is passed as that class to pair with it.
    combo->OnCustomDlg = TNotifyEvent(static_cast<TfrmDouble*>(this), &TfrmDouble::BodyCustomDlg);
    return combo;
  };
  cboTB104G = gridLookup("cboTB104G", "TB104",
                         EDITION == 50 ? "[F2]BOM 用量信息查询;[F3]原主件品号信息查询"
                                       : "[F2]BOM 用量信息查询;[F3]原主件品号信息查询 [F11]品号属性查询");
  cboTB004G = gridLookup("cboTB004G", "TB004", "[F2]品号信息查询");
  cboTB009G = gridLookup("cboTB009G", "TB009", "[F2]单别信息查询");
  // Made apart from the look-ups above because it picks a phrase: it needs no look-up provider and
  // has the same class in every edition.
  cboTB010G = Make<TwwDBComboDlg>(this, tbsBody1, "cboTB010G", 0, 0, 200);
  cboTB010G->SetDataField("TB010");
  cboTB010G->SetVisible(false);
  SetHints(cboTB010G, "[F2]常用语查询");
  cboTB010G->OnCustomDlg = TNotifyEvent(static_cast<TfrmDouble*>(this), &TfrmDouble::BodyCustomDlg);
#if EDITION != 50
  // The combo was created by DefineHeadPage, which therefore has to run first. In edition 5.0 the
  // type is a plain edit without these properties.
  edTA001->LookupProvider = "pvdF2Win";
  edTA001->OverLimitText = kOverLimitText;
#endif

  btnTB104 = new TToolButton(this);
  btnTB104->SetName("btnTB104");
  btnTB104->SetParent(ToolBar1);
  btnTB104->ImageIndex = EDITION == 50 ? 20 : 21;
  SetHints(btnTB104, "查询原主件品号信息");
  btnTB104->OnClick = TNotifyEvent(this, &TfrmDizo27::btnTB104Click);

  // The button is not created here: it is the grid's own indicator button, given a name and a
  // click handler.
  btnFoot = gdBody1->IndicatorButton();
  btnFoot->SetName("btnFoot");
  SetHints(btnFoot, "工程变更单子单身");
  btnFoot->OnClick = TNotifyEvent(this, &TfrmDizo27::btnFootClick);
  btnFoot->SetEnabled(false);  // until the component-line window exists
  btnFoot->SetVisible(true);
#if EDITION != 50
  gdBody1->OnKeyPress = TKeyPressEvent(this, &TfrmDizo27::gdBody1KeyPress);
#endif

  // A hidden store of captions, not an editor. ShowItemBeforeChange reads it by line number, so
  // the order of the lines is fixed.
  Memo1 = Make<TMemo>(this, tbsHead1, "Memo1", kColumn3, kTop + 2 * kRow, 100, 40);
  Memo1->SetVisible(false);
  for (const char* caption : EDITION == 50 ? std::vector<const char*>(kItemCaptions, kItemCaptions + 8)
                                           : std::vector<const char*>(std::begin(kItemCaptions), std::end(kItemCaptions)))
    Memo1->Lines()->Add(caption);

  OnCreate = TNotifyEvent(this, &TfrmDizo27::FormCreate);
}

void TfrmDizo27::FormCreate(TObject* Sender) {
  // The data module comes first: the framework's creation works on it.
  DataModule = CreateDataModule<TdmDizo27>(this);
  TdmDizo27* dm = Dm();
  // The controls come from several classes, so the source is set through the property's name
  // rather than through a common base.
  for (TComponent* c : HeadDataControls()) SetObjectProp(c, "DataSource", dm->dsMain);
  for (TComponent* c : {cboTA011G, cboTA007G}) SetObjectProp(c, "DataSource", dm->dsMain);
  if (gdHead->DataSource() == nullptr) gdHead->SetDataSource(dm->dsMain);
  gdBody1->SetDataSource(dm->dsBody1);
  // Two of these combos are not created in edition 5.0, hence the null test below.
  for (TComponent* c : std::initializer_list<TComponent*>{cboTB004C3G, cboTB019G, cboTB013G, cboTB104G,
                                                          cboTB004G, cboTB009G, cboTB010G})
    if (c != nullptr) SetObjectProp(c, "DataSource", dm->dsBody1);
#if EDITION != 50
  // The look-up combos ask the look-up connection and hand-shake with the window.
  for (TMzDBComboDlg* combo : {static_cast<TMzDBComboDlg*>(edTA001), cboTB104G, cboTB004G, cboTB009G}) {
    // The phrase combo cboTB010G is not in this loop because it asks no provider.
    combo->SetRemoteServer(dm->scLookUpData);
    // Both handlers are methods of TfrmRadical, so the events need the window as that class.
    TfrmRadical* root = this;
    combo->OnGetBaseClassParam = TMzGetParamEvent(root, &TfrmRadical::GetBaseClassParam);
    combo->OnSetReturn = TMzSetReturnEvent(root, &TfrmRadical::SetReturn);
  }
#endif
  TfrmDouble::FormCreate(Sender);
  ArrangeToolButtons(ToolBar1);
  for (const char* stamp : kVersionStamps) VersionStamp = stamp;
}

// ---------------------------------------------------------------------------
// Settings and controls

void TfrmDizo27::InitDefaults() {
  // The inherited defaults go first, so that they cannot overwrite the settings below.
  TfrmDouble::InitDefaults();
  TdmDizo27* dm = Dm();
  KeyCombo = edTA001;
  FirstEdit = edTA009;
  ReportProgram = "KTRD31";
  dm->SetKeptFields("TA009");
  dm->SetBodyAutoNumber(true);
  dm->SetAutoKey(true);
  dm->AutoKeyField = "TA002";
  dm->DocDateField = "TA009";
#if EDITION == 50
  // Edition 5.0's twelve decimal groups take the quantities too.
  dm->SetDecimalGroup(0, "CdsFoot:TC020,TC120");
  dm->SetDecimalGroup(3, "CdsBody1:TB008;cdsFoot:TC008,TC009");
#else
  // Lists have the form "dataset:field,field;dataset:field". TC009 belongs to group 0 here but to
  // group 3 in edition 5.0, where that group also takes the quantities. Here the quantities have a
  // list of their own, which includes the loss lines of cdsHand.
  dm->SetDecimalGroup(0, "CdsFoot:TC009,TC020,TC120");
  dm->SetQuantityFields("CdsBody1:TB008;cdsFoot:TC008,TC032;cdsHand:TL005,TL007,TL105;");
#endif
  SetRequiredFields("CdsMain:TA009;CdsBody1:TB104,TB012,TB013;cdsFoot:TC011");
  SetConfirmField("TA007");
  SetConfirmLinkField("TB012");
  SetConfirmDateField("TA003");
  SysFieldGroup1 = "cdsBody1:TB006";
  BodyTitleFields = "TB104,TB004C1";
  DocumentFields = EDITION == 50 ? "cdsBody1:TB104" : "cdsBody1:TB104;cdsFoot:TC005";
  SetFlowField("TA011");
}

// Runs from InitControls and, except in edition 5.0, again after the show, so it has to bear being
// repeated. Controls are only ever hidden here. Columns are hidden first and shown second, so a
// column in both lists ends up visible.
void TfrmDizo27::ApplySysValueLayout() {
  const TSysValueLayout layout =
      SysValueLayout([this](const AnsiString& Name) { return Broker->GetSysValue(Name); }, EDITION);
  for (const AnsiString& name : layout.HiddenControls)
    if (auto* control = As<TControl>(FindComponent(name))) control->SetVisible(false);
  // Column is the name of a data set in the data module and the name of a field. A pair that does
  // not resolve, such as a field missing from this edition, is passed over silently.
  auto show = [this](const std::pair<AnsiString, AnsiString>& Column, bool Visible) {
    auto* dataSet = As<TDataSet>(DataModule->FindComponent(Column.first));
    TField* field = dataSet != nullptr ? dataSet->FindField(Column.second) : nullptr;
    if (field == nullptr) return;
    field->Visible = Visible;
    // Showing needs only the field's flag. A line that hiding removed from a grid's list is not
    // put back by it.
    if (Visible) return;
    // A grid that lists its columns shows a listed field whatever its Visible.
    for (int i = 0; i < ComponentCount(); ++i) {
      auto* grid = As<TwwDBGrid>(Components(i));
      if (grid == nullptr || grid->DataSource() == nullptr || grid->DataSource()->DataSet() != dataSet)
        continue;
      // Each line of the list starts with the field name, followed by a tab and the column's other
      // settings. From a line that starts with "TB006" and a tab, find answers 5 and substr keeps
      // "TB006"; a line without a tab is compared whole.
      TStrings* columns = grid->Selected();
      // Counts down because Delete moves the later lines up; counting upwards would skip the line
      // after a deleted one.
      for (int k = columns->Count() - 1; k >= 0; --k)
        if (SameText(Trim(columns->Get(k).substr(0, columns->Get(k).find('\t'))), Column.second))
          columns->Delete(k);
    }
  };
  for (const auto& column : layout.HiddenColumns) show(column, false);
  for (const auto& column : layout.ShownColumns) show(column, true);
  RefreshGridColumns();
}

void TfrmDizo27::RefreshGridColumns() {
  // A field's visibility reaches a grid when it lays its columns out again;
  // a column is made wide enough for its title in the interface language.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* grid = As<TwwDBGrid>(Components(i));
    if (grid == nullptr || grid->DataSource() == nullptr || grid->DataSource()->DataSet() == nullptr)
      continue;
    const int digit = grid->CharWidth();
    for (TField* field : grid->DataSource()->DataSet()->Fields()) {
      if (!field->Visible) continue;
      // Display widths count characters, so the title's pixels are divided by the character width
      // and rounded up. A title of 100 pixels at 7 per character gives (100 + 6) / 7 = 15, where
      // plain division would give 14 and cut the title.
      const int title = (grid->Canvas()->TextWidth(field->DisplayLabel()) + digit - 1) / digit;
      // Widths only grow, so a column already wider than its title keeps its width.
      if (title > field->DisplayWidth()) field->SetDisplayWidth(title);
    }
    // Called once per grid, after all its fields have their widths.
    grid->LayoutChanged();
  }
}

// The type's label is moved to end 4 pixels before the combo but never past the page's left edge:
// with the combo at 110, a label 120 wide would start at -14 and is held at 0. The system values
// are applied before the inherited step, the masks and the stamp after it.
void TfrmDizo27::InitControls() {
#if EDITION != 50
  // The type's label ends beside its combo in every language.
  lblTA001->SetLeft(std::max(0, edTA001->Left() - 4 - lblTA001->Width()));
#endif
  ApplySysValueLayout();
  TfrmDouble::InitControls();
  // The confirm stamp in the top right corner of the first head page, clear
  // of the labels, which reach into its left corner in a longer language.
  if (ImgConfirm->Parent() == tbsHead1) {
    // On a page 890 wide, a stamp 60 wide goes to 890 - 60 - 5 = 825, which leaves 5 pixels at the
    // right. The anchors set next keep that distance when the page is resized.
    ImgConfirm->SetBounds(tbsHead1->ClientWidth() - ImgConfirm->Width() - 5, 5, ImgConfirm->Width(),
                          ImgConfirm->Height());
    ImgConfirm->SetAnchors({akTop, akRight});
  }
  AnsiString mask;
  // The data module fills the mask through the reference, and both head dates share it.
  Dm()->DateFieldEditMask(mask);
  for (const char* name : {"TA003", "TA009"}) Dm()->cdsMain->FieldByName(name)->EditMask = mask;
  // Any value but "2", an empty one included, hides TB006. The refresh inside ApplySysValueLayout
  // has already run by now, so the grids need another one to take up this change.
  if (Broker->GetSysValue("Sys024") != "2") {
    Dm()->cdsBody1->FieldByName("TB006")->Visible = false;
    RefreshGridColumns();
  }
}

bool TfrmDizo27::Initialize(const Variant& Params) {
  // When the inherited step refuses, neither detail window is created and btnFoot stays disabled,
  // as Define left it.
  if (!TfrmDouble::Initialize(Params)) return false;
  // A window that cannot be created is logged and left out.
  FootWindow = CreateDizo27FF(this);
  // Edition 5.0 has no loss lines.
  if (EDITION != 50) HandWindow = CreateDIZO27HF(this);
  btnFoot->SetEnabled(FootWindow != nullptr);
  return true;
}

void TfrmDizo27::AfterFormShow() {
  TfrmDouble::AfterFormShow();
  // The layout applied by InitControls is the last one in that edition.
  if (EDITION == 50) return;  // no numeric definitions
  // Grid layouts loaded by the show may list columns the system values hide.
  ApplySysValueLayout();
  Dm()->LoadNumericFieldDefs(Broker->GetServerValue("G11_TABLE"));
}

// ---------------------------------------------------------------------------
// Look-ups

void TfrmDizo27::EditBody() {
  // The look-ups call this so that a picked value finds the line open for editing. A line being
  // inserted is left as it is.
  if (!Editing(Dm()->cdsBody1)) Dm()->cdsBody1->Edit();
}

// Control decides only whether the key came from the grid or the head. In the grid the selected
// column then picks the look-up; on the head it is the field name bound to the control. A field
// without a look-up here does nothing further.
void TfrmDizo27::OpenF2Window(Word& Key, TWinControl* Control) {
  TfrmDouble::OpenF2Window(Key, Control);
  if (Control == nullptr || DataModule == nullptr) return;
  TdmDizo27* dm = Dm();
  if (InControl(Control, gdBody1)) {
    // A document the user is not editing is not put into edit by a look-up.
    if (EditState() == 0) return;
    EditBody();
    // Taken from the grid, not from Control, since the focus may be in an editor lying over the
    // column.
    TField* field = gdBody1->SelectedField();
    if (field == nullptr) return;
    if (field->ReadOnly) {
      // Clearing the key marks it as used up, so a read-only column neither opens a window nor
      // hands the key on.
      Key = 0;
      return;
    }
    const AnsiString name = UpperCase(field->FieldName);
    if (name == "TB104")
      OpenLookup(field, "BOMMC", VarArrayOf({}), "01");
    else if (name == "TB009")
      OpenLookup(field, "CMSMQ", VarArrayOf({"51"}), "02");
    else if (name == "TB010")
      PickPhrase(field);
    return;
  }
  if (!IsPublishedProp(Control, "DataField")) return;
  const AnsiString name = UpperCase(GetStrProp(Control, "DataField"));
  // A control bound to a name that cdsMain does not have is ignored.
  TField* field = dm->cdsMain->FindField(name);
  if (field == nullptr) return;
  if (name == "TA001")
    OpenLookup(field, "CMSMQ", VarArrayOf({Integer(41), Broker->UserID}), "01");
  else if (name == "TA009")
    PickDate(field);
  else if (name == "TA005" || name == "TA006")
    PickPhrase(field);
}

// Unlike F2 this also works on a document that is only being viewed, because the dialog just shows
// values. The line is put into edit only when the document is already being edited.
void TfrmDizo27::OpenF3Window(Word& Key, TWinControl* Control) {
  TfrmDouble::OpenF3Window(Key, Control);
  if (Control == nullptr || DataModule == nullptr) return;
  if (!InControl(Control, gdBody1)) return;
  if (EditState() != 0) EditBody();
  TField* field = gdBody1->SelectedField();
  if (field != nullptr && SameText(field->FieldName, "TB104")) ShowItemBeforeChange(field);
}

// Collects the item's values from three places: the relation, batch, version and work order type
// from the current body line, the rest from the item master, and the captions from Memo1. It
// returns without a dialog when the item is blank or the look-up answers no array.
void TfrmDizo27::ShowItemBeforeChange(TField* ItemField) {
  if (ItemField == nullptr || DataModule == nullptr) return;
  TdmDizo27* dm = Dm();
  TDataSet* body = dm->cdsBody1;
  auto text = [body](const char* name) { return body->FieldByName(name)->AsString(); };
  TItemBefore values;
  // Edition 5.0's body lines keep no sub-component relation.
  if (EDITION != 50) values.Relation = RelationText(text("TB119"));
  values.Item = Trim(ItemField->AsString());
  if (values.Item.empty()) return;
  Variant row;
  // Edition 5.0's item master answers the item's values under check "01".
  if (!dm->LookupValues(ItemField, "INVMB", row, VarArrayOf({values.Item}), EDITION == 50 ? "01" : "61") ||
      !row.IsArray())
    return;
  // The bounds are asked from the array itself, so the loop does not depend on whether it starts
  // at 0 or 1.
  for (int i = row.LowBound(1); i <= row.HighBound(1); ++i)
    values.Row.push_back(VarToStr(row.GetElement({i})));
  values.Batch = text("TB108");
  values.Version = text("TB107");
  values.WorkOrderType = text("TB109");
  std::vector<Variant> captions, shown;
  // ItemBeforeRows decides which rows appear and in what order; two system values and the edition
  // steer it. The two lists are filled together, so caption and value keep the same index.
  for (const TValueRow& r :
       ItemBeforeRows(values, Broker->GetSysValue(EDITION == 50 ? "SYS045" : "SYS078"),
                      Broker->GetSysValue("SYS024"), EDITION)) {
    captions.push_back(r.CaptionLine < Memo1->Lines()->Count() ? Memo1->Lines()->Get(r.CaptionLine)
                                                               : AnsiString());
    shown.push_back(r.Convert ? ConvertToUI(r.Value) : r.Value);
  }
  // The dialog needs somewhere to put a picked value; it is not used afterwards, so nothing in the
  // line changes.
  AnsiString picked;
  ShowValueArray(VarArrayOf(captions), VarArrayOf(shown), picked);
}

// ---------------------------------------------------------------------------
// Saving

void TfrmDizo27::CheckAllDefaultSelections() {
  TdmDizo27* dm = Dm();
  TwwClientDataSet* body = dm->cdsBody1;
  // Without body lines there is nothing to check, and the head is not posted either.
  if (!body->Active() || body->IsEmpty()) return;
  // Every line is checked; the user stays on the line that was current.
  if (Editing(body)) body->Post();
  // Read only after the post above, so it is the number of the stored line.
  const int current = body->RecNo();
  if (Editing(dm->cdsMain)) dm->cdsMain->Post();
  struct TBack {
    TDataSet* DataSet;
    int RecNo;
    ~TBack() {
      try {
        if (RecNo > 0 && DataSet->RecNo() != RecNo) DataSet->SetRecNo(RecNo);
      } catch (const std::exception&) {
        // The position is a courtesy; the check's result stands.
      }
      // Stands outside the try block so that it runs even if the move back fails; otherwise the
      // grid would stay frozen.
      DataSet->EnableControls();
    }
  };
  // Keeps the grid from following the walk line by line. The guard's EnableControls is the
  // matching half, so the two must stay paired.
  body->DisableControls();
  TBack back{body, current};
  for (body->First(); !body->Eof(); body->Next()) {
    // Only the lines of a configured main item carry default selections.
    if (body->FieldByName("TB004C3")->AsString() != "C" || !dm->cdsFoot->Active() || dm->cdsFoot->IsEmpty())
      continue;
    // No result is read here. Only an exception leaving this call ends the walk, and it then also
    // passes through SaveRecord, so the inherited save is not reached.
    dm->CheckDefaultSelections();
  }
}

bool TfrmDizo27::SaveRecord() {
  // Edition 5.0 saves without checking the default selections.
  if (DataModule != nullptr && EDITION != 50) CheckAllDefaultSelections();
  // Reached only when the checks above did not throw. They may have posted the body line and the
  // head on the way.
  return TfrmDouble::SaveRecord();
}

bool TfrmDizo27::CanChangeConfirm(Byte Kind) { return TfrmDouble::CanChangeConfirm(Kind); }

// The copy does not take over the confirm state, print mark, approver, sign-off status and
// transfer count. The inherited method goes first, so whatever it chose for these fields is
// replaced by an unassigned value.
void TfrmDizo27::GetHeadCopyValue(TField* Field, Variant& Value) {
  TfrmDouble::GetHeadCopyValue(Field, Value);
  for (const char* state : {"TA007", "TA008", "TA010", "TA011", "TA012"})
    if (SameText(Field->FieldName, state)) Value = Unassigned();
}

// ---------------------------------------------------------------------------
// Keys and buttons

void TfrmDizo27::edTA004KeyPress(TObject*, char& Key) {
  // Setting the key to 0 swallows it, so a refused character never reaches the edit.
  if (!DigitKeyPasses(Key, false)) Key = 0;
}

void TfrmDizo27::gdBody1KeyPress(TObject*, char& Key) {
  TField* field = gdBody1->SelectedField();
  // The handler sees the keys of the whole grid, so it filters only while TB007 is the selected
  // column; other columns take any key.
  if (field != nullptr && SameText(field->FieldName, "TB007") && !DigitKeyPasses(Key, true)) Key = 0;
}

void TfrmDizo27::btnFootClick(TObject*) {
  // Edition 5.0 shows the component lines of the line as it stands.
  if (EDITION != 50 && DataModule != nullptr && Editing(Dm()->cdsBody1)) Dm()->cdsBody1->Post();
  // Modal, so the body line cannot be changed from this window while its component lines are open.
  if (FootWindow != nullptr) FootWindow->ShowModal();
}

void TfrmDizo27::btnTB104Click(TObject*) {
  if (DataModule == nullptr) return;
  TDataSet* body = Dm()->cdsBody1;
  // Takes the item from the current line whichever column is selected, and does not put the line
  // into edit.
  if (body->Active() && !body->IsEmpty()) ShowItemBeforeChange(body->FieldByName("TB104"));
}

// ---------------------------------------------------------------------------
// What the data module asks of the window

void TfrmDizo27::NextDocNo(AnsiString& Number) { TfrmDouble::NextDocNo(Number); }

void TfrmDizo27::FocusHeadField(const AnsiString& FieldName) {
  // Asked from inside a field's rule, while the focus is leaving the edit
  // whose entry runs the rule: moving it now would run that entry again.
  pendingFocusField_ = FieldName;
  // Without a window handle no message is sent and the name just stays stored. Of two requests
  // made before the message is handled, the later name wins: the first message uses it, and the
  // second finds the name empty and returns.
  if (HandleAllocated()) PostMessage(Handle(), WM_FOCUSHEADFIELD, 0, 0);
}

void TfrmDizo27::WMFocusHeadField(TMessage&) {
  // The name is copied and cleared before the focus moves, because leaving the old edit may run a
  // field rule that asks for another field. Clearing it afterwards would lose that new request.
  const AnsiString name = pendingFocusField_;
  pendingFocusField_.clear();
  if (name.empty() || DataModule == nullptr) return;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* control = As<TWinControl>(Components(i));
    if (control == nullptr || !IsPublishedProp(control, "DataField") ||
        !IsPublishedProp(control, "DataSource"))
      continue;
    // Both the source and the field must match, which passes over the editors bound to the body
    // lines.
    if (GetObjectProp(control, "DataSource") != Dm()->dsMain ||
        !SameText(GetStrProp(control, "DataField"), name))
      continue;
    if (control->CanFocus()) control->SetFocus();
    // The first match ends the search even if it could not take the focus. The head controls are
    // created before the browse grid's editors, so for a field that has both, such as TA011, the
    // head control is met first.
    return;
  }
}

bool TfrmDizo27::SyncDetailKeys() {
  IDizo27FootWindow* window = Foot();
  // Without a component-line window the answer is false, as it is when that window refuses.
  return window != nullptr && window->SyncDetailKeys();
}

void TfrmDizo27::SetLossButtonEnabled(bool Enabled) {
  // Does nothing when there is no component-line window, so the data module need not ask first.
  if (IDizo27FootWindow* window = Foot()) window->SetLossButtonEnabled(Enabled);
}

void TfrmDizo27::RedrawFootColumn(const AnsiString& FieldName) {
  if (IDizo27FootWindow* window = Foot()) window->RedrawFootColumn(FieldName);
}

void TfrmDizo27::LoadLossLines(const AnsiString& Item, const AnsiString& Sequence) {
  // Without a loss-line window, which Initialize does not create in edition 5.0, no loss lines are
  // loaded.
  if (IDizo27HandWindow* window = Hand()) window->LoadLossLines(Item, Sequence);
}

// The window member does not have the interface's type, so a dynamic cast is needed. It is
// repeated only when FootWindow differs from the pointer cast last time. A failed cast is
// remembered as nullptr too, which is why the callers test the result.
IDizo27FootWindow* TfrmDizo27::Foot() {
  if (FootWindow != footCastFrom_) {
    footCast_ = dynamic_cast<IDizo27FootWindow*>(FootWindow);
    footCastFrom_ = FootWindow;
  }
  return footCast_;
}

// Works like Foot, with a memory of its own, since the two windows are created independently and
// either may be absent.
IDizo27HandWindow* TfrmDizo27::Hand() {
  if (HandWindow != handCastFrom_) {
    handCast_ = dynamic_cast<IDizo27HandWindow*>(HandWindow);
    handCastFrom_ = HandWindow;
  }
  return handCast_;
}

}  // namespace dizo
