// Running SQL text that comes from clients (query conditions, base-data
// limits, the counter's server functions) as untrusted input:
//  - at most kMaxSqlLength bytes; exactly one statement;
//  - "$$" and "<database>.." prefixes mapped to the session's database (a
//    prefix naming another database is refused); ISNULL(, LEFT( and RIGHT(
//    become IFNULL(, LEFTSTR( and RIGHTSTR( (keywords in SQLite); the mapping
//    never joins characters into a comment;
//  - the program's tables are read through the session's views: only the
//    rows of the session's company (and of the rights, settings and schemes
//    only the session user's own; of a program's documents none unless the
//    user may query that program's documents); a write function writes
//    through them too, so it reaches only its company's rows;
//  - read functions run read-only; write functions run only INSERT, UPDATE or
//    DELETE on the tables they own, in one transaction;
//  - the connection's authorizer allows only the program's and base-data
//    tables: never ATTACH, PRAGMA, schema changes, transaction control or the
//    users' tables;
//  - a condition is checked as it will run, after the mapping (closed
//    literals and parentheses, no comments, no statement separator), and then
//    wrapped in parentheses and AND-ed with the server's own limits, whose
//    values are bound parameters;
//  - a write runs under a short time limit, since it holds the write lock
//    that the saves of every other session wait for.
// A refused statement raises EDatabaseError with a clear text and changes nothing.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "standins/appserver/Storage.h"

namespace appserver {

using Rows = std::vector<std::vector<Variant>>;

class SqlGuard {
 public:
  static constexpr size_t kMaxSqlLength = 256 * 1024;
  static constexpr size_t kMaxRows = 100000;
  // Time limit of a client's write statement (milliseconds).
  static constexpr int kWriteTimeLimitMs = 250;

  // The session's database name ("DEMO").
  explicit SqlGuard(std::string database);

  // "$$TABLE" -> "TABLE", "DEMO..TABLE" -> "TABLE" outside literals, comments
  // and quoted names; another database's prefix raises.
  std::string MapDatabase(std::string_view sql) const;
  // Refuses a condition that could escape its parentheses, as it stands and
  // as it runs after the mapping.
  static void CheckCondition(std::string_view condition);
  // "(condition) AND limit", or the limit alone for an empty condition.
  static std::string WrapCondition(std::string_view condition, std::string_view limit);

  // The client text as it runs on a connection scoped to a session: the
  // mapping, then the program's tables named by the session's views.
  std::string ScopedText(std::string_view sql) const;

  // One read-only statement; its rows (at most kMaxRows, more raises).
  Rows Query(Database& db, std::string_view sql, const std::vector<Variant>& params = {}) const;
  // Column names of the last Query.
  const std::vector<std::string>& LastColumns() const { return columns_; }
  // One INSERT, UPDATE or DELETE on the given tables, in its own transaction;
  // the rows changed.
  int Execute(Database& db, std::string_view sql, const std::set<std::string>& ownedTables,
              const std::vector<Variant>& params = {}) const;

 private:
  std::string database_;
  mutable std::vector<std::string> columns_;
};

// A read-only statement of client text kept prepared for many runs (a query
// served packet by packet): mapped and checked as SqlGuard::Query does, every
// run under the read policy and the time limit, without the row cap (the
// caller keeps only what it needs of the rows).
class GuardedCursor {
 public:
  GuardedCursor(const SqlGuard& guard, Database& db, std::string_view sql);
  ~GuardedCursor();
  GuardedCursor(const GuardedCursor&) = delete;
  GuardedCursor& operator=(const GuardedCursor&) = delete;
  // Runs the statement with params; row is called for each row until it
  // returns false. The statement is reset on return.
  void Run(const std::vector<Variant>& params, const std::function<bool(const Statement&)>& row);

 private:
  Database& db_;
  AccessPolicy policy_;
  std::unique_ptr<Statement> st_;
};

}  // namespace appserver
