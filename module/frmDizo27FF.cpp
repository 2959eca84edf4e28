/*
 * Runs the grid window for the component lines (cdsFoot) of one body line of a change order. It
 * has no data module of its own: FormCreate binds the grid and its hidden editors to the owner
 * window's module, and every method works on that module's data sets. Showing the window for a
 * configured item without lines copies its bill of materials in, each line with its values now and
 * before the change. Look-ups and the before-change dialog read the selected line, the loss-line
 * window is found among the owner's components, and closing is refused until the selection checks
 * pass.
 */
#include "module/frmDizo27FF.h"

#include "datamodules/FieldHandlers.h"
#include "kernel/knlDataSets.h"
#include "kernel/knlDates.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "module/Dizo27Rules.h"
#include "module/Dizo27View.h"
#include "module/dmDizo27.h"
#include "module/frmDIZO27HF.h"
#include "platform/db/Fields.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Keys.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"
#include "platform/vcl/wwDBComboDlg.h"
#include "platform/vcl/wwDBEdit.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmDizo27FF)
VCL_FORM_DEFINITION(TfrmDizo27FF, Define)
VCL_PUBLISHED(TfrmDizo27FF) {
  // Both editions register the same handlers, but Define hooks FormShow and FormCloseQuery only
  // outside edition 5.0.
  Method("FormCreate", &TfrmDizo27FF::FormCreate);
  Method("FormShow", &TfrmDizo27FF::FormShow);
  Method("FormCloseQuery", &TfrmDizo27FF::FormCloseQuery);
  Method("cboTC004GKeyPress", &TfrmDizo27FF::cboTC004GKeyPress);
  Method("btnTC004Click", &TfrmDizo27FF::btnTC004Click);
  Method("btnHandClick", &TfrmDizo27FF::btnHandClick);
}

// Names the columns of the answer to BillLinesSql, in the order of its SELECT. AppendBillLines
// addresses values by position, counted from 0: 1 is MD002, 13 is MD014, 28 is MDC01 and 30 is
// MD032. MD015 is not selected, so from MD016 (14) on the position is two less than the number. A
// column added in the middle shifts every later position, so change this list, the SELECT and the
// positions together.
const char* const BillLinesColumns =
    "MD001,MD002,MD003,MD004,MD005,MD006,MD007,MD008,MD009,MD010,MD011,MD012,MD013,MD014,MD016,MD017,MD018,"
    "MD019,MD020,MD021,MD022,MD023,MD024,MD025,MD026,MD027,MD028,MD029,MDC01,MDC02,MD032 ";

// Makes an SQL text literal by doubling each quote inside it: A'B becomes 'A''B'. Empty text gives
// '', which is still a valid literal.
AnsiString SqlQuoted(const AnsiString& Text) {
  AnsiString out = "'";
  for (char c : Text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// The item goes in through SqlQuoted, so a quote within an item number cannot end the literal
// early.
AnsiString BillLinesSql(const AnsiString& Item) {
  return "SELECT MD001,MD002,MD003,MD004,MD005,MD006,MD007,MD008,MD009,MD010,MD011,MD012,MD013,MD014,MD016,"
         "MD017,MD018,MD019,MD020,MD021,MD022,MD023,MD024,MD025,MD026,MD027,MD028,MD029,MDC01,MDC02, MD032 "
         "FROM $$BOMMD WHERE MD001=" +
         SqlQuoted(Item);
}

// Returns a row for each component of the item's bill whose item master record has MB025 = 'C'.
// The WHERE on MB025 also drops components that the LEFT JOIN finds no master record for.
// CloseChecksPass only asks whether there is any row.
AnsiString ConfiguredComponentSql(const AnsiString& Item) {
  return "SELECT MD001 FROM $$BOMMD LEFT JOIN $$INVMB ON MB001=MD003 WHERE MB025='C' AND MD001=" +
         SqlQuoted(Item);
}

namespace {

// The Memo1 lines: the captions of the dialog of a line before the change.
#if EDITION == 50
const char* const kMemoLines[] = {"元件品号",     "品    名",     "规    格",  "单    位",  "小 单 位",
                                  "组成用量",     "底    数",     "损耗率 %",  "生效日期",  "失效日期",
                                  "可选特性设置", "标准成本计算", "插件位置1", "插件位置2", "插件位置3",
                                  "插件位置4",    "插件位置5",    "材料类型",  "工    艺",  "投料间距"};
#else
// ShowComponentBeforeChange picks these captions by index, so their order is fixed and new ones
// belong at the end. Up to index 9 both editions agree; 20 to 24 exist only here.
const char* const kMemoLines[] = {"元件品号",  "品    名",     "规    格",  "单    位",   "小 单 位",
                                  "组成用量",  "底    数",     "损耗率 %",  "生效日期",   "失效日期",
                                  "默认选择",  "标准成本计算", "插件位置1", "插件位置2",  "插件位置3",
                                  "插件位置4", "插件位置5",    "材料类型",  "工    艺",   "投料间距",
                                  "插件位置",  "组合替代",     "分量损耗",  "固定损耗量", "交叉排程"};
#endif

// The editor is created hidden with the form as its parent. The column settings refer to such
// editors by component name (see the CustomEdit lines in FormCreate), so Name must stay equal to
// the name used there.
TwwDBComboDlg* NewComboDlg(TfrmDizo27FF* Form, const char* Name, const char* Hint) {
  auto* c = new TwwDBComboDlg(Form);
  c->SetName(Name);
  c->SetParent(Form);
  c->SetVisible(false);
  c->SetHint(Hint);
  c->OnCustomDlg = TNotifyEvent(static_cast<TfrmSimpleBody*>(Form), &TfrmSimpleBody::SimpleBodyCustomDlg);
  return c;
}

// With the map list on, each entry is the shown text, a tab and the stored value: "2:间接材料\t2"
// shows "2:间接材料" and stores "2". The drop-down-list style allows no free typing.
TwwDBComboBox* NewComboList(TfrmDizo27FF* Form, const char* Name, std::initializer_list<const char*> Items) {
  auto* c = new TwwDBComboBox(Form);
  c->SetName(Name);
  c->SetParent(Form);
  c->SetVisible(false);
  c->Style = csDropDownList;
  c->SetMapList(true);
  for (const char* item : Items) c->Items()->Add(item);
  return c;
}

// The display text (before the tab) of a list's line; "" out of range.
AnsiString ItemText(TwwDBComboBox* Combo, int Index) {
  if (Combo == nullptr || Index < 0 || Index >= Combo->Items()->Count()) return "";
  return Combo->ItemDisplay(Index);
}

// Answers "" when Row is no array or is shorter than expected, so a look-up that returns fewer
// values leaves a blank line in the dialog instead of raising an error.
AnsiString Element(const Variant& Row, int Index) {
  if (!Row.IsArray() || Index < Row.LowBound(1) || Index > Row.HighBound(1)) return "";
  return VarToStr(Row[Index]);
}

}  // namespace

TfrmDizo27FF::TfrmDizo27FF(TComponent* AOwner) : TfrmSimpleBody(AOwner) {}

void TfrmDizo27FF::Define() {
  SetName("frmDizo27FF");
  SetCaption("工程变更子单身档");
  OnCreate = TNotifyEvent(this, &TfrmDizo27FF::FormCreate);
#if EDITION != 50
  // Edition 5.0 fills no lines from the bill and checks nothing on closing:
  // the single-grid window's own handlers serve.
  OnShow = TNotifyEvent(this, &TfrmDizo27FF::FormShow);
  OnCloseQuery = TCloseQueryEvent(this, &TfrmDizo27FF::FormCloseQuery);
#endif

  btnTC004 = new TToolButton(this);
  btnTC004->SetName("btnTC004");
  // ToolBar1 may be absent; the button then exists without a parent and is not seen.
  if (ToolBar1 != nullptr) btnTC004->SetParent(ToolBar1);
  btnTC004->ImageIndex = 11;
  btnTC004->SetHint("查询原元件品号信息");
  btnTC004->SetBounds(0, 0, 25, 25);
  btnTC004->OnClick = TNotifyEvent(this, &TfrmDizo27FF::btnTC004Click);

#if EDITION != 50
  // The loss-line button sits in the grid's top-left corner.
  btnHand = DBGrid->IndicatorButton();
  btnHand->SetName("btnHand");
  btnHand->SetVisible(true);
  btnHand->SetCaption("...");
  btnHand->SetHint("分量损耗信息");
  // Stays disabled until SetLossButtonEnabled is called for a line that may have loss lines.
  btnHand->SetEnabled(false);
  btnHand->OnClick = TNotifyEvent(this, &TfrmDizo27FF::btnHandClick);
#endif

  cboTC004G = NewComboDlg(this, "cboTC004G", "[F2]BOM 用量信息查询;[F3]原元件品号信息查询");
  cboTC004G->OnKeyPress = TKeyPressEvent(this, &TfrmDizo27FF::cboTC004GKeyPress);
  cboTC005G = NewComboDlg(this, "cboTC005G",
                          EDITION == 50 ? "[F2]品号信息查询;[F3]BOM 用量信息查询"
                                        : "[F2]品号信息查询;[F3]BOM 用量信息查询;[F11]品号属性查询");
  cboTC011G = NewComboDlg(this, "cboTC011G", "[F2]工艺查询");
  cboTC013G = NewComboDlg(this, "cboTC013G", "[F2]日期快手");
  cboTC014G = NewComboDlg(this, "cboTC014G", "[F2]日期快手");
  cboTC018G = NewComboDlg(this, "cboTC018G", "[F2]常用语查询");
#if EDITION == 50
  cboTC017G = NewComboDlg(this, "cboTC017G", "[F2]常用语查询");
#else
  cboTCC02G = NewComboDlg(this, "cboTCC02G", "[F2]常用语查询");
#endif
  // Created with an empty list because its entries come from ItemAttributeItems, which depends on
  // the edition.
  cboTC005C3G = NewComboList(this, "cboTC005C3G", {});
  for (const AnsiString& line : ItemAttributeItems(EDITION)) cboTC005C3G->Items()->Add(line);
  // cboTC005C3G edits nothing: its field TC005C3 is read-only.
  cboTC019G =
      NewComboList(this, "cboTC019G",
                   {"1:直接材料\t1", "2:间接材料\t2", "3:供应商供料\t3", "4:不发料\t4", "5:客户供料\t5"});
#if EDITION != 50
  cboTCC03G = NewComboList(this, "cboTCC03G", {"0.无组合替代\t0", "1.可组合替代\t1"});
  cboTC034G = NewComboList(this, "cboTC034G", {"0.不交叉\t0", "1.按生产批量交叉\t1"});
#endif

  Memo1 = new TMemo(this);
  Memo1->SetName("Memo1");
  Memo1->SetParent(this);
  Memo1->SetVisible(false);
  // Memo1 is never shown; it only stores the captions, and line n of the memo is entry n of
  // kMemoLines.
  for (const char* line : kMemoLines) Memo1->Lines()->Add(line);
}

// Gives nullptr when the data module is missing or of another class, which is why the handlers
// test the result before use.
TdmDizo27* TfrmDizo27FF::Dm() const { return As<TdmDizo27>(DataModule); }

// The loss-line window is not owned by this window but by the same owner, so it is searched for
// among the owner's components. The answer is nullptr when there is no owner or the window was not
// created, and callers must allow for that.
TfrmDIZO27HF* TfrmDizo27FF::HandWindow() const {
  if (TComponent* owner = Owner())
    for (int i = 0; i < owner->ComponentCount(); ++i)
      if (auto* hand = As<TfrmDIZO27HF>(owner->Components(i))) return hand;
  return nullptr;
}

bool TfrmDizo27FF::SyncDetailKeys() {
  TfrmSimpleBody::SyncDetailKeys();
  return true;
}

void TfrmDizo27FF::SetLossButtonEnabled(bool Enabled) {
  // Edition 5.0 creates no corner button, hence the test.
  if (btnHand != nullptr) btnHand->SetEnabled(Enabled);
}

// Binds the grid and the editors to cdsFoot of the owner window's module, then runs the inherited
// creation, which therefore finds them already bound. If the owner is missing or has another kind
// of data module, the binding is skipped and only the inherited part runs.
void TfrmDizo27FF::FormCreate(TObject* Sender) {
  TfrmBase* owner = OwnerWindow();
  if (auto* dm = owner != nullptr ? As<TdmDizo27>(owner->DataModule) : nullptr) {
    DBGrid->SetDataSource(dm->dsFoot);
    const std::pair<TwwDBComboDlg*, const char*> edits[] = {
        {cboTC004G, "TC004"}, {cboTC005G, "TC005"}, {cboTC011G, "TC011"}, {cboTC013G, "TC013"},
        {cboTC014G, "TC014"}, {cboTC018G, "TC018"}, {cboTCC02G, "TCC02"}, {cboTC017G, "TC017"}};
    for (auto [edit, field] : edits) {
      // Each edition creates just one of cboTCC02G and cboTC017G, so one entry of the table is
      // null in either edition.
      if (edit == nullptr) continue;
      edit->SetDataSource(dm->dsFoot);
      edit->SetDataField(field);
    }
    const std::pair<TwwDBComboBox*, const char*> lists[] = {
        {cboTC005C3G, "TC005C3"}, {cboTC019G, "TC019"}, {cboTCC03G, "TCC03"}, {cboTC034G, "TC034"}};
    for (auto [list, field] : lists) {
      // Edition 5.0 has no lists for TCC03 and TC034.
      if (list == nullptr) continue;
      list->SetDataSource(dm->dsFoot);
      list->SetDataField(field);
    }
#if EDITION == 50
    // One phrase editor serves the material remark and the insert positions.
    TStrings* types = dm->cdsFoot->ControlType();
    for (const char* field : {"TC017", "TC021", "TC022", "TC023", "TC024", "TC025"}) {
      // The line reads field;CustomEdit;editor name. The test before adding keeps a field from
      // being listed twice when the data set already carries the same line.
      const AnsiString line = AnsiString(field) + ";CustomEdit;cboTC017G";
      if (types->IndexOf(line) < 0) types->Add(line);
    }
#endif
  }
  TfrmSimpleBody::FormCreate(Sender);
}

// The inherited defaults come first, then this window's additions. The key lists fetched from the
// server replace the inherited ones, and without a Broker those stay in force.
void TfrmDizo27FF::InitDefaults() {
  TfrmSimpleBody::InitDefaults();
  AddRequiredFields("cdsFoot:TC004,TC019");
  SysFieldGroup1 = "cdsFoot:TC007";
  // Edition 5.0 keeps the inherited key lists.
  if (Broker != nullptr && EDITION != 50) {
    MasterKeys = Broker->GetServerValue("D11_KEY");
    DetailKeys = Broker->GetServerValue("F11_KEY");
  }
}

void TfrmDizo27FF::InitControls() {
  TfrmSimpleBody::InitControls();
  TdmDizo27* dm = Dm();
  if (dm == nullptr) return;
#if EDITION == 50
  // The loss rate as a percentage, the effective dates as dates.
  if (TField* rate = dm->cdsFoot->FindField("TC010")) rate->EditMask = PercentEditMask;
  AnsiString mask;
  dm->DateFieldEditMask(mask);
  for (const char* name : {"TC013", "TC014"})
    if (TField* date = dm->cdsFoot->FindField(name)) date->EditMask = mask;
#else
  if (TField* rate = dm->cdsHand->FindField("TL006")) rate->EditMask = PercentEditMask;
#endif
}

// Gives a new line its starting values once the inherited code has filled the keys. TC015 (default
// selection) and TC016 (standard cost) depend on whether the body line's item is a configured one.
void TfrmDizo27FF::FillKeyFields() {
  TfrmSimpleBody::FillKeyFields();
  TdmDizo27* dm = Dm();
  if (dm == nullptr) return;
  TDataSet* foot = dm->cdsFoot;
  // Uses the window's own field list when cdsFoot is the detail data set and falls back to a
  // search by name otherwise.
  auto F = [this, foot](const char* name) {
    return foot == DetailDataSet ? DetailFields().ByName(name) : foot->FieldByName(name);
  };
  auto set = [&F](const char* name, const char* value) { SetFieldText(F(name), value, false); };
  set("TC009", "1");
  set("TC020", "0");
  set("TC015", "N");
  set("TC016", "N");
  set("TC019", "1");
  set("TC011", "****");
  const bool configured = IsConfiguredItem(dm->cdsBody1->FieldByName("TB004C3")->AsString(), EDITION);
  set("TC016", configured ? "N" : "Y");
  set("TC015", "N");
  // The two flags exclude each other. Under a configured item TC016 is fixed at N and TC015 may be
  // edited; under any other item TC015 is fixed at N and TC016 starts at Y and may be edited.
  // ReadOnly belongs to the field and not to the line, so it holds for the whole column.
  F("TC016")->ReadOnly = configured;
  F("TC015")->ReadOnly = !configured;
  if (EDITION != 50) set("TC034", "0");
}

// Runs the inherited check first and adds two rules for cdsFoot: the sequence TC004 must be
// unique, and the effective dates must be in order. Each broken rule shows its message and answers
// false.
bool TfrmDizo27FF::CheckRequired(TDataSet* DataSet) {
  if (!TfrmSimpleBody::CheckRequired(DataSet)) return false;
  TdmDizo27* dm = Dm();
  // Other data sets pass with the inherited check alone.
  if (dm == nullptr || DataSet != dm->cdsFoot) return true;
  TField* sequence = DataSet->FieldByName("TC004");
  // The duplicate test needs the clone of the lines, so it must exist before DetailKeyExists is
  // called.
  EnsureClone();
  if (DetailKeyExists(sequence)) {
    Broker->MsgBox("E", "100100", {sequence->DisplayLabel()}, false);
    return false;
  }
  const AnsiString from = DataSet->FieldByName("TC013")->AsString();
  const AnsiString to = DataSet->FieldByName("TC014")->AsString();
  // The dates are compared as texts, and equal dates are refused: from 20240101 to 20240101 fails,
  // to 20240102 passes. An empty date on either side leaves the period open and is accepted.
  if (!from.empty() && !to.empty() && to <= from) {
    Broker->MsgBox("E", "100050", {AnsiString()}, false);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Look-ups

bool TfrmDizo27FF::OnGrid(const TWinControl* Control) const {
  // Climbs the parent chain, because the focus may be in an editor lying inside the grid and not
  // on the grid itself.
  for (const TControl* c = Control; c != nullptr; c = c->Parent())
    if (c == DBGrid) return true;
  return false;
}

AnsiString TfrmDizo27FF::SelectedColumn() const {
  TField* field = DBGrid != nullptr ? DBGrid->SelectedField() : nullptr;
  // Upper case makes the comparisons with the column names independent of how the field was
  // spelled. Without a selected field the answer is "", which matches no look-up.
  return field != nullptr ? UpperCase(field->FieldName) : AnsiString();
}

// After the inherited handling, chooses the look-up by the grid's selected column. Key presses
// outside the grid end after the inherited part.
void TfrmDizo27FF::OpenF2Window(Word& Key, TWinControl* Control) {
  TfrmSimpleBody::OpenF2Window(Key, Control);
  TdmDizo27* dm = Dm();
  if (dm == nullptr || !OnGrid(Control)) return;
  TDataSet* foot = dm->cdsFoot;
  // The line must be in edit or insert state before a look-up can write the picked value into its
  // field.
  if (!IsEditing(foot)) foot->Edit();
  const AnsiString column = SelectedColumn();
  TField* field = foot->FindField(column);
  if (field == nullptr) return;
  // The look-up of TC004 is given TB104 of the body line, whereas LoadBillLines reads the bill of
  // TB004.
  if (column == "TC004")
    OpenLookup(field, "BOMMD", VarArrayOf({dm->cdsBody1->FieldByName("TB104")->AsString()}), "02");
  else if (column == "TC005")
    OpenLookup(field, "INVMB", VarArrayOf({AnsiString()}), "01");
  else if (column == "TC011")
    OpenLookup(field, "CMSMW", Variant(), "01");
  else if (column == "TC013" || column == "TC014")
    PickDate(field);
  else if (column == "TC021" || column == "TC022" || column == "TC023" || column == "TC024" ||
           column == "TC025" || column == "TC018" || (EDITION == 50 && column == "TC017"))
    PickPhrase(field);
}

void TfrmDizo27FF::OpenF3Window(Word& Key, TWinControl* Control) {
  TfrmSimpleBody::OpenF3Window(Key, Control);
  TdmDizo27* dm = Dm();
  if (dm == nullptr || !OnGrid(Control)) return;
  TDataSet* foot = dm->cdsFoot;
  if (!IsEditing(foot)) foot->Edit();
  const AnsiString column = SelectedColumn();
  // On TC004 the key shows the line before the change. On TC005 it opens the same bill look-up
  // that F2 opens on TC004, and passes the TC004 field, not TC005.
  if (column == "TC004")
    ShowComponentBeforeChange(foot->FieldByName("TC004"));
  else if (column == "TC005")
    OpenLookup(foot->FieldByName("TC004"), "BOMMD",
               VarArrayOf({dm->cdsBody1->FieldByName("TB104")->AsString()}), "02");
}

// Builds two parallel arrays, captions and values, from the line's before-change fields and the
// item master's answer for TC105, and shows them in the value dialog. Nothing is shown when Field
// is empty or the item master gives no answer.
void TfrmDizo27FF::ShowComponentBeforeChange(TField* Field) {
  TdmDizo27* dm = Dm();
  if (dm == nullptr || Field == nullptr || Field->AsString().empty()) return;
  TDataSet* foot = dm->cdsFoot;
  auto F = [foot](const char* name) { return foot->FieldByName(name)->AsString(); };
  Variant r;
  if (!dm->LookupValues(Field, "INVMB", r, VarArrayOf({F("TC105")}), EDITION == 50 ? "01" : "61") ||
      !r.IsArray())
    return;
  // The stored type is a digit counted from 1 while the list counts from 0: "3" gives index 2 and
  // so "3:供应商供料". Anything but a single digit from 1 to 5 leaves the text empty.
  const AnsiString type = F("TC119");
  const AnsiString material = type.size() == 1 && type[0] >= '1' && type[0] <= '5'
                                  ? ItemText(cboTC019G, type[0] - '1')
                                  : AnsiString();
  AnsiString from, to;
  FormatDateByType(DateLayout, DateSeparator, from, DBDateToDate(F("TC113")));
  FormatDateByType(DateLayout, DateSeparator, to, DBDateToDate(F("TC114")));
  // TC110 holds the rate as a fraction and the dialog shows a percentage: 0.05 is shown as 5. A
  // null rate counts as 0.
  double rate = foot->FieldByName("TC110")->IsNull() ? 0 : foot->FieldByName("TC110")->AsFloat();
  // The two system values decide whether the process lines (18 and 19) and the small-unit line (4)
  // appear at all. Their names differ between the editions.
  const bool process = Broker->GetSysValue(EDITION == 50 ? "SYS045" : "SYS078") == "Y";
  const bool smallUnit = Broker->GetSysValue(EDITION == 50 ? "SYS024" : "Sys024") == "2";
  // Lines 0 to 11, the same in both editions but for where the item
  // master's answer holds the small unit.
  auto commonRows = [&](int smallUnitElement) {
    // Each row pairs a caption index of Memo1 with its value, so optional lines can be left out
    // without moving the captions of the others.
    std::vector<std::pair<int, AnsiString>> rows = {
        {0, F("TC105")}, {1, Element(r, 0)}, {2, Element(r, 1)}, {3, Element(r, 2)}};
    if (smallUnit) rows.push_back({4, Element(r, smallUnitElement)});
    for (auto [line, value] : std::initializer_list<std::pair<int, AnsiString>>{
             {5, F("TC108")}, {6, F("TC109")}, {7, FloatToStr(rate * 100)}, {8, from}, {9, to},
             {10, F("TC115")}, {11, F("TC116")}})
      rows.push_back({line, value});
    return rows;
  };
  if (EDITION == 50) {
    // The item master's small unit is its seventh value; the five insert
    // positions follow the standard cost; no substitutes or scheduling.
    std::vector<std::pair<int, AnsiString>> rows = commonRows(6);
    for (auto [line, name] : {std::pair{12, "TC121"}, {13, "TC122"}, {14, "TC123"}, {15, "TC124"}, {16, "TC125"}})
      rows.push_back({line, F(name)});
    std::vector<Variant> captions, values;
    for (const auto& [line, value] : rows) {
      captions.push_back(Memo1->Lines()->Strings(line));
      values.push_back(ConvertToUI(value));
    }
    captions.push_back(Memo1->Lines()->Strings(17));
    values.push_back(material);
    if (process)
      for (auto [line, name] : {std::pair{18, "TC111"}, {19, "TC120"}}) {
        captions.push_back(Memo1->Lines()->Strings(line));
        values.push_back(ConvertToUI(F(name)));
      }
    AnsiString picked;
    ShowValueArray(VarArrayOf(captions), VarArrayOf(values), picked);
    return;
  }
  // The combination substitute and cross scheduling before the change, of
  // edition 9.0's lines only.
  const AnsiString substitute = ItemText(cboTCC03G, F("TCC04") == "1" ? 1 : 0);
  const AnsiString cross = ItemText(cboTC034G, F("TC134") == "1" ? 1 : 0);
  std::vector<std::pair<int, AnsiString>> rows = commonRows(3);
  rows.push_back({20, F("TCC01")});
  const size_t plainUntil = rows.size();
  rows.push_back({17, material});
  rows.push_back({24, cross});
  if (process) {
    rows.push_back({18, F("TC111")});
    rows.push_back({19, F("TC120")});
  }
  rows.push_back({21, substitute});
  rows.push_back({22, F("TC133")});
  rows.push_back({23, F("TC132")});
  std::vector<Variant> captions, values;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& [line, value] = rows[i];
    captions.push_back(Memo1->Lines()->Strings(line));
    // Texts taken from the window's own lists (material type, cross scheduling, substitute) go to
    // the dialog as they are; all other values pass through ConvertToUI.
    const bool listText = i >= plainUntil && (line == 17 || line == 24 || line == 21);
    values.push_back(listText ? value : ConvertToUI(value));
  }
  AnsiString picked;
  ShowValueArray(VarArrayOf(captions), VarArrayOf(values), picked);
}

// ---------------------------------------------------------------------------
// Showing and loading the bill

void TfrmDizo27FF::FormShow(TObject* Sender) {
  TdmDizo27* dm = Dm();
  try {
    // Moving to the first line can post a pending edit, and the rules run by that may throw. Such
    // an exception is swallowed so that the window still opens.
    if (dm != nullptr && dm->cdsFoot->Active()) dm->cdsFoot->First();
  } catch (const Exception&) {
  }
  // Whether the body line has component lines is known before the inherited
  // show may start a first row of its own.
  const bool noLines = dm != nullptr && dm->cdsFoot->Active() && dm->cdsFoot->IsEmpty();
  TfrmSimpleBody::FormShow(Sender);
  // The corner button belongs to the grid, which the packages do not reach.
  btnHand->SetHint(GetLangMessage("TfrmDizo27FF", "sHandHint", "分量损耗信息"));
  // The bill is loaded only when the body line had no component lines, editing is possible
  // (btnRedact is enabled) and the item is a configured one.
  if (!noLines || !btnRedact->Enabled() || dm->cdsBody1->FieldByName("TB004C3")->AsString() != "C") return;
  // The inherited show may have started an insert. An untouched row is cancelled to make room for
  // the bill's lines; a row the user or a rule has already changed is left alone.
  if (dm->cdsFoot->State() == dsInsert && !dm->cdsFoot->Modified()) dm->cdsFoot->Cancel();
  if (!dm->cdsFoot->IsEmpty()) return;
  LoadBillLines();
}

// Reads the bill of the body line's item and appends its rows to cdsFoot. The caller must have
// made sure that the data module exists. An item without a bill counts as success; false means
// that a line was refused.
bool TfrmDizo27FF::LoadBillLines() {
  TdmDizo27* dm = Dm();
  TCustomClientDataSet* foot = dm->cdsFoot;
  TDataSet* body = dm->cdsBody1;
  RefreshClone();
  const AnsiString item = body->FieldByName("TB004")->AsString();
  Variant rows;
  Broker->CallCounter(
      "SimpleSql", VarArrayOf({BillLinesSql(item), AnsiString(BillLinesColumns), AnsiString(), "N"}), rows);
  // No array means that the query found no rows.
  if (!rows.IsArray()) return true;
  bool loaded = true;
  {
    // The grids show the lines once, when all are in: the rules still run
    // per line, but no control repaints or re-lays itself out per value.
    dizo27::TControlsOff footOff(foot);
    dizo27::TControlsOff handOff(dm->cdsHand);
    loaded = AppendBillLines(rows, item);
  }
  // The state and the counter as the last line left them.
  DetailStateChange(DetailSource);
  ShowRecordCount();
  return loaded;
}

// Appends and posts one component line per row and then loads that line's loss lines. It stops at
// the first row that fails, and the lines posted before it stay.
bool TfrmDizo27FF::AppendBillLines(const Variant& Rows, const AnsiString& Item) {
  TdmDizo27* dm = Dm();
  TCustomClientDataSet* foot = dm->cdsFoot;
  // The fields as the data module keeps them, each name looked up once.
  auto F = [dm](const char* name) { return dm->Foot(name); };
  TfrmDIZO27HF* const hand = HandWindow();
  for (int i = Rows.LowBound(1); i <= Rows.HighBound(1); ++i) {
    // The line's values as texts, each made once: several fields take the
    // same value (the value now and the value before the change).
    dizo27::TRowTexts texts(Rows[i], dizo27::TRowTexts::Absolute);
    try {
      foot->Append();
      // The document keys are copied from the body line before anything else, so the new line
      // already belongs to its parent when the later fields are set.
      for (auto [to, from] : {std::pair{"TC001", "TB001"}, {"TC002", "TB002"}, {"TC003", "TB003"}})
        SetFieldText(F(to), dm->Body(from)->AsString(), false);
      // Takes the value by its position in BillLinesColumns.
      auto put = [&](const char* name, int element) { SetFieldText(F(name), texts[element], true); };
      put("TC004", 1);
      put("TC005", 2);
      put("TC006", 3);
      put("TC007", 4);
      put("TC008", 5);
      put("TC009", 6);
      double rate = 0;
      TryStrToFloat(texts[7], rate);
      // The bill's rate is a fraction but TC010 is kept as a percentage, so 0.05 is stored as 5.
      // TC110 below takes the text unchanged, 0.05, and ShowComponentBeforeChange multiplies it by
      // 100 when showing it.
      SetFieldText(F("TC010"), FloatToStr(rate * 100), true);
      put("TC011", 8);
      put("TC012", 9);
      put("TC013", 10);
      put("TC014", 11);
      put("TC015", 12);
      put("TC016", 13);
      SetFieldText(F("TC018"), "", false);
      put("TC019", 15);
      put("TC020", 16);
      put("TCC02", 28);
      put("TCC03", 29);
      // The before-change fields take the same positions as the current ones, so a freshly loaded
      // line shows no difference until someone edits it. A filled TC104 also marks the line for
      // RefuseDeletion.
      put("TC104", 1);
      put("TC105", 2);
      put("TC106", 3);
      put("TC107", 4);
      put("TC108", 5);
      put("TC109", 6);
      put("TC110", 7);
      put("TC111", 8);
      put("TC112", 9);
      put("TC113", 10);
      put("TC114", 11);
      put("TC115", 12);
      put("TC116", 13);
      put("TC119", 15);
      put("TC120", 16);
      put("TCC01", 28);
      put("TCC04", 29);
      put("TC034", 30);
      put("TC134", 30);
      foot->Post();
    } catch (const EAbort&) {
      // The rule has shown its message; no half line stays.
      if (IsEditing(foot)) foot->Cancel();
      return false;
    } catch (const Exception& e) {
      // The half-filled line is dropped before the message is shown, so no incomplete row remains
      // in the grid.
      if (IsEditing(foot)) foot->Cancel();
      Broker->MsgBox("E", "000032", {AnsiString(e.what())}, false);
      return false;
    }
    // Comes after Post, when the component line is complete. The loss lines are found by the
    // parent item and this line's sequence.
    if (hand != nullptr) hand->LoadLossLines(Item, F("TC004")->AsString());
  }
  return true;
}

void TfrmDizo27FF::RedrawFootColumn(const AnsiString& FieldName) {
  // Repaints the whole grid, whichever column is named.
  if (DBGrid != nullptr) DBGrid->Invalidate();
}

// ---------------------------------------------------------------------------
// Loss lines, keys and closing

void TfrmDizo27FF::btnHandClick(TObject* Sender) {
  TdmDizo27* dm = Dm();
  // Only a line whose TC033 is Y has loss lines to show.
  if (dm == nullptr || dm->cdsFoot->FieldByName("TC033")->AsString() != "Y") return;
  TDataSet* foot = dm->cdsFoot;
  // The line is posted before its keys are read for the filter, so the loss lines are tied to the
  // sequence as saved.
  if (IsEditing(foot)) foot->Post();
  const AnsiString sequence = foot->FieldByName("TC004")->AsString();
  dm->FilterLossLines(foot->FieldByName("TC003")->AsString(), sequence);
  TfrmDIZO27HF* hand = HandWindow();
  if (hand == nullptr) return;
  // Loss lines are fetched from the bill only while the document is being edited and the filtered
  // set is empty, so opening the window again does not load them twice.
  if (IsEditing(dm->cdsMain) && dm->cdsHand->IsEmpty())
    hand->LoadLossLines(dm->cdsBody1->FieldByName("TB004")->AsString(), sequence);
  hand->ShowModal();
}

void TfrmDizo27FF::btnTC004Click(TObject* Sender) {
  TdmDizo27* dm = Dm();
  if (dm != nullptr && dm->cdsFoot->Active() && !dm->cdsFoot->IsEmpty())
    ShowComponentBeforeChange(dm->cdsFoot->FieldByName("TC004"));
}

void TfrmDizo27FF::cboTC004GKeyPress(TObject* Sender, char& Key) {
  // Setting Key to 0 drops the character; digits and backspace alone get through to the sequence.
  if (!((Key >= '0' && Key <= '9') || Key == '\b')) Key = 0;
}

// Keeps the lines of a configured item that carry a before-change sequence (TC104), as
// AppendBillLines gives them. Lines with an empty TC104 and lines under other items may be
// deleted.
void TfrmDizo27FF::RefuseDeletion() {
  if (EDITION == 50) return;  // edition 5.0 guards no deletion
  TdmDizo27* dm = Dm();
  if (dm == nullptr || !DetailHasRows() || dm->cdsBody1->FieldByName("TB004C3")->AsString() != "C" ||
      dm->cdsFoot->FieldByName("TC104")->AsString().empty())
    return;
  Broker->MsgBox("E", "100546", {AnsiString("此笔信息不可删除")}, false);
  // Abort raises the silent exception, which stops the deletion without a second message.
  Abort();
}

// Decides whether the window may close, and checks only while the owner's edit state is 1 or 2. A
// configured item must pass the default-selection check. An item with TB004C6 = 1 needs at least
// one configured component, either among these lines or in its stored bill.
bool TfrmDizo27FF::CloseChecksPass() {
  TdmDizo27* dm = Dm();
  if (dm == nullptr || !(OwnerEditState() == 1 || OwnerEditState() == 2)) return true;
  TDataSet* body = dm->cdsBody1;
  if (body->FieldByName("TB004C3")->AsString() == "C") {
    try {
      // The check reports a failure by EAbort, which is turned into a refusal to close here.
      dm->CheckDefaultSelections();
    } catch (const EAbort&) {
      return false;
    }
    return true;
  }
  if (body->FieldByName("TB004C6")->AsString() != "1") return true;
  TDataSet* foot = dm->cdsFoot;
  bool configured = false;
  {
    // The search moves through the user's lines, so the position is kept and the controls are
    // switched off meanwhile. Both are restored on the exception path too; otherwise the grid
    // would stay frozen.
    TBookmark mark = foot->GetBookmark();
    foot->DisableControls();
    try {
      foot->First();
      // Ends at the first configured component, since one is enough.
      while (!foot->Eof() && !configured) {
        configured = foot->FieldByName("TC005C3")->AsString() == "C";
        foot->Next();
      }
    } catch (...) {
      foot->GotoBookmark(mark);
      foot->EnableControls();
      throw;
    }
    foot->GotoBookmark(mark);
    foot->EnableControls();
  }
  if (configured) return true;
  Variant rows;
  // None of the lines here is configured, so the item's stored bill is asked; a single row there
  // satisfies the rule.
  Broker->CallCounter("SimpleSql",
                      VarArrayOf({ConfiguredComponentSql(body->FieldByName("TB004")->AsString()), "MD001",
                                  AnsiString(), "N"}),
                      rows);
  if (rows.IsArray()) return true;
  Broker->MsgBox("E", "200664", {AnsiString()}, false);
  return false;
}

void TfrmDizo27FF::FormCloseQuery(TObject* Sender, bool& CanClose) {
  TfrmSimpleBody::FormCloseQuery(Sender, CanClose);
  // The window's own checks run only if the inherited query agrees to close, and they can refuse
  // but never overrule an inherited refusal.
  if (CanClose) CanClose = CloseChecksPass();
}

}  // namespace dizo
