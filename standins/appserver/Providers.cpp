#include "standins/appserver/Providers.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <functional>
#include <map>
#include <set>

#include "platform/db/DataPacket.h"
#include "platform/db/RemoteServer.h"
#include "platform/db/provider/ProviderHost.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/ColorStyles.h"
#include "standins/appserver/ConfirmSaveRule.h"
#include "standins/appserver/DocumentRights.h"
#include "standins/appserver/HeadQuery.h"
#include "standins/appserver/HostServices.h"
#include "standins/appserver/Schema.h"
#include "standins/appserver/SqlGuard.h"

namespace appserver {

using vcl::EDatabaseError;
using vcl::Integer;

Variant Provider::ApplyUpdates(ProviderSession&, const Variant&, int, int&) {
  throw EDatabaseError("The provider is read-only: it accepts no updates");
}

Variant Provider::DataRequest(ProviderSession&, const Variant&) {
  throw EDatabaseError("The provider answers no data requests");
}

void ProviderSet::Add(const std::string& name, std::unique_ptr<Provider> provider) {
  providers_.emplace_back(name, std::move(provider));
}

Provider& ProviderSet::Find(const std::string& name) {
  for (auto& [n, p] : providers_)
    if (vcl::SameText(n, name)) return *p;
  throw EDatabaseError("Provider '" + name.substr(0, 40) + "' not found");
}

Variant ProviderSet::Names() const {
  std::vector<Variant> names;
  for (auto& [n, p] : providers_) names.push_back(Variant(AnsiString(n)));
  return vcl::VarArrayOf(std::move(names));
}

namespace {

// --- Shapes of the record levels ---------------------------------------------

struct LevelSpec {
  std::string table;
  std::string fieldName;  // the dataset field in the master (nested levels)
  std::vector<std::string> keys;
  // Own column and the master's column it repeats (nested levels).
  std::vector<std::pair<std::string, std::string>> links;
  std::vector<std::string> extra;  // looked-up and work columns: "expression AS NAME"
  std::string joins;               // joins the extra columns need
  std::string order;               // a nested level's order: its key index's, which the read follows
  std::vector<LevelSpec> details;
};

// Columns whose expression has no declared type, with the type they travel as.
const std::map<std::string, int>& TextColumnSizes() {
  static const std::map<std::string, int> sizes = {
      {"TA010C", 10}, {"TL105C", 10}, {"TL106C", 10}, {"TL107C", 10}};
  return sizes;
}

std::string Columns(const std::string& table) {
  const TableDef* def = FindTable(table);
  std::string out;
  for (const auto& c : def->columns) out += (out.empty() ? "" : ", ") + table + "." + c.name;
  return out;
}

std::string SelectList(const LevelSpec& l) {
  std::string out = Columns(l.table);
  for (const auto& e : l.extra) out += ", " + e;
  return out;
}

const char* kHeadJoins = " LEFT JOIN CMSMQ ON CMSMQ.MQ001 = BOMTA.TA001 AND CMSMQ.COMPANY = BOMTA.COMPANY";
// The confirming user's name: the users' table is not for client SQL, so the
// join is only in the server's own statement, never in the query's.
const char* kHeadPrivateJoins = " LEFT JOIN ADMMA ON ADMMA.MA001 = BOMTA.TA010";
const char* kBodyJoins =
    " LEFT JOIN INVMB ON INVMB.MB001 = BOMTB.TB004 AND INVMB.COMPANY = BOMTB.COMPANY"
    " LEFT JOIN CMSMQ ON CMSMQ.MQ001 = BOMTB.TB009 AND CMSMQ.COMPANY = BOMTB.COMPANY";

std::string FloatText(const std::string& column) {
  return "CASE WHEN BOMTL." + column + " IS NULL THEN NULL ELSE LEFTSTR(printf('%g', BOMTL." + column +
         "), 10) END";
}

LevelSpec BodySpec(bool withLowerLevels) {
  LevelSpec body{"BOMTB",
                 withLowerLevels ? "qryBody" : "qryBodyColor",
                 {"TB001", "TB002", "TB003"},
                 {{"TB001", "TA001"}, {"TB002", "TA002"}},
                 {},
                 {},
                 "BOMTB.TB003",
                 {}};
  if (!withLowerLevels) return body;
  body.extra = {"INVMB.MB002 AS TB004C1", "INVMB.MB003 AS TB004C2", "INVMB.MB025 AS TB004C3",
                "INVMB.MB004 AS TB004C4", "INVMB.MB090 AS TB004C5", "INVMB.MB110 AS TB004C6",
                "CMSMQ.MQ002 AS TB009C",  "BOMTB.TB104 AS OLDTB104"};
  body.joins = kBodyJoins;
  LevelSpec foot{"BOMTC",
                 "qryFoot",
                 {"TC001", "TC002", "TC003", "TC004"},
                 {{"TC001", "TB001"}, {"TC002", "TB002"}, {"TC003", "TB003"}},
                 {"INVMB.MB002 AS TC005C1", "INVMB.MB003 AS TC005C2", "INVMB.MB025 AS TC005C3",
                  "INVMB.MB004 AS TC005C4", "INVMB.MB090 AS TC005C5", "CMSMW.MW002 AS TC011C",
                  "BOMTC.TC004 AS LASTTC004", "BOMTC.TC005 AS LASTTC005"},
                 " LEFT JOIN INVMB ON INVMB.MB001 = BOMTC.TC005 AND INVMB.COMPANY = BOMTC.COMPANY"
                 " LEFT JOIN CMSMW ON CMSMW.MW001 = BOMTC.TC011 AND CMSMW.COMPANY = BOMTC.COMPANY",
                 "BOMTC.TC004",
                 {}};
  body.details.push_back(foot);
  return body;
}

LevelSpec MainSpec() {
  LevelSpec head{"BOMTA",
                 "",
                 {"TA001", "TA002"},
                 {},
                 {"CMSMQ.MQ002 AS TA001C", "CMSMQ.MQ004 AS TA001C1", "LEFTSTR(ADMMA.MA002, 10) AS TA010C"},
                 std::string(kHeadJoins) + kHeadPrivateJoins,
                 "",
                 {}};
  head.details.push_back(BodySpec(true));
  LevelSpec hand{"BOMTL",
                 "qryHand",
                 {"TL001", "TL002", "TL003", "TL004", "TL005"},
                 {{"TL001", "TA001"}, {"TL002", "TA002"}},
                 {FloatText("TL105") + " AS TL105C", FloatText("TL106") + " AS TL106C",
                  FloatText("TL107") + " AS TL107C"},
                 "",
                 "BOMTL.TL003, BOMTL.TL004, BOMTL.TL005",
                 {}};
  head.details.push_back(hand);
  return head;
}

LevelSpec ColorSpec() {
  LevelSpec head{"BOMTA", "", {"TA001", "TA002"}, {}, {}, "", "", {}};
  head.details.push_back(BodySpec(false));
  return head;
}

// A nested level's rows for all the masters of a packet: ?1 is the JSON array
// of the masters' row ids; each row comes with the master's index and its own
// row id before its columns. The CROSS JOINs keep the loops in this order, so
// the rows come in the masters' order and, within a master, in the key
// index's order (the level's order) without sorting the packet's rows.
std::string NestedSql(const LevelSpec& l, const std::string& masterTable) {
  std::string on;
  for (const auto& [own, master] : l.links) on += l.table + "." + own + " = M." + master + " AND ";
  return "SELECT K.key, " + l.table + ".rowid, " + SelectList(l) + " FROM json_each(?1) AS K CROSS JOIN " +
         masterTable + " AS M ON M.rowid = K.value CROSS JOIN " + l.table + " ON " + on + l.table +
         ".COMPANY = M.COMPANY" + l.joins;
}

vcl::TProviderLevel ToProviderLevel(const LevelSpec& l, const std::string& rootSql,
                                    const std::string& masterTable = "") {
  vcl::TProviderLevel p;
  const bool root = l.fieldName.empty();
  p.SelectSQL = root ? rootSql : NestedSql(l, masterTable);
  p.TableName = l.table;
  for (const auto& k : l.keys) p.KeyFields.push_back(k);
  p.FieldName = l.fieldName;
  p.Batched = !root;
  p.RowIdFirst = root;
  for (const auto& d : l.details) p.Details.push_back(ToProviderLevel(d, "", l.table));
  return p;
}

void FixColumnTypes(vcl::TRecordLayout& layout) {
  for (auto& c : layout.Columns) {
    auto it = TextColumnSizes().find(vcl::UpperCase(c.Name));
    if (it != TextColumnSizes().end() && c.DataType == vcl::ftMemo) {
      c.DataType = vcl::ftString;  // same storage: the layout's slots stay valid
      c.Size = it->second;
    }
    if (c.Nested) FixColumnTypes(*c.Nested);
  }
}

// A prepared statement of the server's own (no client text in it).
class RawStatement {
 public:
  RawStatement(Database& db, const std::string& sql) {
    if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK)
      db.RaiseError("prepare");
  }
  ~RawStatement() { sqlite3_finalize(stmt_); }
  RawStatement(const RawStatement&) = delete;
  RawStatement& operator=(const RawStatement&) = delete;
  sqlite3_stmt* Get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

void BindText(Database& db, sqlite3_stmt* st, int index, const std::string& text) {
  if (sqlite3_bind_text(st, index, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    db.RaiseError("bind");
}

// The server's date as stored dates are written, YYYYMMDD.
std::string Today() { return vcl::FormatDateTime("yyyymmdd", vcl::Date()); }

// --- Resolving a delta -------------------------------------------------------

// The columns the server writes itself on every save.
bool IsSystemColumn(const std::string& name) {
  for (const char* c : {"COMPANY", "CREATOR", "USR_GROUP", "CREATE_DATE", "MODIFIER", "MODI_DATE", "FLAG"})
    if (vcl::SameText(name, c)) return true;
  return false;
}

// The change counter after a save of a record whose counter was read as
// flag: 0 to 999, counting on from 0 after 999 (as the client counts).
int NextFlag(const Variant& flag) {
  const int read =
      flag.IsNull() || flag.IsEmpty() ? 0 : int(vcl::VarToStr(flag).empty() ? 0 : flag.AsDouble());
  return (std::abs(read) + 1) % 1000;
}

struct Level {
  const LevelSpec* spec;
  const TableDef* table;
  std::vector<Level> details;
};

Level MakeLevel(const LevelSpec& spec) {
  Level l{&spec, FindTable(spec.table), {}};
  for (const auto& d : spec.details) l.details.push_back(MakeLevel(d));
  return l;
}

using Subs = std::map<std::string, Variant>;  // upper-case column -> its value

// The key values a nested row must repeat from its master: as read and as saved.
struct MasterKeys {
  Subs original, current;
};

class Resolver {
 public:
  // documents: the head table of the documents the delta saves.
  Resolver(ProviderSession& s, std::map<std::string, std::unique_ptr<Statement>>& cache, int maxErrors,
           const TableDef* documents)
      : s_(s), cache_(cache), maxErrors_(maxErrors) {
    rights_ = SessionDocumentRights(*s.db, s.user, s.company, s.program, documents->name);
    auto group = s.db->Query("SELECT MA003 FROM ADMMA WHERE MA001 = ?", {s.user});
    if (!group.empty()) userGroup_ = vcl::Trim(vcl::VarToStr(group[0][0]));
    today_ = Variant(AnsiString(Today()));
  }

  std::vector<vcl::TUpdateError> errors;
  std::string seqNo;

  void Apply(const Level& level, const vcl::TRecordLayout& layout, const vcl::TDeltaRow& row,
             const MasterKeys* master, bool root) {
    if (stop_) return;
    if (master && !BelongsToMaster(level, layout, row, *master)) {
      Fail(row, 0, KeyText(level, layout, row.Values) + " does not belong to the row it was sent under");
      return;
    }
    if (root && !Permitted(level, layout, row)) return;
    if (confirmStateOnly_ && !ChangesOnlyConfirmState(level, layout, row)) {
      Fail(row, 0, KeyText(level, layout, row.Values) + ": you have no right to change this document");
      return;
    }
    // The confirm stamps of every row (ConfirmSaveRule.h).
    const std::string refusal = ConfirmRuleRefusal(level, layout, row);
    if (!refusal.empty()) {
      Fail(row, 0, KeyText(level, layout, row.Values) + ": " + refusal);
      return;
    }
    if (row.Kind == vcl::ukDelete) {
      Children(level, layout, row, KeysOf(level, layout, row, {}));
      Guarded(row, [&] { Delete(level, layout, row); });
      return;
    }
    if (row.Kind == vcl::ukInsert) {
      bool ok = false;
      Subs rekeyed;
      Guarded(row, [&] {
        Insert(level, layout, row, master, root, rekeyed);
        ok = true;
      });
      if (ok) Children(level, layout, row, KeysOf(level, layout, row, rekeyed));
      return;
    }
    if (row.Kind == vcl::ukModify) Guarded(row, [&] { Update(level, layout, row); });
    Children(level, layout, row, KeysOf(level, layout, row, {}));
  }

 private:
  template <class F>
  void Guarded(const vcl::TDeltaRow& row, F f) {
    try {
      f();
    } catch (const vcl::Exception& e) {
      Fail(row, 0, e.Message);
    }
  }

  void Fail(const vcl::TDeltaRow& row, int code, const std::string& message) {
    errors.push_back(
        {row.Position, row.Kind == vcl::dkUnchanged ? vcl::Byte(vcl::ukModify) : row.Kind, code, message});
    if (maxErrors_ >= 0 && int(errors.size()) > maxErrors_) stop_ = true;
  }

  void Children(const Level& level, const vcl::TRecordLayout& layout, const vcl::TDeltaRow& row,
                const MasterKeys& keys) {
    size_t k = 0;
    for (const vcl::TColumn& c : layout.Columns) {
      if (c.Storage != vcl::TStorage::Nested) continue;
      if (k >= level.details.size())
        throw EDatabaseError("The delta has more nested levels than the provider");
      for (const vcl::TDeltaRow& child : row.Details[c.Slot])
        Apply(level.details[k], *c.Nested, child, &keys, false);
      ++k;
    }
  }

  // The stored value of one column of the row the delta names ("" when the
  // row is not there).
  std::string StoredText(const Level& level, const vcl::TRecordLayout& layout, const vcl::TRowData& values,
                         const std::string& column) {
    std::vector<Variant> args;
    const std::string where = Where(level, layout, values, args);
    Statement& st = Prepared("SELECT " + column + " FROM " + level.table->name + where);
    st.BindAll(args);
    const std::string text = st.Step() ? std::string(st.ColumnText(0)) : std::string();
    st.Reset();
    return text;
  }

  // The confirm stamps and sign-off states a save may not write
  // (ConfirmSaveRule.h).
  std::string ConfirmRuleRefusal(const Level& level, const vcl::TRecordLayout& layout,
                                 const vcl::TDeltaRow& row) {
    if (row.Kind == vcl::dkUnchanged) return {};
    std::vector<ConfirmColumnWrite> writes;
    std::vector<std::string> columns = ConfirmColumnsOf(level.table->name);
    if (const char* signOff = SignOffStateColumn(level.table->name)) columns.emplace_back(signOff);
    for (const std::string& column : columns) {
      const int c = layout.IndexOf(column);
      if (c < 0) continue;
      if (row.Kind == vcl::ukInsert)
        writes.push_back({column, "", vcl::VarToStr(row.Values.Get(layout, c))});
      else if (row.Kind == vcl::ukModify && row.Changed[c])
        writes.push_back({column, StoredText(level, layout, row.Values, column),
                          vcl::VarToStr(row.Changes.Get(layout, c))});
    }
    return ConfirmSaveRefusal(level.table->name, documentState_, documentSaved_, writes);
  }

  // The row's values of the columns its nested levels repeat; rekeyed holds
  // the values the server gave it (a new number).
  MasterKeys KeysOf(const Level& level, const vcl::TRecordLayout& layout, const vcl::TDeltaRow& row,
                    const Subs& rekeyed) {
    MasterKeys keys;
    for (const auto& d : level.details)
      for (const auto& link : d.spec->links) {
        const std::string name = vcl::UpperCase(link.second);
        const int c = Column(layout, link.second);
        keys.original[name] = row.Values.Get(layout, c);
        auto it = rekeyed.find(name);
        if (it != rekeyed.end())
          keys.current[name] = it->second;
        else if (row.Kind == vcl::ukModify && row.Changed[c])
          keys.current[name] = row.Changes.Get(layout, c);
        else
          keys.current[name] = keys.original[name];
      }
    return keys;
  }

  // A nested row names the master it came under (a new row takes its
  // master's keys when inserted): no row of another document is reached
  // through a document the user may change.
  bool BelongsToMaster(const Level& level, const vcl::TRecordLayout& layout, const vcl::TDeltaRow& row,
                       const MasterKeys& master) {
    if (row.Kind == vcl::ukInsert) return true;
    for (const auto& [own, masterColumn] : level.spec->links) {
      const int c = Column(layout, own);
      const std::string name = vcl::UpperCase(masterColumn);
      if (vcl::VarToStr(row.Values.Get(layout, c)) != vcl::VarToStr(master.original.at(name))) return false;
      if (row.Kind == vcl::ukModify && row.Changed[c] &&
          vcl::VarToStr(row.Changes.Get(layout, c)) != vcl::VarToStr(master.current.at(name)))
        return false;
    }
    return true;
  }

  // The session user's rights on a document (the top-level row and all
  // below it): add for a new one; edit or delete by the stored record's
  // creator and group; invalidate for a save that makes it invalid or
  // restores it, which without the edit right may change nothing but the
  // confirm state. Keeps the document's stored confirm state for the
  // confirm-stamp rule of its rows.
  bool Permitted(const Level& level, const vcl::TRecordLayout& layout, const vcl::TDeltaRow& row) {
    const char* confirm = DocumentStateColumn(level.table->name);
    const int confirmColumn = confirm ? layout.IndexOf(confirm) : -1;
    documentState_.clear();
    documentSaved_.clear();
    confirmStateOnly_ = false;
    if (row.Kind == vcl::ukInsert) {
      if (confirmColumn >= 0) documentSaved_ = vcl::VarToStr(row.Values.Get(layout, confirmColumn));
      if (!rights_.CanAdd()) return Refuse(row, "you have no right to add documents");
      // A document added invalid is invalidated by its creator.
      if (Invalidating("", documentSaved_) &&
          !rights_.Allows(DocumentAction::Invalidate, s_.user, userGroup_, s_.user, userGroup_))
        return Refuse(row, "you have no right to invalidate documents");
      return true;
    }
    std::vector<Variant> args;
    const std::string where = Where(level, layout, row.Values, args);
    Statement& stored = Prepared("SELECT CREATOR, USR_GROUP" + std::string(confirm ? ", " : "") +
                                 (confirm ? confirm : "") + " FROM " + level.table->name + where);
    stored.BindAll(args);
    if (!stored.Step()) {
      stored.Reset();
      // Nothing is written under a document that is not there.
      return Refuse(row, KeyText(level, layout, row.Values) + " no longer exists (deleted by another user)");
    }
    const std::string creator = stored.ColumnText(0), group = stored.ColumnText(1);
    if (confirm) documentState_ = stored.ColumnText(2);
    stored.Reset();
    documentSaved_ = row.Kind == vcl::ukModify && confirmColumn >= 0 && row.Changed[confirmColumn]
                         ? std::string(vcl::VarToStr(row.Changes.Get(layout, confirmColumn)))
                         : documentState_;
    const bool deleting = row.Kind == vcl::ukDelete;
    auto allows = [&](DocumentAction action) {
      return rights_.Allows(action, creator, group, s_.user, userGroup_);
    };
    if (Invalidating(documentState_, documentSaved_)) {
      if (!allows(DocumentAction::Invalidate))
        return Refuse(row,
                      KeyText(level, layout, row.Values) + ": you have no right to invalidate this document");
      confirmStateOnly_ = !allows(DocumentAction::Edit);
      return true;
    }
    if (!allows(deleting ? DocumentAction::Delete : DocumentAction::Edit))
      return Refuse(row, KeyText(level, layout, row.Values) + ": you have no right to " +
                             (deleting ? "delete" : "change") + " this document");
    return true;
  }

  // A save that makes the document invalid or restores an invalid one.
  static bool Invalidating(const std::string& stored, const std::string& saved) {
    const std::string before = vcl::Trim(stored), after = vcl::Trim(saved);
    return before != after && (before == "V" || after == "V");
  }

  // The row changes nothing but the confirm stamps of its table (the
  // server writes the system columns itself).
  bool ChangesOnlyConfirmState(const Level& level, const vcl::TRecordLayout& layout,
                               const vcl::TDeltaRow& row) {
    if (row.Kind == vcl::dkUnchanged) return true;
    if (row.Kind != vcl::ukModify) return false;
    const std::vector<std::string> stamps = ConfirmColumnsOf(level.table->name);
    for (size_t i = 0; i < layout.Columns.size(); ++i) {
      const vcl::TColumn& c = layout.Columns[i];
      if (c.Storage == vcl::TStorage::Nested || !row.Changed[i] || !level.table->Find(c.Name) ||
          IsSystemColumn(c.Name))
        continue;
      if (std::none_of(stamps.begin(), stamps.end(),
                       [&](const std::string& stamp) { return vcl::SameText(stamp, c.Name); }))
        return false;
    }
    return true;
  }

  bool Refuse(const vcl::TDeltaRow& row, const std::string& message) {
    Fail(row, 0, message);
    return false;
  }

  Statement& Prepared(const std::string& sql) {
    auto& st = cache_[sql];
    if (!st) st = std::make_unique<Statement>(*s_.db, sql);
    st->Reset();
    return *st;
  }

  static int Column(const vcl::TRecordLayout& layout, const std::string& name) {
    int c = layout.IndexOf(name);
    if (c < 0) throw EDatabaseError("The delta has no column " + name);
    return c;
  }

  std::string KeyText(const Level& level, const vcl::TRecordLayout& layout, const vcl::TRowData& values) {
    std::string text;
    for (const auto& k : level.spec->keys)
      text += (text.empty() ? "" : "/") + vcl::VarToStr(values.Get(layout, Column(layout, k)));
    return level.spec->table + " " + text;
  }

  // " WHERE k1 = ? AND ... AND COMPANY = ?" with its arguments, from the originals.
  std::string Where(const Level& level, const vcl::TRecordLayout& layout, const vcl::TRowData& values,
                    std::vector<Variant>& args) {
    std::string sql = " WHERE ";
    for (const auto& k : level.spec->keys) {
      sql += k + " IS ? AND ";
      args.push_back(values.Get(layout, Column(layout, k)));
    }
    sql += "COMPANY = ?";
    args.push_back(Variant(AnsiString(s_.company)));
    return sql;
  }

  // The row is not where the client read it: explain why.
  [[noreturn]] void Missing(const Level& level, const vcl::TRecordLayout& layout,
                            const vcl::TRowData& values) {
    std::vector<Variant> args;
    std::string where = Where(level, layout, values, args);
    Statement& probe = Prepared("SELECT 1 FROM " + level.table->name + where);
    probe.BindAll(args);
    const bool exists = probe.Step();
    probe.Reset();  // a statement left on a row would hold the session's snapshot open
    if (exists)
      throw EDatabaseError(KeyText(level, layout, values) +
                           " was changed by another user since it was read; read it again");
    throw EDatabaseError(KeyText(level, layout, values) + " no longer exists (deleted by another user)");
  }

  void CheckedWrite(const Level& level, const vcl::TRecordLayout& layout, const vcl::TRowData& originals,
                    std::string sql, std::vector<Variant> args) {
    int flag = layout.IndexOf("FLAG");
    std::string where = Where(level, layout, originals, args);
    if (flag >= 0 && level.table->Find("FLAG")) {
      where += " AND FLAG IS ?";
      args.push_back(originals.Get(layout, flag));
    }
    Statement& st = Prepared(sql + where);
    st.BindAll(args);
    if (st.Execute() != 1) Missing(level, layout, originals);
  }

  void Delete(const Level& level, const vcl::TRecordLayout& layout, const vcl::TDeltaRow& row) {
    CheckedWrite(level, layout, row.Values, "DELETE FROM " + level.table->name, {});
  }

  void Update(const Level& level, const vcl::TRecordLayout& layout, const vcl::TDeltaRow& row) {
    std::string sets;
    std::vector<Variant> args;
    for (size_t i = 0; i < layout.Columns.size(); ++i) {
      const vcl::TColumn& c = layout.Columns[i];
      if (c.Storage == vcl::TStorage::Nested || !row.Changed[i] || !level.table->Find(c.Name) ||
          IsSystemColumn(c.Name))
        continue;
      sets += (sets.empty() ? "" : ", ") + c.Name + " = ?";
      args.push_back(row.Changes.Get(layout, int(i)));
    }
    // The server stamps every change: its user, its date and the next FLAG
    // after the one the client read (the write is refused when the stored
    // one differs).
    const int flag = layout.IndexOf("FLAG");
    const std::pair<const char*, Variant> stamp[] = {
        {"MODIFIER", Variant(AnsiString(s_.user))},
        {"MODI_DATE", today_},
        {"FLAG", Variant(double(NextFlag(flag >= 0 ? row.Values.Get(layout, flag) : Variant())))}};
    for (const auto& [name, v] : stamp) {
      if (!level.table->Find(name)) continue;
      sets += (sets.empty() ? "" : ", ") + std::string(name) + " = ?";
      args.push_back(v);
    }
    if (sets.empty()) return;
    CheckedWrite(level, layout, row.Values, "UPDATE " + level.table->name + " SET " + sets, std::move(args));
  }

  void Insert(const Level& level, const vcl::TRecordLayout& layout, const vcl::TDeltaRow& row,
              const MasterKeys* master, bool root, Subs& mine) {
    InsertPlan& plan = PlanOf(level, layout);
    // Values bind straight from the row's bytes; the few the server sets
    // itself (re-keyed links, the number) are kept aside.
    std::map<int, Variant> changed;
    auto value = [&](const std::string& name) -> Variant& {
      int c = Column(layout, name);
      auto it = changed.find(c);
      if (it == changed.end()) it = changed.emplace(c, row.Values.Get(layout, c)).first;
      return it->second;
    };
    // A new nested row belongs to the row it came under.
    if (master)
      for (const auto& [c, name] : plan.links) {
        const Variant& v = master->current.at(name.second);
        changed[c] = v;
        mine[name.first] = v;
      }
    if (root && s_.autoNumber) Number(level, layout, value, mine);
    Statement& st = *plan.statement;
    st.Reset();  // every parameter NULL until bound
    int index = 0;
    for (int c : plan.columns) {
      ++index;
      if (const Variant* stamped = plan.stamps[size_t(c)]) {
        st.Bind(index, *stamped);
        continue;
      }
      if (!changed.empty()) {
        auto it = changed.find(c);
        if (it != changed.end()) {
          st.Bind(index, it->second);
          continue;
        }
      }
      if (!row.Values.IsNull(layout, c)) st.Bind(index, row.Values.Get(layout, c));
    }
    if (plan.company < 0) st.Bind(++index, plan.companyValue);
    try {
      st.Execute();
    } catch (const vcl::Exception& e) {
      std::string message = e.Message;
      if (message.find("UNIQUE") != std::string::npos || message.find("PRIMARY KEY") != std::string::npos) {
        std::string key;
        for (const auto& k : level.spec->keys) key += (key.empty() ? "" : "/") + vcl::VarToStr(value(k));
        throw EDatabaseError(level.table->name + " " + key + " already exists (saved by another user?)");
      }
      throw;
    }
    if (root && s_.autoNumber) seqNo = vcl::VarToStr(value("TA002"));
  }

  // The INSERT of one level: the layout's columns that the table has, the
  // values the server writes itself (the system columns: the session's
  // company, user, group and date) and the columns that repeat the master's.
  struct InsertPlan {
    std::unique_ptr<Statement> statement;
    std::vector<int> columns;
    int company = -1;
    Variant companyValue;
    std::vector<std::pair<std::string, Variant>> stampValues;
    std::vector<const Variant*> stamps;  // by layout column; nullptr: the row's value
    std::vector<std::pair<int, std::pair<std::string, std::string>>> links;  // column, (own, master)
  };

  InsertPlan& PlanOf(const Level& level, const vcl::TRecordLayout& layout) {
    auto& plan = plans_[&layout];
    if (plan.statement) return plan;
    plan.companyValue = Variant(AnsiString(s_.company));
    plan.stampValues = {{"COMPANY", plan.companyValue},
                        {"CREATOR", Variant(AnsiString(s_.user))},
                        {"USR_GROUP", Variant(AnsiString(userGroup_))},
                        {"CREATE_DATE", today_},
                        {"MODIFIER", vcl::Null()},
                        {"MODI_DATE", vcl::Null()},
                        {"FLAG", Variant(1.0)}};
    plan.stamps.assign(layout.Columns.size(), nullptr);
    for (const auto& [name, v] : plan.stampValues) {
      const int c = layout.IndexOf(name);
      if (c >= 0) plan.stamps[size_t(c)] = &v;
    }
    for (const auto& [own, masterColumn] : level.spec->links)
      plan.links.push_back({Column(layout, own), {vcl::UpperCase(own), vcl::UpperCase(masterColumn)}});
    std::string names, marks;
    for (size_t i = 0; i < layout.Columns.size(); ++i) {
      const vcl::TColumn& c = layout.Columns[i];
      if (c.Storage == vcl::TStorage::Nested || !level.table->Find(c.Name)) continue;
      names += (names.empty() ? "" : ", ") + c.Name;
      marks += marks.empty() ? "?" : ", ?";
      if (vcl::SameText(c.Name, "COMPANY")) plan.company = int(i);
      plan.columns.push_back(int(i));
    }
    if (plan.company < 0) {
      names += ", COMPANY";
      marks += ", ?";
    }
    plan.statement = std::make_unique<Statement>(
        *s_.db, "INSERT INTO " + level.table->name + " (" + names + ") VALUES (" + marks + ")");
    return plan;
  }

  // Automatic numbering of a new head: the next free number of its type for
  // its document date, unless the client's number is free.
  template <class V>
  void Number(const Level& level, const vcl::TRecordLayout& layout, V& value, Subs& mine) {
    std::string type = vcl::VarToStr(value("TA001"));
    std::string date = vcl::VarToStr(value("TA009"));
    if (date.empty()) date = Today();
    std::string number = vcl::Trim(vcl::VarToStr(value("TA002")));
    if (!number.empty()) {
      Statement& used = Prepared("SELECT 1 FROM BOMTA WHERE TA001 = ? AND TA002 = ? AND COMPANY = ?");
      used.BindAll({Variant(AnsiString(type)), Variant(AnsiString(number)), Variant(AnsiString(s_.company))});
      const bool taken = used.Step();
      used.Reset();
      if (!taken) return;
    }
    HostServices services(*s_.db, {s_.user, s_.company, s_.database});
    std::optional<std::string> next =
        services.QueryMaxSeq("BOMTA", "TA001,TA002,", vcl::VarArrayOf({Variant(AnsiString(type))}), date);
    if (!next) return;  // numbered by hand: the client's number stands
    value("TA002") = Variant(AnsiString(*next));
    mine["TA002"] = Variant(AnsiString(*next));
  }

  ProviderSession& s_;
  std::map<std::string, std::unique_ptr<Statement>>& cache_;
  std::map<const vcl::TRecordLayout*, InsertPlan> plans_;  // per apply: the delta's layouts
  int maxErrors_;
  bool stop_ = false;
  DocumentRights rights_;
  std::string userGroup_;
  Variant today_;
  // The confirm state of the document whose rows are being resolved: stored,
  // and as this save leaves it.
  std::string documentState_, documentSaved_;
  // The user may invalidate or restore the document but not edit it.
  bool confirmStateOnly_ = false;
};

// --- The document providers ---------------------------------------------------

class DocumentProvider : public Provider {
 public:
  // Columns a session adds to the root level's select list (its row colours).
  using SessionColumns = std::function<std::vector<std::string>(ProviderSession&)>;

  DocumentProvider(LevelSpec spec, std::string queryJoins, std::string defaultOrder, bool updatable,
                   SessionColumns sessionColumns = {})
      : spec_(std::move(spec)),
        sessionColumns_(std::move(sessionColumns)),
        updatable_(updatable),
        level_(MakeLevel(spec_)),
        query_(spec_.table, std::move(queryJoins), std::move(defaultOrder), OwnKeys(spec_.table)) {
    if (!updatable_) spec_.keys.clear();
  }
  ~DocumentProvider() override {
    cache_.clear();
    builder_.reset();
    root_.reset();
  }

  Variant GetRecords(ProviderSession& s, int count, int& recsOut, int options) override {
    Prepare(s);
    // The keys and the rows of the packet from one snapshot: a head deleted
    // in between would make a full packet look like the last one.
    vcl::TReadSnapshot snapshot(s.db->Handle());
    // A session without the query right gets the layout and no documents:
    // the window still opens (and tells the user that he has no rights).
    const bool mayQuery = MayQueryDocuments(*s.db, s.user, s.company, spec_.table);
    if (mayQuery && (options & vcl::grReset) != 0) {
      if (!fresh_) query_.Restart(s);
      fresh_ = false;
    }
    const std::vector<long long> ids = mayQuery ? query_.Next(s, count) : std::vector<long long>{};
    std::string json = "[";
    for (size_t i = 0; i < ids.size(); ++i) {
      if (i > 0) json += ',';
      json += std::to_string(ids[i]);
    }
    json += "]";
    sqlite3_stmt* st = root_->Get();
    sqlite3_reset(st);
    BindText(*s.db, st, 1, json);
    BindText(*s.db, st, 2, s.company);
    int written = 0;
    Variant packet;
    try {
      packet = builder_->Build(st, 0, -1, written);
    } catch (...) {
      sqlite3_reset(st);
      throw;
    }
    sqlite3_reset(st);
    recsOut = written;
    return packet;
  }

  Variant DataRequest(ProviderSession& s, const Variant& data) override {
    std::string condition, order;
    if (data.IsArray()) {
      int low = data.LowBound(1);
      if (data.HighBound(1) >= low) condition = vcl::VarToStr(data.GetElement({low}));
      if (data.HighBound(1) >= low + 1) order = vcl::VarToStr(data.GetElement({low + 1}));
    } else if (!data.IsEmpty() && !data.IsNull()) {
      condition = vcl::VarToStr(data);
    }
    if (vcl::SameText(vcl::Trim(condition), "ALL")) condition.clear();
    RequireQueryRight(*s.db, s.user, s.company, spec_.table, "AS_DataRequest");
    // Raises with nothing changed for a refused condition or order.
    const long long count = query_.Open(s, condition, order);
    fresh_ = true;
    return Variant(Integer(count));
  }

  Variant ApplyUpdates(ProviderSession& s, const Variant& delta, int maxErrors, int& errorCount) override {
    if (!updatable_) return Provider::ApplyUpdates(s, delta, maxErrors, errorCount);
    Prepare(s);
    vcl::TDelta d = vcl::DecodeDelta(delta);
    if (!d.Layout->SameShape(*builder_->Layout()))
      throw EDatabaseError("The delta's fields differ from those of the provider's rows");
    Transaction tx(*s.db);
    Resolver r(s, cache_, maxErrors, level_.table);
    for (const vcl::TDeltaRow& row : d.Rows) r.Apply(level_, *d.Layout, row, nullptr, true);
    if (!r.errors.empty()) {
      errorCount = int(r.errors.size());
      return vcl::EncodeErrors(r.errors);  // the transaction rolls back on leaving
    }
    tx.Commit();
    if (!r.seqNo.empty()) s.lastSeqNo = r.seqNo;
    errorCount = 0;
    return Variant();
  }

  long long RecordCount() const override { return query_.Count(); }

 private:
  // The table's key columns within a company: the order's tie-break.
  static std::vector<std::string> OwnKeys(const std::string& table) {
    std::vector<std::string> keys;
    for (const auto& k : FindTable(table)->key)
      if (!vcl::SameText(k, "COMPANY")) keys.push_back(k);
    return keys;
  }

  // Prepares the statements once. A preparation that fails (a database
  // whose tables lack a column) leaves the provider unprepared, so the next
  // call fails the same way instead of using half-made statements.
  void Prepare(ProviderSession& s) {
    if (builder_) return;
    // The packet's rows by their ids, in the ids' order (the CROSS JOIN keeps
    // the ids as the outer loop), limited again to the session's company.
    // The session's columns join the select list; level_ points into spec_,
    // which therefore stays in place (a failure takes them out again).
    const std::vector<std::string> extra = spec_.extra;
    const std::string& t = spec_.table;
    if (sessionColumns_)
      for (std::string& column : sessionColumns_(s)) spec_.extra.push_back(std::move(column));
    try {
      std::string sql = "SELECT " + t + ".rowid, " + SelectList(spec_) +
                        " FROM json_each(?1) AS K CROSS JOIN " + t + " ON " + t + ".rowid = K.value" +
                        spec_.joins + " WHERE " + t + ".COMPANY = ?2";
      auto root = std::make_unique<RawStatement>(*s.db, sql);
      def_ = ToProviderLevel(spec_, sql);
      auto builder = std::make_unique<vcl::TPacketBuilder>(s.db->Handle(), def_, root->Get());
      FixColumnTypes(*builder->Layout());
      root_ = std::move(root);
      builder_ = std::move(builder);
    } catch (...) {
      spec_.extra = extra;
      throw;
    }
  }

  LevelSpec spec_;
  SessionColumns sessionColumns_;
  bool updatable_;
  Level level_;
  HeadQuery query_;
  vcl::TProviderLevel def_;
  std::unique_ptr<RawStatement> root_;
  std::unique_ptr<vcl::TPacketBuilder> builder_;
  std::map<std::string, std::unique_ptr<Statement>> cache_;
  bool fresh_ = false;
};

// --- Saved query schemes -------------------------------------------------------

class ConSaveProvider : public Provider {
 public:
  ~ConSaveProvider() override {
    builder_.reset();
    root_.reset();
  }
  Variant GetRecords(ProviderSession& s, int count, int& recsOut, int options) override {
    if (!builder_) {
      def_.SelectSQL =
          "SELECT NCONDITION, CREATOR, PROGRAMME, CREATE_DATE, VCONDITION, ActivePage FROM CONSAVE"
          " WHERE COMPANY = ? AND CREATOR = ? AND PROGRAMME = ? ORDER BY NCONDITION";
      def_.KeyFields = {"NCONDITION", "CREATOR", "PROGRAMME"};
      // Kept only when both are made: a failure leaves nothing half-made.
      auto root = std::make_unique<RawStatement>(*s.db, def_.SelectSQL);
      builder_ = std::make_unique<vcl::TPacketBuilder>(s.db->Handle(), def_, root->Get());
      root_ = std::move(root);
    }
    if ((options & vcl::grReset) != 0) position_ = 0;
    sqlite3_stmt* st = root_->Get();
    sqlite3_reset(st);
    BindText(*s.db, st, 1, s.company);
    BindText(*s.db, st, 2, s.schemeUser.empty() ? s.user : s.schemeUser);
    BindText(*s.db, st, 3, s.schemeProgram);
    int written = 0;
    Variant packet;
    try {
      packet = builder_->Build(st, position_, count, written);
    } catch (...) {
      sqlite3_reset(st);
      throw;
    }
    sqlite3_reset(st);
    position_ += written;
    recsOut = written;
    return packet;
  }

 private:
  vcl::TProviderLevel def_;
  std::unique_ptr<RawStatement> root_;
  std::unique_ptr<vcl::TPacketBuilder> builder_;
  int position_ = 0;
};

// --- Lookup windows -------------------------------------------------------------

class F2WinProvider : public Provider {
 public:
  // data: [window name, check code, parameters, ...] (the lookup controls'
  // hand-shake array has the same first three elements).
  Variant DataRequest(ProviderSession& s, const Variant& data) override {
    if (!data.IsArray() || data.ElementCount() < 2)
      throw EDatabaseError(
          "Lookup request: an array of the window name, its code and parameters is expected");
    int low = data.LowBound(1);
    if (data.GetElement({low}).IsArray()) return ControlRequest(s, data);
    std::string name = vcl::VarToStr(data.GetElement({low}));
    std::string code = vcl::VarToStr(data.GetElement({low + 1}));
    Variant params = data.HighBound(1) >= low + 2 ? data.GetElement({low + 2}) : Variant();
    HostServices services(*s.db, {s.user, s.company, s.database});
    Variant rows = services.F2GetData(name, code, params);
    rows_.clear();
    if (rows.IsArray())
      for (int i = rows.LowBound(1); i <= rows.HighBound(1) && int(rows_.size()) < kMaxLookupRows; ++i) {
        Variant r = rows.GetElement({i});
        std::vector<Variant> values;
        for (int j = r.LowBound(1); j <= r.HighBound(1); ++j) values.push_back(r.GetElement({j}));
        rows_.push_back(std::move(values));
      }
    total_ = rows.IsArray() ? rows.HighBound(1) - rows.LowBound(1) + 1 : 0;
    position_ = 0;
    return Variant(Integer(total_));
  }

  Variant GetRecords(ProviderSession&, int count, int& recsOut, int options) override {
    if ((options & vcl::grReset) != 0) position_ = 0;
    vcl::TRecordLayout layout;
    size_t columns = rows_.empty() ? 1 : rows_[0].size();
    for (size_t c = 0; c < columns; ++c) {
      bool numeric = !rows_.empty();
      int size = 1;
      for (const auto& r : rows_) {
        const Variant& v = c < r.size() ? r[c] : Variant();
        if (v.IsNull() || v.IsEmpty()) continue;
        if (!vcl::VarIsOrdinal(v) && !vcl::VarIsFloat(v)) numeric = false;
        size = std::max(size, int(vcl::VarToStr(v).size()));
      }
      layout.Add("F" + std::to_string(c + 1), numeric ? vcl::ftFloat : vcl::ftString, numeric ? 0 : size);
    }
    layout.Finish();
    vcl::TPacketWriter w(vcl::pkData);
    w.WriteLayout(layout);
    size_t mark = w.BeginList();
    std::uint32_t n = 0;
    while (position_ < rows_.size() && (count < 0 || int(n) < count)) {
      std::vector<Variant> values = rows_[position_++];
      values.resize(columns);
      w.WriteBlock(vcl::TRowData::Build(layout, values).Bytes());
      ++n;
    }
    w.EndList(mark, n);
    recsOut = int(n);
    return w.Finish();
  }

  long long RecordCount() const override { return total_; }

 private:
  // The lookup controls' request [opening parameters, search text, most
  // rows] (the opening parameters start with the window name, its code and
  // parameters): the rows whose first value starts with the search text (any
  // letter case), at most the rows asked for (0: kMaxLookupRows), answered
  // as [captions F1, F2, ..., rows, whether rows were left out].
  static Variant ControlRequest(ProviderSession& s, const Variant& data) {
    const int low = data.LowBound(1);
    const Variant open = data.GetElement({low});
    if (open.ElementCount() < 2)
      throw EDatabaseError("Lookup request: the opening parameters name no window and code");
    const int openLow = open.LowBound(1);
    const std::string name = vcl::VarToStr(open.GetElement({openLow}));
    const std::string code = vcl::VarToStr(open.GetElement({openLow + 1}));
    const Variant params = open.HighBound(1) >= openLow + 2 ? open.GetElement({openLow + 2}) : Variant();
    const std::string search =
        vcl::UpperCase(data.HighBound(1) >= low + 1 ? vcl::VarToStr(data.GetElement({low + 1})) : "");
    int most = data.HighBound(1) >= low + 2
                   ? static_cast<int>(vcl::StrToInt64Def(vcl::VarToStr(data.GetElement({low + 2})), 0))
                   : 0;
    if (most <= 0 || most > kMaxLookupRows) most = kMaxLookupRows;
    HostServices services(*s.db, {s.user, s.company, s.database});
    const Variant rows = services.F2GetData(name, code, params);
    std::vector<Variant> picked;
    int columns = 0;
    bool limited = false;
    if (rows.IsArray())
      for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
        const Variant r = rows.GetElement({i});
        if (!r.IsArray() || r.ElementCount() == 0) continue;
        if (vcl::UpperCase(vcl::VarToStr(r.GetElement({r.LowBound(1)}))).rfind(search, 0) != 0) continue;
        if (int(picked.size()) == most) {
          limited = true;
          break;
        }
        columns = std::max(columns, r.ElementCount());
        picked.push_back(r);
      }
    std::vector<Variant> captions;
    for (int c = 1; c <= columns; ++c) captions.push_back(Variant("F" + std::to_string(c)));
    return vcl::VarArrayOf({vcl::VarArrayOf(captions), vcl::VarArrayOf(picked), limited});
  }

  std::vector<std::vector<Variant>> rows_;
  long long total_ = 0;
  size_t position_ = 0;
};

}  // namespace

std::unique_ptr<Provider> MakeMainProvider() {
  return std::make_unique<DocumentProvider>(MainSpec(), kHeadJoins, "BOMTA.TA001, BOMTA.TA002", true);
}

std::unique_ptr<Provider> MakeColorProvider() {
  return std::make_unique<DocumentProvider>(
      ColorSpec(), kHeadJoins, "BOMTA.TA001, BOMTA.TA002", false,
      [](ProviderSession& s) { return ColorStyleColumns(s, "head", "BOMTA", kHeadJoins); });
}

std::unique_ptr<Provider> MakeConSaveProvider() { return std::make_unique<ConSaveProvider>(); }

std::unique_ptr<Provider> MakeF2WinProvider() { return std::make_unique<F2WinProvider>(); }

std::string MainSelectText() {
  return "SELECT " + Columns("BOMTA") + ", CMSMQ.MQ002 AS TA001C, CMSMQ.MQ004 AS TA001C1 FROM BOMTA" +
         kHeadJoins;
}

std::string DetailSelectText() {
  LevelSpec body = BodySpec(true);
  return "SELECT " + SelectList(body) + " FROM BOMTB" + body.joins +
         " WHERE BOMTB.TB001 = BOMTA.TA001 AND BOMTB.TB002 = BOMTA.TA002";
}

}  // namespace appserver
