// The tables of one company database: the change order's four levels, the
// base data they look up, and the server's own tables (users, rights,
// messages, settings). Text columns are VARCHAR(n) of n bytes (a double-byte
// character counts two), checked on every write; floats are FLOAT; memos TEXT.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "standins/appserver/Storage.h"

namespace appserver {

struct ColumnDef {
  std::string name;
  char kind;     // 'T' text(size), 'F' float, 'I' integer, 'M' memo
  int size = 0;  // bytes, for 'T'
};

struct TableDef {
  std::string name;
  std::vector<ColumnDef> columns;  // including the system and user-defined columns
  // The document key within one company (COMPANY is not listed).
  std::vector<std::string> key;
  // Client SQL may read the table (the users and password tables are not).
  bool clientReadable = true;
  // Rows belong to one company: COMPANY leads the primary key, so that two
  // companies may use the same numbers. The users' tables are shared.
  bool perCompany = true;

  const ColumnDef* Find(std::string_view column) const;
};

// Every table, in creation order.
const std::vector<TableDef>& Tables();
// The table of that name (any case); nullptr when there is none.
const TableDef* FindTable(std::string_view name);
// The head table of a program's documents ("DIZO27": BOMTA); nullptr for a
// program whose documents the server does not keep.
const TableDef* ProgramHeadTable(std::string_view program);
// The program whose documents the table holds, at any level ("BOMTB":
// "DIZO27"); empty for a table of no program's documents.
std::string_view DocumentProgram(std::string_view table);
// The upper-case names of the tables that client SQL may read.
std::set<std::string> ClientReadableTables();
// The CREATE TABLE text of one table.
std::string CreateTableSql(const TableDef& table);
// Creates every table and index that does not exist yet, in one transaction.
// The layout of the tables this server makes and reads, stored in the
// database file (SQLite's user_version); a file of another layout is
// refused at start rather than failing at the first call that meets it.
constexpr int kSchemaVersion = 3;

void CreateSchema(Database& db);
// The layout version stored in the database file (0 for a file made before
// versions were stored).
int SchemaVersion(Database& db);

}  // namespace appserver
