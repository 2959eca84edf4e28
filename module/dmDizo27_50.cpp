// Edition 5.0's change-order module: three levels (head, body lines,
// component lines; no loss lines), its own field lists, and the older rules
// of the main item, the version, the work-order type, the BOM sequence, the
// component, the default selection, the component scroll and the component
// post. Feature ("F") and option ("O") items take the place of edition
// 9.0's configured items.
#if EDITION == 50

#include "kernel/knlDataSets.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "module/Dizo27Rules.h"
#include "module/dmDizo27.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;
using namespace dizo27;

namespace {

// Row type 'D' is a nested dataset rather than a value: Define hands qryBody to cdsBody1 as the
// source of the body lines, so this row must stay in the list.
const TFieldSpec kHeadFields[] = {
    {"TA001", 'T', 4, "变更单别", 4, 0},    {"TA001C", 'T', 10, "单据名称", 10, fReadOnly},
    {"TA002", 'T', 11, "变更单号", 11, 0},  {"TA009", 'T', 8, "单据日期", 10, 0},
    {"TA004", 'T', 1, "紧急", 1, 0},        {"TA008", 'F', 0, "打印", 5, 0},
    {"TA005", 'T', 255, "变更原因", 20, 0}, {"TA006", 'T', 255, "备注", 20, 0},
    {"TA007", 'T', 1, "审核码", 10, 0},     {"TA003", 'T', 8, "变更日期", 10, 0},
    {"TA010", 'T', 10, "审核者", 10, 0},    {"TA010C", 'T', 10, "审核者名称", 10, 0},
    {"TA011", 'T', 1, "签核状态", 20, 0},   {"TA012", 'F', 0, "传送次数", 0, fReadOnly},
    {"qryBody", 'D', 0, "", 0, fHidden},    {"TA001C1", 'T', 1, "编码方式", 0, fHidden},
};

// The system columns; the record dates are text(8) in this edition.
const TFieldSpec kSystemFields[] = {
    {"COMPANY", 'T', 10, "", 0, fHidden},   {"CREATOR", 'T', 10, "", 0, fHidden},
    {"USR_GROUP", 'T', 10, "", 0, fHidden}, {"CREATE_DATE", 'T', 8, "", 0, fHidden},
    {"MODIFIER", 'T', 10, "", 0, fHidden},  {"MODI_DATE", 'T', 8, "", 0, fHidden},
    {"FLAG", 'F', 0, "", 0, fHidden},
};

// The body line's fields before the system columns, and after them.
const TFieldSpec kBodyFields[] = {
    {"TB003", 'T', 4, "序号", 4, 0},
    {"TB104", 'T', 20, "主件品号", 20, 0},
    {"TB004C1", 'T', 60, "品名", 30, fReadOnly},
    {"TB004C2", 'T', 60, "规格", 30, fReadOnly},
    {"TB004C4", 'T', 4, "单位", 5, fReadOnly},
    {"TB004C5", 'T', 4, "小单位", 5, fReadOnly},
    {"TB005", 'T', 4, "单位", 4, fReadOnly | fHidden},
    {"TB006", 'T', 4, "小单位", 4, fReadOnly | fHidden},
    {"TB004C3", 'T', 1, "属性", 12, fReadOnly},
    {"TB007", 'T', 4, "版本", 4, 0},
    {"TB008", 'F', 0, "标准批量", 10, 0},
    {"TB009", 'T', 4, "工单单别", 4, 0},
    {"TB009C", 'T', 10, "单据名称", 10, fReadOnly},
    {"TB010", 'T', 255, "变更原因", 20, 0},
    {"TB011", 'T', 30, "审核状态", 30, fReadOnly},
};
// qryFoot carries the third level, the component lines of each body line. The TB1xx fields keep
// the bill as it stood before the change; TB107 among them is the version that
// cdsBody1TB007Validate measures a typed version against.
const TFieldSpec kBodyKeyFields[] = {
    {"qryFoot", 'D', 0, "", 0, fHidden},           {"TB001", 'T', 4, "变更单别", 0, fHidden},
    {"TB002", 'T', 11, "变更单号", 0, fHidden},    {"TB004", 'T', 20, "主件品号", 20, fHidden},
    {"TB012", 'T', 1, "审核码", 0, fHidden},       {"TB105", 'T', 4, "原单位", 0, fHidden},
    {"TB106", 'T', 4, "原小单位", 0, fHidden},     {"TB107", 'T', 4, "原版本", 0, fHidden},
    {"TB108", 'F', 0, "原标准批量", 0, fHidden},   {"TB109", 'T', 4, "原工单别", 0, fHidden},
    {"TB110", 'T', 4, "原变更单别", 0, fHidden},   {"TB111", 'T', 11, "原变更单号", 0, fHidden},
    {"TB112", 'T', 4, "原变更单序号", 0, fHidden},
};

// Most entry fields have a hidden partner numbered one hundred higher that holds the value before
// the change, such as TC008 and TC108. A field added to one side usually needs its partner, and a
// place in both branches of cdsFootTC004Validate, which fills or clears the two sides together.
const TFieldSpec kFootFields[] = {
    {"TC004", 'T', 4, "BOM序号", 4, 0},
    {"TC005", 'T', 20, "元件品号", 20, 0},
    {"TC005C1", 'T', 60, "品名", 30, fReadOnly},
    {"TC005C2", 'T', 60, "规格", 30, fReadOnly},
    {"TC005C4", 'T', 4, "单位", 5, fReadOnly},
    {"TC005C5", 'T', 4, "小单位", 5, fReadOnly},
    {"TC005C3", 'T', 1, "属性", 12, fReadOnly},
    {"TC008", 'F', 0, "组成用量", 10, 0},
    {"TC009", 'F', 0, "底数", 10, 0},
    {"TC010", 'F', 0, "损耗率%", 10, 0},
    {"TC011", 'T', 4, "工艺", 7, 0},
    {"TC011C", 'T', 12, "工艺名称", 12, fReadOnly},
    {"TC020", 'F', 0, "投料间距", 10, 0},
    {"TC013", 'T', 8, "生效日期", 10, 0},
    {"TC014", 'T', 8, "失效日期", 10, 0},
    {"TC015", 'T', 1, "可选特性设置", 1, 0},
    {"TC016", 'T', 1, "标准成本计算", 1, 0},
    {"TC019", 'T', 1, "材料类型", 14, 0},
    {"TC018", 'T', 255, "变更原因", 20, 0},
    {"TC021", 'T', 80, "插件位置1", 30, 0},
    {"TC022", 'T', 80, "插件位置2", 30, 0},
    {"TC023", 'T', 80, "插件位置3", 30, 0},
    {"TC024", 'T', 80, "插件位置4", 30, 0},
    {"TC025", 'T', 80, "插件位置5", 30, 0},
    {"TC017", 'T', 255, "插件位置", 20, fHidden},
    {"TC006", 'T', 4, "单位", 4, fReadOnly | fHidden},
    {"TC007", 'T', 4, "小单位", 4, fReadOnly | fHidden},
    {"TC001", 'T', 4, "变更单别", 0, fHidden},
    {"TC002", 'T', 11, "变更单号", 0, fHidden},
    {"TC003", 'T', 4, "变更单序号", 0, fHidden},
    {"TC104", 'T', 4, "原BOM序号", 4, fHidden},
    {"TC105", 'T', 20, "原元件品号", 0, fHidden},
    {"TC106", 'T', 4, "原单位", 0, fHidden},
    {"TC107", 'T', 4, "原小单位", 0, fHidden},
    {"TC108", 'F', 0, "原组成用量", 0, fHidden},
    {"TC109", 'F', 0, "原底数", 0, fHidden},
    {"TC110", 'F', 0, "原损耗率%", 0, fHidden},
    {"TC111", 'T', 20, "原工艺", 0, fHidden},
    {"TC113", 'T', 8, "原生效日期", 0, fHidden},
    {"TC114", 'T', 8, "原失效日期", 0, fHidden},
    {"TC115", 'T', 1, "原可选特性设置", 0, fHidden},
    {"TC116", 'T', 1, "原标准成本计算", 0, fHidden},
    {"TC117", 'T', 255, "原插件位置", 20, fHidden},
    {"TC119", 'T', 1, "原材料类型", 0, fHidden},
    {"TC012", 'T', 1, "", 0, fHidden},
    {"TC112", 'T', 1, "", 0, fHidden},
    {"TC120", 'F', 0, "原投料间距", 0, fHidden},
    {"TC121", 'T', 80, "原插件位置1", 30, fHidden},
    {"TC122", 'T', 80, "原插件位置2", 30, fHidden},
    {"TC123", 'T', 80, "原插件位置3", 30, fHidden},
    {"TC124", 'T', 80, "原插件位置4", 30, fHidden},
    {"TC125", 'T', 80, "原插件位置5", 30, fHidden},
};

// Runs in step with kInsertPositionsBefore: the same index means the same position, now and before
// the change. The loops of cdsFootTC004Validate count to a literal 5, so both lists must keep five
// names in this order.
constexpr const char* kInsertPositions[] = {"TC021", "TC022", "TC023", "TC024", "TC025"};
constexpr const char* kInsertPositionsBefore[] = {"TC121", "TC122", "TC123", "TC124", "TC125"};

}  // namespace

// Builds the module from the top level down. The order matters: a level's fields have to exist
// before the next level can be nested in one of them, and before Head, Body or Foot can find them
// to bind a handler, since a missing name raises EDatabaseError.
void TdmDizo27::Define() {
  DefineConnection();
  cdsMain->ProviderName = "pvdMain";
  AddFields(this, cdsMain, kHeadFields);
  AddFields(this, cdsMain, kSystemFields);
  AddFields(this, cdsBody1, kBodyFields);
  AddFields(this, cdsBody1, kSystemFields);
  AddFields(this, cdsBody1, kBodyKeyFields);
  BodyDataSetFieldName = "qryBody";
  // From here the body lines live inside the current head record: moving to another head changes
  // what cdsBody1 shows.
  cdsBody1->SetDataSetField(As<TDataSetField>(Head("qryBody")));

  cdsFoot = new TwwClientDataSet(this);
  cdsFoot->SetName("cdsFoot");
  cdsFoot->ValidateWithMask = true;
  AddFields(this, cdsFoot, kFootFields);
  AddFields(this, cdsFoot, kSystemFields);
  // Second nesting step: the component lines belong to the current body line, which is why the
  // component rules can read the main item through Body() without searching for it.
  cdsFoot->SetDataSetField(As<TDataSetField>(Body("qryFoot")));
  dsFoot = new TwwDataSource(this);
  dsFoot->SetName("dsFoot");
  dsFoot->SetDataSet(cdsFoot);

  // The shared window code reaches the loss lines by name: in this edition
  // they are an empty dataset of no level, never opened.
  cdsHand = new TwwClientDataSet(this);
  // It is given no fields, so Hand() raises for a name asked of it in this edition, and Define
  // binds no rule to it.
  cdsHand->SetName("cdsHand");
  dsHand = new TwwDataSource(this);
  dsHand->SetName("dsHand");

  // Define leaves it an empty dataset; no cursor is cloned into it here.
  FootClone = new TwwClientDataSet(this);
  FootClone->SetName("FootClone");

  // In-grid editors.
  for (const char* line : {"TA007;CustomEdit;cboTA007G", "TA011;CustomEdit;cboTA011G"})
    cdsMain->ControlType()->Add(line);
  // Each entry reads field, kind of control, then its parameter: for CustomEdit the name of the
  // editor component that the grid looks up in the window. Renaming an editor there means changing
  // its entry here.
  for (const char* line :
       {"TB104;CustomEdit;cboTB104G", "TB004;CustomEdit;cboTB004G", "TB009;CustomEdit;cboTB009G",
        "TB010;CustomEdit;cboTB010G", "TB004C3;CustomEdit;cboTB004C3G"})
    cdsBody1->ControlType()->Add(line);
  // For CheckBox the two parameters are the stored values for ticked and unticked. TC017 and the
  // five insert positions TC021 to TC025 share the one editor cboTC017G, so its handler has to go
  // by the selected field.
  for (const char* line :
       {"TC005;CustomEdit;cboTC005G", "TC013;CustomEdit;cboTC013G", "TC014;CustomEdit;cboTC014G",
        "TC017;CustomEdit;cboTC017G", "TC018;CustomEdit;cboTC018G", "TC015;CheckBox;Y;N",
        "TC016;CheckBox;Y;N", "TC005C3;CustomEdit;cboTC005C3G", "TC004;CustomEdit;cboTC004G",
        "TC019;CustomEdit;cboTC019G", "TC011;CustomEdit;cboTC011G", "TC021;CustomEdit;cboTC017G",
        "TC022;CustomEdit;cboTC017G", "TC023;CustomEdit;cboTC017G", "TC024;CustomEdit;cboTC017G",
        "TC025;CustomEdit;cboTC017G"})
    cdsFoot->ControlType()->Add(line);

  // Display and entry handlers.
  for (TField* f : {Head("TA009"), Head("TA003"), Foot("TC013"), Foot("TC014")}) {
    // The date handlers belong to the TdmRadical base, hence the cast; they convert between the
    // stored eight-character text and what the user sees.
    f->OnGetText = Bind(static_cast<TdmRadical*>(this), &TdmRadical::DateFieldGetText);
    f->OnSetText = Bind(static_cast<TdmRadical*>(this), &TdmRadical::DateFieldSetText);
  }
  // A field holds a single OnValidate handler. TC013 takes the inherited date check, while TC014
  // gets this module's own rule further down instead.
  Foot("TC013")->OnValidate = Bind(static_cast<TdmRadical*>(this), &TdmRadical::DateFieldValidate);
  Foot("TC010")->OnGetText = Bind(static_cast<TdmRadical*>(this), &TdmRadical::PercentFieldGetText);
  Foot("TC010")->OnSetText = Bind(static_cast<TdmRadical*>(this), &TdmRadical::PercentFieldSetText);

  // Field rules.
  Head("TA001")->OnValidate = Bind(this, &TdmDizo27::cdsMainTA001Validate);
  Head("TA002")->OnValidate = Bind(this, &TdmDizo27::cdsMainTA002Validate);
  Head("TA009")->OnValidate = Bind(this, &TdmDizo27::cdsMainTA009Validate);
  Body("TB104")->OnSetText = Bind(this, &TdmDizo27::cdsBody1TB104SetText);
  // OnSetText receives the text entered in a control; OnValidate runs when a value is about to be
  // stored, and an exception or Abort there keeps the old value. Assignments from code also reach
  // OnValidate, so a rule that writes other fields can set off their rules.
  Body("TB104")->OnValidate = Bind(this, &TdmDizo27::cdsBody1TB104Validate);
  Body("TB004")->OnSetText = Bind(this, &TdmDizo27::cdsBody1TB004SetText);
  // No OnSetText is bound to TB007 here, so a typed "3" is not padded to four digits and the rule
  // has to compare numbers.
  Body("TB007")->OnValidate = Bind(this, &TdmDizo27::cdsBody1TB007Validate);
  Body("TB008")->OnValidate = Bind(this, &TdmDizo27::cdsBody1TB008Validate);
  Body("TB009")->OnValidate = Bind(this, &TdmDizo27::cdsBody1TB009Validate);
  Foot("TC004")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC004Validate);
  Foot("TC005")->OnSetText = Bind(this, &TdmDizo27::cdsFootTC005SetText);
  Foot("TC005")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC005Validate);
  Foot("TC008")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC008Validate);
  // TC009 shares the rule of the body's standard batch TB008. A change to that rule affects both
  // levels, so it must work from Sender and not from a fixed field.
  Foot("TC009")->OnValidate = Bind(this, &TdmDizo27::cdsBody1TB008Validate);
  Foot("TC010")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC010Validate);
  Foot("TC011")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC011Validate);
  Foot("TC014")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC014Validate);
  Foot("TC015")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC015Validate);
  Foot("TC020")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC020Validate);

  // Dataset events: the body keeps the inherited handling.
  cdsFoot->OnNewRecord = Bind(this, &TdmDizo27::cdsFootNewRecord);
  cdsFoot->BeforePost = Bind(this, &TdmDizo27::cdsFootBeforePost);
  cdsFoot->AfterScroll = Bind(this, &TdmDizo27::cdsFootAfterScroll);
}

void TdmDizo27::InitBodyRecord() {
  // The base goes first, so that the two values below stand whatever it has set.
  TdmDouble::InitBodyRecord();
  SetFieldText(Body("TB008"), "1", true);
  // The line keeps its own copy of the head's TA007, taken at the moment the line is created.
  SetFieldText(Body("TB012"), Stored(Head("TA007")), true);
}

void TdmDizo27::SyncBodyKeys() {
  TdmDouble::SyncBodyKeys();
  // Must follow the base call: the component lines copy their keys from the body lines, and in the
  // reverse order they would receive the old ones.
  SyncComponentKeys();
}

// ---------------------------------------------------------------------------
// Body rules

// A replaced main item keeps its component lines; an empty one changes
// nothing. Every check runs before anything is written.
void TdmDizo27::cdsBody1TB104Validate(TField* Sender) {
  const AnsiString item = Stored(Sender);
  if (item.empty()) return;
  // A main item may stand on one body line of the change order.
  if (BodyKeyExists(Sender, "")) Refuse("E", "100100", Sender->DisplayLabel());
  Variant row;
  // The sense is opposite to the BOMMC lookup below: here a row that is found refuses the entry.
  if (LookupValues(Sender, "BOMTB", row,
                   VarArrayOf({item, Stored(Body("TB001")), Stored(Body("TB002")), Stored(Body("TB003"))}),
                   "02"))
    Refuse("E", "100102");
  Variant bom;
  // Only an item that already has a bill can be changed; the answer also supplies the values that
  // SetBillValues writes.
  if (!LookupValues(Sender, "BOMMC", bom, VarArrayOf({item}), "01"))
    Refuse("E", "000001", Sender->DisplayLabel());
  int version = 0;
  if (!ReadVersion(ElementText(bom, 6), version)) Refuse("E", "000001", Sender->DisplayLabel());
  // The new version is one more than the bill's and has to fit four digits: 9998 still gives 9999,
  // while 9999 would need 10000.
  if (version >= 9999) Refuse("E", "100103");
  // Covers the two writing steps below. If either raises, Release is not reached and the body line
  // goes back to what it was, so new writes belong between the guard and Release.
  TRecordGuard guard(cdsBody1, Sender, FieldsOf(bodyFields_, cdsBody1).RecordFields());
  // A bill at version 3 leaves 3 as the version before and proposes 4 as the version after.
  SetBillValues(item, bom, version);
  // Five descriptions reach TB004C1 to TB004C5. TB004C3, the attribute, is the one the component
  // rules read to tell a feature or option main item from an ordinary one.
  SetItemNames(item, 5);
  guard.Release();
}

// The version is stored as typed. Against the version before it is read as
// a number: both sides in four digits, so "3" passes after "0002". A
// version that is no whole number raises the conversion error, which
// leaves the field as it was. Without a version, or without one before,
// there is nothing to compare.
void TdmDizo27::cdsBody1TB007Validate(TField* Sender) {
  const AnsiString before = Stored(Body("TB107"));
  const AnsiString typed = Stored(Sender);
  if (before.empty() || typed.empty()) return;
  const Integer version = StrToInt(Trim(typed));
  const Integer previous = StrToInt(Trim(before));
  // Equal versions are refused too: "2" after "0002" fails, while "10" after "0009" passes, which
  // a comparison of the bare texts "10" and "9" would get wrong.
  if (previous >= version) Refuse("E", "100103");
}

void TdmDizo27::cdsBody1TB009Validate(TField* Sender) {
  // Cleared before the empty check, so that emptying the type leaves no old name beside it.
  SetFieldText(Body("TB009C"), "", true);
  const AnsiString type = Stored(Sender);
  if (type.empty()) return;
  Variant row;
  if (!LookupValues(Sender, "CMSMQ", row, VarArrayOf({type, "51"}), "02")) Refuse("E", "100007");
  SetFieldText(Body("TB009C"), ElementText(row, 0), true);
}

// ---------------------------------------------------------------------------
// Component-line rules

void TdmDizo27::cdsFootTC004Validate(TField* Sender) {
  const AnsiString sequence = Stored(Sender);
  if (sequence.empty()) return;
  Variant r;
  // The bill line is found by main item and sequence. The IsArray test matters because the texts
  // are later read by index; an answer of another shape counts as not found.
  const bool found =
      LookupValues(Sender, "BOMMD", r, VarArrayOf({Stored(Body("TB104")), sequence}), "02") && r.IsArray();
  // Asked before anything is written: refusing keeps the line as it was.
  if (!found) {
    // Without a broker nobody can be asked, so an unknown sequence is refused silently.
    if (Broker == nullptr) Abort();
    // The result is not read: a refusal leaves through an exception, and a normal return means the
    // user accepts a sequence the bill does not have.
    Broker->MsgBox("W", "000004", {Sender->DisplayLabel()}, true);
  }
  TRecordGuard guard(cdsFoot, Sender, FieldsOf(footFields_, cdsFoot).RecordFields());
  if (found) {
    // The answer's texts, each made once: several fields take the same one.
    TRowTexts texts(r, TRowTexts::FromLowBound);
    auto put = [&](const char* name, int k) { SetFieldText(Foot(name), texts[k], true); };
    WriteBillLineValues(texts);
    put("TC119", 14);
    // Each text goes to the current field and to its partner: element 15 to TC021 and TC121, up to
    // element 19 for TC025 and TC125. Both sides start equal, so a later difference shows what the
    // change order alters.
    for (int i = 0; i < 5; ++i) {
      put(kInsertPositions[i], 15 + i);
      put(kInsertPositionsBefore[i], 15 + i);
    }
  } else {
    ClearBillLineValues();
    // A sequence outside the bill has no state before the change. The old values are emptied so
    // that those of a sequence entered earlier do not remain.
    for (const char* name : {"TC113", "TC114", "TC115", "TC116", "TC119"}) SetFieldText(Foot(name), "", true);
    for (int i = 0; i < 5; ++i) {
      SetFieldText(Foot(kInsertPositions[i]), "", true);
      SetFieldText(Foot(kInsertPositionsBefore[i]), "", true);
    }
  }
  guard.Release();
}

void TdmDizo27::cdsFootTC005Validate(TField* Sender) {
  const AnsiString item = Stored(Sender);
  // An item cannot be a component of itself. The empty test comes first because an emptied
  // component would otherwise equal a main item not yet entered.
  if (!item.empty() && item == Stored(Body("TB104"))) Refuse("E", "100115");
  Variant r;
  // An unknown item shows E 000001 and aborts here, before anything is written.
  LookupCheck(Sender, "INVMB", "01", VarArrayOf({item}), r, "E");
  // For an emptied component the answer is not read, here or in the loop below; the descriptions,
  // units and attribute are cleared instead.
  const AnsiString attribute = item.empty() ? AnsiString() : ElementText(r, 7);
  const bool configurableMain = IsConfigurableAttribute(Stored(Body("TB004C3")), EDITION);
  // A feature or option item may not be placed under another feature or option item.
  if (configurableMain && IsConfigurableAttribute(attribute, EDITION)) Refuse("E", "100116");

  TRecordGuard guard(cdsFoot, Sender, FieldsOf(footFields_, cdsFoot).RecordFields());
  // Name, size and model (规格), unit, small unit and attribute of the INVMB row.
  const std::pair<const char*, int> targets[] = {
      {"TC005C1", 0}, {"TC005C2", 1}, {"TC006", 2}, {"TC007", 6}, {"TC005C3", 7}};
  for (auto [name, k] : targets)
    SetFieldText(Foot(name), item.empty() ? AnsiString() : ElementText(r, k), true);
  // ReadOnly may still be set from the previous row or choice, and a read-only field refuses new
  // values, so the locks come off before the writes.
  Foot("TC015")->ReadOnly = false;
  // The visible units are copies of the hidden TC006 and TC007, so this has to come after the loop
  // that fills those.
  SetFieldText(Foot("TC005C4"), Stored(Foot("TC006")), true);
  SetFieldText(Foot("TC005C5"), Stored(Foot("TC007")), true);
  Foot("TC016")->ReadOnly = false;
  // Under an ordinary main item there is no default selection to make: TC015 is fixed at "N" and
  // the component counts in the standard cost with "Y".
  if (!configurableMain) {
    SetFieldText(Foot("TC015"), "N", true);
    SetFieldText(Foot("TC016"), "Y", true);
    Foot("TC015")->ReadOnly = true;
  } else {
    // Under a feature or option main item the component starts unselected and outside the standard
    // cost. TC016 stays locked until TC015 becomes "Y", while TC015 itself remains open.
    SetFieldText(Foot("TC015"), "N", true);
    SetFieldText(Foot("TC016"), "N", true);
    Foot("TC016")->ReadOnly = true;
  }
  guard.Release();
}

// Under a feature or option main item: no default selection also means no
// standard cost and locks it; a selection only unlocks it.
void TdmDizo27::cdsFootTC015Validate(TField* Sender) {
  if (!IsConfigurableAttribute(Stored(Body("TB004C3")), EDITION)) return;
  const AnsiString selected = Stored(Sender);
  if (selected == "N") {
    // Unlock, write, lock: an earlier "N" may have left TC016 read-only, which would refuse the
    // write.
    Foot("TC016")->ReadOnly = false;
    SetFieldText(Foot("TC016"), "N", true);
    Foot("TC016")->ReadOnly = true;
  } else if (selected == "Y") {
    Foot("TC016")->ReadOnly = false;
  }
}

// ReadOnly belongs to the field object, not to a row, so the locks set for one component line
// would carry over to the next. They are worked out again from the main item's attribute and the
// row's TC015 after each move.
void TdmDizo27::cdsFootAfterScroll(TDataSet*) {
  if (!cdsFoot->Active() || !cdsBody1->Active()) return;
  const bool configurableMain = IsConfigurableAttribute(Stored(Body("TB004C3")), EDITION);
  const AnsiString selected = Stored(Foot("TC015"));
  // The same state that cdsFootTC015Validate leaves after "N"; the two must be changed together.
  if (configurableMain && selected == "N") {
    Foot("TC015")->ReadOnly = false;
    Foot("TC016")->ReadOnly = true;
  } else if (configurableMain && selected == "Y") {
    Foot("TC015")->ReadOnly = false;
    Foot("TC016")->ReadOnly = false;
  } else {
    // Matches what cdsFootTC005Validate sets under an ordinary main item: the selection is locked,
    // the standard cost flag is open.
    Foot("TC015")->ReadOnly = true;
    Foot("TC016")->ReadOnly = false;
  }
}

void TdmDizo27::cdsFootBeforePost(TDataSet*) {
  if (Trim(Stored(Foot("TC005"))).empty()) return;
  // The same component may appear again under one main item if its process TC011 or effective date
  // TC013 differs. The check waits for the post because the three fields can be entered in any
  // order; a refusal aborts the post.
  if (FootKeyExists(Foot("TC005"), "TC005+TC011+TC013")) Refuse("E", "100112");
}

}  // namespace dizo

#endif
