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

[[noreturn]] void Raise(sqlite3* db, const AnsiString& context) {
  throw EDatabaseError(context + ": " + sqlite3_errmsg(db));
}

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

AnsiString Quote(const AnsiString& name) {
  return "\"" + StringReplace(name, "\"", "\"\"", {rfReplaceAll}) + "\"";
}

// The field type of a declared column type.
void TypeOf(const char* decl, int sqliteType, TFieldType& type, Integer& size) {
  AnsiString d = UpperCase(decl ? decl : "");
  size = 0;
  auto has = [&](const char* s) { return d.find(s) != AnsiString::npos; };
  auto paren = [&]() {
    std::size_t p = d.find('(');
    return p == AnsiString::npos ? 0 : StrToIntDef(d.substr(p + 1, d.find_first_of(",)", p) - p - 1), 0);
  };
  if (d.empty()) {
    type = sqliteType == SQLITE_INTEGER ? ftLargeint : sqliteType == SQLITE_FLOAT ? ftFloat : ftMemo;
  } else if (has("BIGINT")) {
    type = ftLargeint;
  } else if (has("SMALLINT")) {
    type = ftSmallint;
  } else if (has("INT")) {
    type = ftInteger;
  } else if (has("BOOL") || d == "BIT") {
    type = ftBoolean;
  } else if (has("DATETIME") || has("TIMESTAMP")) {
    type = ftDateTime;
  } else if (has("DATE")) {
    type = ftDate;
  } else if (has("TIME")) {
    type = ftTime;
  } else if (has("MONEY") || has("CURRENCY")) {
    type = ftCurrency;
  } else if (has("DEC") || has("NUMERIC")) {
    type = ftBCD;
    size = 4;
  } else if (has("REAL") || has("FLOA") || has("DOUB")) {
    type = ftFloat;
  } else if (has("CHAR")) {
    size = paren();
    type = size > 0 ? ftString : ftMemo;
  } else if (has("BLOB") || has("BINARY")) {
    type = ftBlob;
  } else {
    type = ftMemo;  // TEXT, CLOB
  }
}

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

// Reads "YYYY-MM-DD[ HH:MM[:SS]]" or "HH:MM[:SS]"; raises for other text.
TDateTime ParseDate(const AnsiString& text, const AnsiString& column) {
  unsigned y = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
  TDateTime date = 0, time = 0;
  bool ok = false;
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u", &y, &m, &d, &h, &n, &s) >= 3) {
    ok = TryEncodeDate(Word(y), Word(m), Word(d), date) && TryEncodeTime(Word(h), Word(n), Word(s), 0, time);
  } else if (std::sscanf(text.c_str(), "%2u:%2u:%2u", &h, &n, &s) >= 2) {
    ok = TryEncodeTime(Word(h), Word(n), Word(s), 0, time);
  }
  if (!ok) throw EDatabaseError("Invalid date '" + text + "' in column " + column);
  return date + (date < 0 ? -time : time);
}

Variant ColumnValue(sqlite3_stmt* st, int i, const TColumn& c) {
  int t = sqlite3_column_type(st, i);
  if (t == SQLITE_NULL) return Null();
  switch (c.Storage) {
    case TStorage::Int16:
    case TStorage::Int32:
    case TStorage::Int64:
      return Variant(static_cast<long long>(sqlite3_column_int64(st, i)));
    case TStorage::Bool:
      return Variant(sqlite3_column_int64(st, i) != 0);
    case TStorage::Double:
    case TStorage::Currency:
      return Variant(sqlite3_column_double(st, i));
    case TStorage::Date:
      if (t == SQLITE_TEXT)
        return Variant::FromDateTime(
            ParseDate(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), c.Name));
      return Variant::FromDateTime(sqlite3_column_double(st, i));
    default: {
      const void* p = t == SQLITE_BLOB ? sqlite3_column_blob(st, i) : sqlite3_column_text(st, i);
      int n = sqlite3_column_bytes(st, i);
      return Variant(AnsiString(static_cast<const char*>(p), std::size_t(n)));
    }
  }
}

void Bind(sqlite3* db, sqlite3_stmt* st, int index, const Variant& v, const TColumn* c) {
  int rc;
  if (v.IsNull() || v.IsEmpty()) {
    rc = sqlite3_bind_null(st, index);
  } else {
    TVarType t = v.Type();
    if (t == varDate) {
      AnsiString s = DateText(v.AsDateTime(), c ? c->DataType : ftDateTime);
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

struct TPacketBuilder::Level {
  const TProviderLevel* Def;
  std::shared_ptr<TRecordLayout> Layout;
  std::unique_ptr<TStatement> Stmt;  // nested levels: their prepared SELECT
  std::vector<int> MasterColumns;    // in the master's layout
  int SqlColumns = 0;
  std::vector<std::unique_ptr<Level>> Details;
  std::vector<Variant> Values;
};

namespace {

std::shared_ptr<TRecordLayout> LayoutOfStatement(sqlite3_stmt* st, const TProviderLevel& def, int& columns) {
  auto layout = std::make_shared<TRecordLayout>();
  columns = sqlite3_column_count(st);
  for (int i = 0; i < columns; ++i) {
    TFieldType type;
    Integer size;
    TypeOf(sqlite3_column_decltype(st, i), SQLITE_NULL, type, size);
    AnsiString name = sqlite3_column_name(st, i);
    Byte flags = 0;
    for (auto& k : def.KeyFields)
      if (SameText(k, name)) flags |= cfKey | cfRequired;
    if (def.TableName.empty()) flags |= cfReadOnly;
    layout->Add(name, type, size, flags);
  }
  return layout;
}

}  // namespace

struct TPacketBuilder::LevelFactory {
  static std::unique_ptr<Level> Make(sqlite3* db, const TProviderLevel& def, const TRecordLayout* master,
                                     sqlite3_stmt* given) {
    auto level = std::make_unique<Level>();
    level->Def = &def;
    sqlite3_stmt* st = given;
    if (st == nullptr) {
      level->Stmt = std::make_unique<TStatement>(db, def.SelectSQL);
      st = level->Stmt->Get();
      if (sqlite3_bind_parameter_count(st) != int(def.MasterFields.size()))
        throw EDatabaseError("Nested SELECT of '" + def.FieldName + "' needs one parameter per master field");
      for (auto& m : def.MasterFields) {
        int c = master->IndexOf(m);
        if (c < 0) throw EDatabaseError("Master field '" + m + "' not found");
        level->MasterColumns.push_back(c);
      }
    }
    level->Layout = LayoutOfStatement(st, def, level->SqlColumns);
    TRecordLayout own = *level->Layout;
    own.Finish();
    for (auto& d : def.Details) {
      level->Details.push_back(Make(db, d, &own, nullptr));
      TColumn& col = level->Layout->Add(d.FieldName, ftDataSet, 0);
      col.Nested = level->Details.back()->Layout;
    }
    level->Layout->Finish();
    level->Values.resize(level->Layout->Columns.size());
    return level;
  }
};

TPacketBuilder::TPacketBuilder(sqlite3* db, const TProviderLevel& root, sqlite3_stmt* rootStmt) : db_(db) {
  root_ = LevelFactory::Make(db, root, nullptr, rootStmt);
  layout_ = root_->Layout;
}

TPacketBuilder::~TPacketBuilder() = default;

namespace {

// Writes the rows of one statement (already bound); returns how many.
std::uint32_t WriteLevelRows(sqlite3* db, TPacketBuilder::Level& level, sqlite3_stmt* st, TPacketWriter& w,
                             int skip, int count) {
  std::size_t mark = w.BeginList();
  std::uint32_t n = 0;
  int rc;
  while ((count < 0 || int(n) < count) && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (skip > 0) {
      --skip;
      continue;
    }
    const TRecordLayout& layout = *level.Layout;
    for (int i = 0; i < level.SqlColumns; ++i)
      level.Values[std::size_t(i)] = ColumnValue(st, i, layout.Columns[std::size_t(i)]);
    w.WriteBlock(TRowData::Build(layout, level.Values).Bytes());
    for (auto& d : level.Details) {
      sqlite3_stmt* ds = d->Stmt->Get();
      sqlite3_reset(ds);
      sqlite3_clear_bindings(ds);
      for (std::size_t k = 0; k < d->MasterColumns.size(); ++k) {
        int c = d->MasterColumns[k];
        Bind(db, ds, int(k) + 1, level.Values[std::size_t(c)], &layout.Columns[std::size_t(c)]);
      }
      // The detail level's values array is its own, so the master's stays intact.
      WriteLevelRows(db, *d, ds, w, 0, -1);
    }
    ++n;
  }
  if (count < 0 || int(n) < count) {
    if (rc != SQLITE_DONE) Raise(db, "Cannot read rows");
  }
  w.EndList(mark, n);
  return n;
}

}  // namespace

Variant TPacketBuilder::Build(sqlite3_stmt* root, int skip, int count, int& written) {
  TPacketWriter w(pkData);
  w.WriteLayout(*layout_);
  written = int(WriteLevelRows(db_, *root_, root, w, skip, count));
  return w.Finish();
}

// ---------------------------------------------------------------------------
// The host

struct TProviderHost::Provider {
  TProviderDef Def;
  std::unique_ptr<TStatement> Root;
  std::unique_ptr<TPacketBuilder> Builder;
  int Position = 0;  // rows sent since the last reset
  std::vector<std::pair<AnsiString, Variant>> Params;
};

TProviderHost::TProviderHost(sqlite3* db) : db_(db) {
  Publish({AutoMethod("AS_GetRecords", &TProviderHost::AS_GetRecords),
           AutoMethod("AS_ApplyUpdates", &TProviderHost::AS_ApplyUpdates),
           AutoMethod("AS_DataRequest", &TProviderHost::AS_DataRequest),
           AutoMethod("AS_GetParams", &TProviderHost::AS_GetParams),
           AutoMethod("AS_GetProviderNames", &TProviderHost::AS_GetProviderNames)});
}

TProviderHost::~TProviderHost() = default;

void TProviderHost::AddProvider(TProviderDef def) {
  auto p = std::make_unique<Provider>();
  p->Def = std::move(def);
  p->Root = std::make_unique<TStatement>(db_, p->Def.Root.SelectSQL);
  p->Builder = std::make_unique<TPacketBuilder>(db_, p->Def.Root, p->Root->Get());
  p->Params = p->Def.Params;
  AnsiString key = UpperCase(p->Def.Name);
  providers_[key] = std::move(p);
}

TProviderHost::Provider& TProviderHost::Find(const AnsiString& name) {
  auto it = providers_.find(UpperCase(name));
  if (it == providers_.end()) throw EDatabaseError("Provider '" + name + "' not found");
  return *it->second;
}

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
  sqlite3_stmt* st = p.Root->Get();
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  for (auto& [name, value] : p.Params) {
    int idx = sqlite3_bind_parameter_index(st, (":" + name).c_str());
    if (idx > 0) Bind(db_, st, idx, value, nullptr);
  }
  int written = 0;
  Variant packet = p.Builder->Build(st, p.Position, count, written);
  sqlite3_reset(st);
  p.Position += written;
  recsOut = written;
  return packet;
}

namespace {

struct TResolver {
  sqlite3* db;
  int maxErrors;
  std::vector<TUpdateError> errors;
  bool stop = false;
  // Each statement text is prepared once per apply, not once per row.
  std::map<AnsiString, std::unique_ptr<TStatement>> statements{};

  void Fail(const TDeltaRow& row, int code, const AnsiString& message) {
    errors.push_back({row.Position, row.Kind == dkUnchanged ? Byte(ukModify) : row.Kind, code, message});
    if (maxErrors >= 0 && int(errors.size()) > maxErrors) stop = true;
  }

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
      const int code = sqlite3_extended_errcode(db);
      const AnsiString message = sqlite3_errmsg(db);
      sqlite3_reset(st);
      return Fail(row, code, message);
    }
    sqlite3_reset(st);
    if (needOne && sqlite3_changes(db) != 1)
      return Fail(row, 1, "Record not found or changed by another user");
  }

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

  void Apply(const TProviderLevel& def, const TRecordLayout& layout, const TDeltaRow& row) {
    if (stop) return;
    bool childrenFirst = row.Kind == ukDelete;
    if (childrenFirst) Children(def, layout, row);
    if (row.Kind != dkUnchanged) {
      try {
        One(def, layout, row);
      } catch (const Exception& e) {
        Fail(row, 0, e.Message);
      }
    }
    if (!childrenFirst) Children(def, layout, row);
  }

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
      args.push_back({row.Changes.Get(layout, int(i)), &c});
    }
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
  if (!d.Layout->SameShape(*p.Builder->Layout()))
    throw EDatabaseError("The delta's fields differ from provider '" + provider + "'");
  const TRecordLayout& layout = *p.Builder->Layout();
  if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) Raise(db_, "Cannot begin");
  TResolver r{db_, maxErrors, {}};
  try {
    for (const TDeltaRow& row : d.Rows) r.Apply(p.Def.Root, layout, row);
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  if (!r.errors.empty()) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    errorCount = int(r.errors.size());
    return EncodeErrors(r.errors);
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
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

Variant TProviderHost::AS_GetParams(const AnsiString& provider, Variant& ownerData) {
  Provider& p = Find(provider);
  if (p.Params.empty()) return Variant();
  std::vector<Variant> pairs;
  for (auto& [n, v] : p.Params) pairs.push_back(VarArrayOf({Variant(n), v}));
  return VarArrayOf(std::move(pairs));
}

Variant TProviderHost::AS_GetProviderNames() {
  std::vector<Variant> names;
  for (auto& [k, p] : providers_) names.push_back(Variant(p->Def.Name));
  return VarArrayOf(std::move(names));
}

}  // namespace vcl
