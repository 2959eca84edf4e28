/*
 * Keeps a change order consistent while it is edited, across its head, body lines, component lines
 * and loss lines. Define builds the fields and ties rules to them; a rule looks values up, refuses
 * by raising, or fills dependent fields under a TRecordGuard that undoes a half-finished write.
 * Component lines nest in the body line, but loss lines nest in the head, so the loss dataset is
 * narrowed by a filter that many rules move. OLDTB104, LASTTC004 and LASTTC005 remember the last
 * accepted entries and have to be updated after the steps that compare with them. Work that needs
 * a window goes through Windows(), which may be null.
 */
#include "module/dmDizo27.h"

#include "module/Dizo27Rules.h"

#include <cmath>
#include <optional>

#include "kernel/knlDataSets.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Definitions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TdmDizo27)
VCL_DEFINITION(TdmDizo27, Define)

VCL_PUBLISHED(TdmDizo27) {
  // Each handler is paired with its name as a string, so a renamed method needs both parts
  // changed. TC009 has no handler of its own because it shares the one of TB008.
  Method("cdsMainTA001Validate", &TdmDizo27::cdsMainTA001Validate);
  Method("cdsMainTA002Validate", &TdmDizo27::cdsMainTA002Validate);
  Method("cdsMainTA009Validate", &TdmDizo27::cdsMainTA009Validate);
  Method("cdsBody1TB104SetText", &TdmDizo27::cdsBody1TB104SetText);
  Method("cdsBody1TB104Validate", &TdmDizo27::cdsBody1TB104Validate);
  Method("cdsBody1TB004SetText", &TdmDizo27::cdsBody1TB004SetText);
  Method("cdsBody1TB007SetText", &TdmDizo27::cdsBody1TB007SetText);
  Method("cdsBody1TB007Validate", &TdmDizo27::cdsBody1TB007Validate);
  Method("cdsBody1TB008Validate", &TdmDizo27::cdsBody1TB008Validate);
  Method("cdsBody1TB009Validate", &TdmDizo27::cdsBody1TB009Validate);
  Method("cdsBody1TB004C3Validate", &TdmDizo27::cdsBody1TB004C3Validate);
  Method("cdsBody1AfterScroll", &TdmDizo27::cdsBody1AfterScroll);
  Method("cdsBody1BeforeDelete", &TdmDizo27::cdsBody1BeforeDelete);
  Method("cdsFootTC004Validate", &TdmDizo27::cdsFootTC004Validate);
  Method("cdsFootTC005SetText", &TdmDizo27::cdsFootTC005SetText);
  Method("cdsFootTC005Validate", &TdmDizo27::cdsFootTC005Validate);
  Method("cdsFootTC005C3Validate", &TdmDizo27::cdsFootTC005C3Validate);
  Method("cdsFootTC008Validate", &TdmDizo27::cdsFootTC008Validate);
  Method("cdsFootTC010Validate", &TdmDizo27::cdsFootTC010Validate);
  Method("cdsFootTC011Validate", &TdmDizo27::cdsFootTC011Validate);
  Method("cdsFootTC014Validate", &TdmDizo27::cdsFootTC014Validate);
  Method("cdsFootTC015Validate", &TdmDizo27::cdsFootTC015Validate);
  Method("cdsFootTC020Validate", &TdmDizo27::cdsFootTC020Validate);
  Method("cdsFootTC032Validate", &TdmDizo27::cdsFootTC032Validate);
  Method("cdsFootTC033Validate", &TdmDizo27::cdsFootTC033Validate);
  Method("cdsFootNewRecord", &TdmDizo27::cdsFootNewRecord);
  Method("cdsFootBeforePost", &TdmDizo27::cdsFootBeforePost);
  Method("cdsFootAfterPost", &TdmDizo27::cdsFootAfterPost);
  Method("cdsFootBeforeDelete", &TdmDizo27::cdsFootBeforeDelete);
  Method("cdsFootAfterScroll", &TdmDizo27::cdsFootAfterScroll);
  Method("cdsHandTL005Validate", &TdmDizo27::cdsHandTL005Validate);
  Method("cdsHandTL006Validate", &TdmDizo27::cdsHandTL006Validate);
  Method("cdsHandTL007Validate", &TdmDizo27::cdsHandTL007Validate);
  Method("cdsHandAfterScroll", &TdmDizo27::cdsHandAfterScroll);
  Method("StrTransFloatGetText", &TdmDizo27::StrTransFloatGetText);
  Method("cdsHandTL106CGetText", &TdmDizo27::cdsHandTL106CGetText);
}

namespace {

using namespace dizo27;

#if EDITION != 50
// qryBody and qryHand carry the nested body and loss lines; Define looks them up by these names to
// link the datasets. TA001C1 receives element 2 of the document type's row, the same element that
// switches automatic numbering.
const TFieldSpec kHeadFields[] = {
    {"TA001", 'T', 4, "变更单别", 4, 0},    {"TA001C", 'T', 10, "单据名称", 10, fReadOnly},
    {"TA002", 'T', 11, "变更单号", 11, 0},  {"TA009", 'T', 8, "单据日期", 10, 0},
    {"TA004", 'T', 1, "紧急", 1, 0},        {"TA008", 'F', 0, "打印", 5, 0},
    {"TA005", 'T', 255, "变更原因", 20, 0}, {"TA006", 'T', 255, "备注", 20, 0},
    {"TA007", 'T', 1, "审核码", 10, 0},     {"TA003", 'T', 8, "变更日期", 10, 0},
    {"TA010", 'T', 10, "审核者", 10, 0},    {"TA010C", 'T', 10, "审核者名称", 10, 0},
    {"TA011", 'T', 1, "签核状态", 20, 0},   {"TA012", 'F', 0, "传送次数", 0, fReadOnly},
    {"qryBody", 'D', 0, "", 0, fHidden},    {"TA001C1", 'T', 1, "编码方式", 0, fHidden},
    {"qryHand", 'D', 0, "", 0, fHidden},
};

// TB105 to TB109 keep what the bill held before the change, while TB005 to TB009 hold the new
// values that start out from it. OLDTB104 is the item accepted last, which lets the TB104 rule
// tell a new item from a repeated one.
const TFieldSpec kBodyFields[] = {
    {"TB003", 'T', 4, "序号", 4, 0},
    {"TB104", 'T', 20, "主件品号", 20, 0},
    {"TB004C1", 'T', 60, "品名", 30, fReadOnly},
    {"TB004C2", 'T', 60, "规格", 30, fReadOnly},
    {"TB004C4", 'T', 4, "单位", 5, fReadOnly},
    {"TB004C5", 'T', 4, "小单位", 5, fReadOnly},
    {"TB004C3", 'T', 1, "属性", 12, fReadOnly},
    {"TB007", 'T', 4, "版本", 4, 0},
    {"TB008", 'F', 0, "标准批量", 10, 0},
    {"TB009", 'T', 4, "工单单别", 4, 0},
    {"TB009C", 'T', 10, "单据名称", 10, fReadOnly},
    {"TB010", 'T', 255, "变更原因", 20, 0},
    {"TB011", 'T', 30, "审核状态", 30, fReadOnly},
    {"TB019", 'T', 1, "子件关系", 20, 0},
    {"TB013", 'T', 1, "核准状况", 10, 0},
    {"TB005", 'T', 4, "单位", 4, fReadOnly | fHidden},
    {"TB006", 'T', 4, "小单位", 4, fReadOnly | fHidden},
    {"qryFoot", 'D', 0, "", 0, fHidden},
    {"TB001", 'T', 4, "变更单别", 0, fHidden},
    {"TB002", 'T', 11, "变更单号", 0, fHidden},
    {"TB004", 'T', 20, "主件品号", 20, fHidden},
    {"TB012", 'T', 1, "审核码", 0, fHidden},
    {"TB105", 'T', 4, "原单位", 0, fHidden},
    {"TB106", 'T', 4, "原小单位", 0, fHidden},
    {"TB107", 'T', 4, "原版本", 0, fHidden},
    {"TB108", 'F', 0, "原标准批量", 0, fHidden},
    {"TB109", 'T', 4, "原工单别", 0, fHidden},
    {"TB110", 'T', 4, "原变更单别", 0, fHidden},
    {"TB111", 'T', 11, "原变更单号", 0, fHidden},
    {"TB112", 'T', 4, "原变更单序号", 0, fHidden},
    {"TB020", 'T', 1, "", 0, fHidden},
    {"TB119", 'T', 1, "", 0, fHidden},
    {"TB120", 'T', 1, "", 0, fHidden},
    {"TB004C6", 'T', 1, "选配模式", 0, fHidden},
    {"TB113", 'T', 1, "原核准状况", 10, fHidden},
    {"OLDTB104", 'T', 20, "上一次输入的品号", 0, fHidden},
};

// As in the body, most TC1xx fields keep the bill's value for the TC0xx field with the same last
// digits, for example TC108 for TC008. TCC04 and TCC01 do so for TCC03 and TCC02. LASTTC004 and
// LASTTC005 hold the sequence and component accepted last.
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
    {"TC034", 'T', 1, "交叉排程", 16, 0},
    {"TC011", 'T', 4, "工艺", 7, 0},
    {"TC011C", 'T', 12, "工艺名称", 12, fReadOnly},
    {"TC020", 'F', 0, "投料间距", 10, 0},
    {"TC013", 'T', 8, "生效日期", 10, 0},
    {"TC014", 'T', 8, "失效日期", 10, 0},
    {"TC015", 'T', 1, "默认选择", 10, 0},
    {"TC016", 'T', 1, "标准成本计算", 1, 0},
    {"TCC02", 'M', 0, "插件位置", 10, 0},
    {"TCC03", 'T', 1, "组合替代", 14, 0},
    {"TC032", 'F', 0, "固定损耗量", 10, 0},
    {"TC033", 'T', 1, "分量损耗", 1, 0},
    {"TC019", 'T', 1, "材料类型", 14, 0},
    {"TC018", 'T', 255, "变更原因", 20, 0},
    {"TC038", 'T', 1, "分量损耗修改", 1, fHidden},
    {"TCC01", 'M', 0, "原插件位置", 0, fHidden},
    {"TCC04", 'T', 1, "原组合替代", 0, fHidden},
    {"TC021", 'T', 80, "插件位置1", 30, fHidden},
    {"TC022", 'T', 80, "插件位置2", 30, fHidden},
    {"TC023", 'T', 80, "插件位置3", 30, fHidden},
    {"TC024", 'T', 80, "插件位置4", 30, fHidden},
    {"TC025", 'T', 80, "插件位置5", 30, fHidden},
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
    {"TC115", 'T', 1, "原默认选择", 0, fHidden},
    {"TC116", 'T', 1, "原标准成本计算", 0, fHidden},
    {"TC119", 'T', 1, "原材料类型", 0, fHidden},
    {"TC012", 'T', 1, "", 0, fHidden},
    {"TC112", 'T', 1, "", 0, fHidden},
    {"TC120", 'F', 0, "原投料间距", 0, fHidden},
    {"TC121", 'T', 80, "原插件位置1", 30, fHidden},
    {"TC122", 'T', 80, "原插件位置2", 30, fHidden},
    {"TC123", 'T', 80, "原插件位置3", 30, fHidden},
    {"TC124", 'T', 80, "原插件位置4", 30, fHidden},
    {"TC125", 'T', 80, "原插件位置5", 30, fHidden},
    {"TC132", 'F', 0, "原固定损耗", 10, fReadOnly | fHidden},
    {"TC133", 'T', 1, "原分量损耗", 1, fReadOnly | fHidden},
    {"TC134", 'T', 1, "原交叉排程", 0, fHidden},
    {"LASTTC005", 'T', 20, "上一次输入的品号", 0, fHidden},
    {"LASTTC004", 'T', 4, "上一次输入的BOM序号", 0, fHidden},
};

// An empty TL104 marks a loss line that does not come from the bill, and several rules depend on
// that. TL105C, TL106C and TL107C are text fields whose shown form is made by their OnGetText
// handlers.
const TFieldSpec kHandFields[] = {
    {"TL005", 'F', 0, "数量以上", 10, 0},
    {"TL006", 'F', 0, "损耗率", 10, 0},
    {"TL007", 'F', 0, "固定损耗量", 10, 0},
    {"TL010", 'T', 255, "备注", 20, 0},
    {"TL024", 'T', 1, "删除标志", 1, 0},
    {"TL105", 'F', 0, "原数量以上2", 0, fHidden},
    {"TL105C", 'T', 10, "原数量以上", 15, fReadOnly | fRight},
    {"TL106", 'F', 0, "原损耗率", 10, fReadOnly | fHidden},
    {"TL106C", 'T', 10, "原损耗率", 10, fReadOnly | fRight},
    {"TL107", 'F', 0, "原固定损耗量", 10, fReadOnly | fHidden},
    {"TL107C", 'T', 10, "原固定损耗量", 15, fReadOnly | fRight},
    {"TL110", 'T', 255, "原备注", 20, fReadOnly},
    {"TL001", 'T', 4, "", 0, fHidden},
    {"TL002", 'T', 11, "", 0, fHidden},
    {"TL003", 'T', 4, "", 0, fHidden},
    {"TL004", 'T', 4, "", 0, fHidden},
    {"TL008", 'T', 20, "主件品号", 20, fHidden},
    {"TL009", 'T', 20, "元件", 20, fHidden},
    {"TL104", 'T', 4, "原BOM序号", 0, fHidden},
    {"TL108", 'T', 20, "原主件品号", 0, fHidden},
    {"TL109", 'T', 20, "原元件品号", 0, fHidden},
};

// The system columns every level carries.
const TFieldSpec kSystemFields[] = {
    {"COMPANY", 'T', 10, "", 0, fHidden},   {"CREATOR", 'T', 10, "", 0, fHidden},
    {"USR_GROUP", 'T', 10, "", 0, fHidden}, {"CREATE_DATE", 'T', 17, "", 0, fHidden},
    {"MODIFIER", 'T', 10, "", 0, fHidden},  {"MODI_DATE", 'T', 17, "", 0, fHidden},
    {"FLAG", 'F', 0, "", 0, fHidden},
};

// Called after a level's own table, so the system and UDF columns are created behind the level's
// own fields.
void AddCommonFields(TComponent* Owner, TDataSet* DataSet) {
  AddFields(Owner, DataSet, kSystemFields);
  AddUDFFields(Owner, DataSet);
}
#endif

}  // namespace

// ---------------------------------------------------------------------------
// Pure helpers

AnsiString LossLineFilter(const AnsiString& LineNo, const AnsiString& Sequence) {
  // Line "0001" and sequence "0010" give TL003='0001' AND TL004='0010'. IsLossLineFilter reads
  // exactly this form, spaces included, so the two must change together.
  return "TL003=" + QuotedStr(LineNo) + " AND TL004=" + QuotedStr(Sequence);
}

namespace {

// Whether Text continues at At with Value quoted as QuotedStr quotes it;
// At moves past it.
bool ReadQuoted(std::string_view Text, std::size_t& At, std::string_view Value) {
  // Consumes one character when it matches and leaves At where it is otherwise, so At never goes
  // beyond the end of Text.
  auto take = [&](char c) {
    if (At >= Text.size() || Text[At] != c) return false;
    ++At;
    return true;
  };
  if (!take('\'')) return false;
  // A quote inside the value is doubled in the filter text: A'B is written 'A''B'. A quote in
  // Value must therefore match twice.
  for (char c : Value)
    if (!take(c) || (c == '\'' && !take(c))) return false;
  return take('\'');
}

// Whether Text continues at At with Word; At moves past it.
bool ReadWord(std::string_view Text, std::size_t& At, std::string_view Word) {
  // substr throws for a start beyond the end; At can be at most the text's size, where substr
  // gives an empty piece and the comparison fails.
  if (Text.substr(At, Word.size()) != Word) return false;
  At += Word.size();
  return true;
}

}  // namespace

bool IsLossLineFilter(std::string_view Filter, std::string_view LineNo, std::string_view Sequence) {
  // Each step starts where the one before it stopped, so the order of the conditions is the order
  // of the text. The last test rejects a filter that continues with a further condition.
  std::size_t at = 0;
  return ReadWord(Filter, at, "TL003=") && ReadQuoted(Filter, at, LineNo) &&
         ReadWord(Filter, at, " AND TL004=") && ReadQuoted(Filter, at, Sequence) && at == Filter.size();
}

AnsiString QuantityPattern(int Decimals, bool Thousands, bool ZeroPadding) {
  // Two decimals with thousands and zero padding give "#,##0.00"; without either switch they give
  // "###0.##". A count of zero or below leaves out the decimal part.
  AnsiString pattern = AnsiString("#") + (Thousands ? "," : "") + "##0";
  if (Decimals > 0) pattern += "." + AnsiString(static_cast<size_t>(Decimals), ZeroPadding ? '0' : '#');
  return pattern;
}

AnsiString PercentText(const AnsiString& Stored) {
  if (Stored.empty()) return "";
  double value = 0;
  // The stored text is a fraction: "0.05" is shown as "5.00%". A text that is no number is shown
  // unchanged instead of being replaced by a zero.
  if (!TryStrToFloat(Trim(Stored), value)) return Stored;
  return Format("%3.2f%%", {value * 100});
}

bool BelowZero(double Value, bool Fuzzy) {
  // A value not below zero (or not a number) has no text below zero either.
  if (!Fuzzy || !(Value < 0)) return Value < 0;
  // The fuzzy test takes the value as its text reads back and treats a remainder of up to 1e-10 as
  // zero: -0.000000000001 is not below zero, -0.01 is. If the text cannot be read, the value
  // itself is tested.
  double read = 0;
  if (!TryStrToFloat(FloatToStr(Value), read)) read = Value;
  return read < 0 && std::fabs(read) > 1e-10;
}

bool ReadVersion(const AnsiString& Text, int& Version) {
  const AnsiString t = Trim(Text);
  // Admitting digits alone shuts out signs and hexadecimal forms that the integer conversion could
  // accept, and nine digits cannot overflow it. " 0012 " reads as 12; "", "-1", "1.5" and "10000"
  // fail, and Version then keeps what it had.
  if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != AnsiString::npos) return false;
  Integer n = 0;
  if (!TryStrToInt(t, n) || n < 0 || n > 9999) return false;
  Version = n;
  return true;
}

// ---------------------------------------------------------------------------
// Creation

TdmDizo27::TdmDizo27(TComponent* AOwner) : TdmDouble(AOwner) {}
TdmDizo27::~TdmDizo27() = default;

void TdmDizo27::MakeFieldCache(std::unique_ptr<TFieldCache>& Cache, TDataSet* DataSet) {
  // The assignment destroys a cache held before, so references into the old one end here.
  Cache = std::make_unique<TFieldCache>(DataSet);
}

TFieldCache* TdmDizo27::FieldCacheOf(TDataSet* DataSet) {
  // Null is turned away first, so that it cannot match a dataset member that is itself still null.
  // A dataset outside the four levels, such as FootClone, has no cache and gets null too.
  if (DataSet == nullptr) return nullptr;
  if (DataSet == cdsFoot) return &FieldsOf(footFields_, cdsFoot);
  if (DataSet == cdsHand) return &FieldsOf(handFields_, cdsHand);
  if (DataSet == cdsBody1) return &FieldsOf(bodyFields_, cdsBody1);
  if (DataSet == cdsMain) return &FieldsOf(headFields_, cdsMain);
  return nullptr;
}

void TdmDizo27::DefineConnection() {
  MIDAS->SetServerName(Dizo27ServerName);
  MIDAS->SetAddress(TSocketConnection::LocalAddress);
}

#if EDITION != 50
void TdmDizo27::Define() {
  // The order below matters. A level's fields must exist before the next level is linked through
  // one of them, and before Head, Body, Foot and Hand are used to attach handlers.
  DefineConnection();
  cdsMain->ProviderName = "pvdMain";
  AddFields(this, cdsMain, kHeadFields);
  AddCommonFields(this, cdsMain);
  AddFields(this, cdsBody1, kBodyFields);
  AddCommonFields(this, cdsBody1);
  BodyDataSetFieldName = "qryBody";
  cdsBody1->SetDataSetField(As<TDataSetField>(Head("qryBody")));

  cdsFoot = new TwwClientDataSet(this);
  cdsFoot->SetName("cdsFoot");
  cdsFoot->ValidateWithMask = true;
  AddFields(this, cdsFoot, kFootFields);
  AddCommonFields(this, cdsFoot);
  // The component lines nest in the body line, so cdsFoot shows those of the current body line.
  // Work on the whole document has to step through cdsBody1 as well, as SyncComponentKeys does.
  cdsFoot->SetDataSetField(As<TDataSetField>(Body("qryFoot")));
  dsFoot = new TwwDataSource(this);
  dsFoot->SetName("dsFoot");
  dsFoot->SetDataSet(cdsFoot);

  cdsHand = new TwwClientDataSet(this);
  cdsHand->SetName("cdsHand");
  cdsHand->ValidateWithMask = true;
  AddFields(this, cdsHand, kHandFields);
  AddCommonFields(this, cdsHand);
  // The loss lines nest in the head. Unfiltered, cdsHand holds those of the whole document, and
  // nothing narrows it to a component line except a filter on TL003 and TL004.
  cdsHand->SetDataSetField(As<TDataSetField>(Head("qryHand")));
  dsHand = new TwwDataSource(this);
  dsHand->SetName("dsHand");
  dsHand->SetDataSet(cdsHand);

  // A second cursor on the component lines. FootKeyExists scans it, so that cdsFoot stays on the
  // record being entered.
  FootClone = new TwwClientDataSet(this);
  FootClone->SetName("FootClone");

  // In-grid editors.
  for (const char* line : {"TA007;CustomEdit;cboTA007G", "TA011;CustomEdit;cboTA011G"})
    cdsMain->ControlType()->Add(line);
  for (const char* line :
       {"TB104;CustomEdit;cboTB104G", "TB004;CustomEdit;cboTB004G", "TB009;CustomEdit;cboTB009G",
        "TB010;CustomEdit;cboTB010G", "TB004C3;CustomEdit;cboTB004C3G", "TB019;CustomEdit;cboTB019G",
        "TB013;CustomEdit;cboTB013G"})
    cdsBody1->ControlType()->Add(line);
  // An entry reads field, editor kind and arguments. CustomEdit names the control to use; CheckBox
  // gives the stored values for checked and unchecked, here Y and N.
  for (const char* line :
       {"TC005;CustomEdit;cboTC005G", "TC013;CustomEdit;cboTC013G", "TC014;CustomEdit;cboTC014G",
        "TC018;CustomEdit;cboTC018G", "TC005C3;CustomEdit;cboTC005C3G", "TC004;CustomEdit;cboTC004G",
        "TC019;CustomEdit;cboTC019G", "TC011;CustomEdit;cboTC011G", "TCC03;CustomEdit;cboTCC03G",
        "TC034;CustomEdit;cboTC034G", "TC015;CheckBox;Y;N", "TC016;CheckBox;Y;N", "TC033;CheckBox;Y;N",
        "TC133;CheckBox;Y;N", "TC038;CheckBox;Y;N"})
    cdsFoot->ControlType()->Add(line);
  for (const char* line : {"TL010;CustomEdit;cboTL010G", "TL024;CheckBox;Y;N"})
    cdsHand->ControlType()->Add(line);

  // Display and entry handlers.
  for (TField* f : {Head("TA009"), Head("TA003"), Foot("TC013"), Foot("TC014")}) {
    // The handler belongs to the base class, so the cast gives Bind an object of the same class as
    // the member pointer.
    f->OnGetText = Bind(static_cast<TdmRadical*>(this), &TdmRadical::DateFieldGetText);
    f->OnSetText = Bind(static_cast<TdmRadical*>(this), &TdmRadical::DateFieldSetText);
  }
  // TC013 needs nothing beyond the shared date check. TA009 and TC014 call the same check from
  // inside their own rules, attached below.
  Foot("TC013")->OnValidate = Bind(static_cast<TdmRadical*>(this), &TdmRadical::DateFieldValidate);
  for (TField* f : {Foot("TC010"), Hand("TL006"), Hand("TL106")}) {
    f->OnGetText = Bind(static_cast<TdmRadical*>(this), &TdmRadical::PercentFieldGetText);
    f->OnSetText = Bind(static_cast<TdmRadical*>(this), &TdmRadical::PercentFieldSetText);
  }

  // Field rules.
  Head("TA001")->OnValidate = Bind(this, &TdmDizo27::cdsMainTA001Validate);
  // OnValidate also fires for values assigned by code, so rules set each other off: the rule of
  // TC004 writes TC005, and the rule of TC005 writes TC015 and TC033. Check these chains before
  // adding a write to a rule.
  Head("TA002")->OnValidate = Bind(this, &TdmDizo27::cdsMainTA002Validate);
  Head("TA009")->OnValidate = Bind(this, &TdmDizo27::cdsMainTA009Validate);
  Body("TB104")->OnSetText = Bind(this, &TdmDizo27::cdsBody1TB104SetText);
  Body("TB104")->OnValidate = Bind(this, &TdmDizo27::cdsBody1TB104Validate);
  Body("TB004")->OnSetText = Bind(this, &TdmDizo27::cdsBody1TB004SetText);
  Body("TB007")->OnSetText = Bind(this, &TdmDizo27::cdsBody1TB007SetText);
  Body("TB007")->OnValidate = Bind(this, &TdmDizo27::cdsBody1TB007Validate);
  Body("TB008")->OnValidate = Bind(this, &TdmDizo27::cdsBody1TB008Validate);
  Body("TB009")->OnValidate = Bind(this, &TdmDizo27::cdsBody1TB009Validate);
  Body("TB004C3")->OnValidate = Bind(this, &TdmDizo27::cdsBody1TB004C3Validate);
  Foot("TC004")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC004Validate);
  Foot("TC005")->OnSetText = Bind(this, &TdmDizo27::cdsFootTC005SetText);
  Foot("TC005")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC005Validate);
  Foot("TC005C3")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC005C3Validate);
  Foot("TC008")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC008Validate);
  // The base quantity follows the same rule as the standard batch: greater than zero. The message
  // takes its label from the field that sent the event, so one handler can serve both.
  Foot("TC009")->OnValidate = Bind(this, &TdmDizo27::cdsBody1TB008Validate);
  Foot("TC010")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC010Validate);
  Foot("TC011")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC011Validate);
  Foot("TC014")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC014Validate);
  Foot("TC015")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC015Validate);
  Foot("TC020")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC020Validate);
  Foot("TC032")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC032Validate);
  Foot("TC033")->OnValidate = Bind(this, &TdmDizo27::cdsFootTC033Validate);
  Hand("TL005")->OnValidate = Bind(this, &TdmDizo27::cdsHandTL005Validate);
  Hand("TL006")->OnValidate = Bind(this, &TdmDizo27::cdsHandTL006Validate);
  Hand("TL007")->OnValidate = Bind(this, &TdmDizo27::cdsHandTL007Validate);
  Hand("TL105C")->OnGetText = Bind(this, &TdmDizo27::StrTransFloatGetText);
  Hand("TL107C")->OnGetText = Bind(this, &TdmDizo27::StrTransFloatGetText);
  Hand("TL106C")->OnGetText = Bind(this, &TdmDizo27::cdsHandTL106CGetText);

  // Dataset events.
  cdsBody1->BeforeDelete = Bind(this, &TdmDizo27::cdsBody1BeforeDelete);
  // ReadOnly belongs to the field object and not to the record. The scroll handlers work the locks
  // out again for each line that becomes current; otherwise a line would inherit those of the line
  // before.
  cdsBody1->AfterScroll = Bind(this, &TdmDizo27::cdsBody1AfterScroll);
  cdsFoot->OnNewRecord = Bind(this, &TdmDizo27::cdsFootNewRecord);
  cdsFoot->BeforePost = Bind(this, &TdmDizo27::cdsFootBeforePost);
  cdsFoot->AfterPost = Bind(this, &TdmDizo27::cdsFootAfterPost);
  cdsFoot->BeforeDelete = Bind(this, &TdmDizo27::cdsFootBeforeDelete);
  cdsFoot->AfterScroll = Bind(this, &TdmDizo27::cdsFootAfterScroll);
  cdsHand->AfterScroll = Bind(this, &TdmDizo27::cdsHandAfterScroll);
}
#endif

// Null when the owner does not offer the interface. Callers test for that, which keeps the rules
// working under a plain owner.
IDizo27Owner* TdmDizo27::Windows() const {
  // The cast is made again only when the module has another owner, and at
  // every call while the owner is being destroyed (its parts go one by one).
  TComponent* owner = Owner();
  if (owner != nullptr && owner->ComponentState().Contains(csDestroying)) {
    // Forgetting the owner keeps a pointer cached before its destruction began from being matched
    // again.
    windowsOwner_ = nullptr;
    return dynamic_cast<IDizo27Owner*>(owner);
  }
  if (owner != windowsOwner_) {
    windowsOwner_ = owner;
    windows_ = dynamic_cast<IDizo27Owner*>(owner);
  }
  return windows_;
}

// Does not return: Abort raises even when there is no Broker to show the message. Rules depend on
// this and use the checked value straight after the call, without an else branch.
void TdmDizo27::Refuse(const AnsiString& Kind, const AnsiString& Code, const AnsiString& Argument) {
  if (Broker != nullptr) Broker->MsgBox(Kind, Code, {Argument});
  Abort();
}

void TdmDizo27::ConfirmNegative() {
  // With nobody to ask, a negative value is refused. Otherwise the answer of MsgBox is not looked
  // at here, so the entry can be stopped only by MsgBox raising.
  if (Broker == nullptr) Abort();
  Broker->MsgBox("W", "100002", {AnsiString()}, true);
}

// ---------------------------------------------------------------------------
// Defaults and re-keying

void TdmDizo27::SetDefaultValues() {
  TdmDouble::SetDefaultValues();
  if (Today.empty()) FetchServerDate();
  // The local clock stands in when the server date is not eight characters long after the fetch.
  const AnsiString today = Today.size() == 8 ? Today : FormatDateTime("yyyymmdd", Date());
  const AnsiString period = Broker != nullptr ? Broker->GetSysValue("sys011") : AnsiString();
  // A date already entered is kept. With sys011 at "202405", the date 20240510 is filled in, while
  // 20240430 is left out because its month lies before the period. Without a Broker the period is
  // empty and every date passes.
  if (Stored(Head("TA009")).empty() && today.substr(0, 6) >= period) SetFieldText(Head("TA009"), today, true);
  SetFieldText(Head("TA004"), "0", true);
  SetFieldText(Head("TA007"), "N", true);
  SetFieldText(Head("TA008"), "0", true);
  SetFieldText(Head("TA011"), "N", true);
  SetFieldText(Head("TA012"), "0", true);
}

#if EDITION != 50
void TdmDizo27::InitBodyRecord() {
  TdmDouble::InitBodyRecord();
  // A new line begins at version 1 with batch 1, the smallest whole number that the TB008 rule
  // lets through, and with relation "4", which puts no limit on default selections. TB012 copies
  // the head's TA007, so line and head start alike.
  SetFieldText(Body("TB007"), "0001", true);
  SetFieldText(Body("TB008"), "1", true);
  SetFieldText(Body("TB012"), Stored(Head("TA007")), true);
  SetFieldText(Body("TB019"), "4", true);
}
#endif

#if EDITION != 50
void TdmDizo27::SyncBodyKeys() {
  // The body lines come first, because the component lines copy their keys from TB001 to TB003.
  // The loss lines take type and number from the head and do not depend on the step between.
  TdmDouble::SyncBodyKeys();
  SyncComponentKeys();
  SyncLossKeys();
}
#endif

void TdmDizo27::SyncComponentKeys() {
  if (!cdsBody1->Active() || cdsBody1->IsEmpty()) return;
  // The component-line window rewrites the lines of the body line it shows:
  // it is asked at every body line, so that no line keeps the keys it was
  // added under.
  IDizo27Owner* windows = Windows();
  TControlsOff bodyOff(cdsBody1);
  // The walk moves the current body line, and with it the nested component lines. The bookmark
  // brings the user's line back if it is still valid.
  TBookmark mark = cdsBody1->GetBookmark();
  for (cdsBody1->First(); !cdsBody1->Eof(); cdsBody1->Next())
    if (windows == nullptr || !windows->SyncDetailKeys()) SyncLineComponentKeys();
  if (cdsBody1->BookmarkValid(mark)) cdsBody1->GotoBookmark(mark);
}

void TdmDizo27::SyncLineComponentKeys() {
  TControlsOff footOff(cdsFoot);
  // Both post handlers are detached because only keys change here. Left in place, they would
  // repeat the duplicate check and go through the loss lines for every component line posted.
  TDetached<TDataSetNotifyEvent> beforePost(cdsFoot->BeforePost);
  TDetached<TDataSetNotifyEvent> afterPost(cdsFoot->AfterPost);
  for (cdsFoot->First(); !cdsFoot->Eof(); cdsFoot->Next()) {
    bool changed = false;
    for (const char* pair : {"TC001=TB001", "TC002=TB002", "TC003=TB003"}) {
      // In "TC001=TB001" the first five characters name the component field and the five from
      // position 6 the body field. A new pair must keep to these lengths.
      const AnsiString own(pair, 5), master(pair + 6, 5);
      changed = changed || Stored(Foot(own.c_str())) != Stored(Body(master.c_str()));
    }
    // A line whose keys are right already is not edited, so it does not count as modified.
    if (!changed) continue;
    cdsFoot->Edit();
    SetFieldTextQuiet(Foot("TC001"), Stored(Body("TB001")), false);
    SetFieldTextQuiet(Foot("TC002"), Stored(Body("TB002")), false);
    SetFieldTextQuiet(Foot("TC003"), Stored(Body("TB003")), false);
    cdsFoot->Post();
  }
}

void TdmDizo27::SyncLossKeys() {
  if (!cdsHand->Active()) return;
  TControlsOff off(cdsHand);
  TDetached<TDataSetNotifyEvent> beforePost(cdsHand->BeforePost);
  const AnsiString type = Stored(Head("TA001")), number = Stored(Head("TA002"));
  // Without its filter the dataset reaches the loss lines of every component. The filter is not
  // put back here; the next FilterLossLines call sets the one it needs.
  cdsHand->SetFiltered(false);
  cdsHand->First();
  while (!cdsHand->Eof()) {
    if (Stored(Hand("TL001")) != type || Stored(Hand("TL002")) != number) {
      cdsHand->Edit();
      SetFieldTextQuiet(Hand("TL001"), type, false);
      SetFieldTextQuiet(Hand("TL002"), number, false);
      cdsHand->Post();
    }
    cdsHand->Next();
  }
}

// ---------------------------------------------------------------------------
// Loss lines and cascades

void TdmDizo27::FilterLossLines(const AnsiString& LineNo, const AnsiString& Sequence) {
  // A filtered view follows every post, insert and delete of its rows: the
  // filter it has already shows the rows it would show rebuilt. A view that
  // browses at its first row already is where First would put it. The
  // filter it has is compared in place; the text is made only to be set.
  const bool same = cdsHand->Filtered() && IsLossLineFilter(cdsHand->Filter(), LineNo, Sequence) &&
                    !cdsHand->OnFilterRecord;
  // The shortcut applies to a view that has the right filter, is not being edited and stands on
  // its first row. An empty view is at its end as well as its start, so it does not qualify.
  if (same && cdsHand->State() == dsBrowse && cdsHand->Bof() && !cdsHand->Eof() && cdsHand->RecNo() == 1)
    return;
  // Another filter on a filtered view posts a line being typed before
  // anything changes, as First does, and First follows on the new view.
  if (same || !cdsHand->Active() || !cdsHand->Filtered()) cdsHand->First();
  // With the filter already in place, the First above was all that was needed.
  if (same) return;
  const AnsiString filter = LossLineFilter(LineNo, Sequence);
  if (cdsHand->Filtered() && cdsHand->Filter() != filter) {
    // Another text filters the view again at once: one rebuild, not a
    // rebuild of the whole view and then the filtered one.
    cdsHand->SetFilter(filter);
  } else {
    // Reached by an unfiltered view, and by one that has the same text but also an OnFilterRecord
    // handler. Setting the text while the filter is off and then switching it on builds the view
    // once.
    cdsHand->SetFiltered(false);
    cdsHand->SetFilter(filter);
    cdsHand->SetFiltered(true);
  }
  cdsHand->First();
}

// Deletes every row the present filter shows, so the caller has to set the filter first; on an
// unfiltered view the loss lines of the whole document would go.
void TdmDizo27::DeleteLossView() {
  cdsHand->First();
  while (!cdsHand->IsEmpty()) {
    // A deletion brings the next row into place, so the loop runs until the view is empty and
    // never steps on. A count that does not fall would make it endless, and the exception ends it.
    const int before = cdsHand->RecordCount();
    cdsHand->Delete();
    if (cdsHand->RecordCount() >= before)
      throw EDatabaseError("cdsHand: the loss line " + Stored(Hand("TL003")) + "/" + Stored(Hand("TL004")) +
                           " could not be deleted");
  }
}

void TdmDizo27::cdsBody1BeforeDelete(TDataSet*) {
  if (!cdsHand->Active()) return;
  cdsHand->SetFiltered(false);
  // Deleting a body line does not take its loss lines along, since they nest in the head. The
  // filter names the line alone, which covers the loss lines of all its sequences in one pass.
  cdsHand->SetFilter("TL003=" + QuotedStr(Stored(Body("TB003"))));
  cdsHand->SetFiltered(true);
  DeleteLossView();
}

void TdmDizo27::cdsFootBeforeDelete(TDataSet*) {
  if (!cdsHand->Active()) return;
  // This runs before the deletion, while the component line is still current and its keys can be
  // read.
  FilterLossLines(Stored(Foot("TC003")), Stored(Foot("TC004")));
  DeleteLossView();
}

void TdmDizo27::DeleteComponentLines() {
  if (!cdsFoot->Active()) return;
  // The lines go whatever was being typed into one of them.
  if (cdsFoot->State() == dsEdit || cdsFoot->State() == dsInsert) cdsFoot->Cancel();
  // The lines go from last to first. Each deletion runs cdsFootBeforeDelete, which removes the
  // loss lines of that component, so none stay behind without an owner.
  cdsFoot->Last();
  while (!cdsFoot->IsEmpty()) {
    const int before = cdsFoot->RecordCount();
    cdsFoot->Last();
    cdsFoot->Delete();
    // As with the loss lines, a count that does not fall ends the loop with an error.
    if (cdsFoot->RecordCount() >= before)
      throw EDatabaseError("cdsFoot: the component line " + Stored(Foot("TC004")) + " could not be deleted");
  }
}

void TdmDizo27::DeletePreviousLossLines() {
  if (!cdsHand->Active()) return;
  // Uses LASTTC004, because TC004 may already hold the new sequence while the loss lines are still
  // stored under the old one. The view stays on the old sequence afterwards, so a caller that goes
  // on with the loss lines must filter again.
  FilterLossLines(Stored(Foot("TC003")), Stored(Foot("LASTTC004")));
  DeleteLossView();
}

void TdmDizo27::cdsFootAfterPost(TDataSet*) {
  if (!cdsHand->Active()) return;
  const AnsiString component = Stored(Foot("TC005"));
  // A component that was in the bill of materials and is cleared now: its
  // loss lines from the bill are marked deleted; lines added by this change
  // are not in the bill and are not marked.
  const bool marking = component.empty() && !Stored(Foot("TC105")).empty();
  TControlsOff off(cdsHand);
  TDetached<TDataSetNotifyEvent> beforePost(cdsHand->BeforePost);
  FilterLossLines(Stored(Foot("TC003")), Stored(Foot("TC004")));
  while (!cdsHand->Eof()) {
    // With TC105 "A1" and TC005 cleared, a loss line that has a TL104 gets "Y" in TL024. A line
    // without one keeps its flag, and both have TL009 emptied to match the component.
    const bool mark = marking && !Stored(Hand("TL104")).empty();
    // A line added since the last save that shows the component already is
    // left as it is: editing and posting it would change nothing.
    if (!mark && Stored(Hand("TL009")) == component && cdsHand->UpdateStatus() == usInserted) {
      cdsHand->Next();
      continue;
    }
    cdsHand->Edit();
    if (mark) SetFieldText(Hand("TL024"), "Y", false);
    SetFieldText(Hand("TL009"), component, false);
    cdsHand->Post();
    cdsHand->Next();
  }
}

void TdmDizo27::UpdateLossButton() {
  // Off unless the line has quantity-based loss; the button is set once, to
  // what it ends as.
  LossButtonEnabled = cdsFoot->Active() && !cdsFoot->IsEmpty() && Stored(Foot("TC033")) == "Y";
  if (IDizo27Owner* windows = Windows()) windows->SetLossButtonEnabled(LossButtonEnabled);
}

bool TdmDizo27::FootKeyExists(TField* Field, const AnsiString& Fields) {
  // A clone that fails raises an error. Answering "no duplicate" instead would let a second line
  // with the same key through.
  if (!CloneCursorSafe(cdsFoot, FootClone))
    throw EDatabaseError("cdsFoot: the component lines cannot be scanned");
  return IsDuplicateKey(FootClone, Field, Fields);
}

void TdmDizo27::CheckDefaultSelections() {
  if (!cdsFoot->Active() || !cdsBody1->Active() || cdsBody1->IsEmpty()) return;
  int count = 0;
  {
    TControlsOff off(cdsFoot);
    TBookmark mark = cdsFoot->GetBookmark();
    // Its destructor returns to the line the user was on, also when the scan throws. The enclosing
    // block ends before the checks below, so a refusal finds the position restored and the
    // controls enabled.
    struct TBack {
      TDataSet* ds;
      TBookmark mark;
      ~TBack() {
        try {
          if (!mark.empty() && ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
        } catch (const std::exception&) {
          // The position is a courtesy; the count stands.
        }
      }
    } back{cdsFoot, mark};
    cdsFoot->First();
    while (!cdsFoot->Eof()) {
      if (Stored(Foot("TC015")) == "Y") ++count;
      cdsFoot->Next();
    }
  }
  // Relation "1" wants exactly one default selection, "2" at least one and "3" at most one; "4"
  // sets no limit. Two selected lines pass under "2" and fail under "1" and "3", while an empty
  // list fails under "1" and "2".
  const AnsiString relation = Stored(Body("TB019"));
  if (relation == "1" && count != 1) Refuse("E", "200645");
  if (relation == "2" && count == 0) Refuse("E", "200646");
  if (relation == "3" && count > 1) Refuse("E", "200647");
}

// ---------------------------------------------------------------------------
// Head rules

void TdmDizo27::cdsMainTA001Validate(TField* Sender) {
  const AnsiString type = Stored(Sender);
  Variant counted;
  LookupCounted(Sender, "ADMMQ", counted, VarArrayOf({Broker != nullptr ? Broker->ProgramID : AnsiString()}),
                "02");
  // A count above zero for this program starts the document at sign-off status "0"; otherwise it
  // gets "N".
  const bool signOff = CountOf(counted) > 0;
  Variant row;
  const bool found =
      LookupValues(Sender, "CMSMQ", row,
                   VarArrayOf({type, "41", Broker != nullptr ? Broker->UserID : AnsiString()}), "01");
  // Checked before anything is written: a refused type keeps the number and
  // name of the one before.
  if (!found) Refuse("E", "100007");
  // From here on several head fields are written. Should one of their rules abort, the guard's
  // destructor puts the head back as it was before the entry.
  TRecordGuard guard(cdsMain, Sender, FieldsOf(headFields_, cdsMain).RecordFields());
  SetFieldText(Head("TA011"), signOff ? "0" : "N", true);
  SetFieldText(Head("TA001C"), "", true);
  SetFieldText(Head("TA002"), "", true);
  if (!type.empty() && row.IsArray()) {
    SetFieldText(Head("TA001C"), ElementText(row, 0), true);
    SetFieldText(Head("TA001C1"), ElementText(row, 2), true);
    // "4" in element 2 turns automatic numbering off. This has to be settled before AutoKeyFlag is
    // tested below.
    SetAutoKey(ElementText(row, 2) != "4");
    IDizo27Owner* windows = Windows();
    if (AutoKeyFlag && windows != nullptr) {
      AnsiString number;
      windows->NextDocNo(number);
      // TA002 was cleared above, so without a next number it stays empty.
      if (!number.empty()) SetFieldText(Head("TA002"), number, true);
      windows->FocusHeadField("TA009");
    }
  }
  // From the type's row; without one (a cleared type) both are off.
  if (IDizo27Owner* windows = Windows()) {
    const bool typed = !type.empty() && row.IsArray();
    windows->SetConfirmAfterSave(typed && ElementText(row, 10) == "Y");
    windows->SetPrintAfterSave(typed && ElementText(row, 11) == "Y");
  }
  // Released as the very last step, so that an exception anywhere above still restores the head.
  guard.Release();
}

void TdmDizo27::cdsMainTA002Validate(TField* Sender) {
  // The number is checked together with its type, so the key looked up is the pair and not TA002
  // alone.
  CheckDuplicateKey(Sender, "BOMTA", "01", "TA001,TA002", "E");
}

void TdmDizo27::cdsMainTA009Validate(TField* Sender) {
  DateFieldValidate(Sender);
  const AnsiString date = Stored(Sender);
  const AnsiString period = Broker != nullptr ? Broker->GetSysValue("sys011") : AnsiString();
  // Refused before the change date follows, so a refused date is not copied.
  if (!date.empty() && date < period + "01") Refuse("E", "100013");
  TRecordGuard guard(cdsMain, Sender, FieldsOf(headFields_, cdsMain).RecordFields());
  SetFieldText(Head("TA003"), date, true);
  // The next number depends on the document's date as well as its type, so a changed date asks for
  // a new one, but only under automatic numbering and in form state 2. An empty answer leaves the
  // present number alone.
  if (AutoKeyFlag && FormEditState() == 2) {
    if (IDizo27Owner* windows = Windows()) {
      AnsiString number;
      windows->NextDocNo(number);
      if (!number.empty()) SetFieldText(Head("TA002"), number, true);
    }
  }
  guard.Release();
}

// ---------------------------------------------------------------------------
// Body rules

void TdmDizo27::cdsBody1TB104SetText(TField* Sender, const AnsiString& Text) {
  BarCodeFieldSetText(Sender, Text, VarArrayOf({Text}), "63", "INVMB");
}

void TdmDizo27::cdsBody1TB004SetText(TField* Sender, const AnsiString& Text) {
  BarCodeFieldSetText(Sender, Text, VarArrayOf({Text}), "63", "INVMB");
}

// Writes the bill's values twice, as the state before the change and as the starting point of the
// new one. Version 3 in a four-digit field gives "0003" in TB107 and "0004" in TB007. The caller
// must rule out 9999, whose successor would not fit.
void TdmDizo27::SetBillValues(const AnsiString& Item, const Variant& Bom, int Version) {
  const int size = Body("TB107")->Size();
  SetFieldText(Body("TB105"), ElementText(Bom, 0), true);
  SetFieldText(Body("TB106"), ElementText(Bom, 1), true);
  // TB107 has to be written before TB007, whose rule compares the new version with it.
  SetFieldText(Body("TB107"), ZeroPad(size, Version), true);
  SetFieldText(Body("TB108"), ElementText(Bom, 2), true);
  SetFieldText(Body("TB109"), ElementText(Bom, 7), true);
  SetFieldText(Body("TB110"), ElementText(Bom, 3), true);
  SetFieldText(Body("TB111"), ElementText(Bom, 4), true);
  SetFieldText(Body("TB112"), ElementText(Bom, 5), true);
  SetFieldText(Body("TB004"), Item, true);
  SetFieldText(Body("TB005"), ElementText(Bom, 0), true);
  SetFieldText(Body("TB006"), ElementText(Bom, 1), true);
  SetFieldText(Body("TB007"), ZeroPad(size, Version + 1), true);
  SetFieldText(Body("TB008"), ElementText(Bom, 2), true);
  SetFieldText(Body("TB009"), ElementText(Bom, 7), true);
}

void TdmDizo27::SetItemNames(const AnsiString& Item, int Names) {
  Variant counted;
  const bool found =
      LookupCounted(Body("TB004"), "INVMB", counted, VarArrayOf({Item}), "01") && CountOf(counted) > 0;
  // The counted answer holds the count first, then the INVMB row.
  const int columns[] = {0, 1, 7, 2, 6, 53};
  // The third name, TB004C3, comes from index 7 of the item row, which is element 8 once the
  // leading count is skipped. Names limits how many fields are filled, and an item that is not
  // found clears them.
  for (int n = 1; n <= Names && n <= int(std::size(columns)); ++n)
    SetFieldText(Body(("TB004C" + IntToStr(n)).c_str()),
                 found ? ElementText(counted, columns[n - 1] + 1) : AnsiString(), true);
}

#if EDITION != 50
void TdmDizo27::cdsBody1TB104Validate(TField* Sender) {
  const AnsiString item = Stored(Sender);
  // Entering the accepted item again is no change and keeps the component lines; only a different
  // item drops them.
  const bool changed = item != Stored(Body("OLDTB104"));
  if (item.empty()) {
    // Nothing below can refuse a cleared item: its component lines go first.
    if (changed) DeleteComponentLines();
    TRecordGuard guard(cdsBody1, Sender, FieldsOf(bodyFields_, cdsBody1).RecordFields());
    for (const char* name :
         {"TB004C1", "TB004C2", "TB004C3", "TB004C4", "TB004C5", "TB004C6", "TB105", "TB106"})
      SetFieldText(Body(name), "", true);
    // The rule of TB007 refuses an empty version, which is why the two version fields are emptied
    // with the quiet setter here and below.
    SetFieldTextQuiet(Body("TB107"), "", true);
    SetFieldText(Body("TB108"), "1", true);
    for (const char* name : {"TB109", "TB110", "TB111", "TB112", "TB004", "TB005", "TB006"})
      SetFieldText(Body(name), "", true);
    SetFieldTextQuiet(Body("TB007"), "", true);
    // The batch cannot be emptied like its neighbours: its rule demands a value above zero, so it
    // goes back to 1.
    SetFieldText(Body("TB008"), "1", true);
    SetFieldText(Body("TB009"), "", true);
    SetFieldText(Body("TB019"), "4", true);
    SetFieldText(Body("TB119"), "4", true);
    SetFieldText(Body("TB020"), "N", true);
    SetFieldText(Body("TB120"), "N", true);
    guard.Release();
    return;
  }
  // Every check runs before anything changes: a refused or mistyped item
  // deletes no component lines and leaves the line as it was.
  if (BodyKeyExists(Sender, "")) Refuse("E", "100100", Sender->DisplayLabel());
  // Here a hit is the bad case: a row found for this item, asked with the document's own type and
  // number, refuses the entry.
  Variant row;
  if (LookupValues(Sender, "BOMTB", row, VarArrayOf({item, Stored(Body("TB001")), Stored(Body("TB002"))}),
                   "03"))
    Refuse("E", "100102");
  Variant bom;
  if (!LookupValues(Sender, "BOMMC", bom, VarArrayOf({item}), "05"))
    Refuse("E", "000001", Sender->DisplayLabel());
  int version = 0;
  // Element 6 is the bill's present version. A bill without a readable one is refused like an
  // unknown item, because the next version could not be worked out.
  if (!ReadVersion(ElementText(bom, 6), version)) Refuse("E", "000001", Sender->DisplayLabel());
  // The new version is the one before plus one, in the four digits a
  // version has; a bill at version 9999 has no next version.
  if (version >= 9999) Refuse("E", "100103");
  TRecordGuard guard(cdsBody1, Sender, FieldsOf(bodyFields_, cdsBody1).RecordFields());
  SetBillValues(item, bom, version);
  // Relation, TB020 and the approval state are each written to the new field and to its
  // counterpart of before the change.
  SetFieldText(Body("TB019"), ElementText(bom, 8), true);
  SetFieldText(Body("TB119"), ElementText(bom, 8), true);
  SetFieldText(Body("TB020"), ElementText(bom, 9), true);
  SetFieldText(Body("TB120"), ElementText(bom, 9), true);
  SetFieldText(Body("TB013"), ElementText(bom, 10), true);
  SetFieldText(Body("TB113"), ElementText(bom, 10), true);
  SetItemNames(item, 6);
  // This comes after all checks and all writes that can abort. The guard restores the fields of
  // the body line but could not bring deleted component lines back.
  if (changed) DeleteComponentLines();
  // Remembered only once the item has gone through, so the next entry is compared with an accepted
  // item.
  SetFieldText(Body("OLDTB104"), item, true);
  guard.Release();
}
#endif

void TdmDizo27::cdsBody1TB007SetText(TField* Sender, const AnsiString& Text) {
  if (Text.empty()) {
    // An empty entry means the first version: "0001" in a field of size 4.
    Sender->SetAsString(ZeroPad(Sender->Size(), 1));
    return;
  }
  // A text that is no whole number raises the conversion error and stores
  // nothing; a whole number that is no version (below 0 or above 9999, too
  // long for the field) is refused as a version.
  const Integer version = StrToInt(Text);
  if (version < 0 || version > 9999) Refuse("E", "200801");
  // The entry is stored padded to the field's size, so 7 becomes "0007".
  Sender->SetAsString(ZeroPad(Sender->Size(), version));
}

#if EDITION != 50
void TdmDizo27::cdsBody1TB007Validate(TField* Sender) {
  int version = 0;
  // An empty version is refused too, since ReadVersion fails on it.
  if (!ReadVersion(Stored(Sender), version)) Refuse("E", "200801");
  const AnsiString before = Stored(Body("TB107"));
  // Without a version of before the change there is nothing to compare with.
  if (before.empty()) return;
  int previous = 0;
  if (!ReadVersion(before, previous)) Refuse("E", "200801");
  // The new version must be higher, not merely different. After 0003, the entries 0002 and 0003
  // are refused, while 0004 and 0007 pass; versions may be skipped.
  if (previous >= version) Refuse("E", "100103");
}
#endif

void TdmDizo27::cdsBody1TB008Validate(TField* Sender) {
  // Written as "not greater than zero" so that a value that is no number is refused along with
  // zero and negative ones.
  if (Sender->IsNull() || !(Sender->AsFloat() > 0)) Refuse("E", "100006", Sender->DisplayLabel());
}

#if EDITION != 50
void TdmDizo27::cdsBody1TB009Validate(TField* Sender) {
  const AnsiString type = Stored(Sender);
  // The work-order type is optional. Clearing it must also clear the name, which would otherwise
  // describe a type that is gone.
  if (type.empty()) {
    SetFieldText(Body("TB009C"), "", true);
    return;
  }
  Variant row;
  // The refusal comes before TB009C is written, so the old name stays with the old type.
  if (!LookupValues(Sender, "CMSMQ", row, VarArrayOf({type, "51"}), "02")) Refuse("E", "100007");
  SetFieldText(Body("TB009C"), ElementText(row, 0), true);
}
#endif

// The relation between components can be edited only for a main item with attribute "C".
void TdmDizo27::cdsBody1TB004C3Validate(TField* Sender) { Body("TB019")->ReadOnly = Stored(Sender) != "C"; }

void TdmDizo27::cdsBody1AfterScroll(TDataSet* DataSet) {
  TdmDouble::cdsBody1AfterScroll(DataSet);
  // Sets the same lock again for the line just reached, because no validation runs when the user
  // only moves between lines.
  if (cdsBody1->Active()) Body("TB019")->ReadOnly = Stored(Body("TB004C3")) != "C";
}

// ---------------------------------------------------------------------------
// Component-line rules

#if EDITION != 50
void TdmDizo27::cdsFootTC004Validate(TField* Sender) {
  const AnsiString sequence = Stored(Sender);
  // An empty sequence is accepted as it is, with no look-up and no change to the other fields.
  if (sequence.empty()) return;
  TRecordGuard guard(cdsFoot, Sender, FieldsOf(footFields_, cdsFoot).RecordFields());
  Variant r;
  const bool found =
      LookupValues(Sender, "C", r, VarArrayOf({Stored(Body("TB104")), sequence}), "13") && r.IsArray();
  if (found) {
    // The answer's texts, each made once: several fields take the same one.
    TRowTexts texts(r, TRowTexts::FromLowBound);
    auto put = [&](const char* name, int k) { SetFieldText(Foot(name), texts[k], true); };
    {
      // The bill line's values are written under this rule's guard, and
      // nothing in between catches: a nested rule that fails is undone by
      // it, so the rules these writes run need no guard of their own.
      TDetached<TDataSet*> cover(guardCover_);
      // Tells cdsFootTC005Validate, which the write of TC005 runs, that this dataset is guarded
      // already. The previous mark returns at the end of the block.
      guardCover_ = cdsFoot;
      WriteBillLineValues(texts);
    }
    // One element feeds two fields in each of the pairs that follow: the value the user may edit
    // and the value it had before the change.
    put("TCC01", 15);
    put("TCC02", 15);
    put("TC119", 14);
    put("TCC03", 16);
    put("TCC04", 16);
    put("TC032", 17);
    put("TC132", 17);
    put("TC033", 18);
    put("TC133", 18);
    put("TC034", 19);
    put("TC134", 19);
  } else {
    // Asked before anything is written: refusing keeps the line as it was.
    if (Broker == nullptr) Abort();
    Broker->MsgBox("W", "000004", {Sender->DisplayLabel()}, true);
    ClearBillLineValues();
    for (const char* name : {"TC113", "TC114", "TC115", "TC116", "TCC01", "TCC02", "TC119"})
      SetFieldText(Foot(name), "", true);
    // The fields below have a neutral value other than empty: "0" for numbers and choices, "N" for
    // the loss switch.
    SetFieldText(Foot("TCC03"), "0", true);
    SetFieldText(Foot("TCC04"), "", true);
    SetFieldText(Foot("TC032"), "0", true);
    SetFieldText(Foot("TC132"), "0", true);
    SetFieldText(Foot("TC033"), "N", true);
    SetFieldText(Foot("TC133"), "N", true);
    SetFieldText(Foot("TC034"), "0", true);
  }
  // The old sequence's loss lines have to go before LASTTC004 is overwritten, since that field is
  // the only way to find them afterwards.
  if (sequence != Stored(Foot("LASTTC004"))) DeletePreviousLossLines();
  if (cdsHand->Active()) {
    FilterLossLines(Stored(Foot("TC003")), sequence);
    // The bill is asked for loss lines only when none exist under this sequence, so lines already
    // edited are neither doubled nor overwritten.
    if (cdsHand->IsEmpty())
      if (IDizo27Owner* windows = Windows()) windows->LoadLossLines(Stored(Body("TB004")), sequence);
  }
  // Kept up to date on both paths, found or not, so the next change of sequence knows which loss
  // lines to drop.
  SetFieldText(Foot("LASTTC004"), sequence, true);
  UpdateLossButton();
  guard.Release();
}
#endif

// The values a component line takes from the bill's line of its sequence
// (Line: the BOMMD answer), as they are now and as before the change.
void TdmDizo27::WriteBillLineValues(TRowTexts& Line) {
  auto put = [&](const char* name, int k) { SetFieldText(Foot(name), Line[k], true); };
  // TC005 goes first because its rule fills the units and resets TC015, TC016 and the loss switch.
  // The bill's own values, written after it, then stand.
  for (auto [name, k] : {std::pair{"TC005", 1}, {"TC006", 2}, {"TC007", 3}, {"TC008", 4}, {"TC009", 5}})
    put(name, k);
  // The loss rate is a fraction already: stored as it is, not through the
  // percent entry. A line without a loss rate has none (0).
  double loss = 0;
  if (!TryStrToFloat(Line[6], loss)) loss = 0;
  SetFieldText(Foot("TC010"), FloatToStr(loss), false);
  // The order counts here as well. The rule of TC014 compares with TC013, so the effective date
  // must be in place first, and the rule of TC015 sets TC016, whose own value has to follow.
  for (auto [name, k] : {std::pair{"TC011", 7}, {"TC020", 8},  {"TC013", 9},  {"TC014", 10}, {"TC015", 11},
                         {"TC016", 12},         {"TC019", 14}, {"TC104", 0},  {"TC105", 1},  {"TC106", 2},
                         {"TC107", 3},          {"TC108", 4},  {"TC109", 5},  {"TC110", 6},  {"TC111", 7},
                         {"TC120", 8},          {"TC113", 9},  {"TC114", 10}, {"TC115", 11}, {"TC116", 12}})
    put(name, k);
}

// A sequence the bill lacks: the line's values back to a new line's.
void TdmDizo27::ClearBillLineValues() {
  SetFieldText(Foot("TC020"), "0", true);
  SetFieldText(Foot("TC015"), "N", true);
  SetFieldText(Foot("TC016"), "N", true);
  SetFieldText(Foot("TC019"), "1", true);
  if (IDizo27Owner* windows = Windows()) windows->RedrawFootColumn("TC004");
  for (const char* name : {"TC005", "TC006", "TC007"}) SetFieldText(Foot(name), "", true);
  SetFieldText(Foot("TC008"), "0", true);
  // The base quantity goes back to 1 and not to 0, because its rule accepts only values above
  // zero.
  SetFieldText(Foot("TC009"), "1", true);
  SetFieldText(Foot("TC010"), "0", true);
  // "****" is the value for no process; the rule of TC011 clears the process name for it without a
  // look-up.
  SetFieldText(Foot("TC011"), "****", true);
  for (const char* name : {"TC013", "TC014", "TC104", "TC105", "TC106", "TC107"})
    SetFieldText(Foot(name), "", true);
  for (const char* name : {"TC108", "TC109", "TC110"}) SetFieldText(Foot(name), "0", true);
  SetFieldText(Foot("TC111"), "", true);
  SetFieldText(Foot("TC120"), "0", true);
}

void TdmDizo27::cdsFootTC005SetText(TField* Sender, const AnsiString& Text) {
  BarCodeFieldSetText(Sender, Text, VarArrayOf({Text}), "63", "INVMB");
}

#if EDITION != 50
void TdmDizo27::cdsFootTC005Validate(TField* Sender) {
  const AnsiString item = Stored(Sender);
  // A main item cannot be a component of itself. An empty entry is exempt, as the main item may be
  // empty too.
  if (!item.empty() && item == Stored(Body("TB104"))) Refuse("E", "100115");
  Variant r;
  // An unknown item shows E 000001 and aborts here, before anything is written.
  LookupCheck(Sender, "INVMB", "01", VarArrayOf({item}), r, "E");
  const AnsiString attribute = item.empty() ? AnsiString() : ElementText(r, 7);
  if (item != Stored(Foot("LASTTC005")) && cdsHand->Active()) {
    // The loss lines are looked for under the last accepted sequence. If there are some, the
    // component may change only after an answer of mrOk; any other answer aborts with no field
    // written.
    FilterLossLines(Stored(Foot("TC003")), Stored(Foot("LASTTC004")));
    if (!cdsHand->IsEmpty()) {
      if (Broker == nullptr) Abort();
      if (Broker->MsgBox("C", "200048", {AnsiString()}, true) != mrOk) Abort();
    }
  }
  const bool configuredMain = IsConfigurableAttribute(Stored(Body("TB004C3")), EDITION);
  // A configurable main item may not contain a configurable component.
  if (configuredMain && IsConfigurableAttribute(attribute, EDITION)) Refuse("E", "100116");

  // A guard is set up only when the rule runs by itself. Under cdsFootTC004Validate the outer
  // guard already covers the line, and a second one would record the same fields for nothing.
  std::optional<TRecordGuard> guard;
  if (guardCover_ != cdsFoot) guard.emplace(cdsFoot, Sender, FieldsOf(footFields_, cdsFoot).RecordFields());
  // Name, size and model (规格), unit, small unit and attribute of the INVMB row.
  const std::pair<const char*, int> targets[] = {
      {"TC005C1", 0}, {"TC005C2", 1}, {"TC006", 2}, {"TC007", 6}, {"TC005C3", 7}};
  // An empty item clears all five targets, so no name or unit of the previous component remains.
  for (auto [name, k] : targets)
    SetFieldText(Foot(name), item.empty() ? AnsiString() : ElementText(r, k), true);
  Foot("TC015")->ReadOnly = false;
  SetFieldText(Foot("TC005C4"), Stored(Foot("TC006")), true);
  SetFieldText(Foot("TC005C5"), Stored(Foot("TC007")), true);
  // Under an ordinary main item, default selection is locked at "N" and the cost flag is free,
  // starting at "Y". Under a configurable one the user picks TC015, while TC016 is locked at "N"
  // until the line is selected.
  if (!configuredMain) {
    Foot("TC015")->ReadOnly = true;
    Foot("TC016")->ReadOnly = false;
    SetFieldText(Foot("TC015"), "N", true);
    SetFieldText(Foot("TC016"), "Y", true);
  } else {
    Foot("TC015")->ReadOnly = false;
    Foot("TC016")->ReadOnly = true;
    SetFieldText(Foot("TC015"), "N", true);
    SetFieldText(Foot("TC016"), "N", true);
  }
  const AnsiString componentAttr = Stored(Foot("TC005C3"));
  // Components with attribute "C" or "Y" cannot have loss by quantity: the switch is forced to "N"
  // and locked, and UpdateLossButton below then turns the button off.
  if (componentAttr != "C" && componentAttr != "Y") {
    Foot("TC033")->ReadOnly = false;
  } else {
    SetFieldText(Foot("TC033"), "N", true);
    Foot("TC033")->ReadOnly = true;
  }
  SetFieldText(Foot("LASTTC005"), item, true);
  UpdateLossButton();
  if (guard) guard->Release();
}
#endif

void TdmDizo27::cdsFootTC005C3Validate(TField* Sender) {
  const AnsiString attribute = Stored(Sender);
  // A component with attribute "Y" or "N" keeps no loss lines. They are found under LASTTC004, the
  // sequence accepted last.
  if (attribute == "Y" || attribute == "N") DeletePreviousLossLines();
}

void TdmDizo27::cdsFootTC008Validate(TField* Sender) {
  // A negative quantity is allowed once confirmed. The exact test is used, so even a very small
  // negative value leads to the question.
  if (BelowZero(Sender->AsFloat(), false)) ConfirmNegative();
}

void TdmDizo27::cdsFootTC010Validate(TField* Sender) {
  if (BelowZero(Sender->AsFloat(), false)) ConfirmNegative();
}

void TdmDizo27::cdsFootTC020Validate(TField* Sender) {
  // Unlike quantity and loss rate, this value has no confirmation: below zero it is refused
  // outright.
  if (BelowZero(Sender->AsFloat(), false)) Refuse("E", "100012", Sender->DisplayLabel());
}

void TdmDizo27::cdsFootTC032Validate(TField* Sender) {
  // The fuzzy test lets a rounding remainder just below zero pass as zero.
  if (BelowZero(Sender->AsFloat(), true)) Refuse("E", "100012");
}

void TdmDizo27::cdsFootTC011Validate(TField* Sender) {
  const AnsiString process = Stored(Sender);
  // Neither an empty value nor "****" names a process, so there is nothing to look up and the name
  // is cleared.
  if (process.empty() || process == "****") {
    SetFieldText(Foot("TC011C"), "", true);
    return;
  }
  // A process that is not found and confirmed anyway has no name: the name
  // of the process before it must not stay beside it.
  if (!ValidateAndFill(Sender, "CMSMW", "01", "TC011C", "W")) SetFieldText(Foot("TC011C"), "", true);
}

void TdmDizo27::cdsFootTC014Validate(TField* Sender) {
  const AnsiString expiry = Stored(Sender);
  if (expiry.empty()) return;
  DateFieldValidate(Sender);
  // The expiry must lie after the effective date: with 20240501 in TC013, the same day is refused
  // and 20240502 passes. An empty TC013 sorts before every date and so sets no limit.
  if (expiry <= Stored(Foot("TC013"))) Refuse("E", "100050");
}

#if EDITION != 50
void TdmDizo27::cdsFootTC015Validate(TField* Sender) {
  // Under an ordinary main item the two flags do not depend on each other, so nothing follows from
  // this one.
  if (!IsConfigurableAttribute(Stored(Body("TB004C3")), EDITION)) return;
  const AnsiString selected = Stored(Sender);
  // The cost flag follows the selection: an unselected line is locked at "N", a selected one
  // starts at "Y" and may be changed. Any other value leaves TC016 alone.
  if (selected == "N") {
    SetFieldText(Foot("TC016"), "N", true);
    Foot("TC016")->ReadOnly = true;
  } else if (selected == "Y") {
    SetFieldText(Foot("TC016"), "Y", true);
    Foot("TC016")->ReadOnly = false;
  }
}
#endif

void TdmDizo27::cdsFootTC033Validate(TField*) { UpdateLossButton(); }

// Works the locks out from the stored values and writes no field, so moving through the lines does
// not put one into edit. The results must agree with what the rules of TC005 and TC015 set on
// entry.
void TdmDizo27::ApplyFootAttributeLocks() {
  const bool configuredMain = IsConfigurableAttribute(Stored(Body("TB004C3")), EDITION);
  const AnsiString selected = Stored(Foot("TC015"));
  if (configuredMain && selected == "N") {
    Foot("TC015")->ReadOnly = false;
    Foot("TC016")->ReadOnly = true;
  } else if (configuredMain && selected == "Y") {
    Foot("TC015")->ReadOnly = false;
    Foot("TC016")->ReadOnly = false;
  } else {
    // Also reached under a configurable main item when TC015 is neither "N" nor "Y".
    Foot("TC015")->ReadOnly = true;
    Foot("TC016")->ReadOnly = false;
  }
  const AnsiString attribute = Stored(Foot("TC005C3"));
  Foot("TC033")->ReadOnly = attribute == "C" || attribute == "Y";
}

#if EDITION != 50
void TdmDizo27::cdsFootAfterScroll(TDataSet*) {
  // The locks read the body line as well, so both datasets have to be open.
  if (!cdsFoot->Active() || !cdsBody1->Active()) return;
  ApplyFootAttributeLocks();
  UpdateLossButton();
}
#endif

#if EDITION != 50
void TdmDizo27::cdsFootBeforePost(TDataSet*) {
  const AnsiString item = Stored(Foot("TC005"));
  // A line without a component may be posted: clearing the component is how a line of the bill is
  // dropped, and cdsFootAfterPost then marks its loss lines.
  if (Trim(item).empty()) return;
  // Within the change order a component may appear more than once, as long as its process or its
  // effective date differs.
  if (FootKeyExists(Foot("TC005"), "TC005+TC011+TC013")) Refuse("E", "100112");
  const AnsiString before = Stored(Foot("TC105"));
  // The bill is searched only for a new line or one whose component, process or effective date has
  // changed. A line with all three unchanged would find itself there and be refused as its own
  // duplicate.
  if (before.empty() || item != before || Stored(Foot("TC011")) != Stored(Foot("TC111")) ||
      Stored(Foot("TC013")) != Stored(Foot("TC113"))) {
    Variant counted;
    LookupCounted(Foot("TC001"), "BOMMD", counted,
                  VarArrayOf({Stored(Body("TB004")), item, Stored(Foot("TC011")), Stored(Foot("TC013"))}),
                  "10");
    // The look-up uses the main item and the same three key parts, so a hit means that the bill
    // already has such a line.
    if (CountOf(counted) > 0) Refuse("E", "100112");
    UpdateLossButton();
  }
}
#endif

// ---------------------------------------------------------------------------
// Loss-line rules

void TdmDizo27::cdsHandTL005Validate(TField* Sender) {
  if (BelowZero(Sender->AsFloat(), true)) Refuse("E", "100012");
  // The delete mark is open only for lines that come from the bill. A line added by this change
  // has no TL104 and can simply be removed.
  Hand("TL024")->ReadOnly = Stored(Hand("TL104")).empty();
}

void TdmDizo27::cdsHandTL006Validate(TField* Sender) {
  // A negative loss rate needs a confirmation, whereas the threshold and the fixed loss next to it
  // are refused below zero.
  if (BelowZero(Sender->AsFloat(), true)) ConfirmNegative();
}

void TdmDizo27::cdsHandTL007Validate(TField* Sender) {
  if (BelowZero(Sender->AsFloat(), true)) Refuse("E", "100012");
}

void TdmDizo27::cdsHandAfterScroll(TDataSet*) {
  // The lock depends on the line, so it is set again whenever another loss line becomes current.
  if (cdsHand->Active()) Hand("TL024")->ReadOnly = Stored(Hand("TL104")).empty();
}

void TdmDizo27::StrTransFloatGetText(TField* Sender, AnsiString& Text, bool) {
  Text = Stored(Sender);
  if (Text.empty()) return;
  int decimals = QuantityDecimals();
  // -1 means that no count is set: the general count comes first, then the one for this field. If
  // both are missing, the stored text is shown unchanged.
  if (decimals == -1) decimals = GetFieldDecimals(Sender->FieldName, -1);
  if (decimals == -1) return;
  // Any other count below zero leaves the number without decimals.
  // A text that is not a number is shown as 0 in the pattern.
  double value = 0;
  if (!TryStrToFloat(Trim(Text), value)) value = 0;
  // With two decimals, thousands and zero padding, "1234.5" is shown as "1,234.50". The stored
  // text itself does not change.
  Text = FormatFloat(QuantityPattern(decimals, QuantityThousands, QuantityZeroPadding), value);
}

void TdmDizo27::cdsHandTL106CGetText(TField* Sender, AnsiString& Text, bool) {
  Text = PercentText(Stored(Sender));
}

}  // namespace dizo
