/*
 * Works out a confirmed change order against the stored bill of materials and can put the earlier
 * bill back. ApplyBillChange checks every body line before it writes, copies the bills of the
 * items concerned, and then updates each head and hands the item's lines and loss rows to an
 * ItemBill. That class loads the rows into memory, applies the component lines and then the loss
 * lines, and writes the whole set back. RestoreBillChange relies on the copy and on the
 * last-change columns left in the head. Refusals are thrown, some after rows were written, so both
 * functions need a transaction that the caller rolls back.
 */
#include "standins/appserver/BillChange.h"

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/Schema.h"

namespace appserver {

namespace {

using Row = std::vector<Variant>;  // the values of a table's columns, in its column order

// Trimming here lets codes and sequences compare equal whatever padding they are stored with.
std::string Text(const Variant& v) { return vcl::Trim(vcl::VarToStr(v)); }

// A version or a counter stored as text or number; -1 when it is none.
int IntegerOf(const Variant& v) {
  const std::string text = Text(v);
  if (text.empty()) return -1;
  const double d = vcl::StrToFloatDef(text, -1);
  // Fractions and negatives count as no integer: "0003" gives 3, while "2.5" and "abc" give -1.
  return d >= 0 && d == std::floor(d) ? int(d) : -1;
}

std::string Today() { return vcl::FormatDateTime("yyyymmdd", vcl::Date()); }

// The name must be one the schema defines, because the lookup result is dereferenced directly.
const TableDef& Def(const char* name) { return *FindTable(name); }

// The order is that of t.columns, so a value's position in a selected row equals the index
// ColumnOf returns.
std::string ColumnList(const TableDef& t) {
  std::string out;
  for (const auto& c : t.columns) out += (out.empty() ? "" : ", ") + c.name;
  return out;
}

int ColumnOf(const TableDef& t, std::string_view name) {
  for (size_t i = 0; i < t.columns.size(); ++i)
    if (t.columns[i].name == name) return int(i);
  throw vcl::EDatabaseError("Table " + t.name + " has no column " + std::string(name));
}

// The bill tables and their copies, with the column that names the item.
struct BillTable {
  const char* table;
  const char* copy;
  const char* itemColumn;
};
constexpr BillTable kBillTables[] = {
    {"BOMMC", "TXNMC", "MC001"}, {"BOMMD", "TXNMD", "MD001"}, {"BOMMQ", "TXNMQ", "MQ001"}};

std::vector<Row> ItemRows(Database& db, const char* table, const char* itemColumn, const std::string& item,
                          const std::string& company) {
  return db.Query(
      "SELECT " + ColumnList(Def(table)) + " FROM " + table + " WHERE " + itemColumn + " = ? AND COMPANY = ?",
      {item, company});
}

// The row must hold one value for each column of t, in column order, since the values are bound by
// position; three columns give the marks "?, ?, ?".
void InsertRow(Database& db, const TableDef& t, const Row& row) {
  std::string marks;
  for (size_t i = 0; i < t.columns.size(); ++i) marks += i ? ", ?" : "?";
  db.Exec("INSERT INTO " + t.name + " (" + ColumnList(t) + ") VALUES (" + marks + ")", row);
}

void DropCopy(Database& db, const ChangeOrderKey& key) {
  for (const auto& b : kBillTables)
    db.Exec(std::string("DELETE FROM ") + b.copy + " WHERE TX001 = ? AND TX002 = ? AND COMPANY = ?",
            {key.type, key.number, key.company});
}

// A copy table has the bill table's columns plus TX001 and TX002, so the order's key is selected
// as two constants in front of the item's rows.
void CopyBill(Database& db, const ChangeOrderKey& key, const std::string& item) {
  for (const auto& b : kBillTables) {
    const std::string columns = ColumnList(Def(b.table));
    db.Exec(std::string("INSERT INTO ") + b.copy + " (TX001, TX002, " + columns + ") SELECT ?, ?, " +
                columns + " FROM " + b.table + " WHERE " + b.itemColumn + " = ? AND COMPANY = ?",
            {key.type, key.number, item, key.company});
  }
}

// The system columns of a row the change writes.
void Stamp(const TableDef& t, Row& row, const std::string& user, bool inserted) {
  // A new row starts its counter at 1. A changed row keeps its creator columns and steps the
  // counter it already has.
  if (inserted) {
    row[size_t(ColumnOf(t, "CREATOR"))] = Variant(AnsiString(user));
    row[size_t(ColumnOf(t, "CREATE_DATE"))] = Variant(AnsiString(Today()));
    row[size_t(ColumnOf(t, "FLAG"))] = Variant(1.0);
  } else {
    row[size_t(ColumnOf(t, "MODIFIER"))] = Variant(AnsiString(user));
    row[size_t(ColumnOf(t, "MODI_DATE"))] = Variant(AnsiString(Today()));
    Variant& flag = row[size_t(ColumnOf(t, "FLAG"))];
    flag = Variant(double(NextFlag(flag)));
  }
}

// Change-order columns read by name from a query's row.
class Named {
 public:
  // Keeps references only, so the name list and the row must outlive this object.
  Named(const std::vector<std::string>& names, const Row& row) : names_(names), row_(row) {}
  const Variant& operator[](std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return row_[i];
    throw vcl::EDatabaseError("No column " + std::string(name));
  }
  std::string Str(std::string_view name) const { return Text((*this)[name]); }

 private:
  const std::vector<std::string>& names_;
  const Row& row_;
};

std::vector<std::string> Split(std::string_view list) {
  std::vector<std::string> out;
  // The bound includes the end position, so an empty list gives one empty name. "TB003, TB004"
  // gives two names, the blank after the comma trimmed away.
  for (size_t pos = 0; pos <= list.size();) {
    size_t end = list.find(',', pos);
    if (end == std::string_view::npos) end = list.size();
    out.push_back(vcl::Trim(list.substr(pos, end - pos)));
    pos = end + 1;
  }
  return out;
}

// A query of the change order's rows with the named columns.
struct Lines {
  std::vector<std::string> names;
  std::vector<Row> rows;
};
// The names are split from the same text that forms the SELECT, so names[i] always describes value
// i of a row. The prefix builds the key columns: "TB" gives TB001 and TB002.
Lines DocumentRows(Database& db, const char* table, const char* prefix, std::string_view columns,
                   const ChangeOrderKey& key, const std::string& order) {
  Lines l{Split(columns), {}};
  l.rows = db.Query("SELECT " + std::string(columns) + " FROM " + table + " WHERE " + prefix +
                        "001 = ? AND " + prefix + "002 = ? AND COMPANY = ? ORDER BY " + order,
                    {key.type, key.number, key.company});
  return l;
}

// Bill-line columns and the component-line columns they take.
constexpr std::pair<const char*, const char*> kLineColumns[] = {
    {"MD003", "TC005"}, {"MD004", "TC006"}, {"MD005", "TC007"}, {"MD006", "TC008"}, {"MD007", "TC009"},
    {"MD008", "TC010"}, {"MD009", "TC011"}, {"MD010", "TC012"}, {"MD011", "TC013"}, {"MD012", "TC014"},
    {"MD013", "TC015"}, {"MD014", "TC016"}, {"MD017", "TC019"}, {"MD018", "TC020"}, {"MDC01", "TCC02"},
    {"MDC02", "TCC03"}, {"MD032", "TC034"}, {"MD033", "TC032"}, {"MD034", "TC033"}};
// TC003 must stay first, because ApplyBillChange picks an item's component lines by column 0.
// Every source column in kLineColumns must also be listed here, or Fill throws.
constexpr std::string_view kComponentColumns =
    "TC003, TC004, TC005, TC006, TC007, TC008, TC009, TC010, TC011, TC012, TC013, TC014, TC015, TC016, "
    "TC019, TC020, TCC02, TCC03, TC032, TC033, TC034, TC104, TC105";
// TL003 must stay first, because the closing check of ApplyBillChange reads it by position.
constexpr std::string_view kLossColumns =
    "TL003, TL004, TL005, TL006, TL007, TL010, TL024, TL104, TL105, TL108";

// Thresholds are compared as numbers with a small tolerance, so "0.50" equals 0.5. An empty or
// unreadable value counts as 0.
bool SameQuantity(const Variant& a, const Variant& b) {
  return std::fabs(vcl::StrToFloatDef(Text(a), 0) - vcl::StrToFloatDef(Text(b), 0)) < 1e-9;
}

// One main item's bill lines and loss rows while the change is worked out.
class ItemBill {
 public:
  ItemBill(Database& db, const std::string& item, const std::string& company, const std::string& user)
      : item_(item), company_(company), user_(user) {
    for (Row& r : ItemRows(db, "BOMMD", "MD001", item, company)) lines_.emplace(Text(r[Seq()]), std::move(r));
    // The braces are evaluated left to right, so the sequence and threshold are read before the
    // row is moved away; the row has to stay last.
    for (Row& r : ItemRows(db, "BOMMQ", "MQ001", item, company))
      losses_.push_back({Text(r[LossSeq()]), r[LossQty()], true, false, std::move(r)});
  }

  // The component lines of one body line.
  void ApplyComponents(const Lines& c, const std::vector<size_t>& rows) {
    // Changed and new lines wait here until every line of the body has been handled; only then are
    // their target sequences checked.
    std::vector<std::pair<std::string, Row>> placed;
    std::set<std::string> taken;
    // Lines that existed leave their old place first, so that lines may swap.
    for (size_t i : rows) {
      Named line(c.names, c.rows[i]);
      const std::string before = line.Str("TC105"), after = line.Str("TC005");
      if (before.empty()) {
        if (after.empty()) continue;  // a blank line changes nothing
        // Columns that neither Fill nor Stamp sets stay unset in a new line.
        Row row(Line().columns.size());
        row[size_t(ColumnOf(Line(), "COMPANY"))] = Variant(AnsiString(company_));
        row[size_t(ColumnOf(Line(), "MD001"))] = Variant(AnsiString(item_));
        Fill(row, line);
        Stamp(Line(), row, user_, true);
        placed.emplace_back(line.Str("TC004"), std::move(row));
        continue;
      }
      const std::string from = line.Str("TC104");
      // A second change of the same sequence would also fail the lookup below, since the line has
      // left lines_; testing it first gives the user the true reason.
      if (!taken.insert(from).second)
        throw BillChangeRefused("主件 " + item_ + " 的BOM序号 " + from + " 被变更了两次");
      // The line must still hold the component the change order recorded as its before value;
      // otherwise the bill was altered in between.
      auto it = lines_.find(from);
      if (it == lines_.end() || Text(it->second[size_t(ColumnOf(Line(), "MD003"))]) != before)
        throw BillChangeRefused("主件 " + item_ + " 的BOM序号 " + from + " 已不是元件 " + before);
      // The existing row is taken over whole, so columns that the change order does not carry keep
      // their values.
      Row row = std::move(it->second);
      lines_.erase(it);
      if (after.empty()) {
        // The loss rows are marked, not erased, so that ApplyLoss can still find them and refuse
        // to update a row that went with its line.
        for (auto& loss : losses_)
          if (loss.original && loss.seq == from) loss.deleted = true;
        continue;
      }
      const std::string to = line.Str("TC004");
      Fill(row, line);
      Stamp(Line(), row, user_, false);
      // Rows are matched by their original sequence, not the one just written. When 0010 and 0020
      // swap, the losses moved from 0010 to 0020 are not picked up again by the line that leaves
      // 0020.
      if (to != from)
        for (auto& loss : losses_)
          if (loss.original && loss.seq == from && !loss.deleted) Move(loss, to);
      placed.emplace_back(to, std::move(row));
    }
    // By now all moved lines have left their places, so 0010 and 0020 can trade. A clash here
    // means an untouched line or another placed line holds the sequence.
    for (auto& [seq, row] : placed) {
      if (seq.empty() || !lines_.emplace(seq, std::move(row)).second)
        throw BillChangeRefused("主件 " + item_ + " 的BOM序号 " + seq + " 重复");
    }
  }

  // One loss line of a body line of this item.
  void ApplyLoss(const Named& loss) {
    const std::string before = loss.Str("TL104");
    if (loss.Str("TL024") == "Y") {
      // Deleting a row already marked with its component line is accepted, and a delete line
      // without TL104 changes nothing.
      if (!before.empty()) Find(before, loss["TL105"]).deleted = true;
      return;
    }
    Loss* target = nullptr;
    if (before.empty()) {
      Row row(Quantity().columns.size());
      row[size_t(ColumnOf(Quantity(), "COMPANY"))] = Variant(AnsiString(company_));
      row[size_t(ColumnOf(Quantity(), "MQ001"))] = Variant(AnsiString(item_));
      Stamp(Quantity(), row, user_, true);
      // Marked as not original, so Find cannot return it to a later loss line of the same change
      // order.
      losses_.push_back({"", Variant(), false, false, std::move(row)});
      // The pointer is taken after push_back, which may reallocate the vector and invalidate
      // earlier pointers.
      target = &losses_.back();
    } else {
      target = &Find(before, loss["TL105"]);
      if (target->deleted) throw BillChangeRefused("主件 " + item_ + " 的分量损耗 " + before + " 已删除");
      Stamp(Quantity(), target->row, user_, false);
    }
    // This runs after the component lines, so TL004 overrides the sequence that Move gave the row.
    target->row[size_t(LossSeq())] = Variant(AnsiString(loss.Str("TL004")));
    target->row[size_t(LossQty())] = loss["TL005"];
    target->row[size_t(ColumnOf(Quantity(), "MQ004"))] = loss["TL006"];
    target->row[size_t(ColumnOf(Quantity(), "MQ005"))] = loss["TL007"];
    target->row[size_t(ColumnOf(Quantity(), "MQ006"))] = loss["TL010"];
  }

  // Replaces the item's bill lines and loss rows with the worked-out ones.
  void Write(Database& db) {
    // Duplicates are sought among the final values, after all moves and edits, so rows may pass
    // through a clash that a later loss line resolves. Sequence and threshold together must be
    // unique.
    std::vector<const Loss*> kept;
    for (const auto& loss : losses_) {
      if (loss.deleted) continue;
      for (const Loss* other : kept)
        if (Text(other->row[LossSeq()]) == Text(loss.row[LossSeq()]) &&
            SameQuantity(other->row[LossQty()], loss.row[LossQty()]))
          throw BillChangeRefused("主件 " + item_ + " 的分量损耗 " + Text(loss.row[LossSeq()]) + " 重复");
      kept.push_back(&loss);
    }
    // The whole set is deleted before it is inserted, so swapped sequences never meet in the
    // table.
    db.Exec("DELETE FROM BOMMD WHERE MD001 = ? AND COMPANY = ?", {item_, company_});
    db.Exec("DELETE FROM BOMMQ WHERE MQ001 = ? AND COMPANY = ?", {item_, company_});
    for (const auto& [seq, row] : lines_) InsertRow(db, Line(), row);
    for (const Loss* loss : kept) InsertRow(db, Quantity(), loss->row);
  }

 private:
  struct Loss {
    std::string seq;   // the sequence it had in the bill (original rows)
    Variant quantity;  // the threshold it had in the bill
    // False for rows added by this change, which have no earlier sequence or threshold to be found
    // by.
    bool original;
    bool deleted;
    Row row;
  };

  static const TableDef& Line() { return Def("BOMMD"); }
  static const TableDef& Quantity() { return Def("BOMMQ"); }
  static size_t Seq() { return size_t(ColumnOf(Line(), "MD002")); }
  static size_t LossSeq() { return size_t(ColumnOf(Quantity(), "MQ002")); }
  static size_t LossQty() { return size_t(ColumnOf(Quantity(), "MQ003")); }

  // Writes only MD002 and the columns in kLineColumns, which is why an updated line keeps its
  // other values.
  static void Fill(Row& row, const Named& line) {
    row[Seq()] = Variant(AnsiString(line.Str("TC004")));
    for (const auto& [bill, change] : kLineColumns) row[size_t(ColumnOf(Line(), bill))] = line[change];
  }

  // Changes MQ002 only; loss.seq keeps the old sequence, by which loss lines refer to the row.
  void Move(Loss& loss, const std::string& to) { loss.row[LossSeq()] = Variant(AnsiString(to)); }

  // Looks rows up by the sequence and threshold they had before the change, and also returns
  // deleted ones, so the caller has to test for that.
  Loss& Find(const std::string& seq, const Variant& quantity) {
    for (auto& loss : losses_)
      if (loss.original && loss.seq == seq && SameQuantity(loss.quantity, quantity)) return loss;
    throw BillChangeRefused("主件 " + item_ + " 的分量损耗 " + seq + "/" + Text(quantity) + " 已不存在");
  }

  std::string item_, company_, user_;
  std::map<std::string, Row> lines_;  // by sequence
  std::vector<Loss> losses_;
};

}  // namespace

int NextFlag(const Variant& flag) {
  const int n = IntegerOf(flag);
  // The counter runs from 1 to 999 and wraps: 998 gives 999, 999 gives 1, and an empty or
  // unreadable value gives 1.
  return (n < 0 ? 0 : n) % 999 + 1;
}

void ApplyBillChange(Database& db, const ChangeOrderKey& key, const std::string& user) {
  const Lines bodies = DocumentRows(
      db, "BOMTB", "TB", "TB003, TB004, TB005, TB006, TB007, TB008, TB009, TB013, TB019, TB020, TB107", key,
      "TB003");
  std::map<std::string, std::string> itemOfLine;  // body line -> main item
  std::set<std::string> items;
  for (const Row& r : bodies.rows) {
    Named b(bodies.names, r);
    const std::string item = b.Str("TB004");
    if (item.empty()) throw BillChangeRefused("单身 " + b.Str("TB003") + " 没有主件品号");
    // Each item may appear once, since the version check and the copy both assume a single change
    // of its bill per order.
    if (!items.insert(item).second) throw BillChangeRefused("主件 " + item + " 在单身中重复");
    auto bill = db.Query("SELECT MC008 FROM BOMMC WHERE MC001 = ? AND COMPANY = ?", {item, key.company});
    if (bill.empty()) throw BillChangeRefused("主件 " + item + " 没有BOM");
    // Versions are compared as integers, so "0003" matches 3.
    if (IntegerOf(bill[0][0]) != IntegerOf(b["TB107"]))
      throw BillChangeRefused("主件 " + item + " 的BOM版本已变更为 " + Text(bill[0][0]));
    if (IntegerOf(b["TB007"]) < 0)
      throw BillChangeRefused("主件 " + item + " 的新版本 " + b.Str("TB007") + " 不是数字");
    itemOfLine[b.Str("TB003")] = item;
  }

  // Clears any copy left under this key, which would otherwise be restored together with the new
  // one.
  DropCopy(db, key);
  // All copies are made before the first update, so they hold the bill as it was.
  for (const std::string& item : items) CopyBill(db, key, item);

  const Lines components = DocumentRows(db, "BOMTC", "TC", kComponentColumns, key, "TC003, TC004");
  const Lines losses = DocumentRows(db, "BOMTL", "TL", kLossColumns, key, "TL003, TL004, TL005");
  for (const Row& r : bodies.rows) {
    Named b(bodies.names, r);
    const std::string item = b.Str("TB004");
    // The first loop refused items without a BOMMC row, so row 0 exists.
    const Row last =
        db.Query("SELECT FLAG FROM BOMMC WHERE MC001 = ? AND COMPANY = ?", {item, key.company})[0];
    // The values are bound by position and must follow the order of the SET list. MC005 to MC008
    // record this order, its body line and the new version, which RestoreBillChange compares
    // before undoing.
    db.Exec(
        "UPDATE BOMMC SET MC002 = ?, MC003 = ?, MC004 = ?, MC009 = ?, MC010 = ?, MC011 = ?, MC012 = ?, "
        "MC008 = ?, MC005 = ?, MC006 = ?, MC007 = ?, MODIFIER = ?, MODI_DATE = ?, FLAG = ? "
        "WHERE MC001 = ? AND COMPANY = ?",
        {b["TB005"], b["TB006"], b["TB008"], b["TB009"], b["TB019"], b["TB020"], b["TB013"],
         IntegerOf(b["TB007"]), key.type, key.number, b.Str("TB003"), user, Today(),
         double(NextFlag(last[0])), item, key.company});

    ItemBill bill(db, item, key.company, user);
    std::vector<size_t> own;
    for (size_t i = 0; i < components.rows.size(); ++i)
      if (Text(components.rows[i][0]) == b.Str("TB003")) own.push_back(i);
    // Component lines go first, because they mark and move the loss rows that the loss lines then
    // look up.
    bill.ApplyComponents(components, own);
    for (const Row& l : losses.rows) {
      Named loss(losses.names, l);
      if (loss.Str("TL003") != b.Str("TB003")) continue;
      // An empty TL108 is accepted; a filled one must name the item of its own body line.
      const std::string named = loss.Str("TL108");
      if (!named.empty() && named != item)
        throw BillChangeRefused("分量损耗的原主件 " + named + " 不是单身的主件 " + item);
      bill.ApplyLoss(loss);
    }
    bill.Write(db);
  }
  // The loop above passes over loss lines whose TL003 matches no body line, so they are caught
  // here.
  for (const Row& l : losses.rows)
    if (!itemOfLine.count(Text(l[0]))) throw BillChangeRefused("分量损耗属于不存在的单身 " + Text(l[0]));
}

void RestoreBillChange(Database& db, const ChangeOrderKey& key) {
  const Lines bodies = DocumentRows(db, "BOMTB", "TB", "TB003, TB004, TB007", key, "TB003");
  for (const Row& r : bodies.rows) {
    Named b(bodies.names, r);
    // Every head is checked before anything is written. A later change of the item would have
    // replaced the order key or the version in its head.
    auto bill = db.Query("SELECT MC005, MC006, MC007, MC008 FROM BOMMC WHERE MC001 = ? AND COMPANY = ?",
                         {b.Str("TB004"), key.company});
    if (bill.empty() || Text(bill[0][0]) != key.type || Text(bill[0][1]) != key.number ||
        Text(bill[0][2]) != b.Str("TB003") || IntegerOf(bill[0][3]) != IntegerOf(b["TB007"]))
      throw BillChangeRefused("主件 " + b.Str("TB004") + " 已有之后的变更审核");
  }
  auto copied = db.Query("SELECT MC001 FROM TXNMC WHERE TX001 = ? AND TX002 = ? AND COMPANY = ?",
                         {key.type, key.number, key.company});
  if (copied.empty()) throw BillChangeRefused("没有审核前的BOM备份");
  for (const Row& c : copied) {
    // Left untrimmed, so that it matches the item exactly as the copy stores it.
    const std::string item = vcl::VarToStr(c[0]);
    for (const auto& t : kBillTables) {
      const std::string columns = ColumnList(Def(t.table));
      // Deleting first also removes lines the change added, which have no counterpart in the copy.
      db.Exec(std::string("DELETE FROM ") + t.table + " WHERE " + t.itemColumn + " = ? AND COMPANY = ?",
              {item, key.company});
      db.Exec(std::string("INSERT INTO ") + t.table + " (" + columns + ") SELECT " + columns + " FROM " +
                  t.copy + " WHERE TX001 = ? AND TX002 = ? AND COMPANY = ? AND " + t.itemColumn + " = ?",
              {key.type, key.number, key.company, item});
    }
  }
  DropCopy(db, key);
}

}  // namespace appserver
