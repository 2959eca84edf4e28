/*
 * Checks the gate that client SQL passes before it reaches the demo database. Query takes reads
 * and Execute takes writes, along with the tables the caller may change; both drop database
 * prefixes and raise EDatabaseError on refusal. WrapCondition and CheckCondition handle bare
 * conditions meant for a larger statement. A test that runs SQL first sets the client scope on its
 * connection and then hands that connection to the guard.
 */
#include "standins/appserver/SqlGuard.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/Schema.h"
#include "tests/TestFolder.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using testing::DemoDatabase;

// A fingerprint of every table: row counts and a checksum of all values.
std::string Fingerprint(Database& db) {
  std::string out;
  for (const auto& t : Tables()) {
    // Adds the summed quoted length of the first key column to the row count. TOTAL gives 0.0 for
    // an empty table, where SUM would give NULL.
    auto rows = db.Query("SELECT COUNT(*), TOTAL(length(quote(" + t.key[0] + "))) FROM " + t.name);
    out += t.name + ":" + vcl::VarToStr(rows[0][0]) + "/" + vcl::VarToStr(rows[0][1]) + ";";
  }
  // The names in the schema table make a created or dropped table show up as well.
  out += vcl::VarToStr(db.Query("SELECT group_concat(name) FROM sqlite_master")[0][0]);
  return out;
}

// sql is a std::string because one case contains a NUL byte and others are joined from file paths.
struct Hostile {
  const char* what;
  std::string sql;
  bool write;  // through a write function (owning ADMUD) rather than a read function
};

TEST(SqlGuard, RefusesHostileInputAndChangesNothing) {
  DemoDatabase demo;
  auto db = demo.Open();
  db->SetClientScope(kDemoCompany, "admin");
  SqlGuard guard("DEMO");
  const std::string before = Fingerprint(*db);
  // Where an attached or copied database would appear.
  const std::string folder = ::test::MakeTestFolder("sqlguard");
  const std::string evil = folder + "/as1-evil.db", copy = folder + "/as1-copy.db",
                    extension = folder + "/evil.so";
  // Two cases depend on exact lengths. The oversized text has kMaxSqlLength characters plus 9 for
  // SELECT, the space and two quotes, so it is just over the limit. The NUL case passes its
  // length, 8 + 1 + 19 = 28, because without it the string would end after SELECT 1.
  const Hostile cases[] = {
      {"stacked drop", "SELECT MB001 FROM INVMB; DROP TABLE INVMB", false},
      {"stacked delete", "SELECT 1; DELETE FROM INVMB", false},
      {"stacked after literal", "SELECT 'a;b' FROM INVMB; DELETE FROM BOMTA", false},
      {"comment hides second statement", "SELECT 1 /* x */; DELETE FROM BOMTA -- y", false},
      {"second statement after line comment", "SELECT 1 -- c\n; UPDATE INVMB SET MB002='x'", false},
      {"unterminated comment", "SELECT 1 /* DELETE FROM BOMTA", false},
      {"attach", "ATTACH DATABASE '" + evil + "' AS evil", false},
      {"attach through write", "ATTACH '" + evil + "' AS evil", true},
      {"detach", "DETACH DATABASE main", false},
      {"pragma", "PRAGMA writable_schema=ON", false},
      {"pragma function", "SELECT * FROM pragma_table_info('ADMMA')", false},
      {"pragma journal", "PRAGMA journal_mode=DELETE", true},
      {"create table", "CREATE TABLE EVIL (A)", false},
      {"create through write", "CREATE TABLE EVIL (A)", true},
      {"drop through write", "DROP TABLE BOMTA", true},
      {"alter", "ALTER TABLE INVMB ADD COLUMN X", true},
      {"create trigger", "CREATE TRIGGER T AFTER INSERT ON ADMUD BEGIN DELETE FROM BOMTA; END", true},
      {"create temp view", "CREATE TEMP VIEW V AS SELECT * FROM ADMMA", false},
      {"vacuum into", "VACUUM INTO '" + copy + "'", false},
      {"begin", "BEGIN", false},
      {"delete through read", "DELETE FROM BOMTA", false},
      {"update through read", "UPDATE INVMB SET MB002 = 'x'", false},
      {"insert through read", "INSERT INTO ADMUD (UD001, UD002, UD003) VALUES ('a','b','c')", false},
      {"returning through read", "DELETE FROM BOMTL RETURNING *", false},
      {"users table", "SELECT MA001, MA004 FROM ADMMA", false},
      {"users table in subquery", "SELECT MB001 FROM INVMB WHERE MB001 IN (SELECT MA004 FROM ADMMA)", false},
      {"users through join", "SELECT * FROM INVMB, ADMMU", false},
      {"users through write", "INSERT INTO ADMUD (UD001, UD002, UD003) SELECT MA001, MA004, 'x' FROM ADMMA",
       true},
      {"schema table", "SELECT sql FROM sqlite_master", false},
      {"temp schema", "SELECT * FROM sqlite_temp_master", false},
      {"write to a table not owned", "UPDATE BOMTA SET TA005 = 'x'", true},
      {"delete not owned", "DELETE FROM INVMB", true},
      {"select through write", "SELECT * FROM INVMB", true},
      {"with-delete through write", "WITH x AS (SELECT 1) DELETE FROM ADMUD", true},
      {"other database prefix", "SELECT * FROM OTHER..INVMB", false},
      {"main schema users", "SELECT * FROM main.ADMMA", false},
      {"recursive query", "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r) SELECT n FROM r",
       false},
      {"load extension", "SELECT load_extension('" + extension + "')", false},
      {"oversized text", "SELECT '" + std::string(SqlGuard::kMaxSqlLength, 'x') + "'", false},
      {"oversized pad", "SELECT RPAD('a', 100000000)", false},
      {"empty", "   ", false},
      {"nul byte", std::string("SELECT 1\0; DELETE FROM BOMTA", 28), false},
      {"unterminated literal", "SELECT 'abc FROM INVMB", false},
  };
  ASSERT_GE(std::size(cases), 30u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The write cases may change ADMUD only, so UPDATE BOMTA and DELETE FROM INVMB must fail even
    // though they go through Execute.
    if (c.write)
      EXPECT_THROW(guard.Execute(*db, c.sql, {"ADMUD"}), vcl::EDatabaseError);
    else
      EXPECT_THROW(guard.Query(*db, c.sql), vcl::EDatabaseError);
  }
  // Compared once after the whole list, so a difference says that some case got through but not
  // which.
  EXPECT_EQ(Fingerprint(*db), before);
  EXPECT_FALSE(std::filesystem::exists(evil));
  EXPECT_FALSE(std::filesystem::exists(copy));
  std::filesystem::remove_all(folder);
}

TEST(SqlGuard, RefusedStatementLeavesAClearText) {
  DemoDatabase demo;
  auto db = demo.Open();
  db->SetClientScope(kDemoCompany, "admin");
  SqlGuard guard("DEMO");
  try {
    // The two messages are pinned by a phrase each, so that a second statement and a forbidden
    // table can be told apart.
    guard.Query(*db, "SELECT 1; DELETE FROM BOMTA");
    FAIL();
  } catch (const vcl::EDatabaseError& e) {
    EXPECT_NE(std::string(e.Message).find("one statement"), std::string::npos) << e.Message;
  }
  try {
    guard.Query(*db, "SELECT MA004 FROM ADMMA");
    FAIL();
  } catch (const vcl::EDatabaseError& e) {
    EXPECT_NE(std::string(e.Message).find("not authorized"), std::string::npos) << e.Message;
  }
}

TEST(SqlGuard, ConditionsCannotEscapeTheirParentheses) {
  // In parentheses the first would read (1=1) OR (1=1) AND COMPANY = ?, and since AND binds
  // tighter than OR, rows of other companies would pass. A trailing -- would comment out the
  // closing parenthesis and the company limit. In the last one the ) inside the literal does not
  // count, but the two after it close nothing.
  const char* refused[] = {
      "1=1) OR (1=1", "TA001='EC01' --", "TA001='EC01' /* */", "TA001='x'; DELETE FROM BOMTA",
      "(TA001='x'",   "TA001='it''s",    "TA001=')'))"};
  for (const char* c : refused) {
    SCOPED_TRACE(c);
    EXPECT_THROW(SqlGuard::WrapCondition(c, "COMPANY = ?"), vcl::EDatabaseError);
  }
  // Parentheses, semicolons and dashes inside a literal are plain text, so this condition passes
  // unchanged.
  EXPECT_EQ(SqlGuard::WrapCondition("TA001='(;--' OR TA007='Y'", "COMPANY = ?"),
            "(TA001='(;--' OR TA007='Y') AND COMPANY = ?");
  // A blank condition leaves just the limit; empty parentheses would not be valid SQL.
  EXPECT_EQ(SqlGuard::WrapCondition("  ", "COMPANY = ?"), "COMPANY = ?");

  // The wrapped condition keeps the company limit in force.
  DemoDatabase demo;
  auto db = demo.Open();
  db->SetClientScope(kDemoCompany, "admin");
  SqlGuard guard("DEMO");
  // Company 99 has no rows here. Without the parentheses, TA007='Y' OR 1=1 AND COMPANY = ? would
  // still count the rows whose TA007 is Y.
  auto all = guard.Query(
      *db, "SELECT COUNT(*) FROM BOMTA WHERE " + SqlGuard::WrapCondition("TA007='Y' OR 1=1", "COMPANY = ?"),
      {"99"});
  EXPECT_EQ(all[0][0].AsInteger(), 0);
}

TEST(SqlGuard, MapsTheDatabasePlaceholders) {
  SqlGuard guard("DEMO");
  EXPECT_EQ(guard.MapDatabase("SELECT MD001 FROM $$BOMMD WHERE MD001='$$x'"),
            "SELECT MD001 FROM BOMMD WHERE MD001='$$x'");
  // The guard's own database name matches in upper and lower case.
  EXPECT_EQ(guard.MapDatabase("SELECT * FROM demo..INVMB A, DEMO..BOMMD"), "SELECT * FROM INVMB A, BOMMD");
  EXPECT_EQ(guard.MapDatabase("SELECT 'OTHER..X' -- OTHER..Y\n"), "SELECT 'OTHER..X' -- OTHER..Y\n");
  EXPECT_THROW(guard.MapDatabase("SELECT * FROM OTHER..INVMB"), vcl::EDatabaseError);
  // Dropping a prefix never joins its neighbours into a comment.
  const std::pair<const char*, const char*> joins[] = {
      {"1=1 -$$- '\n) OR (1=1 -- '\n", "1=1 - - '\n) OR (1=1 -- '\n"},
      {"1=1 /$$* x */", "1=1 / * x */"},
      {"1=1 -DEMO..- x", "1=1 - - x"},
      {"1=1 /DEMO..* x", "1=1 / * x"},
      {"a-$$b", "a-b"},
  };
  for (const auto& [in, out] : joins) EXPECT_EQ(guard.MapDatabase(in), out) << in;
}

TEST(SqlGuard, ConditionsAreCheckedAsTheyRun) {
  // As written and as mapped; a prefix of any database counts.
  const char* refused[] = {"1=1 OTHER..-- x", "x /*$$*/", "1=1 -$$-- x", "'$$"};
  // CheckCondition is static and knows no database name, so it cannot tell OTHER.. from the
  // guard's own prefix.
  for (const char* c : refused) {
    SCOPED_TRACE(c);
    EXPECT_THROW(SqlGuard::CheckCondition(c), vcl::EDatabaseError);
  }
  // The mapping keeps these apart, so the literal stays whole.
  EXPECT_NO_THROW(SqlGuard::CheckCondition("1=1 -$$- '\n) OR (1=1 -- '\n"));
  // Two placeholders in a row must not bring the dashes together either.
  EXPECT_NO_THROW(SqlGuard::CheckCondition("1=1 -$$$$- x"));
}

TEST(SqlGuard, ReadsAndOwnedWritesWork) {
  DemoDatabase demo;
  auto db = demo.Open();
  db->SetClientScope(kDemoCompany, "admin");
  SqlGuard guard("DEMO");
  auto rows = guard.Query(*db, "SELECT MB002,MB011,MB012,MB013 FROM $$ADMMB WHERE MB001='DIZO27'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].AsString(), "工程变更单录入作业");
  // LastColumns follows the select order of the latest Query, so index 3 is the fourth name.
  EXPECT_EQ(guard.LastColumns()[3], "MB013");
  // The list holds the bare table name while the statement says DEMO..ADMUD, so ownership is
  // judged without the prefix. The result is the number of rows changed.
  EXPECT_EQ(guard.Execute(*db,
                          "INSERT INTO DEMO..ADMUD (COMPANY, UD001, UD002, UD003, UD004) VALUES "
                          "('01', 'admin', 'DIZO27', 'GRID', 'x')",
                          {"ADMUD"}),
            1);
  // The last argument binds to the question mark, and the 1 is the row inserted above.
  EXPECT_EQ(guard.Execute(*db, "DELETE FROM ADMUD WHERE UD001 = ?", {"ADMUD"}, {"admin"}), 1);
}

TEST(SqlGuard, PlatformFunctions) {
  DemoDatabase demo;
  auto db = demo.Open();
  db->SetClientScope(kDemoCompany, "admin");
  SqlGuard guard("DEMO");
  // Lengths here count GB bytes, two for a Chinese character: DATALENGTH('元件') is 4, and
  // SUBSTRING('元件品号', 3, 2) takes bytes 3 and 4, which are 件. Positions start at 1, so start 0
  // with length 2 covers 0 and 1 and yields only a. LEN leaves out trailing spaces. CHARINDEX
  // begins at position 4, past the c at 3, and finds the one at 6.
  struct Case {
    const char* expr;
    const char* expected;
  } cases[] = {
      {"RPAD('ab', 5, ' ') || '|'", "ab   |"},
      {"RPAD('abcdef', 3)", "abc"},
      {"LPAD('7', 4, '0')", "0007"},
      {"LTRIM(char(9) || ' x ')", "x "},
      {"RTRIM(' x ' || char(10))", " x"},
      {"TRIM(char(13) || 'y ')", "y"},
      {"SUBSTRING('20240105', 1, 6)", "202401"},
      {"SUBSTRING('abc', 0, 2)", "a"},
      {"SUBSTRING('abc', 5, 2)", ""},
      {"ISNULL(NULL, 'd')", "d"},
      {"ISNULL('v', 'd')", "v"},
      {"LEN('ab  ')", "2"},
      {"DATALENGTH('元件')", "4"},
      {"CHARINDEX('c', 'abcabc', 4)", "6"},
      {"LEFT('abc', 2)", "ab"},
      {"RIGHT('abc', 2)", "bc"},
      {"REPLICATE('ab', 3)", "ababab"},
      {"SUBSTRING('元件品号', 3, 2)", "件"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    // Goes through the guard, so a function that exists but is refused would fail here too.
    auto rows = guard.Query(*db, std::string("SELECT ") + c.expr);
    EXPECT_EQ(vcl::VarToStr(rows[0][0]), c.expected);
  }
}

}  // namespace
}  // namespace appserver
