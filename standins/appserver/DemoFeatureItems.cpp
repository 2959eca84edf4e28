/*
 * Adds a feature item and an option item to the demo, each with a bill of four lines and a change
 * order that alters the first of them. SeedDemoFeatureItems writes both item rows first, then for
 * each item the bill head, the bill lines and the three levels of the change order. The rows are
 * tied together by repeated literal values, so a change in the bill usually needs the same change
 * in the order. The demo company and the system columns come from Insert.
 */
#include "standins/appserver/DemoFeatureItems.h"

#include <string>
#include <vector>

#include "standins/appserver/DemoData.h"

namespace appserver {

namespace {

constexpr const char* kStamp = "20240102 09:00:00";

// Inserts one row with the system columns of the demo's administrator.
void Insert(Database& db, const std::string& table, const std::vector<std::pair<std::string, Variant>>& fields) {
  // The seven fixed columns, their seven marks and the seven starting values have to stay in the
  // same order and number. Each field then adds one to all three, which keeps the placeholders
  // aligned with the bound values.
  std::string columns = "COMPANY, CREATOR, USR_GROUP, CREATE_DATE, MODIFIER, MODI_DATE, FLAG";
  std::string marks = "?, ?, ?, ?, ?, ?, ?";
  std::vector<Variant> values = {Variant(kDemoCompany), Variant("admin"), Variant("G01"), Variant(kStamp),
                                 Variant(""),           Variant(""),      Variant(1.0)};
  for (const auto& [name, value] : fields) {
    columns += ", " + name;
    marks += ", ?";
    values.push_back(value);
  }
  db.Exec("INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")", values);
}

struct FeatureItem {
  const char* no;
  const char* name;
  const char* attr;
  const char* order;  // its change order's number (type EC01)
};

// The bill loop runs to 2 and finds the other item with 1 - b, so this table must hold exactly two
// entries. The first eight digits of each order number have to be a date, since the order's date
// fields are cut from them.
constexpr FeatureItem kItems[] = {
    {kDemoFeatureItem, "可选配电源", "F", "20240301001"},
    {kDemoOptionItem, "选配风扇组", "O", "20240302001"},
};

}  // namespace

void SeedDemoFeatureItems(Database& db) {
  // Counts up once per item so that the codes differ: the feature item gets "6920000001" and the
  // option item "6920000002".
  int barCode = 20000001;
  for (const FeatureItem& it : kItems)
    Insert(db, "INVMB",
           {{"MB001", Variant(it.no)},
            {"MB002", Variant(it.name)},
            {"MB003", Variant("选配")},
            {"MB004", Variant("SET")},
            {"MB025", Variant(it.attr)},
            {"MB090", Variant("")},
            {"MB110", Variant("0")},
            {"MB111", Variant("69" + std::to_string(barCode++))},
            {"MB005", Variant("1")},
            {"MB006", Variant(std::string(it.no).substr(0, 2))}});
  // Each bill: three purchased parts with insert positions, and the other
  // configurable item as a line (a feature under an option, an option under
  // a feature), which edition 5.0 refuses to enter anew.
  const char* parts[] = {"PU-3001", "PU-3003", "PU-3004"};
  // The two bills contain each other: FT-6001 ends with a line for OP-7001, and OP-7001 with a
  // line for FT-6001. Code that expands these bills level by level needs its own stop for repeated
  // items, or it would not come to an end.
  for (int b = 0; b < 2; ++b) {
    const FeatureItem& head = kItems[b];
    Insert(db, "BOMMC",
           {{"MC001", Variant(head.no)},
            {"MC002", Variant("SET")},
            {"MC003", Variant("")},
            {"MC004", Variant(1.0)},
            {"MC005", Variant("")},
            {"MC006", Variant("")},
            {"MC007", Variant("")},
            {"MC008", Variant(2)},
            {"MC009", Variant("WO01")},
            {"MC010", Variant("1")},
            {"MC011", Variant("N")},
            {"MC012", Variant("Y")}});
    std::vector<std::string> components(parts, parts + 3);
    components.push_back(kItems[1 - b].no);
    for (size_t l = 0; l < components.size(); ++l) {
      // Lines are numbered in steps of ten, "0010" to "0040". The fixed "00" gives four characters
      // only while the number has two digits, so a tenth line would become "00100".
      const std::string seq = "00" + std::to_string((l + 1) * 10);
      const std::string n = std::to_string(l + 1);
      Insert(db, "BOMMD",
             {{"MD001", Variant(head.no)},
              {"MD002", Variant(seq)},
              {"MD003", Variant(components[l])},
              {"MD004", Variant("PCS")},
              {"MD005", Variant("")},
              {"MD006", Variant(double(l + 1))},
              {"MD007", Variant(1.0)},
              {"MD008", Variant(0.0)},
              {"MD009", Variant("0050")},
              {"MD010", Variant("N")},
              {"MD011", Variant("20230101")},
              {"MD012", Variant("")},
              {"MD013", Variant(l == 0 ? "Y" : "N")},
              {"MD014", Variant("N")},
              {"MD015", Variant("N")},
              {"MD016", Variant("1")},
              // The first two insert positions share their columns with the
              // material type and the feed spacing.
              {"MD017", Variant("1")},
              {"MD018", Variant(0.0)},
              {"MD019", Variant("R" + n + "01-R" + n + "08")},
              {"MD020", Variant("C" + n + "1")},
              {"MD021", Variant("U" + n)},
              {"MDC01", Variant("")},
              {"MDC02", Variant("0")},
              {"MD032", Variant("0")},
              {"MD033", Variant(0.0)},
              {"MD034", Variant("N")}});
    }
    // Order "20240301001" gives the date "20240301", used for both TA003 and TA009.
    const std::string date = std::string(head.order).substr(0, 8);
    // TA011 is inserted as "N", while SeedDemoWorkflow picks up orders with "S", so as written
    // here these orders get no sign-off records.
    Insert(db, "BOMTA",
           {{"TA001", Variant("EC01")},
            {"TA002", Variant(head.order)},
            {"TA003", Variant(date)},
            {"TA004", Variant("0")},
            {"TA005", Variant("选配件变更")},
            {"TA006", Variant("")},
            {"TA007", Variant("N")},
            {"TA008", Variant(0.0)},
            {"TA009", Variant(date)},
            {"TA010", Variant("")},
            {"TA011", Variant("N")},
            {"TA012", Variant(0.0)}});
    // The order's single line for the bill head. TB104 to TB120 mirror TB004 to TB020 column by
    // column; the two sets differ in TB007 ("0003" against "0002"), TB010 and TB012.
    Insert(db, "BOMTB",
           {{"TB001", Variant("EC01")}, {"TB002", Variant(head.order)}, {"TB003", Variant("0001")},
            {"TB004", Variant(head.no)}, {"TB104", Variant(head.no)},    {"TB005", Variant("SET")},
            {"TB006", Variant("")},      {"TB007", Variant("0003")},      {"TB008", Variant(1.0)},
            {"TB009", Variant("WO01")},  {"TB010", Variant("选配调整")}, {"TB011", Variant("")},
            {"TB012", Variant("N")},     {"TB013", Variant("N")},         {"TB019", Variant("4")},
            {"TB020", Variant("N")},     {"TB105", Variant("SET")},       {"TB106", Variant("")},
            {"TB107", Variant("0002")},  {"TB108", Variant(1.0)},         {"TB109", Variant("WO01")},
            {"TB110", Variant("")},      {"TB111", Variant("")},          {"TB112", Variant("")},
            {"TB113", Variant("N")},     {"TB119", Variant("4")},         {"TB120", Variant("N")}});
    // TC003 "0001" ties this row to the BOMTB line above. TC104 to TC134 repeat the first bill
    // line as inserted in BOMMD, and TC004 to TC034 hold the same values with the change applied:
    // TC008 is 2.0 where TC108 and MD006 are 1.0, and TC018 gives the reason. Whoever edits the
    // first bill line, its quantity or its insert positions, has to edit these literals too.
    Insert(db, "BOMTC",
           {{"TC001", Variant("EC01")}, {"TC002", Variant(head.order)}, {"TC003", Variant("0001")},
            {"TC004", Variant("0010")}, {"TC005", Variant(parts[0])},   {"TC006", Variant("PCS")},
            {"TC007", Variant("")},     {"TC008", Variant(2.0)},        {"TC009", Variant(1.0)},
            {"TC010", Variant(0.0)},    {"TC011", Variant("0050")},     {"TC013", Variant("20230101")},
            {"TC014", Variant("")},     {"TC015", Variant("Y")},        {"TC016", Variant("N")},
            {"TC017", Variant("R101-R108")}, {"TC018", Variant("用量调整")}, {"TC019", Variant("1")},
            {"TC020", Variant(0.0)},    {"TC021", Variant("1")},        {"TC022", Variant("0")},
            {"TC023", Variant("R101-R108")}, {"TC024", Variant("C11")}, {"TC025", Variant("U1")},
            {"TC032", Variant(0.0)},    {"TC033", Variant("N")},        {"TC034", Variant("0")},
            {"TCC01", Variant("")},     {"TCC02", Variant("")},         {"TCC03", Variant("0")},
            {"TCC04", Variant("0")},    {"TC104", Variant("0010")},     {"TC105", Variant(parts[0])},
            {"TC106", Variant("PCS")},  {"TC107", Variant("")},         {"TC108", Variant(1.0)},
            {"TC109", Variant(1.0)},    {"TC110", Variant(0.0)},        {"TC111", Variant("0050")},
            {"TC113", Variant("20230101")}, {"TC114", Variant("")},     {"TC115", Variant("Y")},
            {"TC116", Variant("N")},    {"TC117", Variant("R101-R108")}, {"TC119", Variant("1")},
            {"TC120", Variant(0.0)},    {"TC121", Variant("1")},        {"TC122", Variant("0")},
            {"TC123", Variant("R101-R108")}, {"TC124", Variant("C11")}, {"TC125", Variant("U1")},
            {"TC132", Variant(0.0)},    {"TC133", Variant("N")},        {"TC134", Variant("0")}});
  }
}

}  // namespace appserver
