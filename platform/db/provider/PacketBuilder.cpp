/*
 * Turns the rows of a SQLite SELECT, and of the nested SELECTs below it, into one serialized data
 * packet. The constructor builds a tree of levels, preparing the nested statements and deriving
 * each level's record layout from its statement's columns. Build then steps the root statement,
 * ReadDetail fills the nested levels from their masters' buffered rows, and WriteRow walks the
 * tree to put each row's details right after it. Rows are buffered per level, tied to their
 * masters by GroupEnds, and read inside one TReadSnapshot. The last row's key survives Build, so
 * that BindLastKey can position a resuming SELECT.
 */
#include "platform/db/provider/PacketBuilder.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <string_view>

#include "platform/db/DataPacket.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

namespace {

// Call it straight after the failing SQLite call: sqlite3_errmsg describes the connection's most
// recent one.
[[noreturn]] void Raise(sqlite3* db, const AnsiString& context) {
  throw EDatabaseError(context + ": " + sqlite3_errmsg(db));
}

// The field type of a declared column type.
void TypeOf(const char* decl, TFieldType& type, Integer& size) {
  // The tests below look for substrings, so their order matters: BIGINT and SMALLINT also contain
  // INT, and DATETIME contains both DATE and TIME. The longer names must stay first.
  AnsiString d = UpperCase(decl ? decl : "");
  size = 0;
  auto has = [&](const char* s) { return d.find(s) != AnsiString::npos; };
  // The first number in the parentheses: for VARCHAR(30) p is 7 and the two characters after it,
  // "30", are converted. Without parentheses or a number it is 0.
  auto paren = [&]() {
    std::size_t p = d.find('(');
    return p == AnsiString::npos ? 0 : StrToIntDef(d.substr(p + 1, d.find_first_of(",)", p) - p - 1), 0);
  };
  if (d.empty()) {
    type = ftMemo;  // an expression: its text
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
    // The declared precision and scale are not read: DECIMAL(10,2) gets size 4 as well.
    type = ftBCD;
    size = 4;
  } else if (has("REAL") || has("FLOA") || has("DOUB")) {
    type = ftFloat;
  } else if (has("CHAR")) {
    size = paren();
    // A CHAR type without a usable length has no size to give a string field, so it becomes a
    // memo.
    type = size > 0 ? ftString : ftMemo;
  } else if (has("BLOB") || has("BINARY")) {
    type = ftBlob;
  } else {
    type = ftMemo;  // TEXT, CLOB
  }
}

// Reads "YYYY-MM-DD[ HH:MM[:SS]]" or "HH:MM[:SS]"; raises for other text.
TDateTime ParseDate(const AnsiString& text, const AnsiString& column) {
  // Parts the text leaves out stay 0, so a date alone means midnight. For "12:30" the first scan
  // stops after one number and the second reads it as a time.
  unsigned y = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
  TDateTime date = 0, time = 0;
  bool ok = false;
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u", &y, &m, &d, &h, &n, &s) >= 3) {
    ok = TryEncodeDate(Word(y), Word(m), Word(d), date) && TryEncodeTime(Word(h), Word(n), Word(s), 0, time);
  } else if (std::sscanf(text.c_str(), "%2u:%2u:%2u", &h, &n, &s) >= 2) {
    ok = TryEncodeTime(Word(h), Word(n), Word(s), 0, time);
  }
  if (!ok) throw EDatabaseError("Invalid date '" + text + "' in column " + column);
  // In a TDateTime before day zero the fraction still counts forward in the day, so it is
  // subtracted: day -1 at 06:00 is -1 - 0.25 = -1.25.
  return date + (date < 0 ? -time : time);
}

// Copies bytes instead of assigning through a pointer, because a slot in a record block need not
// be aligned for T.
template <class T>
void Put(char* at, T v) {
  std::memcpy(at, &v, sizeof v);
}

[[noreturn]] void OutOfRange(sqlite3_int64 v, const TColumn& c) {
  throw EDatabaseError("Value " + IntToStr(Int64(v)) + " out of range for field '" + c.Name + "'");
}

struct ValueFree {
  void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using OwnedValue = std::unique_ptr<sqlite3_value, ValueFree>;

struct StatementFinalize {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

OwnedStatement Prepare(sqlite3* db, const AnsiString& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
    // After a failed prepare st is null, so this does nothing and the error text Raise reads is
    // still that of the prepare.
    sqlite3_finalize(st);
    Raise(db, "Cannot prepare \"" + sql + "\"");
  }
  return OwnedStatement(st);
}

// Resets a statement when the packet is done with it, also on a failure, so
// that no statement holds the connection's read snapshot open.
struct ResetOnExit {
  sqlite3_stmt* st;
  ~ResetOnExit() { sqlite3_reset(st); }
};

}  // namespace

// ---------------------------------------------------------------------------

struct TPacketBuilder::Level {
  // Borrowed, not copied: the provider's level must outlive the builder, since ReadDetail still
  // reads it during Build.
  const TProviderLevel* Def = nullptr;
  std::shared_ptr<TRecordLayout> Layout;
  // Null for the root, whose statement the caller owns and passes to Build.
  OwnedStatement Stmt;  // nested levels: their prepared SELECT
  int FirstColumn = 0;  // the statement column of the first field
  int Fields = 0;       // fields read from the statement
  bool HasIds = false;  // the rows' ids are kept for batched details
  // In the order of Def->Details, which is also the order of the dataset columns at the end of
  // Layout.
  std::vector<std::unique_ptr<Level>> Details;
  // Per-row details: the master columns they bind, and this level's values
  // of them (the statement's own values, so that a detail matches exactly
  // what is stored).
  std::vector<int> KeptColumns;
  std::vector<int> MasterSlots;  // per-row level: its parameters among the master's kept values

  // The rows of the packet being built.
  std::string Bytes;                    // the record blocks one after another
  std::vector<std::size_t> Ends;        // the end of each row's block in Bytes
  std::vector<sqlite3_int64> Ids;       // HasIds: each row's id
  std::vector<OwnedValue> Kept;         // KeptColumns.size() per row
  // Running totals: masters with 2, 0 and 3 rows give 2, 2, 5, so master i owns the rows from
  // entry i - 1 (0 for the first) up to entry i.
  std::vector<std::size_t> GroupEnds;   // nested: per master row, the end of its rows
  std::vector<std::string_view> Cells;  // scratch: the variable-size cells of a row
  std::vector<int> Types;               // scratch: the SQLite types of a row's cells

  std::size_t Rows() const { return Ends.size(); }
  // The view points into Bytes and is invalid after the next Append or Clear.
  std::string_view Block(std::size_t row) const {
    const std::size_t begin = row == 0 ? 0 : Ends[row - 1];
    return std::string_view(Bytes).substr(begin, Ends[row] - begin);
  }
  void Clear() {
    // A large packet's buffers are given back; small ones are kept for the next.
    constexpr std::size_t kKeep = std::size_t(1) << 20;
    // The capacity of Bytes stands for the whole level. Swapping with an empty container frees the
    // memory, which clear() would keep.
    if (Bytes.capacity() > kKeep) {
      std::string().swap(Bytes);
      std::vector<std::size_t>().swap(Ends);
      std::vector<sqlite3_int64>().swap(Ids);
      std::vector<OwnedValue>().swap(Kept);
      std::vector<std::size_t>().swap(GroupEnds);
    }
    Bytes.clear();
    Ends.clear();
    Ids.clear();
    Kept.clear();
    GroupEnds.clear();
  }

  // Appends the current row of st: its record block, id and kept values.
  void Append(sqlite3_stmt* st, int idColumn);
};

// Works in two passes: the first gathers the variable-size cells and their total, the second fills
// the block. A block holds the null flags, the fixed-size slots, one 32-bit end offset per
// variable-size cell, then the cells' data.
void TPacketBuilder::Level::Append(sqlite3_stmt* st, int idColumn) {
  const TRecordLayout& layout = *Layout;
  // The variable-size cells first, to know the block's size.
  Cells.assign(layout.VarCount, std::string_view());
  Types.resize(std::size_t(Fields));
  // The types are taken before any value is read, because sqlite3_column_text may convert a value
  // in place and its reported type is undefined afterwards.
  for (int i = 0; i < Fields; ++i) Types[std::size_t(i)] = sqlite3_column_type(st, FirstColumn + i);
  std::size_t varTotal = 0;
  std::list<std::string> wide;  // only for wide-text columns (stable addresses)
  for (int i = 0; i < Fields; ++i) {
    const TColumn& c = layout.Columns[std::size_t(i)];
    if (c.Storage != TStorage::Ansi && c.Storage != TStorage::Bytes && c.Storage != TStorage::Wide) continue;
    const int col = FirstColumn + i;
    const int t = Types[std::size_t(i)];
    // A null keeps its empty cell, so it takes no data and repeats the previous end offset.
    if (t == SQLITE_NULL) continue;
    // Must precede sqlite3_column_bytes, which then gives the length of the form just fetched: a
    // number read as text has its text's length. Blobs are fetched as blobs to avoid a conversion.
    const void* p = t == SQLITE_BLOB ? sqlite3_column_blob(st, col) : sqlite3_column_text(st, col);
    std::string_view cell(static_cast<const char*>(p), std::size_t(sqlite3_column_bytes(st, col)));
    if (c.Storage == TStorage::Wide) {
      WideString w = Variant(AnsiString(cell)).AsWideString();
      wide.emplace_back(reinterpret_cast<const char*>(w.data()), w.size() * 2);
      cell = wide.back();
    }
    Cells[c.Slot] = cell;
    varTotal += cell.size();
  }
  const std::size_t total = layout.HeaderSize() + varTotal;
  // Keeps the end offsets, which are 32-bit, from wrapping.
  if (total > 0xFFFFFFF0u) throw EDatabaseError("Record too large");
  const std::size_t start = Bytes.size();
  Bytes.resize(start + total);  // zero-filled: no null flags set yet
  // Taken after the resize, which may move the buffer.
  char* p = Bytes.data() + start;
  char* fixed = p + layout.NullBytes;
  char* offsets = fixed + layout.FixedSize;
  for (int i = 0; i < Fields; ++i) {
    const TColumn& c = layout.Columns[std::size_t(i)];
    const int col = FirstColumn + i;
    if (Types[std::size_t(i)] == SQLITE_NULL) {
      // One bit per field, lowest first: field 10 sets bit 2 of byte 1. Its slot keeps the zeros
      // from the resize.
      p[i / 8] = char(p[i / 8] | (1 << (i % 8)));
      continue;
    }
    // A byte offset for fixed-size storage only. For the variable-size kinds Slot is an index into
    // Cells, so this pointer must not be used for them.
    char* slot = fixed + c.Slot;
    switch (c.Storage) {
      case TStorage::Int16: {
        const sqlite3_int64 v = sqlite3_column_int64(st, col);
        // Checked before the cast, which would wrap silently: 70000 would be stored as 4464. An
        // ftWord field uses the same two bytes unsigned.
        if (c.DataType == ftWord ? (v < 0 || v > 65535) : (v < -32768 || v > 32767)) OutOfRange(v, c);
        Put<std::uint16_t>(slot, std::uint16_t(v));
        break;
      }
      case TStorage::Int32: {
        // Read as 64 bits so that a value too large is seen here and not cut to 32 bits by SQLite.
        const sqlite3_int64 v = sqlite3_column_int64(st, col);
        if (v < INT32_MIN || v > INT32_MAX) OutOfRange(v, c);
        Put<std::int32_t>(slot, std::int32_t(v));
        break;
      }
      case TStorage::Int64:
        Put<std::int64_t>(slot, sqlite3_column_int64(st, col));
        break;
      case TStorage::Double:
        Put<double>(slot, sqlite3_column_double(st, col));
        break;
      case TStorage::Currency:
        Put<std::int64_t>(slot, Currency::FromDouble(sqlite3_column_double(st, col)).Scaled());
        break;
      case TStorage::Bool:
        *slot = sqlite3_column_int64(st, col) != 0 ? 1 : 0;
        break;
      case TStorage::Date: {
        double d;
        // Only text is parsed; a value stored as a number is taken as a TDateTime already.
        if (Types[std::size_t(i)] == SQLITE_TEXT)
          d = ParseDate(reinterpret_cast<const char*>(sqlite3_column_text(st, col)), c.Name);
        else
          d = sqlite3_column_double(st, col);
        Put<double>(slot, d);
        break;
      }
      default:
        break;
    }
  }
  // Offsets count from the start of the variable data: cells of 3, 0 and 5 bytes give 3, 3, 8. A
  // cell's length is its end minus the one before.
  std::uint32_t end = 0;
  char* varData = p + layout.HeaderSize();
  for (std::uint32_t k = 0; k < layout.VarCount; ++k) {
    if (!Cells[k].empty()) std::memcpy(varData + end, Cells[k].data(), Cells[k].size());
    end += std::uint32_t(Cells[k].size());
    Put<std::uint32_t>(offsets + 4 * k, end);
  }
  Ends.push_back(Bytes.size());
  if (HasIds) Ids.push_back(sqlite3_column_int64(st, idColumn));
  for (int c : KeptColumns) {
    // Duplicated because the statement's own value is gone after the next step or reset, while the
    // details bind it after the master's rows have been read.
    sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(st, FirstColumn + c));
    if (v == nullptr) throw EDatabaseError("Out of memory reading a master row");
    Kept.emplace_back(v);
  }
}

namespace {

// Describes the columns from first on; those before it (master position, row id) stay out of the
// packet. A batched SELECT with a single column gives 1 - 2 = -1 fields and is refused.
std::shared_ptr<TRecordLayout> LayoutOfStatement(sqlite3_stmt* st, const TProviderLevel& def, int first,
                                                 int& fields) {
  auto layout = std::make_shared<TRecordLayout>();
  fields = sqlite3_column_count(st) - first;
  if (fields < 0) throw EDatabaseError("The SELECT of '" + def.FieldName + "' has too few columns");
  for (int i = first; i < first + fields; ++i) {
    TFieldType type;
    Integer size;
    // SQLite has no declared type for an expression and returns null, which TypeOf turns into a
    // memo.
    TypeOf(sqlite3_column_decltype(st, i), type, size);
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
  // Builds a level and, recursively, its details. A null given means a nested level, which
  // prepares its own SELECT and needs a master; the root passes its statement and no master.
  static std::unique_ptr<Level> Make(sqlite3* db, const TProviderLevel& def, Level* master,
                                     sqlite3_stmt* given) {
    auto level = std::make_unique<Level>();
    level->Def = &def;
    sqlite3_stmt* st = given;
    if (st == nullptr) {
      level->Stmt = Prepare(db, def.SelectSQL);
      st = level->Stmt.get();
      const int params = sqlite3_bind_parameter_count(st);
      if (def.Batched) {
        if (params != 1)
          throw EDatabaseError("Batched SELECT of '" + def.FieldName + "' needs one parameter (the masters)");
        if (!master->HasIds)
          throw EDatabaseError("Batched level '" + def.FieldName + "' needs a master that yields row ids");
      } else {
        // Parameters are bound by position: parameter k + 1 receives MasterFields[k].
        if (params != int(def.MasterFields.size()))
          throw EDatabaseError("Nested SELECT of '" + def.FieldName +
                               "' needs one parameter per master field");
        for (auto& m : def.MasterFields) {
          int c = master->Layout->IndexOf(m);
          if (c < 0 || c >= master->Fields) throw EDatabaseError("Master field '" + m + "' not found");
          int slot = -1;
          for (std::size_t k = 0; k < master->KeptColumns.size(); ++k)
            if (master->KeptColumns[k] == c) slot = int(k);
          // Details that bind the same master column share one kept value. This list must be
          // complete before the master's first row is appended, because its length is the stride
          // of Kept.
          if (slot < 0) {
            slot = int(master->KeptColumns.size());
            master->KeptColumns.push_back(c);
          }
          level->MasterSlots.push_back(slot);
        }
      }
    }
    // A batched SELECT yields the master's position, the row id, then the fields; a RowIdFirst one
    // yields the id, then the fields.
    level->FirstColumn = def.Batched ? 2 : def.RowIdFirst ? 1 : 0;
    level->HasIds = def.Batched || def.RowIdFirst;
    level->Layout = LayoutOfStatement(st, def, level->FirstColumn, level->Fields);
    level->Layout->Finish();  // the fields' own slots, for the details' master fields
    // The details come before this level's dataset columns are added, since those columns refer to
    // the details' finished layouts.
    for (auto& d : def.Details) level->Details.push_back(Make(db, d, level.get(), nullptr));
    for (std::size_t k = 0; k < def.Details.size(); ++k) {
      TColumn& col = level->Layout->Add(def.Details[k].FieldName, ftDataSet, 0);
      col.Nested = level->Details[k]->Layout;
    }
    // Needed a second time because the dataset columns were added after the first Finish.
    level->Layout->Finish();
    return level;
  }
};

TReadSnapshot::TReadSnapshot(sqlite3* db) : db_(db) {
  // A transaction is already open: its reads share a snapshot, and ending it is left to whoever
  // began it.
  if (sqlite3_get_autocommit(db) == 0) return;
  if (sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr) != SQLITE_OK)
    Raise(db, "Cannot begin reading a packet");
  own_ = true;
}

TReadSnapshot::~TReadSnapshot() {
  // Autocommit back on means that the transaction has already ended, for instance when SQLite
  // rolled it back after an error.
  if (!own_ || sqlite3_get_autocommit(db_) != 0) return;
  // Nothing was written: a failed COMMIT (a statement still busy) rolls back
  // instead, so that the connection never stays inside the transaction.
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void TPacketBuilder::ValueFree::operator()(sqlite3_value* v) const { sqlite3_value_free(v); }

// rootStmt only supplies the column description here. Statements later passed to Build must yield
// the same columns, since the layout is not derived again.
TPacketBuilder::TPacketBuilder(sqlite3* db, const TProviderLevel& root, sqlite3_stmt* rootStmt) : db_(db) {
  root_ = LevelFactory::Make(db, root, nullptr, rootStmt);
  layout_ = root_->Layout;
  if (root.ResumeSQL.empty()) return;
  // The key values of each row are kept, for the row a next packet resumes after.
  for (const auto& k : root.KeyFields) {
    const int c = layout_->IndexOf(k);
    if (c < 0 || c >= root_->Fields) throw EDatabaseError("Key field '" + k + "' not found");
    auto& kept = root_->KeptColumns;
    auto it = std::find(kept.begin(), kept.end(), c);
    // Computed before the push_back: when c is not kept yet, end() - begin() is the very index it
    // is about to get.
    keyColumns_.push_back(int(it - kept.begin()));
    if (it == kept.end()) kept.push_back(c);
  }
}

// Binds the key of the last row written, in KeyFields order from parameter 1. Returns false when
// there is no such row: before the first packet, after an empty one, or without a ResumeSQL.
bool TPacketBuilder::BindLastKey(sqlite3_stmt* st) const {
  if (lastKey_.empty()) return false;
  for (std::size_t k = 0; k < lastKey_.size(); ++k)
    if (sqlite3_bind_value(st, int(k) + 1, lastKey_[k].get()) != SQLITE_OK)
      Raise(db_, "Cannot bind key " + IntToStr(Integer(k) + 1));
  return true;
}

TPacketBuilder::~TPacketBuilder() = default;

namespace {

using Level = TPacketBuilder::Level;

// An exception thrown by row leaves st in the middle of its results, so callers hold a ResetOnExit
// around this.
void StepAll(sqlite3* db, sqlite3_stmt* st, const std::function<void()>& row) {
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) row();
  if (rc != SQLITE_DONE) Raise(db, "Cannot read rows");
}

// Reads the rows of a nested level for every row of its master, then its own
// nested levels.
void ReadDetail(sqlite3* db, Level& level, const Level& master) {
  level.Clear();
  sqlite3_stmt* st = level.Stmt.get();
  const std::size_t masters = master.Rows();
  if (level.Def->Batched) {
    if (masters > 0) {
      // The masters' ids as one array in text, such as [12,7,31]. Column 0 of a result row is the
      // master's position in it, from 0.
      std::string ids = "[";
      for (std::size_t i = 0; i < masters; ++i) {
        if (i > 0) ids += ',';
        ids += std::to_string(master.Ids[i]);
      }
      ids += ']';
      ResetOnExit reset{st};
      // SQLite refuses to bind to a statement that has been stepped and not reset.
      sqlite3_reset(st);
      if (sqlite3_bind_text(st, 1, ids.data(), int(ids.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Raise(db, "Cannot bind the masters of '" + level.Def->FieldName + "'");
      StepAll(db, st, [&] {
        const sqlite3_int64 at = sqlite3_column_int64(st, 0);
        // Positions must not decrease. With 4 masters and rows at 0, 0, 2, the row at 2 first
        // closes groups 0 and 1 with end 2, and the loop after the read adds 3, 3. A later row at
        // 1 would belong to a closed group, so it raises.
        if (sqlite3_column_type(st, 0) != SQLITE_INTEGER || at < sqlite3_int64(level.GroupEnds.size()) ||
            at >= sqlite3_int64(masters))
          throw EDatabaseError("The rows of '" + level.Def->FieldName + "' are not in the masters' order");
        while (sqlite3_int64(level.GroupEnds.size()) < at) level.GroupEnds.push_back(level.Rows());
        level.Append(st, 1);
      });
    }
    while (level.GroupEnds.size() < masters) level.GroupEnds.push_back(level.Rows());
  } else {
    const std::size_t kept = master.KeptColumns.size();
    for (std::size_t i = 0; i < masters; ++i) {
      ResetOnExit reset{st};
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      // Kept is row after row: with 2 kept columns, slot 1 of master 3 is entry 3 * 2 + 1 = 7.
      for (std::size_t k = 0; k < level.MasterSlots.size(); ++k)
        if (sqlite3_bind_value(st, int(k) + 1,
                               master.Kept[i * kept + std::size_t(level.MasterSlots[k])].get()) != SQLITE_OK)
          Raise(db, "Cannot bind parameter " + IntToStr(Integer(k) + 1));
      StepAll(db, st, [&] { level.Append(st, 0); });
      // Recorded for a master without rows too, as GroupEnds needs one entry per master.
      level.GroupEnds.push_back(level.Rows());
    }
  }
  // Only now are this level's rows, ids and kept values complete, and its details are selected by
  // them.
  for (auto& d : level.Details) ReadDetail(db, *d, level);
}

// Writes one row and the rows nested under it.
void WriteRow(TPacketWriter& w, const Level& level, std::size_t row) {
  w.WriteBlock(level.Block(row));
  for (const auto& d : level.Details) {
    const std::size_t begin = row == 0 ? 0 : d->GroupEnds[row - 1];
    const std::size_t end = d->GroupEnds[row];
    const std::size_t mark = w.BeginList();
    for (std::size_t r = begin; r < end; ++r) WriteRow(w, *d, r);
    w.EndList(mark, std::uint32_t(end - begin));
  }
}

void ClearAll(Level& level) {
  level.Clear();
  for (auto& d : level.Details) ClearAll(*d);
}

// An estimate used only to reserve the output buffer; it need not be exact.
std::size_t BytesHeld(const Level& level) {
  std::size_t n = level.Bytes.size() + 8 * level.Rows();
  for (const auto& d : level.Details) n += BytesHeld(*d);
  return n;
}

}  // namespace

// Steps root from where it stands and does not reset it, so binding and resetting are the caller's
// task. A negative count reads to the end; written is set only on success.
Variant TPacketBuilder::Build(sqlite3_stmt* root, int skip, int count, int& written) {
  // Declared first so that it is destroyed last, after the nested statements have been reset.
  TReadSnapshot snapshot(db_);
  Level& top = *root_;
  // Empties the buffers on every way out, exceptions included.
  struct Cleared {
    Level& level;
    ~Cleared() { ClearAll(level); }
  } cleared{top};
  ClearAll(top);
  int rc = SQLITE_DONE;
  // The count is tested before stepping: a row fetched beyond a full packet would be lost to the
  // next one. Skipped rows do not count, so skip 10 and count 5 give rows 11 to 15.
  while ((count < 0 || int(top.Rows()) < count) && (rc = sqlite3_step(root)) == SQLITE_ROW) {
    if (skip > 0) {
      --skip;
      continue;
    }
    top.Append(root, 0);
  }
  // A full packet leaves rc at SQLITE_ROW, which is no error. If the loop ended short of count,
  // anything but SQLITE_DONE is a failure.
  if ((count < 0 || int(top.Rows()) < count) && rc != SQLITE_DONE) Raise(db_, "Cannot read rows");
  for (auto& d : top.Details) ReadDetail(db_, *d, top);
  if (!keyColumns_.empty()) {
    lastKey_.clear();
    const std::size_t kept = top.KeptColumns.size();
    if (top.Rows() > 0)
      for (int k : keyColumns_) {
        // Duplicated again because Kept is emptied when Build returns, while the key must last
        // until the next packet.
        sqlite3_value* v = sqlite3_value_dup(top.Kept[(top.Rows() - 1) * kept + std::size_t(k)].get());
        if (v == nullptr) throw EDatabaseError("Out of memory keeping the last key");
        lastKey_.emplace_back(v);
      }
  }
  TPacketWriter w(pkData);
  w.Buffer().reserve(BytesHeld(top) + 1024);
  w.WriteLayout(*layout_);
  const std::size_t mark = w.BeginList();
  for (std::size_t r = 0; r < top.Rows(); ++r) WriteRow(w, top, r);
  w.EndList(mark, std::uint32_t(top.Rows()));
  written = int(top.Rows());
  return w.Finish();
}

}  // namespace vcl
