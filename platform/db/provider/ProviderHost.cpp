/*
 * Serves SQLite rows as data packets and writes deltas back as SQL. Each provider keeps its
 * statements prepared, its current parameter values and a count of rows sent, so packet calls
 * depend on the calls before them. AS_GetRecords picks a statement, binds it and hands it to the
 * packet builder. AS_ApplyUpdates decodes a delta, checks it against the builder's layout and
 * walks its rows through a TResolver inside one transaction, which is committed only when no row
 * has failed.
 */
#include "platform/db/provider/ProviderHost.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/db/DataPacket.h"
#include "platform/db/RemoteServer.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

namespace {

// Reads the connection's last error, so call it before any further SQLite call on db can replace
// that message.
[[noreturn]] void Raise(sqlite3* db, const AnsiString& context) {
  throw EDatabaseError(context + ": " + sqlite3_errmsg(db));
}

// Owns one prepared statement. Copying is deleted because two owners would finalize the same
// handle.
class TStatement {
 public:
  TStatement(sqlite3* db, const AnsiString& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK)
      Raise(db, "Cannot prepare \"" + sql + "\"");
  }
  ~TStatement() { sqlite3_finalize(stmt_); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  sqlite3_stmt* Get() const { return stmt_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Doubles inner quotes so that a name stays one identifier: a"b becomes "a""b".
AnsiString Quote(const AnsiString& name) {
  return "\"" + StringReplace(name, "\"", "\"\"", {rfReplaceAll}) + "\"";
}

// Writes zero-padded fields from the largest unit to the smallest, so comparing the texts orders
// them by time: 2024-03-05 09:07:02 sorts before 2024-03-05 10:00:00. Milliseconds are not
// written.
AnsiString DateText(TDateTime d, TFieldType type) {
  Word y, m, dd, h, n, s, ms;
  DecodeDate(d, y, m, dd);
  DecodeTime(d, h, n, s, ms);
  char buf[40];
  if (type == ftDate)
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", unsigned(y), unsigned(m), unsigned(dd));
  else if (type == ftTime)
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", unsigned(h), unsigned(n), unsigned(s));
  else
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(y), unsigned(m), unsigned(dd),
                  unsigned(h), unsigned(n), unsigned(s));
  return buf;
}

// The variant's own type picks the SQLite type; c only refines it, giving a date its format and
// marking strings as bytes. c may be null, as for provider parameters: a date then carries its
// time too, and a string is bound as text.
void Bind(sqlite3* db, sqlite3_stmt* st, int index, const Variant& v, const TColumn* c) {
  int rc;
  if (v.IsNull() || v.IsEmpty()) {
    rc = sqlite3_bind_null(st, index);
  } else {
    TVarType t = v.Type();
    if (t == varDate) {
      AnsiString s = DateText(v.AsDateTime(), c ? c->DataType : ftDateTime);
      // SQLITE_TRANSIENT makes SQLite copy the text; s is gone before the statement is stepped.
      rc = sqlite3_bind_text(st, index, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
    } else if (t == varBoolean) {
      rc = sqlite3_bind_int(st, index, v.AsBoolean() ? 1 : 0);
    } else if (VarIsOrdinal(v)) {
      rc = sqlite3_bind_int64(st, index, v.AsInt64());
    } else if (VarIsFloat(v)) {
      rc = sqlite3_bind_double(st, index, v.AsDouble());
    } else if (c != nullptr && c->Storage == TStorage::Bytes) {
      AnsiString s = v.AsString();
      rc = sqlite3_bind_blob(st, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
    } else {
      AnsiString s = v.AsString();
      rc = sqlite3_bind_text(st, index, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
    }
  }
  if (rc != SQLITE_OK) Raise(db, "Cannot bind parameter " + IntToStr(index));
}

}  // namespace

// ---------------------------------------------------------------------------
// The host

struct TProviderHost::Provider {
  TProviderDef Def;
  std::unique_ptr<TStatement> Root;
  std::unique_ptr<TStatement> Resume;  // the rows after the last one sent (optional)
  std::unique_ptr<TPacketBuilder> Builder;
  int Position = 0;  // rows sent since the last reset
  // Current values, starting from the definition's defaults. Values a client sends stay here for
  // later calls.
  std::vector<std::pair<AnsiString, Variant>> Params;
};

TProviderHost::TProviderHost(sqlite3* db) : db_(db) {
  Publish({AutoMethod("AS_GetRecords", &TProviderHost::AS_GetRecords),
           AutoMethod("AS_ApplyUpdates", &TProviderHost::AS_ApplyUpdates),
           AutoMethod("AS_DataRequest", &TProviderHost::AS_DataRequest),
           AutoMethod("AS_GetParams", &TProviderHost::AS_GetParams),
           AutoMethod("AS_GetProviderNames", &TProviderHost::AS_GetProviderNames)});
}

// Defined here, where Provider is a complete type, as destroying the map's unique_ptrs requires.
TProviderHost::~TProviderHost() = default;

// Everything that can fail on bad SQL comes before the map is touched, so a throw leaves the
// registered providers as they were. A name differing only in case replaces the earlier provider.
void TProviderHost::AddProvider(TProviderDef def) {
  auto p = std::make_unique<Provider>();
  p->Def = std::move(def);
  p->Root = std::make_unique<TStatement>(db_, p->Def.Root.SelectSQL);
  p->Builder = std::make_unique<TPacketBuilder>(db_, p->Def.Root, p->Root->Get());
  if (!p->Def.Root.ResumeSQL.empty()) {
    p->Resume = std::make_unique<TStatement>(db_, p->Def.Root.ResumeSQL);
    // One builder reads the rows of both statements, so their columns have to line up.
    if (sqlite3_column_count(p->Resume->Get()) != sqlite3_column_count(p->Root->Get()))
      throw EDatabaseError("The resuming SELECT of '" + p->Def.Name + "' differs from its SELECT");
  }
  p->Params = p->Def.Params;
  AnsiString key = UpperCase(p->Def.Name);
  providers_[key] = std::move(p);
}

TProviderHost::Provider& TProviderHost::Find(const AnsiString& name) {
  auto it = providers_.find(UpperCase(name));
  if (it == providers_.end()) throw EDatabaseError("Provider '" + name + "' not found");
  return *it->second;
}

// Without a resuming SELECT, packets of 50 rows run the root statement with skip 0, then 50, then
// 100. With one, only the first packet uses the root statement; later ones start after the last
// key with skip 0.
Variant TProviderHost::AS_GetRecords(const AnsiString& provider, Integer count, Variant& recsOut,
                                     Integer options, const Variant& commandText, Variant& params,
                                     Variant& ownerData) {
  Provider& p = Find(provider);
  // Client SQL (commandText) is not run: the provider's own SELECT is.
  if (params.IsArray()) {
    for (int i = params.LowBound(1); i <= params.HighBound(1); ++i) {
      Variant pair = params.GetElement({i});
      if (!pair.IsArray() || pair.ElementCount() < 2) throw EDatabaseError("Bad parameter list");
      AnsiString name = pair.GetElement({pair.LowBound(1)}).AsString();
      bool found = false;
      for (auto& [n, v] : p.Params)
        if (SameText(n, name)) {
          v = pair.GetElement({pair.LowBound(1) + 1});
          found = true;
        }
      if (!found) throw EDatabaseError("Parameter '" + name + "' not found");
    }
  }
  if ((options & grReset) != 0) p.Position = 0;
  // A next packet starts after the last row sent where the provider says how.
  const bool resume = p.Position > 0 && p.Resume != nullptr;
  sqlite3_stmt* st = resume ? p.Resume->Get() : p.Root->Get();
  sqlite3_reset(st);
  // A reset keeps old bindings, so they are cleared separately. This must come before the
  // parameters and the last key are bound.
  sqlite3_clear_bindings(st);
  for (auto& [name, value] : p.Params) {
    // The index is 0 when this statement does not use the parameter, which is then skipped. SQLite
    // compares the name exactly, so the definition must spell it as the SQL does.
    int idx = sqlite3_bind_parameter_index(st, (":" + name).c_str());
    if (idx > 0) Bind(db_, st, idx, value, nullptr);
  }
  if (resume) p.Builder->BindLastKey(st);
  int written = 0;
  Variant packet;
  try {
    packet = p.Builder->Build(st, resume ? 0 : p.Position, count, written);
  } catch (...) {
    // A statement left in mid-step would keep its read open on the connection.
    sqlite3_reset(st);
    throw;
  }
  sqlite3_reset(st);
  // Advanced only after a successful build, so a failed call does not count rows that were never
  // delivered.
  p.Position += written;
  recsOut = written;
  return packet;
}

namespace {

// Lives for one AS_ApplyUpdates call. Row failures are collected in errors rather than thrown, so
// that one call can report several.
struct TResolver {
  sqlite3* db;
  int maxErrors;
  std::vector<TUpdateError> errors;
  bool stop = false;
  // Each statement text is prepared once per apply, not once per row.
  std::map<AnsiString, std::unique_ptr<TStatement>> statements{};

  void Fail(const TDeltaRow& row, int code, const AnsiString& message) {
    errors.push_back({row.Position, row.Kind == dkUnchanged ? Byte(ukModify) : row.Kind, code, message});
    // With maxErrors 0 the first error stops the run, with 2 the third does; a negative value
    // never stops it.
    if (maxErrors >= 0 && int(errors.size()) > maxErrors) stop = true;
  }

  // args must follow the order of the "?" marks in sql. Rows that yield the same text share a
  // statement, hence the reset and cleared bindings before each use.
  void Exec(const TDeltaRow& row, const AnsiString& sql,
            const std::vector<std::pair<Variant, const TColumn*>>& args, bool needOne) {
    auto& prepared = statements[sql];
    if (!prepared) prepared = std::make_unique<TStatement>(db, sql);
    sqlite3_stmt* st = prepared->Get();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    for (std::size_t i = 0; i < args.size(); ++i) Bind(db, st, int(i) + 1, args[i].first, args[i].second);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
      // Code and message are copied before the reset, since later calls on the connection may
      // replace them.
      const int code = sqlite3_extended_errcode(db);
      const AnsiString message = sqlite3_errmsg(db);
      sqlite3_reset(st);
      return Fail(row, code, message);
    }
    sqlite3_reset(st);
    // A count of 0 means the original key no longer matches a row, 2 or more that the key is not
    // unique. Either is an error with code 1.
    if (needOne && sqlite3_changes(db) != 1)
      return Fail(row, 1, "Record not found or changed by another user");
  }

  // Appends its arguments after those already in args, so the SET values must be pushed first. A
  // null key needs IS NULL, as "= NULL" matches nothing: ID 7 with a null LINE gives "ID" = ? AND
  // "LINE" IS NULL.
  void Where(const TProviderLevel& def, const TRecordLayout& layout, const TDeltaRow& row, AnsiString& sql,
             std::vector<std::pair<Variant, const TColumn*>>& args) {
    sql += " WHERE ";
    bool first = true;
    for (auto& k : def.KeyFields) {
      int c = layout.IndexOf(k);
      if (c < 0) throw EDatabaseError("Key field '" + k + "' not found");
      const TColumn& col = layout.Columns[std::size_t(c)];
      if (!first) sql += " AND ";
      first = false;
      if (row.Values.IsNull(layout, c)) {
        sql += Quote(col.Name) + " IS NULL";
      } else {
        sql += Quote(col.Name) + " = ?";
        args.push_back({row.Values.Get(layout, c), &col});
      }
    }
  }

  // Deleted rows lose their nested rows first, while other rows are written before theirs, so
  // nested rows are not left without a master on the way. An unchanged row is visited only for its
  // nested rows.
  void Apply(const TProviderLevel& def, const TRecordLayout& layout, const TDeltaRow& row) {
    if (stop) return;
    bool childrenFirst = row.Kind == ukDelete;
    if (childrenFirst) Children(def, layout, row);
    if (row.Kind != dkUnchanged) {
      try {
        One(def, layout, row);
      } catch (const Exception& e) {
        // Exceptions raised while a row is resolved, such as a read-only level or SQL that does
        // not prepare, become row errors with code 0.
        Fail(row, 0, e.Message);
      }
    }
    if (!childrenFirst) Children(def, layout, row);
  }

  // The n-th nested column belongs to the n-th entry of Details, so k advances on nested columns
  // only. With columns ID, Lines, Name, Notes, where Lines and Notes are nested, they take entries
  // 0 and 1.
  void Children(const TProviderLevel& def, const TRecordLayout& layout, const TDeltaRow& row) {
    std::size_t k = 0;
    for (const TColumn& c : layout.Columns) {
      if (c.Storage != TStorage::Nested) continue;
      const TProviderLevel& d = def.Details.at(k);
      for (const TDeltaRow& child : row.Details[c.Slot]) Apply(d, *c.Nested, child);
      ++k;
    }
  }

  void One(const TProviderLevel& def, const TRecordLayout& layout, const TDeltaRow& row) {
    if (def.TableName.empty()) throw EDatabaseError("Unable to resolve: the provider is read-only");
    AnsiString sql;
    std::vector<std::pair<Variant, const TColumn*>> args;
    if (row.Kind == ukInsert) {
      AnsiString names, marks;
      for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
        const TColumn& c = layout.Columns[i];
        if (c.Storage == TStorage::Nested) continue;
        if (!names.empty()) {
          names += ", ";
          marks += ", ";
        }
        // Each column that is not nested is named, so column defaults of the table do not come
        // into play.
        names += Quote(c.Name);
        marks += "?";
        args.push_back({row.Values.Get(layout, int(i)), &c});
      }
      sql = "INSERT INTO " + Quote(def.TableName) + " (" + names + ") VALUES (" + marks + ")";
      return Exec(row, sql, args, false);
    }
    if (row.Kind == ukDelete) {
      sql = "DELETE FROM " + Quote(def.TableName);
      Where(def, layout, row, sql, args);
      return Exec(row, sql, args, true);
    }
    AnsiString sets;
    for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
      const TColumn& c = layout.Columns[i];
      if (c.Storage == TStorage::Nested || !row.Changed[i]) continue;
      if (!sets.empty()) sets += ", ";
      sets += Quote(c.Name) + " = ?";
      // New values come from Changes, while Where takes the originals from Values. Changing ID
      // from 7 to 8 thus sets "ID" = 8 where "ID" = 7.
      args.push_back({row.Changes.Get(layout, int(i)), &c});
    }
    // Nothing to set: an UPDATE with an empty SET list would not prepare.
    if (sets.empty()) return;
    sql = "UPDATE " + Quote(def.TableName) + " SET " + sets;
    Where(def, layout, row, sql, args);
    Exec(row, sql, args, true);
  }
};

}  // namespace

Variant TProviderHost::AS_ApplyUpdates(const AnsiString& provider, const Variant& delta, Integer maxErrors,
                                       Variant& errorCount, Variant& ownerData) {
  Provider& p = Find(provider);
  TDelta d = DecodeDelta(delta);
  // Checked before BEGIN because the resolver reads the delta's values through the builder's
  // layout, by column index.
  if (!d.Layout->SameShape(*p.Builder->Layout()))
    throw EDatabaseError("The delta's fields differ from provider '" + provider + "'");
  const TRecordLayout& layout = *p.Builder->Layout();
  // SQLite does not nest BEGIN, so this raises when the connection already has a transaction open.
  if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) Raise(db_, "Cannot begin");
  TResolver r{db_, maxErrors, {}};
  try {
    // Once stop is set, the remaining rows return from Apply at once.
    for (const TDeltaRow& row : d.Rows) r.Apply(p.Def.Root, layout, row);
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  if (!r.errors.empty()) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // The call itself succeeds here: the caller learns of the failed rows from errorCount and the
    // encoded list, and nothing has been saved.
    errorCount = int(r.errors.size());
    return EncodeErrors(r.errors);
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // Copied before the ROLLBACK, which would replace the message. A failed COMMIT can leave the
    // transaction open, so it has to be ended here.
    AnsiString msg = sqlite3_errmsg(db_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw EDatabaseError("Cannot commit: " + msg);
  }
  errorCount = 0;
  return Variant();
}

Variant TProviderHost::AS_DataRequest(const AnsiString& provider, const Variant& data) {
  Provider& p = Find(provider);
  if (!p.Def.OnDataRequest) throw EDatabaseError("Provider '" + provider + "' answers no data requests");
  return p.Def.OnDataRequest(data);
}

// Returns the current values, not the defaults, in the pair form AS_GetRecords accepts; an empty
// Variant when there are none.
Variant TProviderHost::AS_GetParams(const AnsiString& provider, Variant& ownerData) {
  Provider& p = Find(provider);
  if (p.Params.empty()) return Variant();
  std::vector<Variant> pairs;
  for (auto& [n, v] : p.Params) pairs.push_back(VarArrayOf({Variant(n), v}));
  return VarArrayOf(std::move(pairs));
}

Variant TProviderHost::AS_GetProviderNames() {
  std::vector<Variant> names;
  // Names come as they were defined, ordered by their upper-case keys.
  for (auto& [k, p] : providers_) names.push_back(Variant(p->Def.Name));
  return VarArrayOf(std::move(names));
}

}  // namespace vcl
