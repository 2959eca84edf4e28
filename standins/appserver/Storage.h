// The application server's storage: one SQLite database file per company
// database, one connection per session, statements with bound parameters,
// write transactions serialised per file, and an access policy that the
// connection's authorizer enforces for SQL text from clients.
//
// The interface is deliberately small (open, prepare, bind, step, transact)
// so that another engine could stand behind it without touching its users.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/Variant.h"

struct sqlite3;
struct sqlite3_stmt;

namespace appserver {

using vcl::AnsiString;
using vcl::Variant;

// What a statement may touch. The server's own statements run Trusted;
// statements made of client text run ReadOnly or Write with the tables (or
// the session's views) they may name. ATTACH, DETACH, PRAGMA, schema changes
// and transaction control are refused in every mode but Trusted. What the
// server's own views and triggers read and write on a statement's behalf is
// allowed: clients can create neither.
struct AccessPolicy {
  enum class Mode { Trusted, ReadOnly, Write };
  Mode mode = Mode::Trusted;
  std::set<std::string> readable;  // upper-case table names
  std::set<std::string> writable;  // upper-case table names (Write mode)
};

class Database;

// The code page that the database's texts are stored in.
constexpr unsigned kDatabaseCodePage = 936;
// The text of a client's value as the database stores it: a wide string in
// the database code page, any other value as its plain text (bytes kept).
std::string DatabaseText(const Variant& value);

// A prepared statement. Parameters are numbered from 1; Variant Empty and
// Null bind NULL, integers and booleans INTEGER, floats and currency REAL,
// everything else its text.
class Statement {
 public:
  Statement(Database& db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, const Variant& value);
  Statement& BindAll(const std::vector<Variant>& values);
  // Advances to the next row; false when done. Raises EDatabaseError on failure.
  bool Step();
  // Runs to completion; returns the rows changed.
  int Execute();
  void Reset();

  int ColumnCount() const;
  AnsiString ColumnName(int column) const;
  // Column values of the current row: NULL is Null, INTEGER an int (or Int64
  // when it does not fit), REAL a double, TEXT and BLOB the bytes as text.
  Variant Column(int column) const;
  AnsiString ColumnText(int column) const;  // NULL is ""
  std::vector<Variant> Row() const;
  bool ReadOnly() const;
  // The text after the first statement, trimmed (empty for one statement).
  const std::string& Tail() const { return tail_; }

 private:
  Database& db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string tail_;
};

// One connection to one database file.
class Database {
 public:
  // Opens (and with create set, creates) the file in WAL mode.
  Database(const std::filesystem::path& file, bool create);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::filesystem::path& File() const { return file_; }
  // Runs statements of trusted text (schema, demo data); no results.
  void ExecScript(std::string_view sql);
  // Convenience: one statement with parameters; returns the rows.
  std::vector<std::vector<Variant>> Query(std::string_view sql, const std::vector<Variant>& params = {});
  int Exec(std::string_view sql, const std::vector<Variant>& params = {});
  std::int64_t LastInsertRowId() const;

  // The policy checked while statements are prepared and run; Trusted by default.
  void SetPolicy(AccessPolicy policy);
  const AccessPolicy& Policy() const { return policy_; }
  // Time limit for one untrusted statement (milliseconds, 0 = none).
  void SetStatementTimeLimit(int milliseconds) { timeLimitMs_ = milliseconds; }
  int StatementTimeLimit() const { return timeLimitMs_; }

  // The login whose rows client SQL on this connection may see: the
  // session's company and user, set once the session is accepted.
  void SetClientScope(std::string company, std::string user);
  const std::string& ScopeCompany() const { return scopeCompany_; }
  const std::string& ScopeUser() const { return scopeUser_; }
  // The scope the session's views were last made for (kept by their maker).
  std::string& ScopeViewsMade() { return scopeViewsMade_; }

  sqlite3* Handle() const { return db_; }
  [[noreturn]] void RaiseError(std::string_view what) const;

 private:
  friend class Transaction;
  friend class Statement;
  static int Authorize(void* self, int action, const char* a, const char* b, const char* dbName,
                       const char* trigger);
  static int Progress(void* self);
  void StartClock();

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  AccessPolicy policy_;
  int timeLimitMs_ = 5000;
  std::int64_t deadline_ = 0;
  std::shared_ptr<std::mutex> writeLock_;
  bool inTransaction_ = false;
  std::string scopeCompany_, scopeUser_, scopeViewsMade_;
};

// Sets a connection's policy for a scope and restores the one before.
class PolicyScope {
 public:
  PolicyScope(Database& db, AccessPolicy policy) : db_(db), saved_(db.Policy()) {
    db.SetPolicy(std::move(policy));
  }
  ~PolicyScope() { db_.SetPolicy(saved_); }
  PolicyScope(const PolicyScope&) = delete;
  PolicyScope& operator=(const PolicyScope&) = delete;

 private:
  Database& db_;
  AccessPolicy saved_;
};

// A write transaction: BEGIN IMMEDIATE under the file's write lock; rolled
// back unless Commit was called (also when an exception leaves the scope).
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Database& db_;
  std::unique_lock<std::mutex> lock_;
  bool done_ = false;
};

// The folder of database files: DIR/<NAME>.db per company database.
class Storage {
 public:
  explicit Storage(std::filesystem::path dir);
  const std::filesystem::path& Dir() const { return dir_; }
  // A database name is 1 to 32 letters, digits or underscores; anything else
  // raises EDatabaseError (the name becomes a file name).
  static std::string CheckName(std::string_view name);
  std::filesystem::path FileOf(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // A new connection (one per session). Raises EDatabaseError for an unknown database.
  std::unique_ptr<Database> Open(std::string_view name) const;
  std::unique_ptr<Database> Create(std::string_view name) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace appserver
