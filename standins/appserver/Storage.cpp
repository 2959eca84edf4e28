/*
 * Wraps SQLite for the server: opens a company's database file, runs statements on it and groups
 * writes into transactions. Constructing a Statement starts the connection's clock and compiles
 * the SQL, which makes SQLite call Authorize; stepping it calls Progress at intervals. Both
 * callbacks read the connection's current policy_, so the policy has to be set before client text
 * is prepared and kept until it has run. Transaction switches that policy to Trusted just long
 * enough to issue BEGIN, COMMIT or ROLLBACK. Writers in this process queue on one mutex per file
 * before SQLite's own locking comes into play.
 */
#include "standins/appserver/Storage.h"

#include <sqlite3.h>

#include <time.h>
#include <map>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/SqlFunctions.h"

namespace appserver {

using vcl::EDatabaseError;

namespace {

// Monotonic time, so setting the system clock neither stops a statement early nor extends it.
std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// One write lock per database file, shared by every connection of the process.
std::shared_ptr<std::mutex> WriteLockOf(const std::filesystem::path& file) {
  static std::mutex guard;
  static std::map<std::string, std::weak_ptr<std::mutex>> locks;
  std::lock_guard<std::mutex> lock(guard);
  // The normalised path is the key, so "data/./A.db" and "data/A.db" share one mutex. The map
  // holds weak pointers: the connections own the mutex, and it goes away with the last of them.
  auto& slot = locks[file.lexically_normal().string()];
  auto existing = slot.lock();
  if (!existing) {
    existing = std::make_shared<std::mutex>();
    slot = existing;
  }
  return existing;
}

// SQLite passes the authorizer a null for an argument the action lacks; that becomes an empty name
// here.
std::string Upper(const char* s) { return s ? vcl::UpperCase(s) : std::string(); }

}  // namespace

std::string DatabaseText(const Variant& value) {
  if (value.Type() == vcl::varOleStr) return vcl::WideToAnsi(value.AsWideString(), kDatabaseCodePage);
  return vcl::VarToStr(value);
}

// --- Statement --------------------------------------------------------------

Statement::Statement(Database& db, std::string_view sql) : db_(db) {
  // Started before the prepare, so compiling counts against the time limit too.
  db.StartClock();
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db.Handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, &tail);
  if (rc != SQLITE_OK) db.RaiseError("prepare");
  // SQLite reports success but yields no statement for blank or comment-only text.
  if (!stmt_) throw EDatabaseError("Empty SQL statement");
  // Only the first statement is compiled. For "SELECT 1; SELECT 2" the tail is "SELECT 2", which
  // lets a caller detect a second statement.
  if (tail) tail_ = vcl::Trim(std::string_view(tail, sql.data() + sql.size() - tail));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// SQLite refuses to bind to a statement that has been stepped and not reset, so call Reset between
// runs.
Statement& Statement::Bind(int index, const Variant& value) {
  int rc;
  switch (value.Type()) {
    case vcl::varEmpty:
    case vcl::varNull:
      rc = sqlite3_bind_null(stmt_, index);
      break;
    case vcl::varBoolean:
      rc = sqlite3_bind_int(stmt_, index, value.AsBoolean() ? 1 : 0);
      break;
    case vcl::varSmallint:
    case vcl::varInteger:
    case vcl::varShortInt:
    case vcl::varByte:
    case vcl::varWord:
    case vcl::varLongWord:
    case vcl::varInt64:
      rc = sqlite3_bind_int64(stmt_, index, value.AsInt64());
      break;
    case vcl::varSingle:
    case vcl::varDouble:
    case vcl::varCurrency:
    case vcl::varDate:
      rc = sqlite3_bind_double(stmt_, index, value.AsDouble());
      break;
    default: {
      if (value.IsArray()) throw EDatabaseError("An array cannot be bound as a statement parameter");
      AnsiString text = value.AsString();
      // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because text is destroyed at
      // the end of this block.
      rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
  if (rc != SQLITE_OK) db_.RaiseError("bind");
  return *this;
}

Statement& Statement::BindAll(const std::vector<Variant>& values) {
  // SQLite's count is the highest parameter number, not the number of markers: "?1 = ?1" expects
  // one value. Checking it stops a missing value from silently running as NULL.
  if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(stmt_))
    throw EDatabaseError("Statement expects " + vcl::IntToStr(sqlite3_bind_parameter_count(stmt_)) +
                         " parameters, " + vcl::IntToStr(values.size()) + " given");
  for (size_t i = 0; i < values.size(); ++i) Bind(static_cast<int>(i) + 1, values[i]);
  return *this;
}

bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_.RaiseError("step");
}

int Statement::Execute() {
  // Rows are discarded; stepping to the end is what completes the statement.
  while (Step()) {
  }
  return sqlite3_changes(db_.Handle());
}

// Clears the old values as well, so a parameter not bound again is NULL rather than left over from
// the last run. Each run gets a full time limit.
void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  db_.StartClock();
}

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_); }

AnsiString Statement::ColumnName(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? name : "";
}

Variant Statement::Column(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL:
      return vcl::Null();
    case SQLITE_INTEGER: {
      sqlite3_int64 v = sqlite3_column_int64(stmt_, column);
      // 2147483647 comes back as an int, 2147483648 as a 64-bit integer.
      if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int>(v));
      return Variant(static_cast<long long>(v));
    }
    case SQLITE_FLOAT:
      return Variant(sqlite3_column_double(stmt_, column));
    default:
      return Variant(ColumnText(column));
  }
}

AnsiString Statement::ColumnText(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (!text) return {};
  // The byte count is asked for after the text, since fetching the text may convert the value and
  // change its length. Passing the length keeps embedded zero bytes.
  return AnsiString(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, column));
}

std::vector<Variant> Statement::Row() const {
  std::vector<Variant> row;
  row.reserve(ColumnCount());
  for (int i = 0; i < ColumnCount(); ++i) row.push_back(Column(i));
  return row;
}

bool Statement::ReadOnly() const { return sqlite3_stmt_readonly(stmt_) != 0; }

// --- Database ---------------------------------------------------------------

Database::Database(const std::filesystem::path& file, bool create) : file_(file) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(file.string().c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    AnsiString message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // SQLite usually hands out a handle even when opening fails, and it must still be closed;
    // closing null does nothing.
    sqlite3_close(db_);
    db_ = nullptr;
    throw EDatabaseError("Cannot open database " + file.string() + ": " + message);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 30000);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // With an untrusted schema, application functions called from the file's own views or triggers
  // must be registered as innocuous, or SQLite rejects them.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, 64 * 1024 * 1024);
  RegisterSqlFunctions(db_);
  writeLock_ = WriteLockOf(file);
  try {
    ExecScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
  } catch (...) {
    // The destructor does not run when a constructor throws, so the handle is closed here.
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
  sqlite3_set_authorizer(db_, &Database::Authorize, this);
  // Progress is called about every 1000 virtual machine instructions, so a time limit takes effect
  // slightly late.
  sqlite3_progress_handler(db_, 1000, &Database::Progress, this);
}

// The v2 close waits for statements not yet finalised, so a Statement that outlives its connection
// can still finalise itself.
Database::~Database() { sqlite3_close_v2(db_); }

void Database::RaiseError(std::string_view what) const {
  int code = sqlite3_extended_errcode(db_);
  AnsiString message = sqlite3_errmsg(db_);
  // Extended result codes are on, so the primary code is taken from the low byte.
  if (code == SQLITE_AUTH || (code & 0xff) == SQLITE_AUTH) message = "not authorized: " + message;
  if ((code & 0xff) == SQLITE_INTERRUPT) message = "statement took too long and was stopped";
  throw EDatabaseError("Database " + file_.filename().string() + ": " + message);
}

void Database::ExecScript(std::string_view sql) {
  // sqlite3_exec needs zero-terminated text, which a string_view does not promise.
  std::string text(sql);
  char* error = nullptr;
  StartClock();
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    AnsiString message = error ? error : "error";
    sqlite3_free(error);
    throw EDatabaseError("Database " + file_.filename().string() + ": " + message);
  }
}

std::vector<std::vector<Variant>> Database::Query(std::string_view sql, const std::vector<Variant>& params) {
  Statement st(*this, sql);
  st.BindAll(params);
  std::vector<std::vector<Variant>> rows;
  while (st.Step()) rows.push_back(st.Row());
  return rows;
}

int Database::Exec(std::string_view sql, const std::vector<Variant>& params) {
  Statement st(*this, sql);
  st.BindAll(params);
  return st.Execute();
}

std::int64_t Database::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

// Takes effect for the next prepare. A statement already compiled is not checked again unless
// SQLite recompiles it, for instance after a schema change.
void Database::SetPolicy(AccessPolicy policy) { policy_ = std::move(policy); }

void Database::SetClientScope(std::string company, std::string user) {
  scopeCompany_ = std::move(company);
  scopeUser_ = std::move(user);
}

// A deadline of 0 means no limit. With a 5000 ms limit at time 1000000 the deadline is 1005000. It
// belongs to the connection, not to one statement.
void Database::StartClock() { deadline_ = timeLimitMs_ > 0 ? NowMs() + timeLimitMs_ : 0; }

int Database::Progress(void* self) {
  auto* db = static_cast<Database*>(self);
  if (db->policy_.mode == AccessPolicy::Mode::Trusted || db->deadline_ == 0) return 0;
  // A nonzero result makes SQLite abort the statement with SQLITE_INTERRUPT, which RaiseError
  // words as a timeout.
  return NowMs() > db->deadline_ ? 1 : 0;
}

int Database::Authorize(void* self, int action, const char* a, const char* b, const char* dbName,
                        const char* trigger) {
  auto* db = static_cast<Database*>(self);
  const AccessPolicy& p = db->policy_;
  // Tested before the mode, so attaching is refused even to Trusted statements.
  if (action == SQLITE_ATTACH || action == SQLITE_DETACH) return SQLITE_DENY;
  if (p.mode == AccessPolicy::Mode::Trusted) return SQLITE_OK;
  // Inside the server's own views and triggers (the session's company views).
  if (trigger) return action == SQLITE_PRAGMA ? SQLITE_DENY : SQLITE_OK;
  // SQLite gives no database name for some actions, hence the null test. "temp" is accepted beside
  // "main"; the table name must still pass the checks below.
  if (dbName && std::string_view(dbName) != "main" && std::string_view(dbName) != "temp" &&
      action != SQLITE_FUNCTION && action != SQLITE_SELECT)
    return SQLITE_DENY;
  switch (action) {
    case SQLITE_SELECT:
      return SQLITE_OK;
    case SQLITE_READ:
      // Here a is the table and b the column. Writable tables are readable as well, because an
      // UPDATE or DELETE reads columns in its WHERE clause.
      return p.readable.count(Upper(a)) || p.writable.count(Upper(a)) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION: {
      // For functions the name comes in b, not a. The rfind at position 0 is a prefix test, so it
      // matches SQLITE_VERSION, for example.
      std::string name = Upper(b);
      if (name == "LOAD_EXTENSION" || name == "FTS3_TOKENIZER" || name.rfind("SQLITE_", 0) == 0)
        return SQLITE_DENY;
      return SQLITE_OK;
    }
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      if (p.mode != AccessPolicy::Mode::Write) return SQLITE_DENY;
      return p.writable.count(Upper(a)) ? SQLITE_OK : SQLITE_DENY;
    default:
      // PRAGMA, schema changes, transaction control, recursive queries and
      // everything else a client has no business doing.
      return SQLITE_DENY;
  }
}

// --- Transaction ------------------------------------------------------------

Transaction::Transaction(Database& db) : db_(db), lock_(*db.writeLock_) {
  if (db.inTransaction_) throw EDatabaseError("A transaction is already active on this connection");
  AccessPolicy saved = db.policy_;
  // BEGIN is transaction control, which Authorize denies under a client policy, so it runs as
  // Trusted. The saved policy is put back on success and on failure.
  db.policy_ = {};
  try {
    db.ExecScript("BEGIN IMMEDIATE");
  } catch (...) {
    db.policy_ = std::move(saved);
    throw;
  }
  db.policy_ = std::move(saved);
  db.inTransaction_ = true;
}

Transaction::~Transaction() {
  if (!done_) {
    AccessPolicy saved = db_.policy_;
    db_.policy_ = {};
    // Calls SQLite directly and ignores the result, because ExecScript would throw and a
    // destructor must not. lock_ is released after this body, so the next writer starts only once
    // the rollback is done.
    sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    db_.policy_ = std::move(saved);
    db_.inTransaction_ = false;
  }
}

void Transaction::Commit() {
  AccessPolicy saved = db_.policy_;
  db_.policy_ = {};
  try {
    db_.ExecScript("COMMIT");
  } catch (...) {
    db_.policy_ = std::move(saved);
    // done_ is still false here, so the destructor rolls back after a failed commit.
    throw;
  }
  db_.policy_ = std::move(saved);
  done_ = true;
  db_.inTransaction_ = false;
}

// --- Storage ----------------------------------------------------------------

Storage::Storage(std::filesystem::path dir) : dir_(std::move(dir)) {}

// Allowing no dots or slashes keeps the file inside dir_. The result is upper case, so "demo" and
// "DEMO" both name DEMO.db.
std::string Storage::CheckName(std::string_view name) {
  bool ok = !name.empty() && name.size() <= 32;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) ok = false;
  if (!ok) throw EDatabaseError("Invalid database name '" + std::string(name.substr(0, 40)) + "'");
  return vcl::UpperCase(name);
}

std::filesystem::path Storage::FileOf(std::string_view name) const {
  return dir_ / (CheckName(name) + ".db");
}

bool Storage::Exists(std::string_view name) const {
  std::error_code ec;
  // The error_code overload turns a file system error into false; an invalid name still raises,
  // from FileOf.
  return std::filesystem::is_regular_file(FileOf(name), ec);
}

std::unique_ptr<Database> Storage::Open(std::string_view name) const {
  if (!Exists(name)) throw EDatabaseError("Unknown database '" + CheckName(name) + "'");
  return std::make_unique<Database>(FileOf(name), false);
}

// An existing file is opened as it is, not emptied: the create flag matters only when the file is
// absent.
std::unique_ptr<Database> Storage::Create(std::string_view name) const {
  std::filesystem::create_directories(dir_);
  return std::make_unique<Database>(FileOf(name), true);
}

}  // namespace appserver
