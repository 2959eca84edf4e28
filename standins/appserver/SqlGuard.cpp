#include "standins/appserver/SqlGuard.h"

#include <cctype>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/Schema.h"

namespace appserver {

using vcl::EDatabaseError;

namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Length of a quoted run starting at i (the quote at s[i]); npos when not closed.
size_t QuotedEnd(std::string_view s, size_t i) {
  char close = s[i] == '[' ? ']' : s[i];
  for (size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] == close) {
      if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
        ++j;
        continue;
      }
      return j + 1;
    }
  }
  return std::string_view::npos;
}

void CheckLength(std::string_view sql) {
  if (sql.size() > SqlGuard::kMaxSqlLength)
    throw EDatabaseError("SQL text refused: longer than " + vcl::IntToStr(SqlGuard::kMaxSqlLength) +
                         " bytes");
  if (sql.find('\0') != std::string_view::npos) throw EDatabaseError("SQL text refused: contains a NUL byte");
}

// Restores the connection's policy when the guarded statement is done.
class PolicyScope {
 public:
  PolicyScope(Database& db, AccessPolicy policy) : db_(db), saved_(db.Policy()) {
    db.SetPolicy(std::move(policy));
  }
  ~PolicyScope() { db_.SetPolicy(saved_); }

 private:
  Database& db_;
  AccessPolicy saved_;
};

AccessPolicy ReadPolicy() {
  AccessPolicy p;
  p.mode = AccessPolicy::Mode::ReadOnly;
  p.readable = ClientReadableTables();
  return p;
}

void CheckOneStatement(const Statement& st) {
  if (!st.Tail().empty()) throw EDatabaseError("SQL text refused: only one statement is allowed");
}

std::string FirstWord(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size()) {
    if (std::isspace(static_cast<unsigned char>(sql[i]))) {
      ++i;
    } else if (sql.substr(i, 2) == "--") {
      size_t e = sql.find('\n', i);
      i = e == std::string_view::npos ? sql.size() : e;
    } else if (sql.substr(i, 2) == "/*") {
      size_t e = sql.find("*/", i + 2);
      i = e == std::string_view::npos ? sql.size() : e + 2;
    } else {
      break;
    }
  }
  size_t b = i;
  while (i < sql.size() && IsIdent(sql[i])) ++i;
  return vcl::UpperCase(sql.substr(b, i - b));
}

}  // namespace

SqlGuard::SqlGuard(std::string database) : database_(std::move(database)) {}

std::string SqlGuard::MapDatabase(std::string_view sql) const {
  CheckLength(sql);
  std::string out;
  out.reserve(sql.size());
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '[' || c == '`') {
      size_t e = QuotedEnd(sql, i);
      if (e == std::string_view::npos) throw EDatabaseError("SQL text refused: unterminated quoted text");
      out.append(sql.substr(i, e - i));
      i = e;
    } else if (sql.substr(i, 2) == "--") {
      size_t e = sql.find('\n', i);
      e = e == std::string_view::npos ? sql.size() : e;
      out.append(sql.substr(i, e - i));
      i = e;
    } else if (sql.substr(i, 2) == "/*") {
      size_t e = sql.find("*/", i + 2);
      if (e == std::string_view::npos) throw EDatabaseError("SQL text refused: unterminated comment");
      out.append(sql.substr(i, e + 2 - i));
      i = e + 2;
    } else if (sql.substr(i, 2) == "$$") {
      i += 2;
    } else if (IsIdentStart(c) && (i == 0 || !IsIdent(sql[i - 1]))) {
      size_t e = i;
      while (e < sql.size() && IsIdent(sql[e])) ++e;
      std::string_view word = sql.substr(i, e - i);
      if (sql.substr(e, 2) == "..") {
        if (!vcl::SameText(word, database_))
          throw EDatabaseError("SQL text refused: database '" + std::string(word.substr(0, 32)) +
                               "' is not the session's database");
        i = e + 2;
      } else {
        // ISNULL, LEFT and RIGHT are keywords in SQLite; their functions go by other names.
        size_t next = e;
        while (next < sql.size() && std::isspace(static_cast<unsigned char>(sql[next]))) ++next;
        bool call = next < sql.size() && sql[next] == '(';
        if (call && vcl::SameText(word, "ISNULL"))
          out.append("IFNULL");
        else if (call && vcl::SameText(word, "LEFT"))
          out.append("LEFTSTR");
        else if (call && vcl::SameText(word, "RIGHT"))
          out.append("RIGHTSTR");
        else
          out.append(word);
        i = e;
      }
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

void SqlGuard::CheckCondition(std::string_view condition) {
  CheckLength(condition);
  int depth = 0;
  for (size_t i = 0; i < condition.size();) {
    char c = condition[i];
    if (c == '\'' || c == '"' || c == '[' || c == '`') {
      size_t e = QuotedEnd(condition, i);
      if (e == std::string_view::npos)
        throw EDatabaseError("Query condition refused: unterminated quoted text");
      i = e;
      continue;
    }
    if (condition.substr(i, 2) == "--" || condition.substr(i, 2) == "/*")
      throw EDatabaseError("Query condition refused: comments are not allowed");
    if (c == ';') throw EDatabaseError("Query condition refused: a statement separator is not allowed");
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) throw EDatabaseError("Query condition refused: unbalanced parentheses");
    ++i;
  }
  if (depth != 0) throw EDatabaseError("Query condition refused: unbalanced parentheses");
}

std::string SqlGuard::WrapCondition(std::string_view condition, std::string_view limit) {
  CheckCondition(condition);
  if (vcl::Trim(condition).empty()) return std::string(limit);
  if (limit.empty()) return "(" + std::string(condition) + ")";
  return "(" + std::string(condition) + ") AND " + std::string(limit);
}

Rows SqlGuard::Query(Database& db, std::string_view sql, const std::vector<Variant>& params) const {
  std::string mapped = MapDatabase(sql);
  PolicyScope scope(db, ReadPolicy());
  Statement st(db, mapped);
  CheckOneStatement(st);
  if (!st.ReadOnly()) throw EDatabaseError("SQL text refused: a read function cannot change data");
  st.BindAll(params);
  columns_.clear();
  for (int i = 0; i < st.ColumnCount(); ++i) columns_.push_back(st.ColumnName(i));
  Rows rows;
  while (st.Step()) {
    if (rows.size() >= kMaxRows)
      throw EDatabaseError("SQL text refused: more than " + vcl::IntToStr(kMaxRows) + " rows");
    rows.push_back(st.Row());
  }
  return rows;
}

int SqlGuard::Execute(Database& db, std::string_view sql, const std::set<std::string>& ownedTables,
                      const std::vector<Variant>& params) const {
  std::string mapped = MapDatabase(sql);
  std::string verb = FirstWord(mapped);
  if (verb != "INSERT" && verb != "UPDATE" && verb != "DELETE")
    throw EDatabaseError("SQL text refused: only INSERT, UPDATE or DELETE may be run here");
  AccessPolicy policy = ReadPolicy();
  policy.mode = AccessPolicy::Mode::Write;
  for (const auto& t : ownedTables) policy.writable.insert(vcl::UpperCase(t));
  Transaction tx(db);
  int changed;
  {
    PolicyScope scope(db, policy);
    Statement st(db, mapped);
    CheckOneStatement(st);
    st.BindAll(params);
    changed = st.Execute();
  }
  tx.Commit();
  return changed;
}

GuardedCursor::GuardedCursor(const SqlGuard& guard, Database& db, std::string_view sql)
    : db_(db), policy_(ReadPolicy()) {
  std::string mapped = guard.MapDatabase(sql);
  PolicyScope scope(db, policy_);
  st_ = std::make_unique<Statement>(db, mapped);
  CheckOneStatement(*st_);
  if (!st_->ReadOnly()) throw EDatabaseError("SQL text refused: a read function cannot change data");
}

GuardedCursor::~GuardedCursor() = default;

void GuardedCursor::Run(const std::vector<Variant>& params,
                        const std::function<bool(const Statement&)>& row) {
  PolicyScope scope(db_, policy_);
  struct ResetOnExit {
    Statement& st;
    ~ResetOnExit() { st.Reset(); }
  } reset{*st_};
  st_->Reset();  // also starts the time limit of this run
  st_->BindAll(params);
  while (st_->Step())
    if (!row(*st_)) break;
}

}  // namespace appserver
