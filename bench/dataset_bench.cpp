// Opening 10,000 head rows with 5 nested lines each through the in-process
// provider and over a loopback socket, against a plain SQLite read of the
// same rows into memory, and the memory the dataset holds for them against
// their raw size.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <time.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/LoopbackWireServer.h"
#include "bench/Seconds.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/SocketConnection.h"
#include "platform/db/provider/ProviderHost.h"

using namespace vcl;

namespace {

// Measures opening a client dataset as a multiple of a hand-written SQLite read of the same rows.
// MakeDb fills an in-memory database, Provider describes the master-detail query over it, and
// PlainRead supplies both the baseline time and the raw byte count. Each benchmark alternates a
// plain read and a dataset open in the same iteration and divides the summed times. The row counts
// are repeated as literals in MakeDb's SQL and must change along with these constants.
constexpr int kHeads = 10000;
constexpr int kLines = 5;

// The zero-padded document numbers make text order equal numeric order. The cross join of head and
// l gives every head its lines, 50,000 in all, and the body's primary key lets the lines of one
// document be found by index.
sqlite3* MakeDb() {
  sqlite3* db;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(
      db,
      "CREATE TABLE head(docno VARCHAR(12) PRIMARY KEY, customer VARCHAR(30), docdate DATE, amount REAL);"
      "CREATE TABLE body(docno VARCHAR(12), lineno VARCHAR(4), item VARCHAR(20), descr VARCHAR(40),"
      "  qty INTEGER, price REAL, PRIMARY KEY(docno, lineno));"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)"
      " INSERT INTO head SELECT printf('DOC%08d', i), printf('Customer number %d', i % 977),"
      "  '2024-05-17', i * 1.5 FROM n;"
      "WITH RECURSIVE l(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM l WHERE j < 5)"
      " INSERT INTO body SELECT docno, printf('%04d', j), printf('ITEM-%06d', j * 31),"
      "  printf('Description of line %d of %s', j, docno), j, j * 2.25 FROM head, l;",
      nullptr, nullptr, nullptr);
  return db;
}

// Both statements match those in PlainRead word for word; if they drift apart, the ratios no
// longer compare the same work.
TProviderDef Provider() {
  TProviderDef def;
  def.Name = "prv";
  def.Root = {
      "SELECT docno, customer, docdate, amount FROM head ORDER BY docno", "head", {"docno"}, "", {}, {}};
  def.Root.Details.push_back(
      {"SELECT docno, lineno, item, descr, qty, price FROM body WHERE docno = ? ORDER BY lineno",
       "body",
       {"docno", "lineno"},
       "Lines",
       {"docno"},
       {}});
  return def;
}

// The plain read: every row into memory, with the lines found per head.
struct PlainRow {
  std::vector<std::string> text;
  std::vector<double> numbers;
};
// Stores heads and lines in one flat list, each head followed by its lines, and returns the size
// of the values: text lengths plus 8 per number. The first head counts 11 + 17 + 10 + 8 = 46
// bytes.
std::size_t PlainRead(sqlite3* db, std::vector<PlainRow>& rows) {
  std::size_t bytes = 0;
  sqlite3_stmt *h, *b;
  sqlite3_prepare_v2(db, "SELECT docno, customer, docdate, amount FROM head ORDER BY docno", -1, &h, nullptr);
  sqlite3_prepare_v2(
      db, "SELECT docno, lineno, item, descr, qty, price FROM body WHERE docno = ? ORDER BY lineno", -1, &b,
      nullptr);
  // Relies on the SELECTs listing text columns first: the first texts columns are read as text,
  // the rest as doubles.
  auto take = [&](sqlite3_stmt* st, int texts, int cols) {
    PlainRow r;
    for (int i = 0; i < cols; ++i) {
      if (i < texts) {
        r.text.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                            sqlite3_column_bytes(st, i));
        bytes += r.text.back().size();
      } else {
        r.numbers.push_back(sqlite3_column_double(st, i));
        bytes += 8;
      }
    }
    rows.push_back(std::move(r));
  };
  while (sqlite3_step(h) == SQLITE_ROW) {
    take(h, 3, 4);
    // SQLite refuses to bind a parameter on a statement that has been stepped and not reset.
    sqlite3_reset(b);
    // rows.back() is still the head here, as its lines are only added below. SQLITE_TRANSIENT
    // makes SQLite copy the key, which is needed because adding lines can reallocate rows and move
    // the string while the statement runs.
    sqlite3_bind_text(b, 1, rows.back().text[0].c_str(), int(rows.back().text[0].size()), SQLITE_TRANSIENT);
    while (sqlite3_step(b) == SQLITE_ROW) take(b, 4, 6);
  }
  sqlite3_finalize(h);
  sqlite3_finalize(b);
  return bytes;
}

using bench::Seconds;

void BM_OpenThroughProvider(benchmark::State& state) {
  sqlite3* db = MakeDb();
  auto host = std::make_shared<TProviderHost>(db);
  host->AddProvider(Provider());
  TLocalConnection conn(nullptr);
  conn.SetServerObject(Variant(IDispatchPtr(host)));
  double plain = 0, provider = 0;
  std::size_t raw = 0, held = 0;
  for (auto _ : state) {
    std::vector<PlainRow> rows;
    // Timed separately from the framework, whose own figure for an iteration covers the plain read
    // and the open together.
    plain += Seconds([&] { raw = PlainRead(db, rows); });
    TClientDataSet ds(nullptr);
    ds.ProviderName = "prv";
    ds.SetRemoteServer(&conn);
    provider += Seconds([&] { ds.Open(); });
    held = ds.DataSize();
    // Also guards the timing: an open that brought only part of the heads would look fast.
    if (ds.RecordCount() != kHeads) state.SkipWithError("wrong row count");
  }
  double ratio = provider / plain;
  double memory = double(held) / double(raw);
  state.counters["time_ratio"] = ratio;
  state.counters["memory_ratio"] = memory;
  std::printf(
      "open %d heads x %d lines: provider/plain time ratio %.2f (target <= 3), memory %.2fx raw (target <= "
      "3)\n",
      kHeads, kLines, ratio, memory);
  sqlite3_close(db);
}
// A fixed iteration count avoids the calibration runs, each of which would rebuild the database
// and print another result line.
BENCHMARK(BM_OpenThroughProvider)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same open with the provider behind a loopback socket.
void BM_OpenOverSocket(benchmark::State& state) {
  sqlite3* db = MakeDb();
  auto host = std::make_shared<TProviderHost>(db);
  host->AddProvider(Provider());
  // Hands out the same host whatever server name is asked for. The host is captured by reference
  // and is declared earlier, so it outlives the server.
  LoopbackWireServer server([&](const AnsiString&) -> IDispatchPtr { return host; });
  TSocketConnection conn(nullptr);
  conn.SetHost("localhost");
  conn.SetPort(server.Port());
  conn.SetServerName("Bench.Provider");
  double plain = 0, socket = 0;
  for (auto _ : state) {
    std::vector<PlainRow> rows;
    // The byte count is dropped, since only time is compared here.
    plain += Seconds([&] { PlainRead(db, rows); });
    TClientDataSet ds(nullptr);
    ds.ProviderName = "prv";
    ds.SetRemoteServer(&conn);
    socket += Seconds([&] { ds.Open(); });
    if (ds.RecordCount() != kHeads) state.SkipWithError("wrong row count");
  }
  // Closed while the server and the database behind it still exist.
  conn.Close();
  const double ratio = socket / plain;
  state.counters["time_ratio"] = ratio;
  std::printf("open %d heads x %d lines over a loopback socket: socket/plain time ratio %.2f (target <= 5)\n",
              kHeads, kLines, ratio);
  sqlite3_close(db);
}
BENCHMARK(BM_OpenOverSocket)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
