/*
 * Fills the before-values of the demo change orders from the bills they change, then applies the
 * confirmed ones. For each order the body line, its component lines and its loss lines are matched
 * to BOMMC, BOMMD and BOMMQ by item, line and company. Lines without a match in the bill are left
 * as seeded. The orders share the bills through the database, so the sequence in which they are
 * handled matters.
 */
#include "standins/appserver/DemoBillChanges.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "standins/appserver/BillChange.h"

namespace appserver {

namespace {

std::string Text(const Variant& v) { return vcl::Trim(vcl::VarToStr(v)); }

// Four digits with leading zeros, so 3 gives "0003"; a negative number counts as 0.
std::string Version(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", n < 0 ? 0 : n);
  return buf;
}

// The component-line columns that hold the bill line's values: before the
// change, and the new value, by the bill column they come from.
struct LineColumn {
  const char* bill;
  const char* before;
  const char* after;
};
// The position in this table is also the position in the SELECT list built from it, so bill[0][i]
// below belongs to entry i. A new entry needs no other change to be read and written.
constexpr LineColumn kLineColumns[] = {
    {"MD002", "TC104", "TC004"}, {"MD003", "TC105", "TC005"}, {"MD004", "TC106", "TC006"},
    {"MD005", "TC107", "TC007"}, {"MD006", "TC108", "TC008"}, {"MD007", "TC109", "TC009"},
    {"MD008", "TC110", "TC010"}, {"MD009", "TC111", "TC011"}, {"MD010", "TC112", "TC012"},
    {"MD018", "TC120", "TC020"}, {"MD011", "TC113", "TC013"}, {"MD012", "TC114", "TC014"},
    {"MD013", "TC115", "TC015"}, {"MD014", "TC116", "TC016"}, {"MD017", "TC119", "TC019"},
    {"MDC01", "TCC01", "TCC02"}, {"MDC02", "TCC04", "TCC03"}, {"MD033", "TC132", "TC032"},
    {"MD034", "TC133", "TC033"}, {"MD032", "TC134", "TC034"}};
// What a changed demo line changes.
constexpr const char* kChangedColumns[] = {"TC008", "TC033"};

void ReadBodyLine(Database& db, const std::vector<Variant>& key, const std::string& line,
                  const std::string& item) {
  auto bill = db.Query(
      "SELECT MC002, MC003, MC004, MC005, MC006, MC007, MC008, MC009, MC010, MC011, MC012 FROM BOMMC "
      "WHERE MC001 = ? AND COMPANY = ?",
      {item, key[2]});
  if (bill.empty()) return;
  const auto& r = bill[0];
  const int version = vcl::StrToIntDef(Text(r[6]), 0);
  // The bill's version becomes the old one and the next number the new one: a bill at 3 gives
  // TB107 "0003" and TB007 "0004". A version that is no number counts as 0.
  db.Exec(
      "UPDATE BOMTB SET TB105 = ?, TB106 = ?, TB107 = ?, TB108 = ?, TB109 = ?, TB110 = ?, TB111 = ?, "
      "TB112 = ?, TB119 = ?, TB120 = ?, TB113 = ?, TB007 = ? "
      "WHERE TB001 = ? AND TB002 = ? AND COMPANY = ? AND TB003 = ?",
      {r[0], r[1], Version(version), r[2], r[7], r[3], r[4], r[5], r[8], r[9], r[10], Version(version + 1),
       key[0], key[1], key[2], line});
}

void ReadComponentLines(Database& db, const std::vector<Variant>& key, const std::string& line,
                        const std::string& item) {
  auto lines =
      db.Query("SELECT TC004, TC018 FROM BOMTC WHERE TC001 = ? AND TC002 = ? AND COMPANY = ? AND TC003 = ?",
               {key[0], key[1], key[2], line});
  std::string billColumns;
  for (const auto& c : kLineColumns) billColumns += std::string(billColumns.empty() ? "" : ", ") + c.bill;
  for (const auto& l : lines) {
    auto bill =
        db.Query("SELECT " + billColumns + " FROM BOMMD WHERE MD001 = ? AND MD002 = ? AND COMPANY = ?",
                 {item, l[0], key[2]});
    if (bill.empty()) continue;  // a new line
    // A reason in TC018 marks the line as a real change.
    const bool changed = !Text(l[1]).empty();
    std::string sets;
    std::vector<Variant> args;
    for (size_t i = 0; i < std::size(kLineColumns); ++i) {
      const auto& c = kLineColumns[i];
      sets += std::string(sets.empty() ? "" : ", ") + c.before + " = ?";
      args.push_back(bill[0][i]);
      // The before-column is written for each entry, the after-column unless it carries the
      // change. A line with a reason thus keeps its seeded TC008 and TC033. Each "?" is added
      // together with its argument, which keeps the two lists in step.
      bool kept = false;
      for (const char* k : kChangedColumns) kept = kept || (changed && std::string(k) == c.after);
      if (kept) continue;
      sets += std::string(", ") + c.after + " = ?";
      args.push_back(bill[0][i]);
    }
    for (const Variant& v : {key[0], key[1], key[2], Variant(AnsiString(line)), l[0]}) args.push_back(v);
    db.Exec("UPDATE BOMTC SET " + sets +
                " WHERE TC001 = ? AND TC002 = ? AND COMPANY = ? AND TC003 = ? AND TC004 = ?",
            args);
  }
}

// A loss line at a threshold the bill has changes that row.
void ReadLossLines(Database& db, const std::vector<Variant>& key, const std::string& line,
                   const std::string& item) {
  auto losses = db.Query(
      "SELECT TL004, TL005, TL009 FROM BOMTL WHERE TL001 = ? AND TL002 = ? AND COMPANY = ? AND TL003 = ?",
      {key[0], key[1], key[2], line});
  for (const auto& l : losses) {
    // Thresholds are floating-point numbers, so they are compared with a tolerance instead of for
    // equality.
    auto bill = db.Query(
        "SELECT MQ004, MQ005, MQ006 FROM BOMMQ WHERE MQ001 = ? AND MQ002 = ? AND ABS(MQ003 - ?) < 1e-9 "
        "AND COMPANY = ?",
        {item, l[0], l[1], key[2]});
    if (bill.empty()) continue;
    db.Exec(
        "UPDATE BOMTL SET TL104 = ?, TL105 = ?, TL106 = ?, TL107 = ?, TL108 = ?, TL109 = ?, TL110 = ? "
        "WHERE TL001 = ? AND TL002 = ? AND COMPANY = ? AND TL003 = ? AND TL004 = ? AND TL005 = ?",
        {l[0], l[1], bill[0][0], bill[0][1], item, l[2], bill[0][2], key[0], key[1], key[2], line, l[0],
         l[1]});
  }
}

}  // namespace

void SeedDemoBillChanges(Database& db) {
  // Oldest document first, so that an order reads a bill as the confirmed orders before it left
  // it.
  auto heads = db.Query("SELECT TA001, TA002, COMPANY, TA007, TA010 FROM BOMTA ORDER BY TA009, TA001, TA002");
  for (const auto& h : heads) {
    const std::vector<Variant> key = {h[0], h[1], h[2]};
    auto bodies =
        db.Query("SELECT TB003, TB004 FROM BOMTB WHERE TB001 = ? AND TB002 = ? AND COMPANY = ?", key);
    for (const auto& b : bodies) {
      const std::string line = Text(b[0]), item = Text(b[1]);
      ReadBodyLine(db, key, line, item);
      ReadComponentLines(db, key, line, item);
      ReadLossLines(db, key, line, item);
    }
    // Applying has to wait until all bodies of the order are read; otherwise the before-values
    // would be taken from a bill that already holds the change.
    if (Text(h[3]) == "Y") ApplyBillChange(db, {Text(h[2]), Text(h[0]), Text(h[1])}, Text(h[4]));
  }
}

}  // namespace appserver
