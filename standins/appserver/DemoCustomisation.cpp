#include "standins/appserver/DemoCustomisation.h"

#include <vector>

#include "standins/appserver/DemoData.h"

namespace appserver {

std::string DemoFormDocument() {
  return "<?xml version=\"1.0\" encoding=\"GB2312\"?>"
         "<!-- VavudoERP用户设置 -->"
         "<MT_User CompanyID=\"01\" ProgID=\"" +
         std::string(kProgramId) +
         "\">"
         "<Components>"
         // Text, integer and Boolean properties, a relabel (in both languages of
         // the site: the document is the same for every interface language).
         "<Component ID=\"edTA005\"><DisplayLabel>变更原因/Reason</DisplayLabel><Width>320</Width>"
         "<Hint>请写明变更的原因|变更原因</Hint><ShowHint>Y</ShowHint></Component>"
         // Moved onto the foot panel.
         "<Component ID=\"edTA006\"><Parent>单尾</Parent><Left>8</Left><Top>4</Top></Component>"
         // An enumeration by identifier; a required head field.
         "<Component ID=\"edTA002\"><CharCase>ecUpperCase</CharCase><Required>-1</Required></Component>"
         "<Component ID=\"edTA004\"><Required>-1</Required></Component>"
         // Hidden controls and a hidden page.
         "<Component ID=\"edTA012\"><DCVisible>N</DCVisible></Component>"
         "<Component ID=\"edTA008\"><Visible>false</Visible></Component>"
         "<Component ID=\"tbsNote\"><DCVisible>0</DCVisible></Component>"
         // User-defined fields: a lookup on the items, a common phrase, a
         // combo with its items and default, one moved to the head panel.
         "<Component ID=\"edUDF01\"><DisplayLabel>客户订单</DisplayLabel><Parent>tbsUDF</Parent>"
         "<DataSource>INVMB</DataSource><RefFileID>INVI02-MB001</RefFileID>"
         "<F2Field>MB001,MB002</F2Field><F2FieldID>MB001</F2FieldID><RefFieldID>UDF01</RefFieldID>"
         "<RefCondID>TA001,TA002</RefCondID></Component>"
         "<Component ID=\"edUDF02\"><DisplayLabel>客户料号</DisplayLabel><Parent>Header</Parent>"
         "<DataSource>Custom</DataSource></Component>"
         "<Component ID=\"cboUDF03\"><DisplayLabel>变更类别</DisplayLabel><Items>设计变更\r\nD</Items>"
         "<DefaultText>D</DefaultText><ControlType>Combo</ControlType></Component>"
         "</Components>"
         // The browse grid: hidden and widened columns.
         "<gdHead>"
         "<Field ID=\"TA006\"><Visible>N</Visible></Field>"
         "<Field "
         "ID=\"TA005\"><DisplayWidth>30</DisplayWidth><DisplayLabel>变更原因/Reason</DisplayLabel></Field>"
         "</gdHead>"
         // The body grid: labels, widths, positions and a user-defined combo
         // column with its default.
         "<gdBody1>"
         "<Field ID=\"TB004\"><DisplayLabel>主件品号</DisplayLabel><DisplayWidth>14</DisplayWidth>"
         "<Index>2</Index></Field>"
         "<Field ID=\"TB005\"><Index>1</Index></Field>"
         "<Field ID=\"TB010\"><Visible>N</Visible></Field>"
         "<Field ID=\"UDF01\"><DisplayLabel>图纸版本</DisplayLabel><ControlType>Combo</ControlType>"
         "<DefaultText>V1</DefaultText><Index>10</Index></Field>"
         "</gdBody1>"
         "</MT_User>";
}

std::string DemoColorDocument() {
  return "<colormanager>"
         "<head>"
         "<component name=\"gdHead\" enable=\"Y\">"
         "<condition value=\"BOMTA.TA007='N'\" colorx=\"255\" bkcolor=\"16777215\" msg=\"未审核\"/>"
         "<condition value=\"BOMTA.TA007='V'\" colorx=\"8421504\" bkcolor=\"12632256\" msg=\"已作废\"/>"
         "<condition value=\"BOMTA.TA004='Y'\" colorx=\"16777215\" bkcolor=\"255\" msg=\"紧急变更\"/>"
         "</component>"
         "<component name=\"edTA004\" enable=\"Y\">"
         "<condition value=\"BOMTA.TA004='Y'\" colorx=\"255\" bkcolor=\"65535\" msg=\"紧急变更\"/>"
         "</component>"
         "<component name=\"edTA005\" enable=\"N\">"
         "<condition value=\"BOMTA.TA005=''\" colorx=\"255\" bkcolor=\"65535\" msg=\"未写原因\"/>"
         "</component>"
         "</head>"
         "<body>"
         "<component name=\"gdBody1\" enable=\"Y\">"
         "<condition value=\"BOMTB.TB013='N'\" colorx=\"255\" bkcolor=\"16777215\"/>"
         "</component>"
         "<component name=\"TB004\" enable=\"Y\">"
         "<condition value=\"BOMTB.TB012='Y'\" colorx=\"16711680\" bkcolor=\"65535\" msg=\"主件已变更\"/>"
         "</component>"
         "<component name=\"TB013\" enable=\"Y\">"
         "<condition value=\"BOMTB.TB013='N'\" colorx=\"255\" bkcolor=\"16777215\" msg=\"未核准\"/>"
         "</component>"
         "</body>"
         "</colormanager>";
}

namespace {

// One row with the system columns stamped as the demo data does.
void Insert(Database& db, const std::string& table,
            const std::vector<std::pair<std::string, Variant>>& fields) {
  std::string sql =
      "INSERT INTO " + table + " (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, MODIFIER, MODI_DATE, FLAG";
  std::string values = "?, ?, ?, ?, ?, ?, ?";
  std::vector<Variant> params = {kDemoCompany, "admin", "G01", "20240102 09:00:00", "", "", 1.0};
  for (const auto& f : fields) {
    sql += ", " + f.first;
    values += ", ?";
    params.push_back(f.second);
  }
  db.Exec(sql + ") VALUES (" + values + ")", params);
}

}  // namespace

void SeedDemoCustomisation(Database& db) {
  Insert(db, "ADMUF", {{"UF001", kProgramId}, {"UF002", DemoFormDocument()}});

  // Computed user-defined fields of the head, rule set "Z01". Sources are
  // "table.field" with the closing bracket of the expression's placeholder.
  struct Rule {
    const char *id, *set, *valid;
    int seq;
  };
  const Rule rules[] = {{"DZ01", "Z01", "Y", 1},
                        {"DZ02", "Z01", "Y", 2},
                        {"DZ03", "Z01", "N", 3},
                        {"DZ04", "Z02", "Y", 4},
                        // The copy rules of the head ("F01") and of the body lines ("F01D").
                        {"DZ05", "F01", "Y", 5},
                        {"DZ06", "F01D", "Y", 6}};
  for (const auto& r : rules)
    Insert(db, "ADMTK",
           {{"TK001", r.id}, {"TK002", kProgramId}, {"TK003", r.set}, {"TK004", r.seq}, {"TK005", r.valid}});
  struct Line {
    const char *rule, *line, *target, *sources, *expression, *valid;
  };
  const Line lines[] = {
      {"DZ01", "0001", "UDF02", "BOMTA.UDF01]", "SELECT MB002 FROM INVMB WHERE MB001='[BOMTA.UDF01]'", "Y"},
      {"DZ01", "0002", "UDF51", "BOMTA.TA005];BOMTA.TA006]",
       "SELECT LENGTH('[BOMTA.TA005]')+LENGTH('[BOMTA.TA006]')", "Y"},
      {"DZ01", "0003", "UDF52", "BOMTA.TA004]", "SELECT 0", "N"},
      {"DZ02", "0001", "UDF03", "", "SELECT 'D'", "Y"},
      {"DZ03", "0001", "UDF04", "BOMTA.TA005]", "SELECT 'off'", "Y"},
      {"DZ04", "0001", "UDF05", "BOMTA.TA005]", "SELECT 'other set'", "Y"},
      // A copy remembers its source document and each line its source line.
      {"DZ05", "0001", "UDF06", "other.BOMTA.TA001];other.BOMTA.TA002]",
       "SELECT '[other.BOMTA.TA001]' || '-' || '[other.BOMTA.TA002]'", "Y"},
      {"DZ06", "0001", "UDF02", "other.BOMTB.TB002];other.BOMTB.TB003]",
       "SELECT '[other.BOMTB.TB002]' || '/' || '[other.BOMTB.TB003]'", "Y"},
  };
  for (const auto& l : lines)
    Insert(db, "ADMTL",
           {{"TL001", l.rule},
            {"TL002", l.line},
            {"TL006", l.target},
            {"TL012", l.sources},
            {"TL013", l.expression},
            {"TL014", l.valid}});

  // The source keys the copy rules see: the head keys, and the body keys of
  // each line.
  struct Mapping {
    const char *set, *table, *field;
    int seq;
  };
  const Mapping mappings[] = {{"F01", "BOMTA.", "TA001]", 1},
                              {"F01", "BOMTA.", "TA002]", 2},
                              {"F01D", "BOMTB.", "TB001]", 1},
                              {"F01D", "BOMTB.", "TB002]", 2},
                              {"F01D", "BOMTB.", "TB003]", 3}};
  for (const auto& m : mappings)
    Insert(
        db, "ADMTJ",
        {{"TJ001", m.set}, {"TJ002", kProgramId}, {"TJ003", m.table}, {"TJ004", m.seq}, {"TJ005", m.field}});

  // The program's colour rules replace whatever the base demo data holds.
  if (db.Exec("UPDATE ADMNH SET NH002=?, NH003=? WHERE NH001=?",
              {"head;body", DemoColorDocument(), kProgramId}) == 0)
    Insert(db, "ADMNH", {{"NH001", kProgramId}, {"NH002", "head;body"}, {"NH003", DemoColorDocument()}});
}

}  // namespace appserver
