// Test helper: a change order written straight into a demo database over a
// bill of materials no other change order touches, with one line of each
// kind of change, the requests that confirm and unconfirm it, and snapshots
// of every row a transaction may touch.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/Storage.h"

namespace appserver::testing {

inline std::string Str(const Variant& v) { return vcl::VarToStr(v); }

// The transaction parameters and request the program sends.
inline Variant TxnParams(const char* progId = "Quorvane.TxnManager", const char* program = "DIZO27") {
  return vcl::VarArrayOf({Variant(progId), Variant(program)});
}
inline Variant TxnRequest(const std::string& user, const std::string& action, const std::string& type,
                          const std::string& number, int flag, const std::string& date = "20240215",
                          const std::string& txn = "TXNDIZO27", const std::string& company = kDemoCompany) {
  Variant detail =
      vcl::VarArrayOf({Variant(""), Variant("N"), Variant(action), Variant(type), Variant(number),
                       Variant(flag), Variant(""), Variant(date), Variant("DIZO27")});
  return vcl::VarArrayOf({Variant(txn), Variant(company), Variant("S"), Variant(user), Variant(""), detail,
                          Variant("936"), Variant("936"), Variant("936"), Variant(true)});
}

// The change order "EC02" number of one test and the bill it changes:
//   - the first line with loss rows changes its quantity (TC008 9), its loss
//     row at 100 changes (MQ004 0.5), the one at 1000 is flagged deleted
//     and one at 2000 is new;
//   - the next line moves to sequence 0995 with another process;
//   - the one after that is deleted (its component cleared);
//   - a new line at 0999; the bill head's batch becomes 50.
struct ChangeOrderCase {
  std::string type = "EC02", number, item;
  std::string updated, moved, deleted;  // the bill sequences of the changed lines
  std::string untouched;                // a bill line the change order leaves
  int version = 0;                      // the bill's version before the change

  ChangeOrderCase(Database& db, const std::string& no) : number(no) {
    item =
        Str(db.Query("SELECT MD001 FROM BOMMD WHERE MD001 NOT IN (SELECT TB004 FROM BOMTB) AND MD001 IN "
                     "(SELECT MQ001 FROM "
                     "BOMMQ) GROUP BY MD001 HAVING COUNT(*) >= 4 ORDER BY MD001 LIMIT 1")[0][0]);
    updated = Str(db.Query("SELECT MIN(MQ002) FROM BOMMQ WHERE MQ001 = ?", {item})[0][0]);
    auto others =
        db.Query("SELECT MD002 FROM BOMMD WHERE MD001 = ? AND MD002 <> ? ORDER BY MD002", {item, updated});
    moved = Str(others[0][0]);
    deleted = Str(others[1][0]);
    untouched = Str(others[2][0]);
    auto bill = db.Query(
        "SELECT MC002, MC003, MC004, MC008, MC009, MC010, MC011, MC012 FROM BOMMC WHERE MC001 = ?", {item});
    version = bill[0][3].AsInteger();
    const std::string head =
        "INSERT INTO BOMTA (COMPANY, CREATOR, USR_GROUP, FLAG, TA001, TA002, TA003, TA007, TA009, TA010, "
        "TA011) "
        "VALUES ('01', 'admin', 'G01', 1, ?, ?, '20240201', 'N', '20240201', '', 'N')";
    db.Exec(head, {type, number});
    db.Exec(
        "INSERT INTO BOMTB (COMPANY, CREATOR, USR_GROUP, FLAG, TB001, TB002, TB003, TB004, TB104, TB005, "
        "TB006, "
        "TB007, TB008, TB009, TB012, TB013, TB019, TB020, TB105, TB106, TB107, TB108, TB109, TB113, TB119, "
        "TB120) VALUES ('01', 'admin', 'G01', 1, ?, ?, '0001', ?, ?, ?, ?, ?, 50, ?, 'N', ?, ?, ?, ?, ?, ?, "
        "?, ?, "
        "?, ?, ?)",
        {type, number, item, item, bill[0][0], bill[0][1], Version(version + 1), bill[0][4], bill[0][7],
         bill[0][5], bill[0][6], bill[0][0], bill[0][1], Version(version), bill[0][2], bill[0][4], bill[0][7],
         bill[0][5], bill[0][6]});
    Component(db, updated, updated, "TC008", Variant(9.0));
    Component(db, moved, "0995", "TC011", Variant("0080"));
    Component(db, deleted, deleted, "TC005", Variant(""));
    Component(db, "", "0999", "TC005", Variant("PU-3007"));
    db.Exec("UPDATE BOMTC SET TC008 = 2, TC009 = 1 WHERE TC002 = ? AND TC004 = '0999'", {number});
    Loss(db, updated, 100, 100, 0.5, "N");
    Loss(db, updated, 1000, 1000, 0.01, "Y");
    Loss(db, "", 2000, 2000, 0.001, "N");
  }

  static std::string Version(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", n);
    return buf;
  }

  // A component line: before-values from the bill line at `from` (none for a
  // new line), new values the same but for one column.
  void Component(Database& db, const std::string& from, const std::string& to, const char* column,
                 const Variant& value) {
    const char* pairs[][2] = {{"MD003", "TC005"}, {"MD004", "TC006"}, {"MD005", "TC007"}, {"MD006", "TC008"},
                              {"MD007", "TC009"}, {"MD008", "TC010"}, {"MD009", "TC011"}, {"MD010", "TC012"},
                              {"MD018", "TC020"}, {"MD011", "TC013"}, {"MD012", "TC014"}, {"MD013", "TC015"},
                              {"MD014", "TC016"}, {"MD017", "TC019"}, {"MDC01", "TCC02"}, {"MDC02", "TCC03"},
                              {"MD033", "TC032"}, {"MD034", "TC033"}, {"MD032", "TC034"}};
    db.Exec(
        "INSERT INTO BOMTC (COMPANY, CREATOR, USR_GROUP, FLAG, TC001, TC002, TC003, TC004) VALUES ('01', "
        "'admin', 'G01', 1, ?, ?, '0001', ?)",
        {type, number, to});
    if (!from.empty()) {
      std::string sets = "TC104 = MD002, TC105 = MD003";
      for (auto& p : pairs) sets += std::string(", ") + p[1] + " = " + p[0];
      db.Exec("UPDATE BOMTC SET " + sets +
                  " FROM BOMMD WHERE MD001 = ? AND MD002 = ? AND TC001 = ? AND TC002 = ? AND TC004 = ?",
              {item, from, type, number, to});
    }
    db.Exec(std::string("UPDATE BOMTC SET ") + column + " = ? WHERE TC001 = ? AND TC002 = ? AND TC004 = ?",
            {value, type, number, to});
  }

  // A loss line at threshold `to`; `before` names the bill row it changes.
  void Loss(Database& db, const std::string& from, double before, double to, double rate,
            const char* deleted) {
    db.Exec(
        "INSERT INTO BOMTL (COMPANY, CREATOR, USR_GROUP, FLAG, TL001, TL002, TL003, TL004, TL005, TL006, "
        "TL007, "
        "TL008, TL010, TL024, TL104, TL105, TL108) VALUES ('01', 'admin', 'G01', 1, ?, ?, '0001', ?, ?, ?, "
        "0, ?, "
        "'', ?, ?, ?, ?)",
        {type, number, updated, to, rate, item, Variant(deleted), from,
         from.empty() ? Variant() : Variant(before), from.empty() ? Variant("") : Variant(item)});
  }

  // Every row a transaction on this change order may touch, as sorted texts.
  std::vector<std::string> Snapshot(Database& db) const {
    std::vector<std::string> rows;
    // Bill tables by the item, the others by the change order's number.
    const std::pair<const char*, const char*> tables[] = {
        {"BOMMC", "MC001"}, {"BOMMD", "MD001"}, {"BOMMQ", "MQ001"}, {"TXNMC", "TX002"}, {"TXNMD", "TX002"},
        {"TXNMQ", "TX002"}, {"BOMTA", "TA002"}, {"BOMTB", "TB002"}, {"BOMTC", "TC002"}, {"BOMTL", "TL002"}};
    for (auto& [table, column] : tables) {
      const bool byItem = std::string(table).rfind("BOMM", 0) == 0;
      for (const auto& r : db.Query(std::string("SELECT * FROM ") + table + " WHERE " + column + " = ?",
                                    {byItem ? item : number})) {
        std::string text = table;
        for (const auto& v : r) text += "|" + (v.IsNull() ? std::string("<null>") : Str(v));
        rows.push_back(text);
      }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // The bill's rows only.
  std::vector<std::string> Bill(Database& db) const {
    std::vector<std::string> rows;
    for (auto& r : Snapshot(db))
      if (r.rfind("BOMM", 0) == 0) rows.push_back(r);
    return rows;
  }
  int Flag(Database& db) const {
    return db.Query("SELECT FLAG FROM BOMTA WHERE TA002 = ?", {number})[0][0].AsInteger();
  }
};

}  // namespace appserver::testing
