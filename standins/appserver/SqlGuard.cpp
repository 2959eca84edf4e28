/*
 * Turns a client's SQL text into a statement over the session's own rows. MapText drops database
 * prefixes and renames functions, then ScopedText replaces table names with those of temporary
 * views that filter by company and, for some tables, by user or by right. Query and GuardedCursor
 * run the result under a read policy, while Execute adds triggers that let chosen views be
 * written. The connection must have a company and a user before a statement is run. The scanners
 * must agree on where quoted text and comments end, because ScopedText relies on what MapText has
 * checked.
 */
#include "standins/appserver/SqlGuard.h"

#include <sqlite3.h>

#include <cctype>
#include <map>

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
  // A doubled quote stands for one quote inside the text, but a bracketed name ends at its first
  // ']'. For 'it''s' the quotes at 3 and 4 are skipped as a pair, the one at 6 closes and the
  // result is 7, the index after it.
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
  // SQLite stops reading at a NUL, so the text scanned here and the text that runs would differ.
  if (sql.find('\0') != std::string_view::npos) throw EDatabaseError("SQL text refused: contains a NUL byte");
}

// The session's views: "S_" and the table's name.
std::string ViewName(std::string_view table) { return "S_" + vcl::UpperCase(table); }

// Lists the views by their "S_" names, not the tables behind them. Execute starts from the same
// policy and adds the views it may write.
AccessPolicy ReadPolicy() {
  AccessPolicy p;
  p.mode = AccessPolicy::Mode::ReadOnly;
  for (const auto& t : ClientReadableTables()) p.readable.insert(ViewName(t));
  return p;
}

// Sets a connection's statement time limit for one scope.
class TimeLimitScope {
 public:
  // Remembers the limit in force so that the destructor can put it back, also when an exception
  // leaves the scope.
  TimeLimitScope(Database& db, int milliseconds) : db_(db), saved_(db.StatementTimeLimit()) {
    db.SetStatementTimeLimit(milliseconds);
  }
  ~TimeLimitScope() { db_.SetStatementTimeLimit(saved_); }

 private:
  Database& db_;
  int saved_;
};

// Makes an SQL literal by doubling the single quotes inside: a'b becomes 'a''b'. It is used where
// a value must stand in the text itself, since SQLite does not accept bound parameters in a view
// or trigger.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += c;
  }
  return out + "'";
}

// Tables whose rows are a user's own: the rights, settings and saved schemes.
const char* UserColumnOf(std::string_view table) {
  static const std::map<std::string, const char*> columns = {
      {"ADMMG", "MG001"}, {"ADMUD", "UD001"}, {"CONSAVE", "CREATOR"}};
  // The keys are upper case, so the name is raised before the lookup. A table without an entry
  // gives nullptr and gets no filter by user.
  auto it = columns.find(vcl::UpperCase(table));
  return it == columns.end() ? nullptr : it->second;
}

// The document tables' views keep the row id: the query of a document
// provider selects rows by it.
bool KeepsRowId(std::string_view table) {
  for (const char* t : {"BOMTA", "BOMTB", "BOMTC", "BOMTL"})
    if (vcl::SameText(table, t)) return true;
  return false;
}

std::string ColumnList(const TableDef& t, std::string_view prefix, bool withCompany) {
  // For columns COMPANY, A and B with the prefix "NEW." and withCompany false, the result is
  // "NEW.A, NEW.B". The write triggers use the same order for names and values, which keeps the
  // two lists matched.
  std::string out;
  for (const auto& c : t.columns)
    if (withCompany || c.name != "COMPANY") out += (out.empty() ? "" : ", ") + std::string(prefix) + c.name;
  return out;
}

// Makes the session's views over every table client SQL may read: its
// company's rows, of a user's own tables the session user's rows, and of a
// program's documents none without the user's query right on the program.
void MakeSessionViews(Database& db) {
  if (db.ScopeCompany().empty() || db.ScopeUser().empty())
    throw EDatabaseError("SQL text refused: the connection has no session login");
  // The newline keeps pairs apart that would otherwise join alike, such as "AB" with "C" and "A"
  // with "BC".
  const std::string scope = db.ScopeCompany() + '\n' + db.ScopeUser();
  // The views hold the company and user as literals, so they can be used again until the
  // connection's login changes.
  if (db.ScopeViewsMade() == scope) return;
  std::string sql;
  for (const auto& t : Tables()) {
    if (!t.clientReadable) continue;
    const std::string view = ViewName(t.name);
    // The old view must go first, because it carries the literals of the earlier login. The
    // columns are named one by one, and the row id is added where needed since a view has none of
    // its own.
    sql += "DROP VIEW IF EXISTS temp." + view + "; CREATE TEMP VIEW " + view + " AS SELECT " +
           ColumnList(t, "", true) + (KeepsRowId(t.name) ? ", rowid AS rowid" : "") + " FROM main." + t.name +
           " WHERE COMPANY = " + Quoted(db.ScopeCompany());
    if (const char* user = UserColumnOf(t.name))
      sql += std::string(" AND ") + user + " = " + Quoted(db.ScopeUser());
    // A program's documents only for a user with the query right on it
    // (DocumentRights.h), asked at every run: rights changed meanwhile hold.
    if (const std::string_view program = DocumentProgram(t.name); !program.empty())
      sql += " AND EXISTS (SELECT 1 FROM main.ADMMG WHERE MG001 = " + Quoted(db.ScopeUser()) +
             " AND MG002 = " + Quoted(program) + " AND COMPANY = " + Quoted(db.ScopeCompany()) +
             " AND IFNULL(MG003, '') <> '')";
    sql += ";";
  }
  PolicyScope trusted(db, {});
  db.ExecScript(sql);
  // Recorded after the script has run, so that if it throws the next call makes the views again.
  db.ScopeViewsMade() = scope;
}

// Lets a write function write a table through its view: rows of the
// session's company only, COMPANY always the session's.
void MakeWriteTriggers(Database& db, const TableDef& t) {
  const std::string view = ViewName(t.name), company = Quoted(db.ScopeCompany());
  // The row to change is found by its old key, so an update may change key columns. IS is used
  // instead of = because it also matches a key column that is NULL.
  std::string match = "COMPANY = " + company;
  for (const auto& k : t.key) match += " AND " + k + " IS OLD." + k;
  // The condition is completed per trigger. Insert adds "NULL AND NEW.COMPANY IS NOT" and the
  // company, so a missing company is accepted and filled in while a different one aborts. Update
  // adds just the company, so anything else, NULL included, aborts.
  const std::string refuse =
      "SELECT RAISE(ABORT, 'rows of another company cannot be written') WHERE NEW.COMPANY IS NOT ";
  // COMPANY is left out of the assignments, so an update does not write that column.
  std::string sets;
  for (const auto& c : t.columns)
    if (c.name != "COMPANY") sets += (sets.empty() ? "" : ", ") + c.name + " = NEW." + c.name;
  // SQLite cannot write to a view directly; these INSTEAD OF triggers carry out the change on the
  // table. IF NOT EXISTS is enough although the company is a literal in them, because dropping a
  // view also drops its triggers and MakeSessionViews drops the views when the login changes.
  const std::string sql = "CREATE TEMP TRIGGER IF NOT EXISTS " + view + "_I INSTEAD OF INSERT ON " + view +
                          " BEGIN " + refuse + "NULL AND NEW.COMPANY IS NOT " + company + "; INSERT INTO " +
                          t.name + " (COMPANY, " + ColumnList(t, "", false) + ") VALUES (" + company + ", " +
                          ColumnList(t, "NEW.", false) + "); END;" + "CREATE TEMP TRIGGER IF NOT EXISTS " +
                          view + "_U INSTEAD OF UPDATE ON " + view + " BEGIN " + refuse + company +
                          "; UPDATE " + t.name + " SET " + sets + " WHERE " + match + "; END;" +
                          "CREATE TEMP TRIGGER IF NOT EXISTS " + view + "_D INSTEAD OF DELETE ON " + view +
                          " BEGIN DELETE FROM " + t.name + " WHERE " + match + "; END;";
  PolicyScope trusted(db, {});
  db.ExecScript(sql);
}

// SQLite compiles just the first statement of a text and leaves the rest as its tail. Refusing a
// tail reports the extra text instead of silently not running it.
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

// Drops a "$$" or "<database>.." prefix: the characters on both sides must
// not join into a comment ("-$$-", "/$$*").
void DropPrefix(std::string& out, std::string_view rest) {
  if (out.empty() || rest.empty()) return;
  // For "5-$$-1" the output so far ends in '-' and the rest begins with '-', so a blank goes
  // between and the text becomes "5- -1" instead of "5" and a comment.
  char before = out.back(), after = rest.front();
  if ((before == '-' && after == '-') || (before == '/' && after == '*') || (before == '*' && after == '/'))
    out.push_back(' ');
}

// "$$TABLE" -> "TABLE", "DB..TABLE" -> "TABLE" outside literals, comments and
// quoted names, the functions renamed; database empty accepts any prefix.
std::string MapText(std::string_view sql, std::string_view database) {
  CheckLength(sql);
  std::string out;
  out.reserve(sql.size());
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '[' || c == '`') {
      // Quoted text is copied whole, so SELECT '$$A' FROM $$B becomes SELECT '$$A' FROM B.
      size_t e = QuotedEnd(sql, i);
      if (e == std::string_view::npos) throw EDatabaseError("SQL text refused: unterminated quoted text");
      out.append(sql.substr(i, e - i));
      i = e;
    } else if (sql.substr(i, 2) == "--") {
      size_t e = sql.find('\n', i);
      // A line comment may end with the text. The newline itself is left for the next round and
      // copied as an ordinary character.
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
      DropPrefix(out, sql.substr(i));
    } else if (IsIdentStart(c) && (i == 0 || !IsIdent(sql[i - 1]))) {
      // Reads a whole word. A letter right after a digit, as in 1e5, does not start one and is
      // copied by the last branch.
      size_t e = i;
      while (e < sql.size() && IsIdent(sql[e])) ++e;
      std::string_view word = sql.substr(i, e - i);
      if (sql.substr(e, 2) == "..") {
        // With the session database DEMO, "demo..T" becomes "T" and "OTHER..T" is refused. The
        // name is cut to 32 characters in the message.
        if (!database.empty() && !vcl::SameText(word, database))
          throw EDatabaseError("SQL text refused: database '" + std::string(word.substr(0, 32)) +
                               "' is not the session's database");
        // The scan goes on right after the dots, so the table name is read as a word of its own.
        i = e + 2;
        DropPrefix(out, sql.substr(i));
      } else {
        // ISNULL, LEFT and RIGHT are keywords in SQLite; their functions go by other names.
        size_t next = e;
        while (next < sql.size() && std::isspace(static_cast<unsigned char>(sql[next]))) ++next;
        // A word counts as a function only when a parenthesis follows, blanks between them
        // allowed. "LEFT (a, 1)" becomes "LEFTSTR (a, 1)", while the LEFT of "LEFT JOIN" stays.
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

// Closed literals and parentheses, no comment, no statement separator.
void CheckStructure(std::string_view condition) {
  CheckLength(condition);
  // Counts the parentheses that are open outside quoted text; those inside a literal are skipped
  // with it.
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
    // The depth is tested at each closing parenthesis, not just at the end. "a=1) OR (b=2" has
    // equal numbers of both kinds, but its first ')' takes the depth to -1. Accepted, it would
    // close the parenthesis WrapCondition puts around it and escape the limit.
    if (c == ')' && --depth < 0) throw EDatabaseError("Query condition refused: unbalanced parentheses");
    ++i;
  }
  if (depth != 0) throw EDatabaseError("Query condition refused: unbalanced parentheses");
}

}  // namespace

SqlGuard::SqlGuard(std::string database) : database_(std::move(database)) {}

std::string SqlGuard::MapDatabase(std::string_view sql) const { return MapText(sql, database_); }

void SqlGuard::CheckCondition(std::string_view condition) {
  // The text is checked as received and again after mapping, because dropping a prefix changes
  // which characters stand next to each other.
  CheckStructure(condition);
  // The text that runs: a prefix of any database maps alike here (the
  // statement's own mapping refuses another database's).
  CheckStructure(MapText(condition, {}));
}

std::string SqlGuard::WrapCondition(std::string_view condition, std::string_view limit) {
  CheckCondition(condition);
  // A blank condition leaves the limit alone, as empty parentheses would not be valid SQL. If both
  // are empty the result is empty too.
  if (vcl::Trim(condition).empty()) return std::string(limit);
  if (limit.empty()) return "(" + std::string(condition) + ")";
  // The parentheses keep an OR inside the condition: "a=1 OR b=2" with the limit "c=3" becomes
  // "(a=1 OR b=2) AND c=3". Without them AND would bind first and rows with a=1 would pass the
  // limit. The limit is added as it stands, so one that contains OR must bring its own
  // parentheses.
  return "(" + std::string(condition) + ") AND " + std::string(limit);
}

std::string SqlGuard::ScopedText(std::string_view sql) const {
  // Mapping comes first, so that a table written with a prefix is already a bare name when the
  // words are compared below.
  const std::string mapped = MapDatabase(sql);
  static const std::set<std::string> tables = ClientReadableTables();
  std::string out;
  out.reserve(mapped.size() + 64);
  size_t i = 0;
  while (i < mapped.size()) {
    char c = mapped[i];
    if (c == '\'' || c == '"' || c == '[' || c == '`') {
      size_t e = QuotedEnd(mapped, i);  // closed: the mapping checked it
      out.append(mapped, i, e - i);
      i = e;
    } else if (mapped.compare(i, 2, "--") == 0 || mapped.compare(i, 2, "/*") == 0) {
      // One branch handles both kinds of comment: a line comment ends before its newline, a block
      // comment after the two characters of its end mark. Names inside comments stay unchanged.
      size_t e = c == '-' ? mapped.find('\n', i) : mapped.find("*/", i + 2);
      e = e == std::string::npos ? mapped.size() : e + (c == '-' ? 0 : 2);
      out.append(mapped, i, e - i);
      i = e;
    } else if (IsIdentStart(c) && (i == 0 || !IsIdent(mapped[i - 1]))) {
      size_t e = i;
      while (e < mapped.size() && IsIdent(mapped[e])) ++e;
      // If ADMMG is a readable table, "ADMMG.MG001" becomes "S_ADMMG.MG001". A word after a dot is
      // kept, so a column that shares a table's name is not renamed.
      std::string word = mapped.substr(i, e - i);
      // A table of the program, unless it is a column after its qualifier.
      if ((out.empty() || out.back() != '.') && tables.count(vcl::UpperCase(word)))
        out += ViewName(word);
      else
        out += word;
      i = e;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

Rows SqlGuard::Query(Database& db, std::string_view sql, const std::vector<Variant>& params) const {
  std::string text = ScopedText(sql);
  // The views must exist before the text is compiled, because SQLite resolves names then. They are
  // also made before the read policy is set, which is for the client's statement alone.
  MakeSessionViews(db);
  PolicyScope scope(db, ReadPolicy());
  Statement st(db, text);
  CheckOneStatement(st);
  if (!st.ReadOnly()) throw EDatabaseError("SQL text refused: a read function cannot change data");
  st.BindAll(params);
  // The names are kept in the guard until the next Query replaces them, so they are known for a
  // result without rows too. They are shared state although the method is const.
  columns_.clear();
  for (int i = 0; i < st.ColumnCount(); ++i) columns_.push_back(st.ColumnName(i));
  Rows rows;
  while (st.Step()) {
    // Tested before a row is added: exactly kMaxRows rows are returned, and one more raises an
    // error instead of giving a shortened result.
    if (rows.size() >= kMaxRows)
      throw EDatabaseError("SQL text refused: more than " + vcl::IntToStr(kMaxRows) + " rows");
    rows.push_back(st.Row());
  }
  return rows;
}

int SqlGuard::Execute(Database& db, std::string_view sql, const std::set<std::string>& ownedTables,
                      const std::vector<Variant>& params) const {
  std::string text = ScopedText(sql);
  // Taken from the text that will run, after mapping and renaming.
  std::string verb = FirstWord(text);
  if (verb != "INSERT" && verb != "UPDATE" && verb != "DELETE")
    throw EDatabaseError("SQL text refused: only INSERT, UPDATE or DELETE may be run here");
  MakeSessionViews(db);
  AccessPolicy policy = ReadPolicy();
  policy.mode = AccessPolicy::Mode::Write;
  // Just the tables named by the caller get triggers and write access; other tables in the
  // statement can be read through their views. An unknown table, or one that clients cannot read,
  // is refused before the transaction starts.
  for (const auto& name : ownedTables) {
    const TableDef* t = FindTable(name);
    if (!t || !t->clientReadable)
      throw EDatabaseError("SQL text refused: table " + name + " cannot be written");
    MakeWriteTriggers(db, *t);
    policy.writable.insert(ViewName(name));
  }
  // The write lock is held from here: the statement gets a short time.
  TimeLimitScope limit(db, kWriteTimeLimitMs);
  Transaction tx(db);
  int changed;
  {
    // The block ends the statement and the write policy before the commit, which then runs under
    // the caller's policy. An exception inside it skips the commit.
    PolicyScope scope(db, policy);
    Statement st(db, text);
    CheckOneStatement(st);
    st.BindAll(params);
    // The rows are written by the INSTEAD OF triggers, which SQLite's plain change count leaves
    // out. The total includes them, so the difference before and after is the number of rows
    // changed.
    const long long before = sqlite3_total_changes64(db.Handle());
    st.Execute();
    changed = static_cast<int>(sqlite3_total_changes64(db.Handle()) - before);
  }
  tx.Commit();
  return changed;
}

GuardedCursor::GuardedCursor(const SqlGuard& guard, Database& db, std::string_view sql)
    : db_(db), policy_(ReadPolicy()) {
  // Compiles the text once so that Run can repeat it with other parameters. The policy is a member
  // because both the constructor and Run need it.
  std::string text = guard.ScopedText(sql);
  MakeSessionViews(db);
  PolicyScope scope(db, policy_);
  st_ = std::make_unique<Statement>(db, text);
  CheckOneStatement(*st_);
  if (!st_->ReadOnly()) throw EDatabaseError("SQL text refused: a read function cannot change data");
}

GuardedCursor::~GuardedCursor() = default;

void GuardedCursor::Run(const std::vector<Variant>& params,
                        const std::function<bool(const Statement&)>& row) {
  // Set again for the run, since SQLite may compile a statement anew while stepping if the schema
  // has changed, and the rows are read under the same policy.
  PolicyScope scope(db_, policy_);
  // Resets the statement however the run ends: after the last row, when the callback returns
  // false, or when something throws. An unfinished statement would otherwise keep its read open on
  // the database.
  struct ResetOnExit {
    Statement& st;
    ~ResetOnExit() { st.Reset(); }
  } reset{*st_};
  st_->Reset();  // also starts the time limit of this run
  st_->BindAll(params);
  // The callback gets the statement positioned on the current row and returns false to stop early,
  // so rows are not gathered in memory and kMaxRows does not apply here.
  while (st_->Step())
    if (!row(*st_)) break;
}

}  // namespace appserver
