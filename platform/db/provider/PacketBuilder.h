// Data packets of the rows SQLite statements yield, with nested levels: the
// read side of the provider host (ProviderHost.h), public so that other
// servers can build packets.
//
// A level is a SELECT with its table and key columns, and nested levels shown
// as a dataset field of the master. A nested level is read in one of two ways:
//  - per master row: its SELECT's "?" parameters take the master row's values
//    of MasterFields;
//  - batched (Batched set): one statement for all the master rows of a packet.
//    Its ?1 takes the JSON array of the masters' row ids in packet order; its
//    first column is the master's index in that array (json_each's key), its
//    second the row's own id, then the level's fields; rows come ordered by
//    the master's index. The master must yield row ids: a batched level does
//    (its second column), any other level with RowIdFirst set yields its id as
//    the statement's first column, which is not a field.
// Cells go from the statement straight into the packet's record blocks; the
// rows of a packet are held only while it is built.
#pragma once

#include <memory>
#include <vector>

#include "platform/db/RecordStore.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace vcl {

struct TProviderLevel {
  AnsiString SelectSQL;
  AnsiString TableName;  // empty: read-only
  std::vector<AnsiString> KeyFields;
  // For a nested level: the name of the dataset field in the master and the
  // master's columns bound to the SELECT's parameters, in order (per master row).
  AnsiString FieldName;
  std::vector<AnsiString> MasterFields;
  std::vector<TProviderLevel> Details;
  bool Batched = false;     // a nested level read once per packet (see above)
  bool RowIdFirst = false;  // the first column is the row's id, not a field
  // The root only, optional: the rows of SelectSQL that come after a given
  // row, in the same order and with the same columns; its parameters ?1 ..
  // ?k take that row's KeyFields values (which make the order total), its
  // named parameters are those of SelectSQL. A next packet then starts after
  // the last row sent instead of stepping over every row before it.
  AnsiString ResumeSQL{};
};

// One read snapshot for the statements of a packet, so that its levels (and
// the rows a query chose for it) agree even while others save: a deferred
// transaction when none is open on the connection, ended on leaving; inside
// an open transaction nothing.
class TReadSnapshot {
 public:
  explicit TReadSnapshot(sqlite3* db);
  ~TReadSnapshot();
  TReadSnapshot(const TReadSnapshot&) = delete;
  TReadSnapshot& operator=(const TReadSnapshot&) = delete;

 private:
  sqlite3* db_;
  bool own_ = false;
};

class TPacketBuilder {
 public:
  // rootStmt: the prepared root SELECT (the caller keeps it).
  TPacketBuilder(sqlite3* db, const TProviderLevel& root, sqlite3_stmt* rootStmt);
  ~TPacketBuilder();
  const std::shared_ptr<TRecordLayout>& Layout() const { return layout_; }
  // Runs the root statement (already bound) and writes up to count rows
  // (-1 all) after skipping skip rows; returns the number written.
  Variant Build(sqlite3_stmt* root, int skip, int count, int& written);
  // Binds the root's KeyFields values of the last row the last Build wrote
  // to st's parameters 1 .. k; false when it wrote none.
  bool BindLastKey(sqlite3_stmt* st) const;

  struct Level;

 private:
  struct LevelFactory;
  std::unique_ptr<Level> root_;
  std::shared_ptr<TRecordLayout> layout_;
  sqlite3* db_;
  std::vector<int> keyColumns_;  // the root's KeyFields among its kept values
  struct ValueFree {
    void operator()(sqlite3_value* v) const;
  };
  std::vector<std::unique_ptr<sqlite3_value, ValueFree>> lastKey_;
};

}  // namespace vcl
