/*
 * Turns edition numbers, system values and item values into plain lists, layouts and rows, without
 * touching a control or a dataset. The drop-down lists are built once in function-local statics
 * and returned by reference, so callers share one copy. ItemDisplayText cuts a list line at its
 * tab, and RelationText uses it to look a relation up by position. Where a function takes an
 * edition, 50 selects the rules of its own and another number gets the general ones.
 */
#include "module/Dizo27View.h"

#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

namespace {

// The status being sent writes ":" after its value in either list.
std::vector<AnsiString> SignOffLines(const char* Separator) {
  static const char* const kValues[][2] = {
      {"0", "待处理"},     {"S", "传送中"}, {"1", "签核中"},     {"2", "退件"},           {"3", "已核准"},
      {"4", "撤销审核中"}, {"5", "作废中"}, {"6", "取消作废中"}, {"N", "不运行电子签核"},
  };
  std::vector<AnsiString> lines;
  for (const auto& v : kValues) {
    // Code "0" with separator "." becomes "0.待处理", a tab and "0"; code "S" becomes "S:传送中" in both
    // lists.
    const char* separator = v[0][0] == 'S' ? ":" : Separator;
    lines.push_back(AnsiString(v[0]) + separator + v[1] + "\t" + v[0]);
  }
  return lines;
}

}  // namespace

const std::vector<AnsiString>& SignOffStatusItems(bool GridColumn) {
  // Both lists are made on the first call, whichever one is asked for; later calls only choose
  // between them.
  static const std::vector<AnsiString> head = SignOffLines(".");
  static const std::vector<AnsiString> grid = SignOffLines(":");
  return GridColumn ? grid : head;
}

const std::vector<AnsiString>& ConfirmStateItems() {
  static const std::vector<AnsiString> lines = {"Y:已审核\tY", "N:未审核\tN", "U:审核失败\tU", "V:作废\tV"};
  return lines;
}

const std::vector<AnsiString>& ItemAttributeItems(int Edition) {
  static const std::vector<AnsiString> lines = {"P:采购件\tP", "M:自制件\tM", "S:委外加工件\tS",
                                                "Y:虚设品号\tY", "C:配置件\tC"};
  // The first four lines repeat those of the list above, so a change to a shared line belongs in
  // both.
  static const std::vector<AnsiString> lines50 = {"P:采购件\tP",   "M:自制件\tM",    "S:委外加工件\tS",
                                                  "Y:虚设品号\tY", "F:Feature件\tF", "O:Option件\tO"};
  return Edition == 50 ? lines50 : lines;
}

const std::vector<AnsiString>& RelationItems() {
  // RelationText finds a line by its position, so line n must stay the one that stores n.
  static const std::vector<AnsiString> lines = {"1.必选，唯一\t1", "2.必选，至少一个\t2", "3.可选，唯一\t3",
                                                "4.任意选\t4"};
  return lines;
}

const std::vector<AnsiString>& ApprovalItems() {
  // "Y" and "y" are different states here, so a stored value must be compared with regard to case.
  static const std::vector<AnsiString> lines = {"Y:已核准\tY", "y:尚待核准\ty", "N:不准交易\tN"};
  return lines;
}

bool IsConfiguredItem(const AnsiString& Attribute, int Edition) {
  return Edition == 50 ? Attribute == "F" || Attribute == "O" : Attribute == "C";
}

// A line without a tab comes back whole, because substr then runs to the end.
AnsiString ItemDisplayText(const AnsiString& Line) { return Line.substr(0, Line.find('\t')); }

AnsiString RelationText(const AnsiString& Value) {
  const std::vector<AnsiString>& lines = RelationItems();
  // Four lines make '4' the highest digit accepted. "2" reads index 1 and gives "2.必选，至少一个"; "",
  // "0", "5" and "12" give an empty text.
  if (Value.size() != 1 || Value[0] < '1' || Value[0] > '0' + static_cast<char>(lines.size())) return "";
  return ItemDisplayText(lines[static_cast<size_t>(Value[0] - '1')]);
}

TSysValueLayout SysValueLayout(const std::function<AnsiString(const AnsiString&)>& SysValue, int Edition) {
  TSysValueLayout layout;
  auto hide = [&layout](const char* DataSet, std::initializer_list<const char*> Fields) {
    for (const char* f : Fields) layout.HiddenColumns.emplace_back(DataSet, f);
  };
  // This branch returns at its end, so the rules after it apply to the other editions alone.
  if (Edition == 50) {
    if (SysValue("SYS060") == "N") {
      layout.HiddenControls = {"cboTA011", "lblTA011"};
      hide("cdsMain", {"TA011"});
    }
    if (SysValue("SYS042") == "N") {
      layout.HiddenControls.insert(layout.HiddenControls.end(), {"edTA012", "lblTA012"});
      hide("cdsMain", {"TA012"});
    }
    if (SysValue("SYS045") == "N") {
      hide("cdsBody1", {"TB009"});
      hide("cdsFoot", {"TC011", "TC011C", "TC020"});
    }
    if (SysValue("SYS024") == "2") {
      layout.ShownColumns = {{"cdsBody1", "TB004C5"}, {"cdsFoot", "TC005C5"}};
    } else {
      hide("cdsBody1", {"TB004C5"});
      hide("cdsFoot", {"TC005C5"});
    }
    return layout;
  }
  if (SysValue("SYS060") == "N") {
    layout.HiddenControls.push_back("cboTA011");
    hide("cdsMain", {"TA011"});
  }
  if (SysValue("SYS042") == "N") {
    layout.HiddenControls.push_back("edTA012");
    hide("cdsMain", {"TA012"});
  }
  // Two values decide separately here what SYS045 decides at once in the branch above.
  if (SysValue("SYS078") == "N") hide("cdsBody1", {"TB009"});
  if (SysValue("SYS079") == "N") hide("cdsFoot", {"TC011", "TC020", "TC011C"});
  if (SysValue("Sys024") == "2") {
    layout.ShownColumns = {{"cdsBody1", "TB004C5"}, {"cdsFoot", "TC005C5"}, {"cdsBody1", "TB006"}};
  } else {
    hide("cdsBody1", {"TB004C5"});
    hide("cdsFoot", {"TC005C5"});
    hide("cdsBody1", {"TB006"});
  }
  return layout;
}

std::vector<TValueRow> ItemBeforeRows(const TItemBefore& Values, const AnsiString& WorkOrderSys,
                                      const AnsiString& Sys024, int Edition) {
  const bool smallUnit = Sys024 == "2";
  const bool workOrder = WorkOrderSys == "Y";
  // An index past the end of the item master's answer reads as empty, so a short or empty answer
  // gives blank rows.
  auto r = [&Values](size_t i) { return i < Values.Row.size() ? Values.Row[i] : AnsiString(); };
  AnsiString version = Values.Version;
  Integer number = 0;
  // Version "3" becomes "0003". A text that is no number, or a negative one, is shown as it
  // stands.
  if ((Edition == 50 || (!smallUnit && !workOrder)) && TryStrToInt(Trim(version), number) && number >= 0)
    version = FormatFloat("0000", number);
  std::vector<TValueRow> rows = {{0, Values.Item, true}, {1, r(0), true}, {2, r(1), true}, {3, r(2), true}};
  if (smallUnit) rows.push_back({4, r(Edition == 50 ? 6 : 3), true});
  rows.push_back({5, Values.Batch, true});
  rows.push_back({6, version, true});
  if (Edition != 50) rows.push_back({8, Values.Relation, false});
  if (workOrder) rows.push_back({7, Values.WorkOrderType, true});
  return rows;
}

bool DigitKeyPasses(char Key, bool AllowEnter) {
  return (Key >= '0' && Key <= '9') || Key == '\b' || (AllowEnter && Key == '\r');
}

}  // namespace dizo
